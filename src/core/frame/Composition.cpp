#include "core/frame/Composition.h"

#include "core/files/Failure.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zarvel::core {

namespace {

std::int64_t floorHalf(std::int64_t n)
{
    return (n >= 0 || n % 2 == 0) ? n / 2 : n / 2 - 1;
}

// Palette index of pixel x in a row of packed indices, most significant bits first.
unsigned indexAt(const std::uint8_t* row, int x, int bits)
{
    const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
    const unsigned shift = 8u - static_cast<unsigned>(bits) - static_cast<unsigned>(bit % 8);
    return (row[bit / 8] >> shift) & ((1u << bits) - 1u);
}

void setIndexAt(std::uint8_t* row, int x, int bits, unsigned index)
{
    const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
    const unsigned shift = 8u - static_cast<unsigned>(bits) - static_cast<unsigned>(bit % 8);
    const unsigned mask = ((1u << bits) - 1u) << shift;
    std::uint8_t& byte = row[bit / 8];
    byte = static_cast<std::uint8_t>((byte & ~mask) | ((index << shift) & mask));
}

// 8 bits per pixel, the usual sprite storage: each palette index in use is tinted once
// (through setPixel, which stores the nearest entry), then every pixel is mapped through
// the resulting table in one tight pass.
void tintIndexed8(Bitmap& puppy, TColor tint)
{
    constexpr int kUnused = -1;
    std::array<int, 256> firstAt;
    firstAt.fill(kUnused);
    const std::size_t stride = puppy.stride();
    const int width = puppy.width();
    for (int y = 0; y < puppy.height(); ++y) {
        const std::uint8_t* row = puppy.bits() + std::size_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            if (firstAt[row[x]] == kUnused)
                firstAt[row[x]] = y * width + x;
        }
    }
    std::array<std::uint8_t, 256> mapped;
    bool changes = false;
    for (int index = 0; index < 256; ++index) {
        mapped[std::size_t(index)] = std::uint8_t(index);
        if (firstAt[std::size_t(index)] == kUnused)
            continue;
        const int x = firstAt[std::size_t(index)] % width;
        const int y = firstAt[std::size_t(index)] / width;
        const TColor color = puppy.pixel(x, y);
        const TColor tinted = tintColor(color, tint);
        if (tinted == color)
            continue;
        // setPixel finds the entry; the pixel itself keeps its index until the mapping pass.
        puppy.setPixel(x, y, tinted);
        std::uint8_t& stored = puppy.bits()[std::size_t(y) * stride + std::size_t(x)];
        mapped[std::size_t(index)] = stored;
        stored = std::uint8_t(index);
        changes = true;
    }
    if (!changes)
        return;
    std::uint8_t* data = puppy.bits();
    for (int y = 0; y < puppy.height(); ++y) {
        std::uint8_t* row = data + std::size_t(y) * stride;
        for (int x = 0; x < width; ++x)
            row[x] = mapped[row[x]];
    }
}

// Palette images of fewer bits: the tinted colour of a pixel depends only on its index, so
// the first pixel of each index is tinted through the pixel API (which picks the nearest
// palette entry) and every further pixel of that index takes the same new index directly.
void tintIndexed(Bitmap& puppy, TColor tint)
{
    const int bits = puppy.format().bitsPerPixel;
    constexpr unsigned kUnknown = ~0u;
    std::vector<unsigned> mapped(std::size_t(1) << bits, kUnknown);
    std::uint8_t* data = puppy.bits();

    for (int y = 0; y < puppy.height(); ++y) {
        const std::size_t rowStart = static_cast<std::size_t>(y) * puppy.stride();
        for (int x = 0; x < puppy.width(); ++x) {
            const unsigned index = indexAt(puppy.bits() + rowStart, x, bits);
            unsigned& target = mapped[index];
            if (target == kUnknown) {
                const TColor color = puppy.pixel(x, y);
                const TColor tinted = tintColor(color, tint);
                target = index;
                if (tinted != color) {
                    puppy.setPixel(x, y, tinted);
                    target = indexAt(data + rowStart, x, bits);
                }
            } else if (target != index) {
                setIndexAt(data + rowStart, x, bits, target);
            }
        }
    }
}

