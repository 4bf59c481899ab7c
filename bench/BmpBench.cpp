// BMP decoding and encoding in memory: our reader and writer against Qt's reader and
// writer and a plain copy of the same bytes, on 1024 x 1024 pictures made here (8-bit,
// 24-bit, 32-bit with alpha, RLE8); and the bitmap work of one item switch. The pictures
// are also written to /tmp/zarvel-bench-bmp/ for bench/imagemagick_rle8.sh, the peer of
// the run-length encoder.

#include "core/bmp/Bitmap.h"
#include "core/bmp/Bmp.h"
#include "core/bmp/BmpRle.h"

#include <QBuffer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace zarvel::core;

namespace {

// A multiple of four, so rows of 8-bit and 24-bit pixels (1024 and 3072 bytes) already meet BMP's
// four-byte alignment and need no padding. makeRle8File and makeAlphaFile step from row to row on
// that assumption.
constexpr int kSide = 1024;

// A picture with smooth gradients, hard edges and flat areas, like sprite art.
TColor sampleColor(int x, int y)
{
    // Squares of 128 pixels whose column and row numbers add up to a multiple of three are flat
    // white, which gives the run-length encoder long runs with hard edges.
    if ((x / 128 + y / 128) % 3 == 0)
        return clWhite;
    // The scaling stays within a byte: 1023 * 255 / 1024 is 254. The third channel takes only the
    // values 0, 64, 128 and 192, changing in steps of 64 pixels.
    return rgb(static_cast<std::uint8_t>(x * 255 / kSide), static_cast<std::uint8_t>(y * 255 / kSide),
               static_cast<std::uint8_t>((x ^ y) & 0xC0));
}

// Splits the index into three bits of red, three of green and two of blue, scaled to at most 252,
// 252 and 255. Index 83 gives 3, 2 and 1, so the colour (108, 72, 85).
std::vector<TColor> palette256()
{
    std::vector<TColor> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back(rgb(std::uint8_t((i & 7) * 36), std::uint8_t(((i >> 3) & 7) * 36), std::uint8_t((i >> 6) * 85)));
    return palette;
}

std::vector<std::uint8_t> makeFile(int bitsPerPixel)
{
    PixelFormat format;
    format.bitsPerPixel = bitsPerPixel;
    if (bitsPerPixel == 8)
        format.palette = palette256();
    Bitmap bitmap(kSide, kSide, format);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            bitmap.setPixel(x, y, sampleColor(x, y));
    return encodeBmp(bitmap);
}

// The 8-bit picture run-length encoded: runs of equal indices, literal stretches otherwise.
std::vector<std::uint8_t> makeRle8File()
{
    const std::vector<std::uint8_t> plain = makeFile(8);
    // The pixel data's offset is stored low byte first. Everything before it, headers and palette,
    // is copied unchanged and patched at the end.
    const std::size_t offBits = plain[10] | (plain[11] << 8) | (plain[12] << 16);
    std::vector<std::uint8_t> out(plain.begin(), plain.begin() + std::ptrdiff_t(offBits));
    for (int row = 0; row < kSide; ++row) {
        // Rows are taken in the order the plain file stores them, which is also the order
        // run-length data uses, so nothing is flipped.
        const std::uint8_t* p = plain.data() + offBits + std::size_t(row) * kSide;
        int x = 0;
        while (x < kSide) {
            int run = 1;
            // A run's length has to fit in one byte, so a longer stretch is split, and no run
            // crosses the end of a row.
            while (x + run < kSide && run < 255 && p[x + run] == p[x])
                ++run;
            // Indices 5 5 5 5 7 8 9 9 9 become the pairs 4 5, 1 7, 1 8 and 3 9: a run, two single
            // pixels too few for a literal stretch, and a run.
            if (run >= 3) {
                out.push_back(std::uint8_t(run));
                out.push_back(p[x]);
                x += run;
                continue;
            }
            // At least one pixel is taken here, since a run of three at x was handled above; the
            // outer loop therefore moves on each time.
            int literal = 0; // up to the next run of three
            while (x + literal < kSide && literal < 254
                   && !(x + literal + 2 < kSide && p[x + literal] == p[x + literal + 1] && p[x + literal] == p[x + literal + 2]))
                ++literal;
            // After a zero byte, the counts 0, 1 and 2 mean end of line, end of bitmap and a jump,
            // so one or two pixels cannot be a literal stretch and are written as runs of one.
            if (literal < 3) {
                for (int i = 0; i < literal; ++i) {
                    out.push_back(1);
                    out.push_back(p[x + i]);
                }
            } else {
                out.push_back(0);
                out.push_back(std::uint8_t(literal));
                out.insert(out.end(), p + x, p + x + literal);
                // Literal stretches are padded to an even number of bytes: five indices take 2 + 5
                // + 1 bytes. Without the padding a reader would take the next code from the wrong
                // place.
                if (literal & 1)
                    out.push_back(0);
            }
            x += literal;
        }
        // Zero and 0 end a row; zero and 1 end the picture after the last one.
        out.push_back(0);
        out.push_back(row + 1 == kSide ? 1 : 0);
    }
    // The header still describes the uncompressed file. File size, compression and image size can
    // be set only now that the codes are complete.
    const std::uint32_t size = std::uint32_t(out.size());
    std::memcpy(out.data() + 2, &size, 4);
    const std::uint32_t compression = 1, imageSize = std::uint32_t(out.size() - offBits);
    std::memcpy(out.data() + 30, &compression, 4);
    std::memcpy(out.data() + 34, &imageSize, 4);
    return out;
}

// Copies the value in the machine's own byte order, which is BMP's order on a little-endian
// machine. The four bytes at the offset must already exist in the vector.
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) { std::memcpy(out.data() + at, &value, 4); }

