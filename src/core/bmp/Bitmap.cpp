/*
 * Converts between colours (TColor, red in the low byte) and stored pixels of 1 to 32 bits, kept
 * in rows padded to 4 bytes. prepareFormat derives from m_format what the conversions use: channel
 * shifts and ranges, the plain 32-bit flag and the palette's colour table. It must therefore run
 * before a pixel is encoded or decoded, and again after m_format changes. Writing goes from
 * storePixel through encode to storeRaw; reading goes from rawAt through storedPixel, or through
 * readSpan for a run of pixels. None of these checks its coordinates; readRow tests its row first.
 */
#include "core/bmp/Bitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zarvel::core {

namespace {

// Keeps the three channel bytes of a TColor; the top byte is no part of the colour and would upset
// comparisons and the distance search.
constexpr TColor kColorMask = 0x00FFFFFF;

// Put together from single bytes, so neither the alignment of p nor the machine's byte order
// matters.
inline std::uint16_t load16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t load32(const std::uint8_t* p)
{
    std::uint32_t v;
    // memcpy, since reading through a cast pointer would break the aliasing and alignment rules.
    std::memcpy(&v, p, 4);
    return v; // the storage is little-endian, as is every target we build for
}

int lowestBit(std::uint32_t mask)
{
    int shift = 0;
    // The test for 0 ends the loop for an absent channel, whose shift is then 0.
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// round(value * 255 / max)
inline std::uint32_t widen(std::uint32_t value, std::uint32_t max)
{
    if (max == 0)
        return 0;
    if (max == 255)
        return value;
    // Adding max before dividing by 2 * max rounds to nearest: 16 of 31 gives (8160 + 31) / 62 =
    // 132. The 64-bit product is needed because a mask may be up to 32 bits wide.
    return static_cast<std::uint32_t>((std::uint64_t(value) * 510 + max) / (std::uint64_t(max) * 2));
}

// The channel value whose widened form lies nearest to an 8-bit value: round(v * max / 255).
inline std::uint32_t narrow(std::uint32_t value, std::uint32_t max)
{
    if (max == 255)
        return value;
    // Undoes widen for channels of up to 8 bits: 132 with max 31 gives (8184 + 255) / 510 = 16
    // again.
    return static_cast<std::uint32_t>((std::uint64_t(value) * max * 2 + 255) / 510);
}

bool isPaletteDepth(int bitsPerPixel) { return bitsPerPixel <= 8; }

} // namespace

void* allocateLarge(std::size_t bytes)
{
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    // aligned_alloc wants a size that is a multiple of the alignment, so 3,000,000 bytes become
    // two pages of 2 MiB. The block must be released with free, not delete.
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (p == nullptr)
        throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    ::madvise(p, rounded, MADV_HUGEPAGE); // a hint: without huge pages the block works as well
#endif
    return p;
}

bool PixelFormat::operator==(const PixelFormat& other) const
{
    // The masks count even without bitFields, and prepareFormat fills them in, so a bitmap's own
    // format can differ from the one it was constructed with. The header counts too, though it has
    // no part in the conversions here.
    return bitsPerPixel == other.bitsPerPixel && palette == other.palette && bitFields == other.bitFields
        && redMask == other.redMask && greenMask == other.greenMask && blueMask == other.blueMask
        && alphaMask == other.alphaMask && header == other.header;
}

std::size_t Bitmap::strideFor(int width, int bitsPerPixel)
{
    if (width <= 0)
        return 0;
    // Rounds the row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
    // 4 units, 16 bytes.
    return ((std::size_t(width) * std::size_t(bitsPerPixel) + 31) / 32) * 4;
}

Bitmap::Bitmap()
{
    prepareFormat();
}

Bitmap::Bitmap(int width, int height, TColor fill)
    : m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
{
    prepareFormat();
    m_stride = strideFor(m_width, 32);
    m_bits.resize(m_stride * std::size_t(m_height));
    fillRect(0, 0, m_width, m_height, fill);
}

Bitmap::Bitmap(int width, int height, const PixelFormat& format)
    : Bitmap(width, height, format, Uninitialised{})
{
    // Clears the row padding too. A zero pixel is index 0 in a palette format and black in the
    // others; its alpha bits are 0 as well.
    std::fill(m_bits.begin(), m_bits.end(), std::uint8_t(0));
}

Bitmap::Bitmap(int width, int height, const PixelFormat& format, Uninitialised)
    : m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_format(format)
{
    // Checked before anything is derived: prepareFormat shifts by the depth, and the pixel
    // switches take any depth they don't list as 32 bits.
    switch (m_format.bitsPerPixel) {
    case 1: case 2: case 4: case 8: case 16: case 24: case 32:
        break;
    default:
        throw std::invalid_argument("unsupported bits per pixel");
    }
    prepareFormat();
    m_stride = strideFor(m_width, m_format.bitsPerPixel);
    m_bits.resize(m_stride * std::size_t(m_height));
}

void Bitmap::prepareFormat()
{
    PixelFormat& f = m_format;
    // Without bitFields the masks given are overwritten by the standard ones, 5 bits a channel
    // here and 8 bits a channel below, with no alpha.
    if (f.bitsPerPixel == 16 && !f.bitFields) {
        f.redMask = 0x7C00;
        f.greenMask = 0x03E0;
        f.blueMask = 0x001F;
        f.alphaMask = 0;
    } else if (f.bitsPerPixel == 32 && !f.bitFields) {
        f.redMask = 0x00FF0000;
        f.greenMask = 0x0000FF00;
        f.blueMask = 0x000000FF;
        f.alphaMask = 0;
    }
    if (f.bitsPerPixel == 16 || f.bitsPerPixel == 32) {
        const std::uint32_t masks[4] = {f.redMask, f.greenMask, f.blueMask, f.alphaMask};
        for (int i = 0; i < 4; ++i) {
            Channel& c = m_channels[std::size_t(i)];
            c.mask = masks[i];
            c.shift = lowestBit(masks[i]);
            // The mask moved down to bit 0 is the channel's greatest value: 0x03E0 has shift 5 and
            // max 31.
            c.max = masks[i] >> c.shift;
        }
    }
    // Here a conversion is just a swap of red and blue. An alpha mask reaching into the colour
    // bits rules this out, because encode adds the alpha bits with a plain OR.
    m_plain32 = f.bitsPerPixel == 32 && f.redMask == 0x00FF0000 && f.greenMask == 0x0000FF00
        && f.blueMask == 0x000000FF && (f.alphaMask & 0x00FFFFFF) == 0;
    if (isPaletteDepth(f.bitsPerPixel)) {
        // One entry for each value the depth can hold, so a raw index needs no range check when it
        // is looked up, even if the palette is shorter.
        const std::size_t count = std::size_t(1) << f.bitsPerPixel;
        m_colorOfIndex.assign(count, clBlack); // an index past the palette shows black
        for (std::size_t i = 0; i < count && i < f.palette.size(); ++i)
            m_colorOfIndex[i] = f.palette[i] & kColorMask;
    }
    m_nearestColor.fill(clInvalid);
}

// Each entry is ranked by distance * 256 + index (at most 3 * 255^2 * 256 + 255, below 2^31),
// so the least rank is the least distance with the lowest index among equals; an exact
// match has distance 0.
std::uint8_t Bitmap::searchNearest(TColor color) const
{
    // Only real palette entries compete; the black filling after them must not be chosen. An empty
    // palette gives index 0.
    const std::size_t count = std::min(m_format.palette.size(), m_colorOfIndex.size());
    const TColor* entries = m_colorOfIndex.data();
    const int r = redOf(color), g = greenOf(color), b = blueOf(color);
    std::int32_t best = INT32_MAX;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Four entries at a time: bytes widened to 16 bits, squared and summed in pairs.
    const __m128i zero = _mm_setzero_si128();
    // Same order as the bytes of an entry in memory. The fourth is 0 on both sides, since the
    // table's entries are masked, so it adds nothing to the distance.
    const __m128i target = _mm_setr_epi16(short(r), short(g), short(b), 0, short(r), short(g), short(b), 0);
    __m128i index = _mm_setr_epi32(0, 1, 2, 3);
    __m128i bestRanks = _mm_set1_epi32(INT32_MAX);
    for (; i + 4 <= count; i += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + i));
        const __m128i low = _mm_sub_epi16(_mm_unpacklo_epi8(four, zero), target);
        const __m128i high = _mm_sub_epi16(_mm_unpackhi_epi8(four, zero), target);
        const __m128 lowSums = _mm_castsi128_ps(_mm_madd_epi16(low, low));   // rg0 b0 rg1 b1
        const __m128 highSums = _mm_castsi128_ps(_mm_madd_epi16(high, high)); // rg2 b2 rg3 b3
        // Gathers the four red-green sums in one register and the four blue sums in the next, both
        // in entry order, so that adding them gives one distance per entry.
        const __m128i rg = _mm_castps_si128(_mm_shuffle_ps(lowSums, highSums, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i bb = _mm_castps_si128(_mm_shuffle_ps(lowSums, highSums, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128i ranks = _mm_add_epi32(_mm_slli_epi32(_mm_add_epi32(rg, bb), 8), index);
        // A signed comparison is enough because ranks stay below 2^31. Each lane keeps its own
        // least rank, and the lanes are compared with each other after the loop.
        const __m128i less = _mm_cmplt_epi32(ranks, bestRanks);
        bestRanks = _mm_or_si128(_mm_and_si128(less, ranks), _mm_andnot_si128(less, bestRanks));
        index = _mm_add_epi32(index, _mm_set1_epi32(4));
    }
    alignas(16) std::int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), bestRanks);
    best = std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
#endif
    // The one to three entries left over, or the whole palette without SSE2, ranked by the same
    // formula so that ties fall the same way.
    for (; i < count; ++i) {
        const TColor p = entries[i];
        const int dr = redOf(p) - r, dg = greenOf(p) - g, db = blueOf(p) - b;
        best = std::min(best, ((dr * dr + dg * dg + db * db) << 8) + std::int32_t(i));
    }
    // The low byte of the rank is the index, as a palette has at most 256 entries here: distance 5
    // at index 3 ranks 1283, and 1283 & 0xFF is 3.
    return count == 0 ? 0 : static_cast<std::uint8_t>(best & 0xFF);
}

// The result is what storeRaw expects: a palette index, or the pixel's bits with blue lowest in
// the 24-bit and plain 32-bit formats.
std::uint32_t Bitmap::encode(TColor color)
{
    color &= kColorMask;
    const int bpp = m_format.bitsPerPixel;
    if (isPaletteDepth(bpp))
        return nearestIndex(color);
    if (bpp == 24)
        return swapRedBlue(color);
    if (m_plain32)
        return swapRedBlue(color) | m_format.alphaMask;
    return encodeMasked(color);
}

std::uint32_t Bitmap::encodeMasked(TColor color) const
{
    const std::uint32_t values[3] = {redOf(color), greenOf(color), blueOf(color)};
    std::uint32_t raw = m_channels[3].mask; // written pixels are opaque
    for (int i = 0; i < 3; ++i) {
        const Channel& c = m_channels[std::size_t(i)];
        // A channel without a mask is skipped. Clearing the channel's bits first lets the colour
        // win where the alpha mask overlaps it. With 5 bits each, red 255, green 128, blue 0
        // become 31 << 10 | 16 << 5 = 0x7E00.
        if (c.mask != 0)
            raw = (raw & ~c.mask) | ((narrow(values[i], c.max) << c.shift) & c.mask);
    }
    return raw;
}

// The colour a pixel would read back as after storing this one, worked out without touching the
// pixels. With 5 bits a channel, 128 is stored as 16 and comes back as 132.
TColor Bitmap::storedColor(TColor color) const
{
    color &= kColorMask;
    const int bpp = m_format.bitsPerPixel;
    if (isPaletteDepth(bpp))
        return m_colorOfIndex[searchNearest(color)];
    if (bpp == 24 || m_plain32)
        return color;
    return decodeMasked(encodeMasked(color));
}

std::vector<TColor> Bitmap::colorTable() const
{
    if (!isPaletteDepth(m_format.bitsPerPixel))
        return {};
    // Leaves out the black entries that prepareFormat adds after a short palette.
    const std::size_t count = std::min(m_format.palette.size(), m_colorOfIndex.size());
    return std::vector<TColor>(m_colorOfIndex.begin(), m_colorOfIndex.begin() + std::ptrdiff_t(count));
}

// Alpha is ignored, and a channel without a mask has max 0, which widen turns into 0.
TColor Bitmap::decodeMasked(std::uint32_t value) const
{
    const Channel& r = m_channels[0];
    const Channel& g = m_channels[1];
    const Channel& b = m_channels[2];
    return rgb(static_cast<std::uint8_t>(widen((value & r.mask) >> r.shift, r.max)),
               static_cast<std::uint8_t>(widen((value & g.mask) >> g.shift, g.max)),
               static_cast<std::uint8_t>(widen((value & b.mask) >> b.shift, b.max)));
}

std::uint32_t Bitmap::rawAt(int x, int y) const
{
    // x and y must lie inside the bitmap. In the depths below 8 bits the leftmost pixel has the
    // highest bits of its byte: at 1 bit, x = 5 is read with shift 2.
    const std::uint8_t* row = m_bits.data() + std::size_t(y) * m_stride;
    switch (m_format.bitsPerPixel) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 2: return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3u;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15u;
    case 8: return row[x];
    case 16: return load16(row + 2 * std::size_t(x));
    case 24: {
        const std::uint8_t* p = row + 3 * std::size_t(x);
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
    }
    default: return load32(row + 4 * std::size_t(x));
    }
}

