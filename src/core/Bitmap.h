#pragma once

#include "core/Color.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarvel::core {

// The header a BMP file was read with; decides the header written on save.
enum class BmpHeaderKind {
    Windows, // BITMAPINFOHEADER and its larger versions; written back as the 40-byte form
    Os2Core, // the 12-byte OS/2 header with 3-byte colour table entries; written back as read
};

// The storage format of a bitmap, filled when a file is read and used when it is written.
struct PixelFormat {
    int bitsPerPixel = 32;          // 1, 2, 4, 8, 16, 24 or 32
    std::vector<TColor> palette;    // the colour table as read (0x00BBGGRR); empty for none
    bool bitFields = false;         // 16 or 32 bits with explicit colour masks
    std::uint32_t redMask = 0x00FF0000;   // masks as they stand in the file's pixel values
    std::uint32_t greenMask = 0x0000FF00;
    std::uint32_t blueMask = 0x000000FF;
    std::uint32_t alphaMask = 0;
    BmpHeaderKind header = BmpHeaderKind::Windows;

    bool operator==(const PixelFormat& other) const;
    bool operator!=(const PixelFormat& other) const { return !(*this == other); }
};

// A pixel image kept in the storage of the file it was read from. Pixels are read and
// written as TColor; a colour that the storage cannot hold is stored as closely as it
// allows (nearest palette entry, or channels narrowed to the masks). White is the
// transparent colour wherever one bitmap is drawn onto another.
class Bitmap {
public:
    Bitmap();                                                   // 0 x 0, 32 bits per pixel
    Bitmap(int width, int height, TColor fill = clWhite);       // 32 bits per pixel
    Bitmap(int width, int height, const PixelFormat& format);   // every stored value 0

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool isEmpty() const { return m_width <= 0 || m_height <= 0; }
    const PixelFormat& format() const { return m_format; }

    // Colour of a pixel; clInvalid outside the image.
    TColor pixel(int x, int y) const;
    // Writes one pixel; outside the image nothing happens.
    void setPixel(int x, int y, TColor color);
    // Fills the rectangle left..right-1, top..bottom-1, clipped to the image.
    void fillRect(int left, int top, int right, int bottom, TColor color);
    // Every pixel that is exactly `from` becomes `to`; returns how many changed.
    std::size_t replaceColor(TColor from, TColor to);
    // Draws `source` with its top-left pixel at (x, y): pixels of exactly white are left
    // out, the rest is copied (as closely as this bitmap's storage allows), clipped.
    void drawTransparent(const Bitmap& source, int x, int y);
    // Colours of row y into out[0 .. width-1]. Row y must lie inside the image.
    void readRow(int y, TColor* out) const;

    // The raw stored bits: rows top-down, each `stride()` bytes, in the file's bit order.
    const std::uint8_t* bits() const { return m_bits.data(); }
    std::uint8_t* bits() { dropOriginalRle(); return m_bits.data(); }
    std::size_t stride() const { return m_stride; }

    // The file bytes of a run-length compressed bitmap, kept while no pixel has been
    // written since it was read; empty otherwise.
    const std::vector<std::uint8_t>& originalRle() const { return m_originalRle; }
    void setOriginalRle(std::vector<std::uint8_t> bytes) { m_originalRle = std::move(bytes); }

private:
    void dropOriginalRle() { if (!m_originalRle.empty()) m_originalRle = {}; }

    int m_width = 0;
    int m_height = 0;
    PixelFormat m_format;
    std::size_t m_stride = 0;
    std::vector<std::uint8_t> m_bits;
    std::vector<std::uint8_t> m_originalRle;
};

} // namespace zarvel::core
