// The public BMP conformance suite: good files decode pixel-exact against their reference
// renderings, questionable ones decode or fail cleanly, bad ones never do harm.

#include "core/bmp/Bmp.h"
#include "core/frame/Composition.h"
#include "core/files/Failure.h"
#include "core/editing/UndoHistory.h"

#include "BmpTestFiles.h"
#include "TempFolder.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace zarvel::core;
namespace fs = std::filesystem;

namespace {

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

TColor fromQRgbOf(QRgb c) { return rgb(std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c))); }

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
    ZARVEL_REQUIRE_BMP_SUITE();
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
    ZARVEL_REQUIRE_BMP_SUITE();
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
    ZARVEL_REQUIRE_BMP_SUITE();
    const std::vector<std::string> names = filesIn("b");
    ASSERT_EQ(names.size(), kBad.size());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const auto it = kBad.find(name);
        ASSERT_NE(it, kBad.end());
        EXPECT_EQ(outcomeOf(kSuite + "b/" + name), it->second);
    }
}

namespace {

// Every decoded file of g/ and q/, with its bytes.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> decodedSuiteFiles()
{
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    for (const char* folder : {"g", "q"})
        for (const std::string& name : filesIn(folder)) {
            const std::string path = std::string(folder) + "/" + name;
            if (folder == std::string("q") && kQuestionableRefused.count(name) != 0)
                continue;
            files.emplace_back(path, fileBytes(kSuite + path));
        }
    return files;
}

// The file bytes that hold pixel (x, y) of an uncompressed bitmap read from `file`.
std::pair<std::size_t, std::size_t> pixelBytes(const Bitmap& bitmap, const std::vector<std::uint8_t>& file, int x, int y)
{
    const std::size_t offBits = u32(file, 10);
    const std::size_t fileRow = bitmap.layout().topDown ? std::size_t(y) : std::size_t(bitmap.height() - 1 - y);
    const std::size_t bits = std::size_t(bitmap.format().bitsPerPixel);
    const std::size_t first = offBits + fileRow * bitmap.stride() + std::size_t(x) * bits / 8;
    return {first, first + std::max<std::size_t>(bits / 8, 1)};
}

// Positions where two equally long files differ outside the byte ranges given.
std::vector<std::size_t> differencesOutside(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                                            const std::vector<std::pair<std::size_t, std::size_t>>& allowed)
{
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] == b[i])
            continue;
        const bool inside = std::any_of(allowed.begin(), allowed.end(), [i](const auto& r) { return i >= r.first && i < r.second; });
        if (!inside)
            out.push_back(i);
    }
    return out;
}

void expectPixelsOf(const Bitmap& actual, const Bitmap& expected)
{
    ASSERT_EQ(actual.width(), expected.width());
    ASSERT_EQ(actual.height(), expected.height());
    int mismatches = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y) && ++mismatches <= 3)
                ADD_FAILURE() << "pixel " << x << "," << y;
    EXPECT_EQ(mismatches, 0);
}

} // namespace

TEST(BmpConformance, UntouchedFilesSaveBackByteIdentical)
{
    ZARVEL_REQUIRE_BMP_SUITE();
    const auto files = decodedSuiteFiles();
    ASSERT_EQ(files.size(), kGood.size() + kQuestionableDecoded.size());
    std::size_t identical = 0;
    const TempFolder folder("zarvel-bmp-suite-copy");
    const std::string copy = folder.folder() + "copy.bmp";
    for (const auto& [name, original] : files) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> saved = encodeBmp(decodeBmp(original.data(), original.size()));
        EXPECT_EQ(saved.size(), original.size());
        EXPECT_TRUE(differencesOutside(saved, original, {}).empty());
        identical += saved == original;
        // Read from the file (a small file is read whole): the same; and from a copy with
        // bytes after the pixels, large enough that its rows go straight into the storage.
        EXPECT_TRUE(encodeBmp(readBmpFile(kSuite + name)) == original);
        std::vector<std::uint8_t> longer = original;
        longer.resize(original.size() + (std::size_t(1) << 17), 0x5A);
        std::ofstream(copy, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(longer.data()), std::streamsize(longer.size()));
        EXPECT_TRUE(encodeBmp(readBmpFile(copy)) == longer);
    }
    EXPECT_EQ(identical, files.size());
}

