// Reading BMP files built byte by byte: headers, masks, palettes, run-length codes, limits.

#include "core/bmp/Bmp.h"
#include "core/files/Failure.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

using namespace zarvel::core;

namespace {

const char* const kNotValid = "Bitmap image is not valid";
const char* const kReadError = "Stream read error";

// The parts of a BMP file; makeBmp lays them out.
struct BmpParts {
    std::uint32_t headerSize = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t planes = 1;
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::vector<std::uint32_t> masks; // inside a header of 52 bytes or more, else after it
    std::vector<TColor> palette;      // 3 bytes an entry after a 12-byte header, else 4
    std::vector<std::uint8_t> pixels;
    std::int64_t offBits = -1;        // -1: right after the palette
};

void put(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + std::size_t(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::uint8_t> makeBmp(const BmpParts& p)
{
    const bool core = p.headerSize == 12;
    // Fields are laid out as in a 40-byte header, then cut to the header's size.
    std::vector<std::uint8_t> out(14 + std::max<std::uint32_t>(p.headerSize, 40), 0);
    out[0] = 'B';
    out[1] = 'M';
    put(out, 14, p.headerSize, 4);
    if (core) {
        put(out, 18, std::uint32_t(p.width), 2);
        put(out, 20, std::uint32_t(p.height), 2);
        put(out, 22, p.planes, 2);
        put(out, 24, p.bitsPerPixel, 2);
    } else {
        put(out, 18, std::uint32_t(p.width), 4);
        put(out, 22, std::uint32_t(p.height), 4);
        put(out, 26, p.planes, 2);
        put(out, 28, p.bitsPerPixel, 2);
        if (p.headerSize >= 20)
            put(out, 30, p.compression, 4);
        if (p.headerSize >= 36)
            put(out, 46, p.colorsUsed, 4);
    }
    out.resize(14 + p.headerSize);
    for (std::size_t i = 0; i < p.masks.size(); ++i) {
        if (p.headerSize >= 52) {
            put(out, 54 + 4 * i, p.masks[i], 4);
        } else {
            out.resize(out.size() + 4);
            put(out, out.size() - 4, p.masks[i], 4);
        }
    }
    for (const TColor c : p.palette) {
        out.push_back(blueOf(c));
        out.push_back(greenOf(c));
        out.push_back(redOf(c));
        if (!core)
            out.push_back(0);
    }
    put(out, 10, p.offBits >= 0 ? std::uint32_t(p.offBits) : std::uint32_t(out.size()), 4);
    out.insert(out.end(), p.pixels.begin(), p.pixels.end());
    put(out, 2, std::uint32_t(out.size()), 4);
    return out;
}

Bitmap decode(const std::vector<std::uint8_t>& bytes) { return decodeBmp(bytes.data(), bytes.size()); }

std::string failureOf(const std::vector<std::uint8_t>& bytes)
{
    try {
        decode(bytes);
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "";
}

// A 2 x 2 picture, 24 bits, rows of 6 bytes padded to 8; bottom row first.
BmpParts twoByTwo()
{
    BmpParts p;
    p.width = 2;
    p.height = 2;
    p.pixels = {0, 0, 255, 0, 255, 0, 0, 0,        // bottom: red, green
                255, 0, 0, 255, 255, 255, 0, 0};   // top: blue, white
    return p;
}

void expectPixels(const Bitmap& bitmap, const std::vector<std::vector<TColor>>& rows)
{
    ASSERT_EQ(bitmap.height(), int(rows.size()));
    for (int y = 0; y < bitmap.height(); ++y) {
        ASSERT_EQ(bitmap.width(), int(rows[std::size_t(y)].size()));
        for (int x = 0; x < bitmap.width(); ++x)
            EXPECT_EQ(bitmap.pixel(x, y), rows[std::size_t(y)][std::size_t(x)]) << x << "," << y;
    }
}

} // namespace

TEST(BmpRead, EmptyFileIsEmptyBitmapAndEveryCutShortFileIsAReadError)
{
    EXPECT_TRUE(decodeBmp(nullptr, 0).isEmpty());

    BmpParts p = twoByTwo();
    p.pixels.resize(14); // the top row may lack its padding
    const std::vector<std::uint8_t> bytes = makeBmp(p);
    expectPixels(decode(bytes), {{clBlue, clWhite}, {clRed, 0x00FF00}});
    for (std::size_t size = 1; size < bytes.size(); ++size) {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
        EXPECT_EQ(failureOf(cut), kReadError) << size;
    }
}

TEST(BmpRead, InvalidHeadersAndImpossibleSizesAreNotValid)
{
    const std::pair<const char*, void (*)(BmpParts&)> cases[] = {
        {"header size 66", [](BmpParts& p) { p.headerSize = 66; }},
        {"header size 8", [](BmpParts& p) { p.headerSize = 8; }},
        {"planes 0", [](BmpParts& p) { p.planes = 0; }},
        {"3 bits", [](BmpParts& p) { p.bitsPerPixel = 3; }},
        {"64 bits", [](BmpParts& p) { p.bitsPerPixel = 64; }},
        {"16 bits in a 12-byte header", [](BmpParts& p) { p.headerSize = 12; p.bitsPerPixel = 16; }},
        {"JPEG", [](BmpParts& p) { p.compression = 4; }},
        {"PNG", [](BmpParts& p) { p.compression = 5; }},
        {"unknown compression", [](BmpParts& p) { p.compression = 7; }},
        {"RLE8 with 24 bits", [](BmpParts& p) { p.compression = 1; }},
        {"RLE4 with 8 bits", [](BmpParts& p) { p.compression = 2; p.bitsPerPixel = 8; }},
        {"masks with 24 bits", [](BmpParts& p) { p.compression = 3; p.masks = {0xFF0000, 0xFF00, 0xFF}; }},
        {"OS/2 Huffman", [](BmpParts& p) { p.headerSize = 64; p.bitsPerPixel = 1; p.compression = 3; }},
        {"mask with a hole", [](BmpParts& p) {
             p.bitsPerPixel = 16; p.compression = 3; p.masks = {0xF800, 0x07C1, 0x001E}; }},
        {"width 0", [](BmpParts& p) { p.width = 0; }},
        {"negative width", [](BmpParts& p) { p.width = -2; }},
        {"height 0", [](BmpParts& p) { p.height = 0; }},
        {"width 65536", [](BmpParts& p) { p.width = 65536; }},
        {"height 65536", [](BmpParts& p) { p.height = 65536; }},
        {"height -65536", [](BmpParts& p) { p.height = -65536; }},
        {"lowest height", [](BmpParts& p) { p.height = INT_MIN; }},
        {"65535 x 65535", [](BmpParts& p) { p.width = 65535; p.height = 65535; }},
        {"one row over 2^28 pixels", [](BmpParts& p) { p.width = 16384; p.height = -16385; }},
        {"top-down RLE8", [](BmpParts& p) { p.compression = 1; p.bitsPerPixel = 8; p.height = -2; }},
        {"pixels inside the header", [](BmpParts& p) { p.offBits = 50; }},
        {"absurd colour count", [](BmpParts& p) { p.bitsPerPixel = 8; p.colorsUsed = 305402420; }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        BmpParts p = twoByTwo();
        change(p);
        EXPECT_EQ(failureOf(makeBmp(p)), kNotValid);
    }
    std::vector<std::uint8_t> signature = makeBmp(twoByTwo());
    signature[1] = 'A';
    EXPECT_EQ(failureOf(signature), kNotValid);

    // Exactly 2^28 pixels is a size we accept: this tiny file then simply ends early.
    BmpParts largest = twoByTwo();
    largest.width = 16384;
    largest.height = -16384;
    largest.bitsPerPixel = 1;
    EXPECT_EQ(failureOf(makeBmp(largest)), kReadError);
}

TEST(BmpRead, MasksAfterOrInsideTheHeader)
{
    // Two 16-bit pixels: red and green in 5-6-5, or in 4-4-4-4 with alpha.
    const struct {
        const char* name;
        std::uint32_t headerSize;
        std::uint32_t compression;
        std::vector<std::uint32_t> masks;
        std::vector<std::uint8_t> pixels;
        PixelFormat expected;
    } cases[] = {
        {"40 bytes + 3 masks", 40, 3, {0xF800, 0x07E0, 0x001F}, {0x00, 0xF8, 0xE0, 0x07},
         {16, {}, true, 0xF800, 0x07E0, 0x001F, 0, BmpHeaderKind::Windows}},
        {"40 bytes + 4 masks", 40, 6, {0x0F00, 0x00F0, 0x000F, 0xF000}, {0x00, 0xFF, 0xF0, 0xF0},
         {16, {}, true, 0x0F00, 0x00F0, 0x000F, 0xF000, BmpHeaderKind::Windows}},
        {"52 bytes", 52, 3, {0xF800, 0x07E0, 0x001F}, {0x00, 0xF8, 0xE0, 0x07},
         {16, {}, true, 0xF800, 0x07E0, 0x001F, 0, BmpHeaderKind::Windows}},
        {"56 bytes", 56, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}, {0x00, 0xFF, 0xF0, 0xF0},
         {16, {}, true, 0x0F00, 0x00F0, 0x000F, 0xF000, BmpHeaderKind::Windows}},
        {"108 bytes", 108, 3, {0xF800, 0x07E0, 0x001F}, {0x00, 0xF8, 0xE0, 0x07},
         {16, {}, true, 0xF800, 0x07E0, 0x001F, 0, BmpHeaderKind::Windows}},
        {"124 bytes, no bit fields: masks ignored", 124, 0, {0xF800, 0x07E0, 0x001F}, {0x00, 0x7C, 0xE0, 0x03},
         {16, {}, false, 0x7C00, 0x03E0, 0x001F, 0, BmpHeaderKind::Windows}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BmpParts p;
        p.headerSize = c.headerSize;
        p.width = 2;
        p.bitsPerPixel = 16;
        p.compression = c.compression;
        p.masks = c.masks;
        p.pixels = c.pixels;
        const Bitmap bitmap = decode(makeBmp(p));
        EXPECT_EQ(bitmap.format(), c.expected);
        expectPixels(bitmap, {{clRed, 0x00FF00}});
    }
}

TEST(BmpRead, PaletteLengthFollowsColorsUsedAndRoomBeforeThePixels)
{
    std::vector<TColor> palette300(300);
    for (std::size_t i = 0; i < palette300.size(); ++i)
        palette300[i] = TColor(i);
    const struct {
        const char* name;
        BmpParts parts;
        std::size_t paletteSize;
        std::vector<TColor> row;
    } cases[] = {
        {"short: index past it shows black", {40, 3, 1, 1, 8, 0, 2, {}, {clRed, clBlue}, {1, 0, 5, 0}, -1},
         2, {clBlue, clRed, clBlack}},
        {"oversized: the first 256 kept", {40, 2, 1, 1, 8, 0, 300, {}, palette300, {255, 1, 0, 0}, -1},
         256, {255, 1}},
        {"none counted: as many as fit", {40, 9, 1, 1, 1, 0, 0, {}, {clOrange}, {0x00, 0, 0, 0}, -1},
         1, std::vector<TColor>(9, clOrange)},
        {"12-byte header: 3-byte entries up to the pixels", {12, 2, 1, 1, 8, 0, 0, {}, {clRed, clBlue, clSilver}, {2, 1, 0, 0}, -1},
         3, {clSilver, clBlue}},
        {"24 bits with a palette", {40, 1, 1, 1, 24, 0, 3, {}, {clRed, clBlue, clGray}, {1, 2, 3, 0}, -1},
         3, {0x010203}},
        {"2 bits", {40, 5, 1, 1, 2, 0, 4, {}, {clBlack, clRed, clBlue, clWhite}, {0x1B, 0x40, 0, 0}, -1},
         4, {clBlack, clRed, clBlue, clWhite, clRed}},
        // Room for two entries and half of a third before the pixels: the half is no colour.
        {"partial entry before the pixels", {40, 3, 1, 1, 8, 0, 0, {}, {clRed, clBlue}, {0x11, 0x22, 1, 0, 2, 0}, 54 + 8 + 2},
         2, {clBlue, clRed, clBlack}},
        {"partial 3-byte entry", {12, 3, 1, 1, 8, 0, 0, {}, {clRed, clBlue}, {0x11, 0x22, 1, 0, 2, 0}, 26 + 6 + 2},
         2, {clBlue, clRed, clBlack}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap bitmap = decode(makeBmp(c.parts));
        EXPECT_EQ(bitmap.format().palette.size(), c.paletteSize);
        EXPECT_EQ(bitmap.format().header, c.parts.headerSize == 12 ? BmpHeaderKind::Os2Core : BmpHeaderKind::Windows);
        expectPixels(bitmap, {c.row});
    }

    // A partial entry followed by the file's last byte: an entry read whole would take
    // bytes from beyond the file's data (here guard bytes after it).
    BmpParts tail{40, 1, 1, 1, 8, 0, 0, {}, {clRed}, {0x11, 1}, 54 + 4 + 1};
    std::vector<std::uint8_t> bytes = makeBmp(tail);
    const std::size_t fileSize = bytes.size();
    bytes.resize(fileSize + 8, 0xAB);
    const Bitmap bitmap = decodeBmp(bytes.data(), fileSize);
    EXPECT_EQ(bitmap.format().palette, std::vector<TColor>{clRed});
    expectPixels(bitmap, {{clBlack}});
}

TEST(BmpRead, TopDownRowsAndHonouredPixelOffset)
{
    // Top-down rows in their order, whether the pixel block is taken whole or row by row
    // (a last row without its padding is read row by row).
    BmpParts p = twoByTwo();
    p.height = -2;
    expectPixels(decode(makeBmp(p)), {{clRed, 0x00FF00}, {clBlue, clWhite}});
    p.pixels.resize(14);
    expectPixels(decode(makeBmp(p)), {{clRed, 0x00FF00}, {clBlue, clWhite}});
    BmpParts indexed;
    indexed.width = 3;
    indexed.height = -3;
    indexed.bitsPerPixel = 8;
    indexed.palette = {clGray, clRed, clBlue, clWhite};
    indexed.pixels = {1, 1, 1, 0, 2, 2, 2, 0, 3, 0, 3}; // the last row stops after its pixels
    expectPixels(decode(makeBmp(indexed)), {{clRed, clRed, clRed}, {clBlue, clBlue, clBlue},
                                            {clWhite, clGray, clWhite}});

    p = twoByTwo();
    p.pixels.insert(p.pixels.begin(), {9, 9, 9, 9, 9});
    p.offBits = 54 + 5;
    expectPixels(decode(makeBmp(p)), {{clBlue, clWhite}, {clRed, 0x00FF00}});
}

TEST(BmpRead, Rle8RunsDeltaEndOfLineAndSkippedPixels)
{
    BmpParts p;
    p.width = 5;
    p.height = 3;
    p.bitsPerPixel = 8;
    p.compression = 1;
    p.palette = {clGray, clRed, clBlue, clWhite};
    p.pixels = {
        3, 1,             // bottom row: three of entry 1
        0, 2, 1, 1,       // delta: one right, one up -> (4, middle row)
        1, 2,             // one of entry 2
        0, 0,             // end of line -> top row
        0, 3, 3, 2, 1, 0, // three literal pixels, padded to an even length
        9, 2,             // a run of 9: cut at the right edge
        0, 1,             // end of bitmap
    };
    const std::vector<std::uint8_t> bytes = makeBmp(p);
    const Bitmap bitmap = decode(bytes);
    EXPECT_EQ(bitmap.format().bitsPerPixel, 8);
    EXPECT_EQ(bitmap.layout().compression, 1u);
    EXPECT_EQ(bitmap.layout().pixelSize, p.pixels.size());
    EXPECT_EQ(encodeBmp(bitmap), bytes);
    expectPixels(bitmap, {{clWhite, clBlue, clRed, clBlue, clBlue},
                          {clGray, clGray, clGray, clGray, clBlue},
                          {clRed, clRed, clRed, clGray, clGray}});

    // Without its end code the data ends early; a delta past the top simply ends it.
    BmpParts cut = p;
    cut.pixels.resize(cut.pixels.size() - 2);
    EXPECT_EQ(failureOf(makeBmp(cut)), kReadError);
    cut.pixels.resize(13); // inside the literal run
    EXPECT_EQ(failureOf(makeBmp(cut)), kReadError);
    BmpParts escape = p;
    escape.pixels = {2, 1, 0, 2, 0, 200, 5, 2};
    expectPixels(decode(makeBmp(escape)), {{clGray, clGray, clGray, clGray, clGray},
                                           {clGray, clGray, clGray, clGray, clGray},
                                           {clRed, clRed, clGray, clGray, clGray}});
}

TEST(BmpRead, Rle4RunsAlternateNibblesAndLiteralsArePadded)
{
    BmpParts p;
    p.width = 5;
    p.height = 2;
    p.bitsPerPixel = 4;
    p.compression = 2;
    p.palette = {clGray, clRed, clBlue, clWhite, clOrange};
    p.pixels = {
        0, 3, 0x31, 0x20, // three literal pixels: 3, 1, 2 (two bytes, already even)
        2, 0x44,          // two of entry 4
        0, 0,             // end of line
        0, 5, 0x12, 0x12, 0x10, 0, // five literal pixels: three bytes, padded to four
        0, 1,
    };
    const Bitmap bitmap = decode(makeBmp(p));
    EXPECT_EQ(bitmap.format().bitsPerPixel, 4);
    expectPixels(bitmap, {{clRed, clBlue, clRed, clBlue, clRed},
                          {clWhite, clRed, clBlue, clOrange, clOrange}});

    p.pixels = {7, 0x12, 0, 1}; // a run past the edge, then nothing for the top row
    expectPixels(decode(makeBmp(p)), {{clGray, clGray, clGray, clGray, clGray},
                                      {clRed, clBlue, clRed, clBlue, clRed}});
}

TEST(BmpRead, FilesThatCannotBeOpenedNameTheAbsolutePath)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zarvel-bmp-read-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    auto failureOfFile = [](const std::string& path) -> std::string {
        try {
            readBmpFile(path);
        } catch (const Failure& failure) {
            return failure.what();
        }
        return "";
    };
    EXPECT_EQ(failureOfFile("missing.bmp"),
              "Cannot open file \"" + (folder / "missing.bmp").string() + "\". No such file or directory");
    std::filesystem::create_directories(folder / "sub.bmp");
    EXPECT_EQ(failureOfFile("sub.bmp"), "Cannot open file \"" + (folder / "sub.bmp").string() + "\". Is a directory");
    std::ofstream(folder / "empty.bmp").close();
    EXPECT_TRUE(readBmpFile("empty.bmp").isEmpty());
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

namespace {

// "WIDTHxHEIGHT" of what a read gives, or its failure text.
std::string outcomeOf(const std::function<std::pair<int, int>()>& read)
{
    try {
        const auto [width, height] = read();
        return std::to_string(width) + "x" + std::to_string(height);
    } catch (const Failure& failure) {
        return failure.what();
    }
}

} // namespace

// The size read from the headers agrees with the whole read, failure for failure, for every
// cut of files whose pixels start past the first read of the headers: an uncompressed one
// with a long colour table, a top-down one with a gap before its pixels, a run-length one
// (whose early end only decoding finds); and for one too large to be read whole.
TEST(BmpRead, SizeFromTheHeadersFailsWhereTheWholeReadFails)
{
    BmpParts indexed;
    indexed.width = 3;
    indexed.height = 2;
    indexed.bitsPerPixel = 8;
    indexed.palette.assign(256, clGray);
    indexed.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    BmpParts topDown = twoByTwo(); // with a gap before its pixels, past the first read
    topDown.height = -2;
    topDown.pixels.insert(topDown.pixels.begin(), 150, 9);
    topDown.offBits = 54 + 150;
    BmpParts runLength;
    runLength.width = 5;
    runLength.height = 2;
    runLength.bitsPerPixel = 8;
    runLength.compression = 1;
    runLength.palette.assign(256, clRed);
    runLength.pixels = {3, 1, 0, 0, 0, 3, 1, 0, 1, 0, 0, 1};
    BmpParts large;
    large.width = 100;
    large.height = 250; // 75,000 bytes of rows
    large.pixels.assign(300 * 250, 7);

    const TempFolder folder("zarvel-bmp-size");
    const std::string path = folder.folder() + "cut.bmp";
    const struct {
        const char* name;
        BmpParts parts;
        bool everyCut; // cut in the headers and anywhere from the pixels' start on; else
                       // only without its last byte and without its pixels
    } files[] = {{"indexed", indexed, true}, {"top-down", topDown, true}, {"run-length", runLength, true},
                 {"large", large, false}};
    for (const auto& file : files) {
        const std::vector<std::uint8_t> bytes = makeBmp(file.parts);
        const std::size_t pixelsStart = bytes.size() - file.parts.pixels.size();
        std::vector<std::size_t> sizes = {bytes.size(), bytes.size() - 1, pixelsStart};
        if (file.everyCut) {
            sizes.insert(sizes.end(), {0, 1, 2, 17, 53, 153, 154, 155, pixelsStart - 1});
            for (std::size_t size = pixelsStart + 1; size < bytes.size(); ++size)
                sizes.push_back(size);
        }
        for (const std::size_t size : sizes) {
            std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(size));
            const std::string whole = outcomeOf([&] {
                const Bitmap bitmap = readBmpFile(path);
                return std::pair(bitmap.width(), bitmap.height());
            });
            const std::string fromHeaders = outcomeOf([&] {
                const BmpSize bitmapSize = readBmpSize(path);
                return std::pair(bitmapSize.width, bitmapSize.height);
            });
            EXPECT_EQ(fromHeaders, whole) << file.name << " cut to " << size << " of " << bytes.size() << " bytes";
        }
    }
    EXPECT_EQ(outcomeOf([&] {
                  const BmpSize bitmapSize = readBmpSize(folder.folder() + "missing.bmp");
                  return std::pair(bitmapSize.width, bitmapSize.height);
              }),
              "Cannot open file \"" + folder.folder() + "missing.bmp\". No such file or directory");
}