// 32 bits with an alpha channel behind a 124-byte header with masks, as image editors write it.
std::vector<std::uint8_t> makeAlphaFile()
{
    const std::size_t offBits = 14 + 124;
    const std::size_t imageSize = std::size_t(kSide) * kSide * 4;
    std::vector<std::uint8_t> out(offBits + imageSize, 0);
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, std::uint32_t(out.size()));
    put32(out, 10, std::uint32_t(offBits));
    put32(out, 14, 124);
    put32(out, 18, kSide);
    put32(out, 22, kSide);
    // Two 16-bit fields in one write: one plane in the low half, 32 bits per pixel in the high
    // half.
    put32(out, 26, 1 | (32 << 16));
    put32(out, 30, 3);
    put32(out, 34, std::uint32_t(imageSize));
    put32(out, 38, 2835);
    put32(out, 42, 2835);
    // Red, green, blue and alpha masks, in the order the header holds them; the pixel values built
    // below must follow them.
    const std::uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    for (int i = 0; i < 4; ++i)
        put32(out, 54 + 4 * std::size_t(i), masks[i]);
    put32(out, 70, 0x73524742); // sRGB
    put32(out, 122, 4);         // intent
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // A positive height means the bottom row is stored first, so file row 0 takes picture
            // row 1023.
            const TColor c = sampleColor(x, kSide - 1 - y);
            // Alpha rises along the diagonal and wraps at 256: x 200 in file row 100 gives 300 &
            // 255, so 44.
            const std::uint32_t value = (std::uint32_t(blueOf(c)) | (std::uint32_t(greenOf(c)) << 8)
                                         | (std::uint32_t(redOf(c)) << 16)) | (std::uint32_t((x + y) & 0xFF) << 24);
            put32(out, offBits + (std::size_t(y) * kSide + std::size_t(x)) * 4, value);
        }
    return out;
}

// Both tables are indexed by the kind, 0 to 4, and must keep the order of the array in fileFor.
const char* const kKindNames[] = {"8-bit palette", "24-bit", "32-bit", "RLE8", "32-bit alpha"};
const char* const kFileNames[] = {"pal8.bmp", "rgb24.bmp", "rgb32.bmp", "rle8.bmp", "rgba32.bmp"};