// 24-bit storage holds every colour exactly, as blue, green, red bytes: tint in place.
void tintTrueColour(Bitmap& puppy, TColor tint)
{
    const std::uint8_t tr = redOf(tint);
    const std::uint8_t tg = greenOf(tint);
    const std::uint8_t tb = blueOf(tint);
    std::uint8_t* data = puppy.bits();
    for (int y = 0; y < puppy.height(); ++y) {
        const std::size_t rowStart = static_cast<std::size_t>(y) * puppy.stride();
        for (int x = 0; x < puppy.width(); ++x) {
            const std::uint8_t* p = puppy.bits() + rowStart + std::size_t(x) * 3;
            const bool white = p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF;
            const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
            if (white || black || ((p[0] & tb) == p[0] && (p[1] & tg) == p[1] && (p[2] & tr) == p[2]))
                continue;
            std::uint8_t* q = data + rowStart + std::size_t(x) * 3;
            q[0] &= tb;
            q[1] &= tg;
            q[2] &= tr;
        }
    }
}

} // namespace

int placementLeft(int width, int cx)
{
    // 161/2 - width/2 = (161 - width)/2; an odd numerator lies exactly halfway.
    const std::int64_t numerator = std::int64_t(kPreviewWidth) - width;
    std::int64_t centred = floorHalf(numerator);
    if (numerator % 2 != 0 && centred % 2 != 0)
        centred += 1; // halfway: round to the even neighbour
    const std::int64_t left = centred + floorHalf(width) - cx;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(left));
}

int placementTop(int height, int cy)
{
    return checkedSub(checkedSub(checkedSub(kPreviewHeight, height), cy), 40);
}

TColor tintColor(TColor color, TColor tint)
{
    if (color == clWhite || color == clBlack)
        return color;
    return color & tint;
}

void tintPuppy(Bitmap& puppy, TColor tint)
{
    if (puppy.isEmpty())
        return;
    const PixelFormat& format = puppy.format();
    if (format.bitsPerPixel == 8 && !format.palette.empty()) {
        tintIndexed8(puppy, tint);
        return;
    }
    if (format.bitsPerPixel < 8 && !format.palette.empty()) {
        tintIndexed(puppy, tint);
        return;
    }
    if (format.bitsPerPixel == 24) {
        tintTrueColour(puppy, tint);
        return;
    }
    std::vector<TColor> row(static_cast<std::size_t>(puppy.width()));
    for (int y = 0; y < puppy.height(); ++y) {
        puppy.readRow(y, row.data());
        for (int x = 0; x < puppy.width(); ++x) {
            const TColor tinted = tintColor(row[static_cast<std::size_t>(x)], tint);
            if (tinted != row[static_cast<std::size_t>(x)])
                puppy.setPixel(x, y, tinted);
        }
    }
}

std::size_t blackToWhite(Bitmap& item)
{
    return item.replaceColor(clBlack, clWhite);
}

void drawOver(Bitmap& preview, const Bitmap& puppy, int puppyX, int puppyY,
              const Bitmap& item, int itemX, int itemY)
{
    preview.drawTransparent(puppy, puppyX, puppyY);
    preview.drawTransparent(item, itemX, itemY);
}

void composePreview(Bitmap& preview, TColor back, const Bitmap& puppy, int puppyX, int puppyY,
                    const Bitmap& item, int itemX, int itemY)
{
    preview.fillRect(0, 0, preview.width(), preview.height(), back);
    drawOver(preview, puppy, puppyX, puppyY, item, itemX, itemY);
}

AnchorCenters movedCenters(AnchorCenters centers, std::int64_t centerXDelta, std::int64_t centerYDelta)
{
    const auto moved = [](int value, std::int64_t delta) {
        std::int64_t sum = 0;
        if (__builtin_add_overflow(std::int64_t(value), delta, &sum) || sum < INT32_MIN || sum > INT32_MAX)
            throw failures::integerOverflow();
        return static_cast<int>(sum);
    };
    return {moved(centers.x, centerXDelta), moved(centers.y, centerYDelta)};
}

} // namespace zarvel::core
