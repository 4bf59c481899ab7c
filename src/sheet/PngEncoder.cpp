#include "sheet/PngEncoder.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace zarvel::sheet {

namespace {

// What the encoder is given: rows of bytes in the file's own layout.
struct PngPixels {
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha; // for the first entries; the others are opaque
    std::vector<png_byte> bytes;
    std::size_t rowBytes = 0;
};

// The image's colours as a palette, the ones not opaque first (so that the alpha table is
// short); false when there are more than 256.
bool paletteOf(const QImage& argb, PngPixels& out)
{
    // QImage's width() and height() are calls into Qt: read once, not at every pixel.
    const int width = argb.width();
    const int height = argb.height();
    std::unordered_map<QRgb, int> index;
    std::vector<QRgb> colours;
    QRgb last = 0;
    bool any = false;
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (any && row[x] == last)
                continue;
            any = true;
            last = row[x];
            if (index.try_emplace(last, 0).second) {
                if (colours.size() == 256)
                    return false;
                colours.push_back(last);
            }
        }
    }
    std::stable_partition(colours.begin(), colours.end(), [](QRgb c) { return qAlpha(c) != 255; });
    for (std::size_t i = 0; i < colours.size(); ++i) {
        index[colours[i]] = int(i);
        out.palette.push_back({png_byte(qRed(colours[i])), png_byte(qGreen(colours[i])), png_byte(qBlue(colours[i]))});
        if (qAlpha(colours[i]) != 255)
            out.paletteAlpha.push_back(png_byte(qAlpha(colours[i])));
    }
    const int n = int(colours.size());
    out.colourType = PNG_COLOR_TYPE_PALETTE;
    out.bitDepth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
    const int perByte = 8 / out.bitDepth;
    out.rowBytes = std::size_t((width + perByte - 1) / perByte);
    out.bytes.assign(out.rowBytes * std::size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        png_byte* to = out.bytes.data() + out.rowBytes * std::size_t(y);
        QRgb lastColour = row[0] ^ 1u;
        int lastIndex = 0;
        for (int x = 0; x < width; ++x) {
            if (row[x] != lastColour) {
                lastColour = row[x];
                lastIndex = index[lastColour];
            }
            const int shift = 8 - out.bitDepth * (x % perByte + 1);
            to[x / perByte] |= png_byte(lastIndex << shift);
        }
    }
    return true;
}

void truecolourOf(const QImage& argb, PngPixels& out)
{
    const int width = argb.width();
    const int height = argb.height();
    bool opaque = true;
    for (int y = 0; y < height && opaque; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < width; ++x)
            opaque = opaque && qAlpha(row[x]) == 255;
    }
    const int channels = opaque ? 3 : 4;
    out.colourType = opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
    out.rowBytes = std::size_t(width) * std::size_t(channels);
    out.bytes.resize(out.rowBytes * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        png_byte* to = out.bytes.data() + out.rowBytes * std::size_t(y);
        for (int x = 0; x < width; ++x, to += channels) {
            to[0] = png_byte(qRed(row[x]));
            to[1] = png_byte(qGreen(row[x]));
            to[2] = png_byte(qBlue(row[x]));
            if (channels == 4)
                to[3] = png_byte(qAlpha(row[x]));
        }
    }
}

void append(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void flush(png_structp) {}

[[noreturn]] void failed(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void warned(png_structp, png_const_charp) {}

// Writes the pixels; false when libpng failed. No C++ object lives across its jumps.
bool write(const PngPixels& pixels, int width, int height, int filters, std::string& file)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failed, warned);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[std::size_t(y)] = const_cast<png_bytep>(pixels.bytes.data() + pixels.rowBytes * std::size_t(y));
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &file, append, flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), pixels.bitDepth, pixels.colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (pixels.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, pixels.palette.data(), int(pixels.palette.size()));
        if (!pixels.paletteAlpha.empty())
            png_set_tRNS(png, info, pixels.paletteAlpha.data(), int(pixels.paletteAlpha.size()), nullptr);
    }
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    // Colour rows at level 8: as small as 9 on sprites in about two thirds of the time.
    png_set_compression_level(png, pixels.colourType == PNG_COLOR_TYPE_PALETTE ? Z_BEST_COMPRESSION : 8);
    png_set_compression_mem_level(png, 9);
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::string encodePng(const QImage& image)
{
    const QImage argb = image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull() && !image.isNull())
        throw std::bad_alloc();
    PngPixels pixels;
    if (!paletteOf(argb, pixels)) {
        pixels = PngPixels();
        truecolourOf(argb, pixels);
    }
    // A palette's rows mostly compress best unfiltered, but not always (large cells of
    // runs a few pixels long): both are tried. Colour rows take the filter that suits each.
    std::string file;
    if (!write(pixels, argb.width(), argb.height(), PNG_ALL_FILTERS, file))
        throw std::runtime_error("the PNG encoder failed");
    if (pixels.colourType == PNG_COLOR_TYPE_PALETTE) {
        std::string unfiltered;
        if (!write(pixels, argb.width(), argb.height(), PNG_FILTER_NONE, unfiltered))
            throw std::runtime_error("the PNG encoder failed");
        if (unfiltered.size() <= file.size())
            file.swap(unfiltered);
    }
    return file;
}

} // namespace zarvel::sheet
