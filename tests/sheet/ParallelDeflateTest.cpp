// The zlib streams and PNG files made on several threads: a plain inflate reads them back
// exactly, and their bytes do not depend on the number of threads.
#include "sheet/ParallelDeflate.h"
#include "sheet/PngEncoder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <zlib.h>

using namespace zarvel::sheet;

namespace {

// Runs of one byte, stretches of noise, and copies of an earlier stretch that reach over
// the blocks' borders (what only the dictionary of the block before can match).
std::string mixedBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string data;
    while (data.size() < size) {
        switch (random() % 3) {
        case 0:
            data.append(1 + random() % 700, char(random()));
            break;
        case 1:
            for (unsigned n = 1 + random() % 300; n > 0; --n)
                data += char(random());
            break;
        default:
            if (data.size() > 40000) {
                const std::size_t from = data.size() - 1 - random() % 30000;
                data += data.substr(from, 1 + random() % 2000);
            }
        }
    }
    data.resize(size);
    return data;
}

std::string inflated(const std::string& stream, std::size_t size)
{
    std::string out(size + 1, '\0'); // one byte more: a stream that gives too much shows
    uLongf length = uLongf(out.size());
    const int result = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                                  reinterpret_cast<const Bytef*>(stream.data()), uLong(stream.size()));
    EXPECT_EQ(result, Z_OK);
    out.resize(length);
    return out;
}

} // namespace

TEST(ParallelDeflate, InflatesToTheDataWhateverTheThreads)
{
    const std::size_t block = kSmallestDeflateBlock;
    const std::size_t sizes[] = {0, 1, block - 1, block, block + 1, 3 * block + 17, 8 * block + 4097, 20 * block + 5};
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string data = mixedBytes(size, unsigned(size));
        const std::string one = zlibCompress(data, 9, 1);
        EXPECT_EQ(inflated(one, size), data);
        for (int threads : {2, 5, 16})
            EXPECT_EQ(zlibCompress(data, 9, threads), one) << threads << " threads";
        EXPECT_EQ(inflated(zlibCompress(data, 1, 4), size), data) << "level 1";
    }
    // Several inputs at once: each the stream it makes alone.
    const std::string a = mixedBytes(2 * kSmallestDeflateBlock + 5, 1);
    const std::string b = mixedBytes(100, 2);
    const std::vector<std::string> both = zlibCompress(std::vector<std::string_view>{a, b}, 9, 3);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0], zlibCompress(a, 9, 1));
    EXPECT_EQ(both[1], zlibCompress(b, 9, 1));
}

TEST(ParallelDeflate, ABlockKeepsTheMatchesOfTheBlockBefore)
{
    // Noise that ends at the first block's border, then the same noise again: with the
    // block before as its dictionary, the second copy costs next to nothing.
    std::mt19937 random(3);
    std::string noise(20000, '\0');
    for (char& c : noise)
        c = char(random());
    const std::string data = std::string(kSmallestDeflateBlock - noise.size(), 'a') + noise + noise;
    const std::string stream = zlibCompress(data, 9, 4);
    EXPECT_EQ(inflated(stream, data.size()), data);
    EXPECT_LT(stream.size(), noise.size() + noise.size() / 4);
}

namespace {

QImage pictureOf(int width, int height, int colours, bool alpha)
{
    QImage image(width, height, QImage::Format_ARGB32);
    std::mt19937 random(unsigned(width * 31 + colours));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (colours == 0) { // shading: rows that other filters than Sub and Up suit
                image.setPixel(x, y, qRgba((x * 5 + y * 3) & 255, (x * y / 16) & 255, (x * x / 64 + y) & 255,
                                           alpha ? (x + y * y / 32) & 255 : 255));
                continue;
            }
            // Blocks of one colour with some noise, as cells of sprites are.
            const unsigned k = (x / 7 + y / 5 * 3 + (random() % 9 == 0 ? random() : 0)) % unsigned(colours);
            const int a = alpha && k % 4 == 0 ? int(k * 37 % 256) : 255;
            image.setPixel(x, y, qRgba(int(k * 53 % 256), int(k * 97 % 256), int(k * 11 % 256), a));
        }
    return image;
}

} // namespace

// Palette (1, 4 and 8 bits), RGB and RGBA images, small and of many blocks: each decodes to
// exactly its pixels, and the file is the same on one thread and on several.
TEST(ParallelDeflate, PngFilesDecodeToThePixelsWhateverTheThreads)
{
    const struct {
        const char* name;
        int width, height, colours;
        bool alpha;
    } cases[] = {
        {"two colours", 37, 11, 2, false},
        {"16 colours, alpha", 300, 200, 16, true},
        {"a palette of many blocks", 1100, 700, 200, true},
        {"rgb of many blocks", 640, 480, 5000, false},
        {"rgba", 333, 257, 1000, true},
        {"shading", 400, 300, 0, false},
        {"shading, alpha", 250, 130, 0, true},
        {"one pixel", 1, 1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = pictureOf(c.width, c.height, c.colours, c.alpha);
        const std::string png = encodePng(image, 1);
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG"));
        EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32), image);
        EXPECT_EQ(encodePng(image, 7), png);
    }
    EXPECT_THROW(encodePng(QImage(), 2), std::runtime_error);
}

// A palette for up to 256 colours, however the rows that bring them fall to the threads:
// all in a few rows, or spread over the image.
TEST(ParallelDeflate, APaletteHoldsUpTo256ColoursFoundOnAnyThread)
{
    const struct {
        const char* name;
        int colours;
        bool spread; // one new colour every few rows, else all in the first row
        int colourType; // of the file's header: 3 a palette, 2 RGB
    } cases[] = {
        {"256 in one row", 256, false, 3},
        {"257 in one row", 257, false, 2},
        {"256 over the rows", 256, true, 3},
        {"257 over the rows", 257, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(300, 700, QImage::Format_ARGB32);
        image.fill(qRgb(1, 2, 3));
        for (int k = 1; k < c.colours; ++k) // colour 0 is the fill
            image.setPixel(c.spread ? 0 : k, c.spread ? k * 2 : 0, qRgb(k & 255, k >> 8, 200));
        for (int threads : {1, 8}) {
            const std::string png = encodePng(image, threads);
            ASSERT_GT(png.size(), 26u);
            EXPECT_EQ(int(png[25]), c.colourType) << threads << " threads";
            QImage decoded;
            ASSERT_TRUE(decoded.loadFromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG"));
            EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32), image);
        }
    }
}
