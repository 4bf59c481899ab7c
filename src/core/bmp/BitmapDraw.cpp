// Drawing on a bitmap: rectangles, colour replacement and transparent drawing of another
// bitmap. Each switches on the storage once, outside its pixel loops, where it can.

#include "core/bmp/Bitmap.h"

#include <algorithm>
#include <cstring>

namespace zarvel::core {

namespace {

// Draws straight into a bitmap's stored bytes, with faster loops for the common storages and a
// raw-value path for the rest. A colour is turned into the storage's own value first, once per
// call where a single colour or palette is involved, and the loops then move raw values. Drawing
// from another bitmap treats exact white as a hole, while filling and replacing give white no
// special role. Rectangles are clipped before a row pointer is formed, because the row loops
// themselves check no bounds.
constexpr TColor kColorMask = 0x00FFFFFF;

} // namespace

// Writes a span already clipped by the caller, leaving pixels under white untouched, and returns
// how many it stored.
std::size_t Bitmap::writeSpanOpaque(int y, int x0, int count, const TColor* colors)
{
    std::size_t written = 0;
    if (m_plain32) {
        std::uint8_t* p = m_bits.data() + std::size_t(y) * m_stride + 4 * std::size_t(x0);
        const std::uint32_t alpha = m_format.alphaMask;
        for (int i = 0; i < count; ++i) {
            if (colors[i] != clWhite) {
                // The swap leaves the top byte clear, so OR-ing the mask gives full alpha: pure
                // red 0x000000FF with mask 0xFF000000 is stored as 0xFFFF0000. A zero mask leaves
                // that byte 0.
                store32(p + 4 * i, swapRedBlue(colors[i] & kColorMask) | alpha);
                ++written;
            }
        }
    } else if (m_format.bitsPerPixel == 24) {
        std::uint8_t* p = m_bits.data() + std::size_t(y) * m_stride + 3 * std::size_t(x0);
        for (int i = 0; i < count; ++i, p += 3) {
            const TColor c = colors[i];
            if (c != clWhite) {
                p[0] = blueOf(c);
                p[1] = greenOf(c);
                p[2] = redOf(c);
                ++written;
            }
        }
    } else {
        for (int i = 0; i < count; ++i) {
            if (colors[i] != clWhite) {
                // White is tested on the incoming colour, so a near-white that this storage rounds
                // to white is still written and counted.
                storeRaw(x0 + i, y, encode(colors[i]));
                ++written;
            }
        }
    }
    return written;
}

void Bitmap::drawTransparent(const Bitmap& source, int x, int y)
{
    // Source and target rows may overlap here, so later reads would meet pixels just drawn; the
    // copy has another address, so the call recurses only once.
    if (&source == this) {
        const Bitmap copy(source);
        drawTransparent(copy, x, y);
        return;
    }
    // Clip the source rectangle against this bitmap, in 64 bits so no offset overflows.
    const long long left = std::max<long long>(0, x);
    const long long top = std::max<long long>(0, y);
    // With x = -3 and a source 10 wide, left is 0 and right at most 7, so source columns 3 to 9
    // are drawn.
    const long long right = std::min<long long>(m_width, static_cast<long long>(x) + source.m_width);
    const long long bottom = std::min<long long>(m_height, static_cast<long long>(y) + source.m_height);
    // Also catches an empty source or target, so the code below has at least one pixel to draw.
    if (left >= right || top >= bottom)
        return;
    if (source.m_format.bitsPerPixel == 8 && m_plain32) {
        // The usual case, a palette sprite onto the preview: the stored value of every
        // palette entry once, then one table look-up a pixel.
        std::uint32_t stored[256];
        bool opaque[256];
        for (std::size_t i = 0; i < 256; ++i) {
            const TColor c = source.m_colorOfIndex[i];
            // Judged by colour, not index, so every palette entry that is white is a hole,
            // duplicates included.
            opaque[i] = c != clWhite;
            stored[i] = swapRedBlue(c) | m_format.alphaMask;
        }
        const int count = static_cast<int>(right - left);
        for (long long dy = top; dy < bottom; ++dy) {
            const std::uint8_t* from = source.m_bits.data() + std::size_t(dy - y) * source.m_stride + std::size_t(left - x);
            std::uint8_t* to = m_bits.data() + std::size_t(dy) * m_stride + 4 * std::size_t(left);
            for (int i = 0; i < count; ++i) {
                const std::uint8_t index = from[i];
                if (opaque[index])
                    store32(to + 4 * i, stored[index]);
            }
        }
        return;
    }
    if (source.m_format.bitsPerPixel == 24 && m_plain32) {
        // A true-colour sprite onto the preview: a 24-bit pixel's bytes (blue, green, red)
        // are the stored value of a plain 32-bit one, short of its alpha.
        const std::uint32_t alpha = m_format.alphaMask;
        const int count = static_cast<int>(right - left);
        for (long long dy = top; dy < bottom; ++dy) {
            const std::uint8_t* from =
                source.m_bits.data() + std::size_t(dy - y) * source.m_stride + 3 * std::size_t(left - x);
            std::uint8_t* to = m_bits.data() + std::size_t(dy) * m_stride + 4 * std::size_t(left);
            for (int i = 0; i < count; ++i, from += 3) {
                const std::uint32_t value = std::uint32_t(from[0]) | (std::uint32_t(from[1]) << 8)
                    | (std::uint32_t(from[2]) << 16);
                // White is the same number in either channel order, so it can be tested without
                // swapping red and blue.
                if (value != 0xFFFFFFu)
                    store32(to + 4 * i, value | alpha);
            }
        }
        return;
    }
    // Other storage pairs go through TColor in pieces that fit a fixed stack buffer: a span of 600
    // pixels takes 256, 256 and 88.
    constexpr int kChunk = 256;
    TColor buffer[kChunk];
    for (long long dy = top; dy < bottom; ++dy) {
        const int sy = static_cast<int>(dy - y);
        for (long long dx = left; dx < right; dx += kChunk) {
            const int count = static_cast<int>(std::min<long long>(kChunk, right - dx));
            source.readSpan(sy, static_cast<int>(dx - x), count, buffer);
            writeSpanOpaque(static_cast<int>(dy), static_cast<int>(dx), count, buffer);
        }
    }
}

void Bitmap::fillRect(int left, int top, int right, int bottom, TColor color)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_width);
    bottom = std::min(bottom, m_height);
    if (left >= right || top >= bottom)
        return;
    // One colour gives one raw value for the whole rectangle, so the palette search or channel
    // narrowing is not repeated per pixel.
    const std::uint32_t raw = encode(color);
    const int bpp = m_format.bitsPerPixel;
    for (int y = top; y < bottom; ++y) {
        std::uint8_t* row = m_bits.data() + std::size_t(y) * m_stride;
        switch (bpp) {
        case 8:
            // A pixel is one byte here and raw is its palette index. Only the clipped columns are
            // set, so row padding stays as it was read.
            std::memset(row + left, static_cast<int>(raw), std::size_t(right - left));
            break;
        case 32:
            for (int x = left; x < right; ++x)
                store32(row + 4 * std::size_t(x), raw);
            break;
        // Depths below 8 share a byte between pixels, so each pixel is stored singly.
        default:
            for (int x = left; x < right; ++x)
                storeRaw(x, y, raw);
            break;
        }
    }
}

