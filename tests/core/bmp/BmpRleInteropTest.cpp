// Run-length items as other programs see them: our RLE8 and RLE4 output decodes to the same
// pixels in Qt's reader and in Pillow's, and our RLE8 data is no larger than ImageMagick's
// for the sample sprites and the conformance suite's 8-bit files.

#include "core/bmp/Bmp.h"
#include "core/bmp/BmpRle.h"
#include "core/files/Failure.h"
#include "tools/SampleSprites.h"

#include "BmpTestFiles.h"
#include "TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace zarvel::core;
namespace fs = std::filesystem;

namespace {

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A 40-byte-header file of a palette bitmap with its pixels run-length encoded afresh.
std::vector<std::uint8_t> runLengthFile(const Bitmap& bitmap)
{
    Bitmap plain(bitmap.width(), bitmap.height(), bitmap.format());
    std::copy(bitmap.bits(), bitmap.bits() + bitmap.stride() * std::size_t(bitmap.height()), plain.bits());
    std::vector<std::uint8_t> bytes = encodeBmp(plain); // no recorded layout: the basic header
    const std::size_t offBits = u32(bytes, 10);
    bytes.resize(offBits);
    rle::encode(bitmap, bytes);
    put32(bytes, 2, std::uint32_t(bytes.size()));
    put32(bytes, 30, bitmap.format().bitsPerPixel == 8 ? 1 : 2);
    put32(bytes, 34, std::uint32_t(bytes.size() - offBits));
    return bytes;
}

std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// Pictures with what run-length coding meets: long runs, literal stretches of odd and even
// length, runs of two and three, odd widths, single pixels at row ends.
std::vector<Bitmap> testPictures(int bitsPerPixel)
{
    PixelFormat format;
    format.bitsPerPixel = bitsPerPixel;
    for (int i = 0; i < (1 << bitsPerPixel); ++i)
        format.palette.push_back(TColor(i * 0x0F1D2B) & 0xFFFFFF);
    std::vector<Bitmap> pictures;
    for (const int width : {1, 2, 3, 5, 7, 64, 255, 256, 257, 301}) {
        Bitmap b(width, 9, format);
        const int n = 1 << bitsPerPixel;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < width; ++x) {
                int index;
                switch (y) {
                case 0: index = 3; break;                          // one run
                case 1: index = (x * 7) % n; break;                // all literal
                case 2: index = (x / 2) % n; break;                // runs of two
                case 3: index = (x / 3) % n; break;                // runs of three
                case 4: index = x % 9 < 5 ? 1 : (x * 5) % n; break; // runs and literals mixed
                case 5: index = x % 2 ? 4 : 6; break;              // alternating pair
                case 6: index = x == width - 1 ? 2 : 0; break;     // a pixel at the end
                case 7: index = (x * x + y) % n; break;
                default: index = x < 300 ? 0 : 5; break;           // a run longer than 255
                }
                b.setPixel(x, y, format.palette[std::size_t(index)]);
            }
        pictures.push_back(b);
    }
    return pictures;
}

void expectSamePixels(const Bitmap& a, const Bitmap& b)
{
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << x << "," << y;
}

} // namespace