void Bitmap::storeRaw(int x, int y, std::uint32_t raw)
{
    std::uint8_t* row = m_bits.data() + std::size_t(y) * m_stride;
    switch (m_format.bitsPerPixel) {
    case 1: {
        const int shift = 7 - (x & 7);
        // Several pixels share the byte, so only this one's bits are replaced; masking raw keeps
        // excess bits out of its neighbours.
        row[x >> 3] = static_cast<std::uint8_t>((row[x >> 3] & ~(1u << shift)) | ((raw & 1u) << shift));
        break;
    }
    case 2: {
        const int shift = 6 - 2 * (x & 3);
        // For x = 5 this is byte 1 with shift 4, the second pixel from the left in that byte.
        row[x >> 2] = static_cast<std::uint8_t>((row[x >> 2] & ~(3u << shift)) | ((raw & 3u) << shift));
        break;
    }
    case 4: {
        const int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & ~(15u << shift)) | ((raw & 15u) << shift));
        break;
    }
    case 8: row[x] = static_cast<std::uint8_t>(raw); break;
    case 16: {
        std::uint8_t* p = row + 2 * std::size_t(x);
        p[0] = static_cast<std::uint8_t>(raw);
        p[1] = static_cast<std::uint8_t>(raw >> 8);
        break;
    }
    case 24: {
        std::uint8_t* p = row + 3 * std::size_t(x);
        p[0] = static_cast<std::uint8_t>(raw);
        p[1] = static_cast<std::uint8_t>(raw >> 8);
        p[2] = static_cast<std::uint8_t>(raw >> 16);
        break;
    }
    default: store32(row + 4 * std::size_t(x), raw); break;
    }
}

