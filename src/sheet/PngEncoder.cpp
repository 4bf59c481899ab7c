#include "sheet/PngEncoder.h"

#include "sheet/ParallelDeflate.h"
#include "sheet/RowRanges.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace zarvel::sheet {

namespace {

// The largest width and height of a PNG file this encoder writes.
constexpr int kLargestSide = 1000000;

// What the encoder is given: rows of bytes in the file's own layout.
struct PngPixels {
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha; // for the first entries; the others are opaque
    std::vector<png_byte> bytes;
    std::size_t rowBytes = 0;
};

// Ranges of at least 16 rows, at most `threads`.
int rangesFor(int height, int threads)
{
    return sheet::rangesFor(height, threads, 16);
}

// The image's colours as a palette, the ones not opaque first (so that the alpha table is
// short); false when there are more than 256. Each range of rows finds its colours in the
// order they come, and the ranges' lists in turn give the order of the whole.
bool paletteOf(const QImage& argb, PngPixels& out, int threads)
{
    // QImage's width() is a call into Qt: read once, not at every pixel.
    const int width = argb.width();
    const int ranges = rangesFor(argb.height(), threads);
    std::vector<std::vector<QRgb>> found(static_cast<std::size_t>(ranges));
    std::vector<char> overflowed(static_cast<std::size_t>(ranges), 0); // a range of more than 256
    inRanges(argb.height(), ranges, [&](int range, int first, int last) {
        std::unordered_map<QRgb, bool> seen;
        std::vector<QRgb>& colours = found[std::size_t(range)];
        bool any = false;
        QRgb previous = 0;
        for (int y = first; y < last; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                if (any && row[x] == previous)
                    continue;
                any = true;
                previous = row[x];
                if (seen.try_emplace(previous, true).second) {
                    if (colours.size() == 256) {
                        overflowed[std::size_t(range)] = 1;
                        return;
                    }
                    colours.push_back(previous);
                }
            }
        }
    });
    std::unordered_map<QRgb, int> index;
    std::vector<QRgb> colours;
    if (std::find(overflowed.begin(), overflowed.end(), 1) != overflowed.end())
        return false;
    for (const std::vector<QRgb>& part : found) {
        for (QRgb c : part) {
            if (index.emplace(c, 0).second) {
                if (colours.size() == 256)
                    return false;
                colours.push_back(c);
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
    out.rowBytes = std::size_t((argb.width() + perByte - 1) / perByte);
    out.bytes.assign(out.rowBytes * std::size_t(argb.height()), 0);
    inRanges(argb.height(), ranges, [&](int, int first, int last) {
        for (int y = first; y < last; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            png_byte* to = out.bytes.data() + out.rowBytes * std::size_t(y);
            QRgb lastColour = row[0] ^ 1u;
            int lastIndex = 0;
            for (int x = 0; x < width; ++x) {
                if (row[x] != lastColour) {
                    lastColour = row[x];
                    lastIndex = index.find(lastColour)->second;
                }
                const int shift = 8 - out.bitDepth * (x % perByte + 1);
                to[x / perByte] |= png_byte(lastIndex << shift);
            }
        }
    });
    return true;
}

void truecolourOf(const QImage& argb, PngPixels& out)
{
    const int width = argb.width();
    bool opaque = true;
    for (int y = 0; y < argb.height() && opaque; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < width; ++x)
            opaque = opaque && qAlpha(row[x]) == 255;
    }
    const int channels = opaque ? 3 : 4;
    out.colourType = opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
    out.rowBytes = std::size_t(argb.width()) * std::size_t(channels);
    out.bytes.resize(out.rowBytes * std::size_t(argb.height()));
    for (int y = 0; y < argb.height(); ++y) {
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

int paeth(int left, int up, int upLeft)
{
    const int p = left + up - upLeft;
    const int pa = std::abs(p - left);
    const int pb = std::abs(p - up);
    const int pc = std::abs(p - upLeft);
    return pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
}

// The rows of the image as the PNG stream holds them: each led by its filter type. With
// `adaptive`, each row takes the filter whose bytes, read as signed, sum the smallest in
// magnitude (the usual heuristic); else every row goes unfiltered.
std::string filteredRows(const PngPixels& pixels, int height, bool adaptive, int threads)
{
    const std::size_t line = pixels.rowBytes;
    const std::size_t bpp = pixels.colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : pixels.colourType == PNG_COLOR_TYPE_RGB ? 3 : 1;
    std::string out(std::size_t(height) * (line + 1), '\0');
    inRanges(height, rangesFor(height, threads), [&](int, int first, int last) {
        std::vector<unsigned char> trial[5];
        for (auto& t : trial)
            t.resize(line);
        const std::vector<unsigned char> zeros(line, 0);
        for (int y = first; y < last; ++y) {
            const unsigned char* row = pixels.bytes.data() + line * std::size_t(y);
            const unsigned char* up = y > 0 ? pixels.bytes.data() + line * std::size_t(y - 1) : zeros.data();
            unsigned char* to = reinterpret_cast<unsigned char*>(out.data()) + (line + 1) * std::size_t(y);
            if (!adaptive) {
                to[0] = 0;
                std::copy(row, row + line, to + 1);
                continue;
            }
            // Each filter's bytes, one filter at a time (the leftmost `bpp` bytes have no
            // left neighbours: theirs count as 0).
            for (std::size_t x = 0; x < line; ++x) {
                const int a = x >= bpp ? row[x - bpp] : 0;
                const int c = x >= bpp ? up[x - bpp] : 0;
                trial[0][x] = row[x];
                trial[1][x] = (unsigned char)(row[x] - a);
                trial[2][x] = (unsigned char)(row[x] - up[x]);
                trial[3][x] = (unsigned char)(row[x] - (a + up[x]) / 2);
                trial[4][x] = (unsigned char)(row[x] - paeth(a, up[x], c));
            }
            unsigned long long best = ~0ull;
            int chosen = 0;
            for (int type = 0; type < 5; ++type) {
                unsigned long long sum = 0;
                for (unsigned char f : trial[type])
                    sum += f < 128 ? f : 256 - f;
                if (sum < best) {
                    best = sum;
                    chosen = type;
                }
            }
            to[0] = (unsigned char)chosen;
            std::copy(trial[chosen].begin(), trial[chosen].end(), to + 1);
        }
    });
    return out;
}

void putUint(std::string& file, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        file += char((value >> shift) & 0xFF);
}

void putChunk(std::string& file, const char* type, std::string_view data)
{
    putUint(file, std::uint32_t(data.size()));
    const std::size_t start = file.size();
    file.append(type, 4);
    file.append(data.data(), data.size());
    putUint(file, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(file.data() + start), uInt(file.size() - start))));
}

// The PNG file of the pixels, their zlib stream given.
std::string pngFile(const PngPixels& pixels, int width, int height, const std::string& compressed)
{
    std::string file("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    putUint(header, std::uint32_t(width));
    putUint(header, std::uint32_t(height));
    header += char(pixels.bitDepth);
    header += char(pixels.colourType);
    header += std::string(3, '\0'); // deflate, adaptive filtering, no interlace
    putChunk(file, "IHDR", header);
    if (pixels.colourType == PNG_COLOR_TYPE_PALETTE) {
        std::string palette;
        for (const png_color& c : pixels.palette)
            palette += {char(c.red), char(c.green), char(c.blue)};
        putChunk(file, "PLTE", palette);
        if (!pixels.paletteAlpha.empty())
            putChunk(file, "tRNS", std::string(pixels.paletteAlpha.begin(), pixels.paletteAlpha.end()));
    }
    constexpr std::size_t kIdat = 256 * 1024;
    for (std::size_t at = 0; at < compressed.size(); at += kIdat)
        putChunk(file, "IDAT", std::string_view(compressed).substr(at, kIdat));
    putChunk(file, "IEND", {});
    return file;
}

} // namespace

std::string encodePng(const QImage& image, int threads)
{
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    if (image.width() <= 0 || image.height() <= 0 || image.width() > kLargestSide || image.height() > kLargestSide)
        throw std::runtime_error("the PNG encoder failed");
    const QImage argb = image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull())
        throw std::bad_alloc();
    PngPixels pixels;
    if (!paletteOf(argb, pixels, threads)) {
        pixels = PngPixels();
        truecolourOf(argb, pixels);
    }
    // Level 8: on sprite sheets and atlas pages 1 to 1.5% larger than 9 in about half the
    // time (zlib's longest match chains cost most on long runs of one colour).
    const bool palette = pixels.colourType == PNG_COLOR_TYPE_PALETTE;
    const int level = 8;
    // A palette's rows mostly compress best unfiltered, but not always (large cells of
    // runs a few pixels long): both are tried. Colour rows take the filter that suits each.
    const std::string filtered = filteredRows(pixels, argb.height(), true, threads);
    if (!palette)
        return pngFile(pixels, argb.width(), argb.height(), zlibCompress(filtered, level, threads));
    const std::string unfiltered = filteredRows(pixels, argb.height(), false, threads);
    std::vector<std::string> trials = zlibCompress({filtered, unfiltered}, level, threads);
    const std::string& compressed = trials[1].size() <= trials[0].size() ? trials[1] : trials[0];
    return pngFile(pixels, argb.width(), argb.height(), compressed);
}

} // namespace zarvel::sheet
