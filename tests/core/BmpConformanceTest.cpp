// The public BMP conformance suite: good files decode pixel-exact against their reference
// renderings, questionable ones decode or fail cleanly, bad ones never do harm.

#include "core/Bmp.h"
#include "core/Failure.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace zarvel::core;
namespace fs = std::filesystem;

namespace {

const std::string kSuite = std::string(ZARVEL_SHARED_DIR) + "/testdata/bmpsuite/";

struct Expected {
    const char* reference; // in html/
    int tolerance;         // per channel; 1 where a channel is wider than 8 bits
};

// g/: every file, with the reference it must match.
const std::map<std::string, Expected> kGood = {
    {"pal1.bmp", {"pal1.png", 0}},
    {"pal1bg.bmp", {"pal1bg.png", 0}},
    {"pal1wb.bmp", {"pal1.png", 0}},
    {"pal4.bmp", {"pal4.png", 0}},
    {"pal4gs.bmp", {"pal4gs.png", 0}},
    {"pal4rle.bmp", {"pal4.png", 0}},
    {"pal8-0.bmp", {"pal8.png", 0}},
    {"pal8.bmp", {"pal8.png", 0}},
    {"pal8gs.bmp", {"pal8gs.png", 0}},
    {"pal8nonsquare.bmp", {"pal8nonsquare-e.png", 0}},
    {"pal8os2.bmp", {"pal8.png", 0}},
    {"pal8rle.bmp", {"pal8.png", 0}},
    {"pal8topdown.bmp", {"pal8.png", 0}},
    {"pal8v4.bmp", {"pal8.png", 0}},
    {"pal8v5.bmp", {"pal8.png", 0}},
    {"pal8w124.bmp", {"pal8w124.png", 0}},
    {"pal8w125.bmp", {"pal8w125.png", 0}},
    {"pal8w126.bmp", {"pal8w126.png", 0}},
    {"rgb16-565.bmp", {"rgb16-565.png", 0}},
    {"rgb16-565pal.bmp", {"rgb16-565.png", 0}},
    {"rgb16.bmp", {"rgb16.png", 0}},
    {"rgb16bfdef.bmp", {"rgb16.png", 0}},
    {"rgb24.bmp", {"rgb24.png", 0}},
    {"rgb24pal.bmp", {"rgb24.png", 0}},
    {"rgb32.bmp", {"rgb24.png", 0}},
    {"rgb32bf.bmp", {"rgb24.png", 0}},
    {"rgb32bfdef.bmp", {"rgb24.png", 0}},
};

// q/: the files we decode, with the reference they match (nullptr: decoded, but no
// reference shows what we show). Run-length files with skipped pixels match the
// rendering that fills them with palette entry 0.
const std::map<std::string, Expected> kQuestionableDecoded = {
    {"pal1p1.bmp", {"pal1p1.png", 0}},
    {"pal2.bmp", {"pal2.png", 0}},
    {"pal2color.bmp", {"pal2color.png", 0}},
    {"pal4rlecut.bmp", {"pal4rlecut-0.png", 0}},
    {"pal4rletrns.bmp", {"pal4rletrns-0.png", 0}},
    {"pal8offs.bmp", {"pal8.png", 0}},
    {"pal8os2-hs.bmp", {"pal8.png", 0}},
    {"pal8os2-sz.bmp", {"pal8.png", 0}},
    {"pal8os2sp.bmp", {"pal8.png", 0}},
    {"pal8os2v2-16.bmp", {"pal8.png", 0}},
    {"pal8os2v2-40sz.bmp", {"pal8.png", 0}},
    {"pal8os2v2-sz.bmp", {"pal8.png", 0}},
    {"pal8os2v2.bmp", {"pal8.png", 0}},
    {"pal8oversizepal.bmp", {"pal8.png", 0}},
    {"pal8rlecut.bmp", {"pal8rlecut-0.png", 0}},
    {"pal8rletrns.bmp", {"pal8rletrns-0.png", 0}},
    {"rgb16-231.bmp", {"rgb16-231.png", 0}},
    {"rgb16-3103.bmp", {"rgb16-3103.png", 1}},
    {"rgb16faketrns.bmp", {"rgb16.png", 0}},
    {"rgb24largepal.bmp", {"rgb24.png", 0}},
    {"rgb24lprof.bmp", {"rgb24.png", 0}},
    {"rgb24prof.bmp", {"rgb24.png", 0}},
    {"rgb24prof2.bmp", {nullptr, 0}}, // its reference needs colour management
    {"rgb32-111110.bmp", {"rgb24.png", 1}},
    {"rgb32-7187.bmp", {"rgb32-7187.png", 1}},
    {"rgb32-xbgr.bmp", {"rgb24.png", 0}},
    {"rgb32fakealpha.bmp", {"rgb24.png", 0}},
    {"rgb32h52.bmp", {"rgb24.png", 0}},
    {"rgba16-1924.bmp", {"rgba16-1924.png", 1}},
    {"rgba16-4444.bmp", {"rgba16-4444.png", 0}},
    {"rgba16-5551.bmp", {"rgba16-5551.png", 0}},
    {"rgba32-1.bmp", {"rgba32.png", 0}},
    {"rgba32-1010102.bmp", {"rgba32-1010102.png", 1}},
    {"rgba32-2.bmp", {"rgba32.png", 0}},
    {"rgba32-61754.bmp", {"rgba32-61754.png", 1}},
    {"rgba32-81284.bmp", {"rgba32-81284.png", 1}},
    {"rgba32abf.bmp", {"rgba32.png", 0}},
    {"rgba32h56.bmp", {"rgba32.png", 0}},
};

// q/: the files we refuse (Huffman, JPEG, PNG and RLE24 compression, 64 bits per pixel).
const std::set<std::string> kQuestionableRefused = {
    "pal1huffmsb.bmp", "rgb24jpeg.bmp", "rgb24png.bmp", "rgb24rle24.bmp", "rgba64.bmp",
};

const char* const kNotValid = "Bitmap image is not valid";
const char* const kReadError = "Stream read error";

// b/: what each bad file gives: one of the two failure texts, or "" for a harmless decode.
const std::map<std::string, std::string> kBad = {
    {"badbitcount.bmp", kNotValid},
    {"badbitssize.bmp", ""},   // the image-size field is not needed for uncompressed rows
    {"baddens1.bmp", ""},
    {"baddens2.bmp", ""},
    {"badfilesize.bmp", ""},   // the file-size field is not needed either
    {"badheadersize.bmp", kNotValid},
    {"badpalettesize.bmp", kNotValid},
    {"badplanes.bmp", kNotValid},
    {"badrle.bmp", ""},        // runs past the edges are cut off
    {"badrle4.bmp", ""},
    {"badrle4bis.bmp", ""},
    {"badrle4ter.bmp", ""},
    {"badrlebis.bmp", ""},
    {"badrleter.bmp", ""},
    {"badwidth.bmp", kNotValid},
    {"pal8badindex.bmp", ""},  // indices past the palette show black
    {"reallybig.bmp", kNotValid},
    {"rgb16-880.bmp", ""},
    {"rletopdown.bmp", kNotValid},
    {"shortfile.bmp", kReadError},
};

std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kSuite + folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Compares every pixel with the reference; pixels transparent there are not compared.
void expectMatches(const Bitmap& bitmap, const std::string& reference, int tolerance)
{
    QImage image(QString::fromStdString(kSuite + "html/" + reference));
    ASSERT_FALSE(image.isNull()) << reference;
    image = image.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(bitmap.width(), image.width());
    ASSERT_EQ(bitmap.height(), image.height());
    int mismatches = 0;
    std::vector<TColor> row(std::size_t(bitmap.width()));
    for (int y = 0; y < bitmap.height(); ++y) {
        bitmap.readRow(y, row.data());
        for (int x = 0; x < bitmap.width(); ++x) {
            const QRgb expected = image.pixel(x, y);
            if (qAlpha(expected) == 0)
                continue;
            const TColor actual = row[std::size_t(x)];
            EXPECT_EQ(actual, bitmap.pixel(x, y));
            const bool close = std::abs(redOf(actual) - qRed(expected)) <= tolerance
                && std::abs(greenOf(actual) - qGreen(expected)) <= tolerance
                && std::abs(blueOf(actual) - qBlue(expected)) <= tolerance;
            if (!close && ++mismatches <= 3)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << actual << ", reference "
                              << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The failure text of a decode, or "" when it decoded; a decoded bitmap is read in full.
std::string outcomeOf(const std::string& path)
{
    try {
        const Bitmap bitmap = readBmpFile(path);
        std::vector<TColor> row(std::size_t(bitmap.width()));
        for (int y = 0; y < bitmap.height(); ++y)
            bitmap.readRow(y, row.data());
        return "";
    } catch (const Failure& failure) {
        return failure.what();
    }
}

} // namespace

TEST(BmpConformance, EveryGoodFileMatchesItsReference)
{
    const std::vector<std::string> names = filesIn("g");
    ASSERT_EQ(names.size(), kGood.size());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const auto it = kGood.find(name);
        ASSERT_NE(it, kGood.end()) << "no reference listed";
        expectMatches(readBmpFile(kSuite + "g/" + name), it->second.reference, it->second.tolerance);
    }
}

TEST(BmpConformance, QuestionableFilesDecodeAsListedOrFailCleanly)
{
    const std::vector<std::string> names = filesIn("q");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = kSuite + "q/" + name;
        const auto decoded = kQuestionableDecoded.find(name);
        if (decoded != kQuestionableDecoded.end()) {
            const Bitmap bitmap = readBmpFile(path);
            if (decoded->second.reference != nullptr)
                expectMatches(bitmap, decoded->second.reference, decoded->second.tolerance);
            else
                EXPECT_FALSE(bitmap.isEmpty());
        } else {
            ASSERT_EQ(kQuestionableRefused.count(name), 1u) << "listed neither as decoded nor as refused";
            EXPECT_EQ(outcomeOf(path), kNotValid);
        }
    }
    EXPECT_EQ(names.size(), kQuestionableDecoded.size() + kQuestionableRefused.size());
}

TEST(BmpConformance, BadFilesFailWithTheirTextOrDecodeHarmlessly)
{
    const std::vector<std::string> names = filesIn("b");
    ASSERT_EQ(names.size(), kBad.size());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const auto it = kBad.find(name);
        ASSERT_NE(it, kBad.end());
        EXPECT_EQ(outcomeOf(kSuite + "b/" + name), it->second);
    }
}

TEST(BmpConformance, RunLengthFilesKeepTheirBytesAndDecodeToPaletteStorage)
{
    const std::pair<const char*, int> files[] = {{"g/pal8rle.bmp", 8}, {"g/pal4rle.bmp", 4}};
    for (const auto& [name, bitsPerPixel] : files) {
        SCOPED_TRACE(name);
        const Bitmap bitmap = readBmpFile(kSuite + name);
        EXPECT_EQ(bitmap.format().bitsPerPixel, bitsPerPixel);
        EXPECT_EQ(encodeBmp(bitmap), std::vector<std::uint8_t>(bitmap.originalRle()));
        EXPECT_EQ(bitmap.originalRle().size(), fs::file_size(kSuite + name));
    }
}
