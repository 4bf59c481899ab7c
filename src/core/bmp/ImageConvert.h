#pragma once

#include "core/bmp/Bitmap.h"
#include "core/bmp/Color.h"
#include "core/editing/PenTool.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zarvel::core {

// Images from and to other programs, as rows of 32-bit pixels 0xAARRGGBB (not premultiplied).

// What bringing an image into an item's colours changed.
struct ConversionReport {
    std::size_t blackPixels = 0;   // pure black, stored as near-black 010101 instead
    std::size_t changedPixels = 0; // pixels whose colour the item's storage cannot hold
    // Each colour that changed and what the item stores for it, in the order first met.
    std::vector<std::pair<TColor, TColor>> changedColors;
};

// The near-black an outside pure black pixel becomes: pure black turns transparent when
// an item is loaded.
constexpr TColor kNearBlack = 0x010101;

// Why an outside image of width x height cannot become an item's pixels, or empty when it
// can: larger than a bitmap can be (kMaxBitmapSide, kMaxBitmapPixels).
std::string imageSizeRefusal(std::int64_t width, std::int64_t height);

// The item colour of an outside pixel: alpha below 128 is white (transparent), pure black
// is kNearBlack, every other colour its RGB.
inline TColor itemColorOf(std::uint32_t argb)
{
    if ((argb >> 24) < 128)
        return clWhite;
    const TColor c = rgb(std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb));
    return c == clBlack ? kNearBlack : c;
}

// An outside image as an item of `format` (its colour table, depth and masks): each pixel
// through itemColorOf and then stored as the pen stores it, except that near-black never
// becomes a table's pure black entry (the nearest other entry instead). `stride` counts
// pixels a row.
Bitmap convertImage(const std::uint32_t* pixels, int width, int height, std::size_t stride,
                    const PixelFormat& format, ConversionReport& report);

// The same into an item of the image's size, writing only the pixels whose colour differs,
// so that an item that already shows the image keeps every stored byte. Returns how many
// pixels it wrote.
std::size_t convertInto(Bitmap& item, const std::uint32_t* pixels, std::size_t stride, ConversionReport& report);

// A short text of what a conversion changed ("" when nothing): how many pixels and which
// colours (the first few), and the near-black note.
std::string describeConversion(const ConversionReport& report);

// The pixels of `rect` of an item (clipped to it) for another program: white has alpha 0,
// every other colour full alpha. `out` holds rect's height rows of `stride` pixels.
void exportPixels(const Bitmap& item, const PixelRect& rect, std::uint32_t* out, std::size_t stride);

} // namespace zarvel::core