TEST(BmpRleInterop, FreshEncodingsDecodeTheSameHereInQtAndInPillow)
{
    TempFolder folder("zarvel-rle");
    std::vector<std::pair<std::string, Bitmap>> written;
    for (const int bitsPerPixel : {8, 4}) {
        int k = 0;
        for (const Bitmap& picture : testPictures(bitsPerPixel)) {
            SCOPED_TRACE(std::to_string(bitsPerPixel) + " bits, width " + std::to_string(picture.width()));
            const std::vector<std::uint8_t> bytes = runLengthFile(picture);
            // Never larger than the rows uncompressed by more than the worst case of the codes:
            // two bytes a literal of 255 pixels plus one of padding, and two a row.
            const std::size_t rowBytes = (std::size_t(picture.width()) * std::size_t(bitsPerPixel) + 7) / 8;
            const std::size_t worst = (rowBytes + 3 * (std::size_t(picture.width()) / 255 + 1) + 2) * std::size_t(picture.height());
            EXPECT_LE(bytes.size() - u32(bytes, 10), worst);

            const Bitmap back = decodeBmp(bytes.data(), bytes.size());
            expectSamePixels(back, picture);
            EXPECT_EQ(encodeBmp(back), bytes);

            QImage image = QImage::fromData(bytes.data(), int(bytes.size()), "BMP");
            ASSERT_FALSE(image.isNull());
            image = image.convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    const QRgb c = image.pixel(x, y);
                    ASSERT_EQ(rgb(std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c))), picture.pixel(x, y))
                        << x << "," << y;
                }
            const std::string path = folder.path() + "/" + std::to_string(bitsPerPixel) + "-" + std::to_string(k++) + ".bmp";
            writeBytes(path, bytes);
            written.emplace_back(path, picture);
        }
    }

    // Pillow prints every pixel of every file as hex RGB, one file a line.
    std::string script = "import sys\nfrom PIL import Image\nfor p in sys.argv[1:]:\n"
                         "    print(Image.open(p).convert('RGB').tobytes().hex())\n";
    writeBytes(folder.path() + "/dump.py", std::vector<std::uint8_t>(script.begin(), script.end()));
    std::string command = "/usr/bin/python3 " + folder.path() + "/dump.py";
    for (const auto& [path, picture] : written)
        command += " " + path;
    const std::string output = run(command + " 2>&1");
    std::size_t at = 0;
    for (const auto& [path, picture] : written) {
        SCOPED_TRACE(path);
        const std::size_t end = output.find('\n', at);
        ASSERT_NE(end, std::string::npos) << output.substr(0, 500);
        const std::string line = output.substr(at, end - at);
        at = end + 1;
        ASSERT_EQ(line.size(), std::size_t(picture.width()) * picture.height() * 6) << line.substr(0, 200);
        std::size_t i = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x, i += 6) {
                const TColor c = picture.pixel(x, y);
                char expected[8];
                std::snprintf(expected, sizeof expected, "%02x%02x%02x", redOf(c), greenOf(c), blueOf(c));
                ASSERT_EQ(line.substr(i, 6), expected) << x << "," << y;
            }
    }
}

// Run-length data sizes against ImageMagick's RLE8 encoding of the same pixels.
TEST(BmpRleInterop, Rle8IsNoLargerThanImageMagicks)
{
    ZARVEL_REQUIRE_BMP_SUITE();
    TempFolder folder("zarvel-rle");
    fs::create_directories(folder.path() + "/samples");
    zarvel::tools::writeSampleSprites(folder.path() + "/samples/");
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path() + "/samples"))
        if (entry.path().extension() == ".bmp")
            files.push_back(entry.path().string());
    for (const char* name : {"g/pal8.bmp", "g/pal8-0.bmp", "g/pal8gs.bmp", "g/pal8nonsquare.bmp", "g/pal8os2.bmp",
                             "g/pal8rle.bmp", "g/pal8topdown.bmp", "g/pal8v4.bmp", "g/pal8v5.bmp", "g/pal8w124.bmp",
                             "g/pal8w125.bmp", "g/pal8w126.bmp"})
        files.push_back(kSuite + name);

    // Totals of our data and ImageMagick's: the sample sprites, then the suite's files.
    std::size_t ours[2] = {0, 0};
    std::size_t theirs[2] = {0, 0};
    int compared[2] = {0, 0};
    double worstRatio = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const Bitmap bitmap = readBmpFile(file);
        if (bitmap.format().bitsPerPixel != 8)
            continue; // the male puppy is drawn in 24 bits
        std::vector<std::uint8_t> data;
        rle::encode(bitmap, data);

        const std::string out = folder.path() + "/im.bmp";
        fs::remove(out);
        run("convert '" + file + "' -compress RLE 'BMP3:" + out + "' 2>&1");
        const std::vector<std::uint8_t> im = fileBytes(out);
        ASSERT_GT(im.size(), 54u) << "ImageMagick wrote nothing";
        if (u32(im, 30) != 1)
            continue; // ImageMagick chose another depth for this picture: no RLE8 to compare
        const std::size_t imData = im.size() - u32(im, 10);
        EXPECT_LE(data.size(), imData);
        const int group = file.compare(0, kSuite.size(), kSuite) == 0 ? 1 : 0;
        ours[group] += data.size();
        theirs[group] += imData;
        ++compared[group];
        worstRatio = std::max(worstRatio, double(data.size()) / double(imData));
    }
    EXPECT_GE(compared[0], 20);
    EXPECT_GE(compared[1], 10);
    for (int group = 0; group < 2; ++group)
        std::printf("RLE8 data of %d %s: ours %zu bytes, ImageMagick's %zu bytes, ratio %.3f\n", compared[group],
                    group == 0 ? "sample sprites" : "suite files", ours[group], theirs[group],
                    double(ours[group]) / double(theirs[group]));
    std::printf("largest ratio of one file: %.3f\n", worstRatio);
}