// Builds all five files and writes them to disk on the first call. The benchmarks call it ahead of
// their timed loops, so none of that is measured. The kind is not checked against the range.
const std::vector<std::uint8_t>& fileFor(int kind)
{
    static const std::vector<std::uint8_t> files[] = {makeFile(8), makeFile(24), makeFile(32), makeRle8File(),
                                                      makeAlphaFile()};
    // Must stay after the array, whose contents it writes; being static, it runs once per process.
    static const bool written = [] {
        const std::string folder = "/tmp/zarvel-bench-bmp/";
        std::filesystem::create_directories(folder);
        for (int i = 0; i < 5; ++i)
            std::ofstream(folder + kFileNames[i], std::ios::binary)
                .write(reinterpret_cast<const char*>(files[i].data()), std::streamsize(files[i].size()));
        return true;
    }();
    (void)written;
    return files[kind];
}

// Decodes all five files on the first call and hands out the same bitmaps afterwards, so encoders
// are timed without any decoding.
const Bitmap& bitmapFor(int kind)
{
    static const Bitmap bitmaps[] = {decodeBmp(fileFor(0).data(), fileFor(0).size()),
                                     decodeBmp(fileFor(1).data(), fileFor(1).size()),
                                     decodeBmp(fileFor(2).data(), fileFor(2).size()),
                                     decodeBmp(fileFor(3).data(), fileFor(3).size()),
                                     decodeBmp(fileFor(4).data(), fileFor(4).size())};
    return bitmaps[kind];
}