TColor Bitmap::storedPixel(int x, int y) const
{
    const std::uint32_t raw = rawAt(x, y);
    const int bpp = m_format.bitsPerPixel;
    if (isPaletteDepth(bpp))
        return m_colorOfIndex[raw];
    if (bpp == 24 || m_plain32)
        return swapRedBlue(raw & kColorMask);
    return decodeMasked(raw);
}

void Bitmap::storePixel(int x, int y, TColor color)
{
    storeRaw(x, y, encode(color));
}

// Gives the same colours as storedPixel, but chooses the format once per run instead of once per
// pixel. The run must lie inside the row and out must have room for count colours.
void Bitmap::readSpan(int y, int x0, int count, TColor* out) const
{
    const std::uint8_t* row = m_bits.data() + std::size_t(y) * m_stride;
    const TColor* lut = m_colorOfIndex.data();
    switch (m_format.bitsPerPixel) {
    case 1:
    case 2:
    case 4: {
        const int bits = m_format.bitsPerPixel;
        const int perByte = 8 / bits;
        const unsigned valueMask = (1u << bits) - 1;
        for (int i = 0; i < count; ++i) {
            const int x = x0 + i;
            // One formula for three depths, matching the shifts in rawAt: at 2 bits, x = 5 gives 8
            // - 2 * (1 + 1) = 4.
            const int shift = 8 - bits * (x % perByte + 1);
            out[i] = lut[(row[x / perByte] >> shift) & valueMask];
        }
        return;
    }
    case 8: {
        const std::uint8_t* p = row + x0;
        for (int i = 0; i < count; ++i)
            out[i] = lut[p[i]];
        return;
    }
    case 16: {
        const std::uint8_t* p = row + 2 * std::size_t(x0);
        for (int i = 0; i < count; ++i)
            out[i] = decodeMasked(load16(p + 2 * i));
        return;
    }
    case 24: {
        const std::uint8_t* p = row + 3 * std::size_t(x0);
        for (int i = 0; i < count; ++i, p += 3)
            out[i] = TColor(p[2]) | (TColor(p[1]) << 8) | (TColor(p[0]) << 16);
        return;
    }
    default: {
        const std::uint8_t* p = row + 4 * std::size_t(x0);
        if (m_plain32) {
            for (int i = 0; i < count; ++i)
                out[i] = swapRedBlue(load32(p + 4 * i) & kColorMask);
        } else {
            for (int i = 0; i < count; ++i)
                out[i] = decodeMasked(load32(p + 4 * i));
        }
        return;
    }
    }
}

void Bitmap::readRow(int y, TColor* out) const
{
    // For a row outside the bitmap, out is left as it was; otherwise it must have room for m_width
    // colours.
    if (y < 0 || y >= m_height)
        return;
    readSpan(y, 0, m_width, out);
}

} // namespace zarvel::core
