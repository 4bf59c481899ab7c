#pragma once

#include "core/bmp/Color.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zarvel::core {

// A pixel's place in a bitmap (or a cell of the grid): column x, row y, the top row being 0.
struct PixelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint& other) const { return x == other.x && y == other.y; }
};

class Bitmap;
Bitmap decodeBmp(const std::uint8_t* data, std::size_t size);
Bitmap readBmpFile(const std::string& path);

// A block of at least `bytes` aligned to 2 MB, with huge pages asked for; throws
// std::bad_alloc when there is no memory.
void* allocateLarge(std::size_t bytes);

// An allocator that leaves bytes uninitialised where a container would zero them, so a
// reader that fills every byte does not pay for clearing them first. Large blocks are
// aligned for the system's huge pages, so a large item costs few page faults.
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <class U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) { ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...); }

    T* allocate(std::size_t n)
    {
        if (n * sizeof(T) < kLargeBlock)
            return std::allocator<T>::allocate(n);
        return static_cast<T*>(allocateLarge(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n)
    {
        if (n * sizeof(T) < kLargeBlock)
            std::allocator<T>::deallocate(p, n);
        else
            std::free(p);
    }

private:
    static constexpr std::size_t kLargeBlock = std::size_t(8) << 20;
};

// Bytes of a bitmap's storage: copies are plain memory copies.
class BitmapBytes : public std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>> {
    using Base = std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>>;

public:
    BitmapBytes() = default;
    BitmapBytes(const BitmapBytes& other) : Base(other.size()) { copyFrom(other); }
    BitmapBytes(BitmapBytes&&) noexcept = default;
    BitmapBytes& operator=(const BitmapBytes& other)
    {
        if (this != &other) {
            if (capacity() < other.size())
                Base::operator=(Base()); // no copy of the old bytes into a new block
            resize(other.size());
            copyFrom(other);
        }
        return *this;
    }
    BitmapBytes& operator=(BitmapBytes&&) noexcept = default;

private:
    void copyFrom(const BitmapBytes& other)
    {
        if (!other.empty())
            std::memcpy(data(), other.data(), other.size());
    }
};

// The header a BMP file was read with; for a bitmap made in memory, the header it is written with.
enum class BmpHeaderKind {
    Windows, // BITMAPINFOHEADER and its larger versions
    Os2Core, // the 12-byte OS/2 header with 3-byte colour table entries
};

// The storage format of a bitmap, filled when a file is read and used when it is written.
struct PixelFormat {
    int bitsPerPixel = 32;          // 1, 2, 4, 8, 16, 24 or 32
    std::vector<TColor> palette;    // the colour table as read (0x00BBGGRR); empty for none
    bool bitFields = false;         // 16 or 32 bits with explicit colour masks
    std::uint32_t redMask = 0x00FF0000;   // masks as they stand in the file's pixel values
    std::uint32_t greenMask = 0x0000FF00;
    std::uint32_t blueMask = 0x000000FF;
    std::uint32_t alphaMask = 0;      // alpha is kept as stored; written pixels get full alpha
    BmpHeaderKind header = BmpHeaderKind::Windows;
    // For 16 and 32 bits without bit fields a bitmap sets the masks of the standard layout
    // (5-5-5 and 8-8-8), so that they always describe its storage.

    bool operator==(const PixelFormat& other) const;
    bool operator!=(const PixelFormat& other) const { return !(*this == other); }
};

// What a BMP file holds besides its pixel values, recorded when it is read and used when
// the bitmap is written back, so that a save changes only what an edit requires: the bytes
// before the pixel data (file and information headers with every field, masks, the colour
// table with its fourth bytes and unused entries, gaps, profiles placed there), the bytes
// after it, and run-length data as read. Copies share the bytes, so snapshots cost nothing.
struct BmpLayout {
    struct Bytes {
        std::vector<std::uint8_t> head;   // the file up to the start of its pixel data
        std::vector<std::uint8_t> pixels; // run-length data as read; empty for uncompressed rows
        std::vector<std::uint8_t> tail;   // the file after its pixel data
    };
    std::shared_ptr<const Bytes> bytes;   // null for a bitmap not read from a file
    std::uint32_t compression = 0;        // the file's compression code (0 rows, 1 RLE8, 2 RLE4, ...)
    bool topDown = false;                 // rows stored top row first
    std::size_t pixelSize = 0;            // bytes of pixel data the file held

    bool isRecorded() const { return bytes != nullptr; }
    bool isRunLength() const { return compression == 1 || compression == 2; }
    std::size_t fileSize() const
    {
        return bytes ? bytes->head.size() + pixelSize + bytes->tail.size() : 0;
    }
};

// A pixel image kept in the storage of the file it was read from. Pixels are read and
// written as TColor; a colour that the storage cannot hold is stored as closely as it
// allows (nearest palette entry, or channels narrowed to the masks). White is the
// transparent colour wherever one bitmap is drawn onto another.
class Bitmap {
public:
    Bitmap();                                                   // 0 x 0, 32 bits per pixel
    Bitmap(int width, int height, TColor fill = clWhite);       // 32 bits per pixel
    // Every stored value 0; a depth other than 1, 2, 4, 8, 16, 24 or 32 throws std::invalid_argument.
    Bitmap(int width, int height, const PixelFormat& format);

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool isEmpty() const { return m_width <= 0 || m_height <= 0; }
    const PixelFormat& format() const { return m_format; }
    // 32 bits a pixel with red, green and blue in bytes 2, 1 and 0 (alpha, if any, in byte
    // 3): a stored pixel read as a little-endian number is 0xAARRGGBB.
    bool isPlain32() const { return m_plain32; }

    // Colour of a pixel; clInvalid outside the image.
    TColor pixel(int x, int y) const
    {
        if (unsigned(x) >= unsigned(m_width) || unsigned(y) >= unsigned(m_height))
            return clInvalid;
        if (m_format.bitsPerPixel == 8) // the usual sprite storage, kept inline for pixel loops
            return m_colorOfIndex[m_bits[std::size_t(y) * m_stride + std::size_t(x)]];
        return storedPixel(x, y);
    }
    // Writes one pixel; outside the image nothing happens.
    void setPixel(int x, int y, TColor color)
    {
        if (unsigned(x) >= unsigned(m_width) || unsigned(y) >= unsigned(m_height))
            return;
        if (m_format.bitsPerPixel == 8)
            m_bits[std::size_t(y) * m_stride + std::size_t(x)] = nearestIndex(color);
        else
            storePixel(x, y, color);
    }
    // The colour a pixel holds once `color` is written into it: the nearest palette entry
    // of a palette storage, the channels as the masks keep them otherwise.
    TColor storedColor(TColor color) const;
    // The entries of the colour table a pixel can hold, in index order; empty for a
    // storage without one.
    std::vector<TColor> colorTable() const;
    // Fills the rectangle left..right-1, top..bottom-1, clipped to the image.
    void fillRect(int left, int top, int right, int bottom, TColor color);
    // Every pixel that is exactly `from` becomes `to`, keeping its alpha; returns how many changed.
    std::size_t replaceColor(TColor from, TColor to);
    // Draws `source` with its top-left pixel at (x, y): pixels of exactly white are left
    // out, the rest is copied (as closely as this bitmap's storage allows), clipped.
    void drawTransparent(const Bitmap& source, int x, int y);
    // Colours of row y into out[0 .. width-1]. Row y must lie inside the image.
    void readRow(int y, TColor* out) const;
    // Colours of pixels x0 .. x0+count-1 of row y into out[0 .. count-1]; all of them must
    // lie inside the image.
    void readSpan(int y, int x0, int count, TColor* out) const;

    // The raw stored bits: rows top-down, each `stride()` bytes (padding included, as the
    // file held it), in the file's bit order.
    const std::uint8_t* bits() const { return m_bits.data(); }
    std::uint8_t* bits() { return m_bits.data(); }
    std::size_t stride() const { return m_stride; }

    // The layout of the file the bitmap was read from; not recorded for one made in memory.
    const BmpLayout& layout() const { return m_layout; }
    void setLayout(BmpLayout layout) { m_layout = std::move(layout); }

    // Bytes of one row of `width` pixels at `bitsPerPixel`, padded to a multiple of 4.
    static std::size_t strideFor(int width, int bitsPerPixel);

private:
    friend Bitmap decodeBmp(const std::uint8_t* data, std::size_t size);
    friend Bitmap readBmpFile(const std::string& path);
    struct Uninitialised {};
    // Stored values left undefined: for the reader, which fills every byte.
    Bitmap(int width, int height, const PixelFormat& format, Uninitialised);

    // One colour channel of a masked (16- or 32-bit) storage.
    struct Channel {
        std::uint32_t mask = 0;
        int shift = 0;
        std::uint32_t max = 0; // largest value of the channel, mask >> shift
    };

    // TColor (0x00BBGGRR) <-> the B, G, R byte order of 24- and 32-bit storage read as a
    // little-endian number (0x00RRGGBB). The swap is its own inverse.
    static std::uint32_t swapRedBlue(std::uint32_t v) { return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF); }
    static void store32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
    void prepareFormat();
    std::uint32_t encode(TColor color);
    // The raw value of a colour in a masked (16- or 32-bit) storage.
    std::uint32_t encodeMasked(TColor color) const;
    TColor storedPixel(int x, int y) const;
    void storePixel(int x, int y, TColor color);
    // The palette entry a colour is stored as, remembered for the colours last stored.
    std::uint8_t nearestIndex(TColor color)
    {
        color &= 0x00FFFFFF;
        const std::size_t slot = (color * 0x9E3779B1u) >> 24;
        if (m_nearestColor[slot] != color) {
            m_nearestColor[slot] = color;
            m_nearestIndex[slot] = searchNearest(color);
        }
        return m_nearestIndex[slot];
    }
    std::uint8_t searchNearest(TColor color) const;
    TColor decodeMasked(std::uint32_t value) const;
    std::uint32_t rawAt(int x, int y) const;
    void storeRaw(int x, int y, std::uint32_t raw);
    std::size_t writeSpanOpaque(int y, int x0, int count, const TColor* colors);

    int m_width = 0;
    int m_height = 0;
    PixelFormat m_format;
    std::size_t m_stride = 0;
    BitmapBytes m_bits;
    BmpLayout m_layout;

    // Derived from m_format when the bitmap is made; the format never changes afterwards.
    std::vector<TColor> m_colorOfIndex;  // palette storage: colour of every possible index
    std::array<Channel, 4> m_channels{}; // masked storage: red, green, blue, alpha
    bool m_plain32 = false;              // 32 bits with red, green, blue in bytes 2, 1, 0
    // Recently stored colours of a palette storage and their nearest entries.
    std::array<TColor, 256> m_nearestColor{};
    std::array<std::uint8_t, 256> m_nearestIndex{};
};

} // namespace zarvel::core