void BM_DecodeZarvel(benchmark::State& state)
{
    const std::vector<std::uint8_t>& file = fileFor(int(state.range(0)));
    for (auto _ : state) {
        const Bitmap bitmap = decodeBmp(file.data(), file.size());
        benchmark::DoNotOptimize(bitmap.bits());
    }
    state.SetLabel(kKindNames[state.range(0)]);
    // The rate counts bytes of the file, not of the pixels. For RLE8 it is therefore a rate of
    // compressed input, to be compared only with results for the same kind.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}

void BM_DecodeQt(benchmark::State& state)
{
    const std::vector<std::uint8_t>& file = fileFor(int(state.range(0)));
    for (auto _ : state) {
        QImage image = QImage::fromData(file.data(), int(file.size()), "BMP");
        if (image.isNull())
            state.SkipWithError("Qt could not read the file");
        // constBits does not detach the image, so no extra pixel copy can enter the timing.
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(kKindNames[state.range(0)]);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}

void BM_CopyFileBytes(benchmark::State& state)
{
    const std::vector<std::uint8_t>& file = fileFor(int(state.range(0)));
    for (auto _ : state) {
        std::vector<std::uint8_t> copy(file.begin(), file.end());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetLabel(kKindNames[state.range(0)]);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}

// Encoding a bitmap read from the file, back to the file's format. For RLE8 the file's own
// codes are kept (the usual save of an item): see BM_EncodeRle8Afresh for a fresh encoding.
void BM_EncodeZarvel(benchmark::State& state)
{
    const Bitmap& bitmap = bitmapFor(int(state.range(0)));
    std::size_t size = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> bytes = encodeBmp(bitmap);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetLabel(kKindNames[state.range(0)]);
    // Counts the bytes produced, which need not equal the size of the file the bitmap came from.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}

// The peer of the uncompressed writer: the same number of bytes copied into a new buffer.
void BM_EncodeMemcpy(benchmark::State& state)
{
    const std::vector<std::uint8_t>& file = fileFor(int(state.range(0)));
    for (auto _ : state) {
        // malloc leaves the buffer unfilled, whereas a sized vector would first zero it and add a
        // second pass over the memory.
        std::uint8_t* copy = static_cast<std::uint8_t*>(std::malloc(file.size()));
        std::memcpy(copy, file.data(), file.size());
        benchmark::DoNotOptimize(copy);
        std::free(copy);
    }
    state.SetLabel(kKindNames[state.range(0)]);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}

// Qt's writer, from an image of the same picture, to a buffer in BMP.
void BM_EncodeQt(benchmark::State& state)
{
    const std::vector<std::uint8_t>& file = fileFor(int(state.range(0)));
    const QImage image = QImage::fromData(file.data(), int(file.size()), "BMP");
    if (image.isNull()) {
        state.SkipWithError("Qt could not read the file");
        return;
    }
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetLabel(kKindNames[state.range(0)]);
    // The rate is based on the source file's size, not on the number of bytes Qt wrote.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}

// The run-length encoder on the 8-bit picture, every row encoded anew.
void BM_EncodeRle8Afresh(benchmark::State& state)
{
    // Kind 0 was decoded from an uncompressed file, so there are no run-length codes to reuse.
    const Bitmap& bitmap = bitmapFor(0);
    std::size_t size = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes;
        // Room for the raw size, 1,048,576 bytes, keeps the vector from growing during the timing
        // as long as the codes take no more than that.
        bytes.reserve(bitmap.stride() * std::size_t(bitmap.height()));
        rle::encode(bitmap, bytes);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = double(size);
    // Unlike in BM_EncodeZarvel, the rate counts raw pixel bytes going in; the counter above shows
    // the compressed size.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bitmap.stride()) * bitmap.height());
}

// Two 50 x 60 8-bit sprites read, the item's black made white, the puppy tinted pixel by
// pixel, both drawn onto a 161 x 121 preview.
void BM_ItemSwitchBitmaps(benchmark::State& state)
{
    PixelFormat format;
    format.bitsPerPixel = 8;
    format.palette = palette256();
    Bitmap sprite(50, 60, format);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 50; ++x)
            sprite.setPixel(x, y, (x - 25) * (x - 25) + (y - 30) * (y - 30) > 500 ? clWhite : sampleColor(x * 20, y * 17));
    const std::vector<std::uint8_t> puppyFile = encodeBmp(sprite);
    // Comes after the puppy is encoded, so only the item's file has the black square that
    // replaceColor works on.
    sprite.fillRect(10, 10, 20, 20, clBlack);
    const std::vector<std::uint8_t> itemFile = encodeBmp(sprite);
    Bitmap preview(161, 121, clSilver);
    const TColor tint = clOrange;
    for (auto _ : state) {
        // Both sprites are changed in place below, so each iteration has to start from freshly
        // decoded ones.
        Bitmap puppy = decodeBmp(puppyFile.data(), puppyFile.size());
        Bitmap item = decodeBmp(itemFile.data(), itemFile.size());
        item.replaceColor(clBlack, clWhite);
        // The preview is reused, so the previous iteration's drawing must be painted over first.
        preview.fillRect(0, 0, 161, 121, clSilver);
        for (int y = 0; y < puppy.height(); ++y)
            for (int x = 0; x < puppy.width(); ++x) {
                const TColor c = puppy.pixel(x, y);
                // White and black are left as they are; white ANDed with the tint would turn the
                // surroundings into the tint colour itself.
                if (c != clWhite && c != clBlack)
                    puppy.setPixel(x, y, c & tint);
            }
        // The item is drawn second and so lies over the puppy. Both fit inside the preview: the
        // puppy ends at 105 x 81, the item at 110 x 90.
        preview.drawTransparent(puppy, 55, 21);
        preview.drawTransparent(item, 60, 30);
        benchmark::DoNotOptimize(preview.bits());
    }
}

} // namespace

// The range 0 to 4 covers the five kinds; a new kind needs an entry in both name tables, fileFor
// and bitmapFor, and a higher limit here and in the five registrations below that use it.
BENCHMARK(BM_DecodeZarvel)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeQt)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyFileBytes)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeZarvel)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeMemcpy)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeQt)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeRle8Afresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ItemSwitchBitmaps)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