// The size read from a file's headers alone agrees with reading the whole file: the same
// size, or the same failure, for every file of the suite.
TEST(BmpConformance, SizeFromTheHeadersAgreesWithTheWholeRead)
{
    ZARVEL_REQUIRE_BMP_SUITE();
    const auto outcome = [](const auto& read) -> std::string {
        try {
            const auto [width, height] = read();
            return std::to_string(width) + "x" + std::to_string(height);
        } catch (const Failure& failure) {
            return failure.what();
        }
    };
    for (const char* folder : {"g", "q", "b"}) {
        for (const std::string& name : filesIn(folder)) {
            const std::string path = kSuite + folder + "/" + name;
            SCOPED_TRACE(path);
            const std::string whole = outcome([&] {
                const Bitmap bitmap = readBmpFile(path);
                return std::pair(bitmap.width(), bitmap.height());
            });
            EXPECT_EQ(outcome([&] {
                          const BmpSize size = readBmpSize(path);
                          return std::pair(size.width, size.height);
                      }),
                      whole);
        }
    }
}

// One pixel set to another colour: the saved file decodes to the same pixels but that one,
// with the same header and compression; an uncompressed one differs only in that pixel's bytes.
TEST(BmpConformance, OnePaintedPixelChangesOnlyThatPixel)
{
    ZARVEL_REQUIRE_BMP_SUITE();
    for (const auto& [name, original] : decodedSuiteFiles()) {
        SCOPED_TRACE(name);
        const Bitmap loaded = decodeBmp(original.data(), original.size());
        const int x = loaded.width() / 2;
        const int y = loaded.height() / 3;
        Bitmap edited = loaded;
        for (const TColor c : {clRed, clBlue, TColor(0x00FF00), clWhite, clBlack, TColor(0x808080)}) {
            edited.setPixel(x, y, c);
            if (edited.pixel(x, y) != loaded.pixel(x, y))
                break;
        }
        if (edited.pixel(x, y) == loaded.pixel(x, y)) {
            EXPECT_LE(loaded.format().palette.size(), 1u); // a one-colour table allows no edit
            continue;
        }

        const std::vector<std::uint8_t> saved = encodeBmp(edited);
        const Bitmap back = decodeBmp(saved.data(), saved.size());
        expectPixelsOf(back, edited);
        EXPECT_EQ(back.format(), loaded.format());
        EXPECT_EQ(back.layout().compression, loaded.layout().compression);
        EXPECT_EQ(back.layout().topDown, loaded.layout().topDown);
        EXPECT_EQ(u32(saved, 14), u32(original, 14)); // the header's size
        EXPECT_EQ(u32(saved, 2), u32(original, 2) == original.size() ? saved.size() : u32(original, 2));
        if (loaded.layout().isRunLength()) {
            EXPECT_EQ(u32(saved, 34), saved.size() - u32(saved, 10));
            // Run-length data as other readers see it.
            QImage image = QImage::fromData(saved.data(), int(saved.size()), "BMP");
            ASSERT_FALSE(image.isNull());
            image = image.convertToFormat(QImage::Format_RGB32);
            for (int py = 0; py < back.height(); ++py)
                for (int px = 0; px < back.width(); ++px)
                    ASSERT_EQ(fromQRgbOf(image.pixel(px, py)), back.pixel(px, py)) << px << "," << py;
        } else {
            ASSERT_EQ(saved.size(), original.size());
            EXPECT_EQ(differencesOutside(saved, original, {pixelBytes(loaded, original, x, y)}), std::vector<std::size_t>{});
        }
    }
}

// The load, snapshot, edit, undo path: the item undone back to its loaded state saves the
// file's bytes with only the black pixels that loading turned white changed.
TEST(BmpConformance, UndoBackToTheLoadedStateSavesTheLoadedBytes)
{
    ZARVEL_REQUIRE_BMP_SUITE();
    for (const auto& [name, original] : decodedSuiteFiles()) {
        SCOPED_TRACE(name);
        const Bitmap read = decodeBmp(original.data(), original.size());
        Bitmap item = read;
        blackToWhite(item);
        UndoHistory history;
        history.reset(item.width(), item.height());
        history.add(item);
        history.beginGesture();
        history.record(item, 0, 0, 5, 5);
        item.fillRect(0, 0, 5, 5, clRed);
        history.beginGesture();
        history.record(item, 7, 7, 8, 8);
        item.setPixel(7, 7, clBlue);
        ASSERT_TRUE(history.undoInto(item));
        ASSERT_TRUE(history.undoInto(item));

        const std::vector<std::uint8_t> saved = encodeBmp(item);
        const Bitmap back = decodeBmp(saved.data(), saved.size());
        expectPixelsOf(back, item);
        if (read.layout().isRunLength())
            continue;
        std::vector<std::pair<std::size_t, std::size_t>> blacks;
        for (int y = 0; y < read.height(); ++y)
            for (int x = 0; x < read.width(); ++x)
                if (read.pixel(x, y) == clBlack)
                    blacks.push_back(pixelBytes(read, original, x, y));
        ASSERT_EQ(saved.size(), original.size());
        EXPECT_EQ(differencesOutside(saved, original, blacks), std::vector<std::size_t>{});
        if (blacks.empty()) {
            EXPECT_EQ(saved, original);
        }
    }
}