std::size_t Bitmap::replaceColor(TColor from, TColor to)
{
    // Colours have a zero top byte (0x00BBGGRR), so a `from` with bits there, such as an invalid
    // colour, changes nothing.
    if (isEmpty() || from == to || (from & ~kColorMask) != 0)
        return 0;
    const std::uint32_t raw = encode(to);
    std::size_t changed = 0;
    const int bpp = m_format.bitsPerPixel;
    if (bpp == 8) {
        // Per index: does it show `from`, and does it differ from what `to` stores?
        bool hit[256];
        int hits = 0;
        int only = 0;
        for (int i = 0; i < 256; ++i) {
            // The target index is left out, so pixels already holding it are not counted. If
            // entries 3 and 7 both show `from` and `to` is stored as 7, only 3 is a hit.
            hit[i] = m_colorOfIndex[std::size_t(i)] == from && std::uint32_t(i) != raw;
            if (hit[i]) {
                ++hits;
                only = i;
            }
        }
        const std::uint8_t value = static_cast<std::uint8_t>(raw);
        if (hits == 0)
            return 0;
        if (hits == 1) {
            // The usual case, one entry of that colour: a loop the compiler vectorises, once
            // its bounds are locals (a store through a row could otherwise change a member).
            const std::uint8_t index = static_cast<std::uint8_t>(only);
            const std::size_t width = std::size_t(m_width);
            const std::size_t stride = m_stride;
            std::uint8_t* const bits = m_bits.data();
            for (std::size_t y = 0, height = std::size_t(m_height); y < height; ++y) {
                std::uint8_t* const row = bits + y * stride;
                std::uint32_t rowChanged = 0;
                for (std::size_t x = 0; x < width; ++x) {
                    const bool h = row[x] == index;
                    // Stores on every pixel, changed or not, which keeps the loop free of
                    // branches; the count comes from the comparison.
                    row[x] = h ? value : row[x];
                    rowChanged += h;
                }
                changed += rowChanged;
            }
            return changed;
        }
        // Several entries show `from`, so each pixel's index is looked up in the table instead of
        // compared with one value.
        for (int y = 0; y < m_height; ++y) {
            std::uint8_t* row = m_bits.data() + std::size_t(y) * m_stride;
            for (int x = 0; x < m_width; ++x) {
                if (hit[row[x]]) {
                    row[x] = value;
                    ++changed;
                }
            }
        }
    } else {
        // A colour replacement is no painting: each pixel keeps its alpha.
        const std::uint32_t alpha = m_format.alphaMask;
        constexpr int kChunk = 256;
        TColor buffer[kChunk];
        for (int y = 0; y < m_height; ++y) {
            for (int x0 = 0; x0 < m_width; x0 += kChunk) {
                const int count = std::min(kChunk, m_width - x0);
                // Matching is done on decoded colours, so pixels that differ only in alpha all
                // match.
                readSpan(y, x0, count, buffer);
                for (int i = 0; i < count; ++i) {
                    if (buffer[i] != from)
                        continue;
                    const std::uint32_t old = rawAt(x0 + i, y);
                    // With alpha mask 0xFF000000, raw 0xFF0000FF and old 0x80FF0000 give
                    // 0x800000FF. Without an alpha mask the value is simply raw.
                    const std::uint32_t value = (raw & ~alpha) | (old & alpha);
                    // When `from` and `to` narrow to the same stored value, nothing is written and
                    // the pixel is not counted.
                    if (old != value) {
                        storeRaw(x0 + i, y, value);
                        ++changed;
                    }
                }
            }
        }
    }
    return changed;
}

} // namespace zarvel::core
