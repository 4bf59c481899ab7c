/*
 * Checks the in-memory bitmap across its storages: palette indices, 16-bit and 32-bit channels
 * placed by masks, and plain 16, 24 and 32 bits. The helpers build a PixelFormat, a test writes
 * colours through setPixel, fillRect, replaceColor or drawTransparent, and then reads them back
 * through pixel and readRow or looks at the raw bytes. Expected values follow from what a storage
 * can hold, since a narrow channel or a short palette changes the colour written. Two tests also
 * need a run-length file from the BMP suite and start with the macro that requires it.
 */
#include "BmpSuite.h"

#include "core/bmp/Bitmap.h"
#include "core/bmp/Bmp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zarvel::core;

namespace {

// Any palette length is accepted, also one shorter or longer than the depth can index; tests below
// use both.
PixelFormat paletteFormat(int bitsPerPixel, std::vector<TColor> palette)
{
    PixelFormat format;
    format.bitsPerPixel = bitsPerPixel;
    format.palette = std::move(palette);
    return format;
}

// An alpha mask of 0 describes a format without an alpha channel.
PixelFormat maskFormat(int bitsPerPixel, std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                       std::uint32_t alpha = 0)
{
    PixelFormat format;
    format.bitsPerPixel = bitsPerPixel;
    format.bitFields = true;
    format.redMask = red;
    format.greenMask = green;
    format.blueMask = blue;
    format.alphaMask = alpha;
    return format;
}

// Leaves the masks at their defaults; the tests below expect 16 bits to mean 5-5-5 in this case.
PixelFormat plainFormat(int bitsPerPixel)
{
    PixelFormat format;
    format.bitsPerPixel = bitsPerPixel;
    return format;
}

// Even steps of 0x55 with white at index 3, the highest index that 2 bits can hold.
const std::vector<TColor> kGreys = {clBlack, 0x555555, 0xAAAAAA, clWhite};

// A bitmap read from a run-length file: it carries its original bytes.
Bitmap runLengthBitmap()
{
    return readBmpFile(kSuite + "g/pal8rle.bmp");
}

// The offset counts bytes of the raw storage, not pixels. The two agree only for 8 bits per pixel
// within the first row.
std::uint8_t storedByte(const Bitmap& bitmap, std::size_t offset) { return bitmap.bits()[offset]; }

} // namespace

TEST(Bitmap, DefaultIsEmptyAndFilledConstructorIs32BitsWithoutMasks)
{
    const Bitmap empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.format().bitsPerPixel, 32);
    // Reading outside the bitmap gives clInvalid, and in an empty bitmap even (0, 0) is outside.
    EXPECT_EQ(empty.pixel(0, 0), clInvalid);

    const Bitmap filled(3, 2, clOrange);
    EXPECT_EQ(filled.format(), PixelFormat());
    // 3 pixels of 4 bytes each.
    EXPECT_EQ(filled.stride(), 12u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(filled.pixel(x, y), clOrange);
    // One step past each of the four edges.
    for (const auto& [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}})
        EXPECT_EQ(filled.pixel(x, y), clInvalid);

    const Bitmap zeroed(2, 2, paletteFormat(8, {clRed, clBlue}));
    EXPECT_EQ(zeroed.pixel(1, 1), clRed); // every stored value 0: palette entry 0
}

// Every storage keeps white and black exactly, neighbours in packed rows stay untouched,
// and readRow agrees with pixel.
TEST(Bitmap, EveryStorageRoundTripsWhiteAndBlackAndKeepsNeighbours)
{
    // The masks cover channels from 4 to 18 bits, some not aligned to bytes. Full scale must come
    // back as 255 for each width, otherwise white would not survive.
    const std::pair<const char*, PixelFormat> formats[] = {
        {"1 bit", paletteFormat(1, {clBlack, clWhite})},
        {"2 bits", paletteFormat(2, kGreys)},
        {"4 bits", paletteFormat(4, kGreys)},
        {"8 bits", paletteFormat(8, kGreys)},
        {"16 bits 5-5-5", plainFormat(16)},
        {"16 bits 5-6-5", maskFormat(16, 0xF800, 0x07E0, 0x001F)},
        {"16 bits 4-4-4-4", maskFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000)},
        {"24 bits", plainFormat(24)},
        {"32 bits", plainFormat(32)},
        {"32 bits, green in bits 4-11", maskFormat(32, 0xFF000000, 0x00000FF0, 0x00FF0000)},
        {"32 bits 10-10-10-2", maskFormat(32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000)},
        {"32 bits 7-18-7", maskFormat(32, 0xFE000000, 0x01FFFF80, 0x0000007F)},
    };
    for (const auto& [name, format] : formats) {
        SCOPED_TRACE(name);
        // Nine pixels leave the last one alone in a new byte at 1 and 4 bits, and pixel 4 shares
        // its byte with a neighbour at 1, 2 and 4 bits, so a write with a wrong shift or mask
        // shows.
        Bitmap bitmap(9, 2, format);
        bitmap.fillRect(0, 0, 9, 2, clWhite);
        bitmap.setPixel(4, 1, clBlack);
        bitmap.setPixel(9, 1, clBlack); // outside: ignored
        // readRow gets only a pointer, so the buffer must hold a full row.
        std::vector<TColor> row(9);
        bitmap.readRow(1, row.data());
        for (int x = 0; x < 9; ++x) {
            EXPECT_EQ(row[std::size_t(x)], x == 4 ? clBlack : clWhite) << x;
            EXPECT_EQ(bitmap.pixel(x, 1), row[std::size_t(x)]);
            EXPECT_EQ(bitmap.pixel(x, 0), clWhite);
        }
    }
}

// A channel is scaled to its own maximum and back, rounding both times. Truncating would give 131
// instead of 132 below, as 16 * 255 / 31 is about 131.6.
TEST(Bitmap, NarrowChannelsStoreTheNearestValueAndWidenByRounding)
{
    Bitmap b555(1, 1, plainFormat(16));
    b555.setPixel(0, 0, rgb(132, 8, 3));
    // 132 -> 16 of 31 -> 132; 8 -> 1 -> 8; 3 -> 0 -> 0
    EXPECT_EQ(b555.pixel(0, 0), rgb(132, 8, 0));
    // The word is 0x4020, stored low byte first: 0x20, then 0x40.
    EXPECT_EQ(storedByte(b555, 0) | (storedByte(b555, 1) << 8), (16 << 10) | (1 << 5));

    Bitmap b565(1, 1, maskFormat(16, 0xF800, 0x07E0, 0x001F));
    b565.setPixel(0, 0, rgb(0, 130, 255));
    EXPECT_EQ(b565.pixel(0, 0), rgb(0, 130, 255)); // 130 -> 32 of 63 -> 130

    Bitmap b4444(1, 1, maskFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000));
    // With 4 bits a step is 17: 0x11 is exactly 1, 0x90 is 8.47 steps and becomes 8 (0x88), and
    // 0x08 is 0.47 steps and becomes 0.
    b4444.setPixel(0, 0, rgb(0x11, 0x90, 0x08));
    EXPECT_EQ(b4444.pixel(0, 0), rgb(0x11, 0x88, 0x00));
    // The stored word is 0xF180; its top four bits are the alpha channel.
    EXPECT_EQ(storedByte(b4444, 1) >> 4, 0xF); // written pixels are opaque
}

TEST(Bitmap, PaletteStorageTakesExactMatchElseNearestLowestIndexOnTie)
{
    // White is listed twice to test exact duplicates, and entries 0 and 1 differ by 0x20 in red so
    // that 0x20 lies exactly midway.
    const std::vector<TColor> palette = {0x000010, 0x000030, clWhite, clRed, clWhite, clBlack};
    Bitmap bitmap(6, 1, paletteFormat(8, palette));
    bitmap.setPixel(0, 0, clWhite);   // exact, first of two
    bitmap.setPixel(1, 0, 0x000020);  // 16 away from entries 0 and 1
    bitmap.setPixel(2, 0, 0x0000F0);  // nearest red
    bitmap.setPixel(3, 0, 0x010000);  // nearest black
    bitmap.setPixel(4, 0, 0x000031);  // nearest entry 1
    bitmap.setPixel(5, 0, 0xFF000000 | clRed); // bits above the colour are ignored
    const std::uint8_t expected[] = {2, 0, 3, 5, 1, 3};
    for (std::size_t x = 0; x < 6; ++x)
        EXPECT_EQ(storedByte(bitmap, x), expected[x]) << x;

    // Indices past a short palette show black.
    Bitmap shortPalette(2, 1, paletteFormat(4, {clRed}));
    // Blue has only one entry to go to, so index 0 is stored and red is read back.
    shortPalette.fillRect(0, 0, 2, 1, clBlue);
    EXPECT_EQ(shortPalette.pixel(0, 0), clRed);
    // The left pixel is in the high four bits, so 0x50 gives it index 5, past the single entry.
    shortPalette.bits()[0] = 0x50;
    EXPECT_EQ(shortPalette.pixel(0, 0), clBlack);
}

TEST(Bitmap, StoredColorIsWhatAWriteKeepsAndColorTableListsTheEntries)
{
    // The colour a pen will store, told without writing: for every storage it equals the
    // pixel after a write, also where the remembered nearest entries of earlier writes
    // would answer.
    const std::vector<TColor> palette = {clWhite, 0x808000, 0x008080, clBlack};
    const Bitmap storages[] = {Bitmap(1, 1, paletteFormat(4, palette)), Bitmap(1, 1, paletteFormat(8, palette)),
                               Bitmap(1, 1, plainFormat(16)), Bitmap(1, 1, maskFormat(16, 0xF800, 0x07E0, 0x001F)),
                               Bitmap(1, 1, plainFormat(24)), Bitmap(1, 1, plainFormat(32))};
    for (const Bitmap& storage : storages) {
        // The copy takes all the writes while storage is never written, so an answer that depended
        // on earlier writes would differ between the two.
        Bitmap bitmap = storage;
        for (const TColor color : {clWhite, clBlack, TColor(0x00FF00), TColor(0x10A0A0), TColor(0x848000), TColor(0x123456)}) {
            bitmap.setPixel(0, 0, color);
            EXPECT_EQ(storage.storedColor(color), bitmap.pixel(0, 0))
                << storage.format().bitsPerPixel << " bits, colour " << std::hex << color;
        }
    }
    // Entries 1 and 2 are both off by 127 in green and by 128 in one other channel, so the lower
    // index answers.
    EXPECT_EQ(storages[0].storedColor(0x00FF00), 0x808000u); // green on a teal-and-olive table
    EXPECT_EQ(storages[0].colorTable(), palette);
    // Storages without a palette give an empty table, not a made-up one.
    EXPECT_TRUE(storages[2].colorTable().empty());
    EXPECT_TRUE(storages[4].colorTable().empty());
    // A table longer than the depth holds lists only the entries a pixel can name.
    EXPECT_EQ(Bitmap(1, 1, paletteFormat(1, palette)).colorTable(), std::vector<TColor>(palette.begin(), palette.begin() + 2));
}

TEST(Bitmap, FillRectIsClipped)
{
    // For 1, 4 and 8 bits white is index 0 and black index 1; the deeper formats store the colours
    // themselves.
    for (const int bitsPerPixel : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(bitsPerPixel);
        Bitmap bitmap(5, 4, bitsPerPixel <= 8 ? paletteFormat(bitsPerPixel, {clWhite, clBlack}) : plainFormat(bitsPerPixel));
        bitmap.fillRect(0, 0, 5, 4, clWhite);
        // The arguments are left, top, right and bottom, with right and bottom excluded: what
        // remains of this rectangle is x 0 to 1 in row 0.
        bitmap.fillRect(-7, -3, 2, 1, clBlack);
        // Only the corner pixel (4, 3) is inside.
        bitmap.fillRect(4, 3, 100, 100, clBlack);
        bitmap.fillRect(3, 0, 2, 4, clBlack); // right < left: nothing
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(bitmap.pixel(x, y), (x < 2 && y < 1) || (x == 4 && y == 3) ? clBlack : clWhite)
                    << x << "," << y;
    }
}

TEST(Bitmap, ReplaceColorCountsChangesAndKeepsAlpha)
{
    ZARVEL_REQUIRE_BMP_SUITE();
    Bitmap item = runLengthBitmap();
    EXPECT_EQ(item.replaceColor(0x123456, clWhite), 0u); // no such pixel
    // Replacing a colour by itself counts nothing, however many pixels have it.
    EXPECT_EQ(item.replaceColor(clWhite, clWhite), 0u);

    const TColor some = item.pixel(0, 0);
    std::size_t expected = 0;
    for (int y = 0; y < item.height(); ++y)
        for (int x = 0; x < item.width(); ++x)
            expected += item.pixel(x, y) == some;
    const Bitmap before = item;
    // The replacement must differ from the colour replaced, or the count would be 0, and it is
    // taken from the palette so that it is stored exactly.
    const TColor replacement = before.format().palette[7] == some ? before.format().palette[8] : before.format().palette[7];
    EXPECT_EQ(item.replaceColor(some, replacement), expected);
    for (int y = 0; y < item.height(); ++y)
        for (int x = 0; x < item.width(); ++x)
            EXPECT_EQ(item.pixel(x, y), before.pixel(x, y) == some ? replacement : before.pixel(x, y));

    Bitmap deep(3, 1, maskFormat(16, 0xF800, 0x07E0, 0x001F));
    deep.setPixel(1, 0, clRed);
    // Pixels 0 and 2 were never written and count as black; the red one between them stays.
    EXPECT_EQ(deep.replaceColor(clBlack, clWhite), 2u); // stored zeros are black
    EXPECT_EQ(deep.pixel(0, 0), clWhite);
    EXPECT_EQ(deep.pixel(1, 0), clRed);

    // A replaced pixel keeps its alpha; a painted one gets full alpha.
    Bitmap alpha(3, 1, maskFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000));
    // With these masks a pixel lies in memory as blue, green, red, alpha, so bytes 3 and 7 are the
    // alpha of pixels 0 and 1. The pointer is kept across the writes below, which must therefore
    // work in the same storage.
    std::uint8_t* bits = alpha.bits();
    bits[3] = 0x40;  // black, alpha 0x40
    bits[7] = 0x00;  // black, transparent
    // The comparison looks at the colour only: three black pixels match although their alpha
    // values differ.
    EXPECT_EQ(alpha.replaceColor(clBlack, clWhite), 3u);
    EXPECT_EQ(bits[3], 0x40);
    EXPECT_EQ(bits[7], 0x00);
    EXPECT_EQ(bits[0], 0xFF);
    alpha.setPixel(1, 0, clRed);
    EXPECT_EQ(bits[7], 0xFF);
}

TEST(Bitmap, CopiesShareTheFileLayoutAndPixelWritesKeepIt)
{
    ZARVEL_REQUIRE_BMP_SUITE();
    const Bitmap item = runLengthBitmap();
    // Without a recorded layout the comparisons below would prove nothing.
    ASSERT_TRUE(item.layout().isRecorded());
    const TColor first = item.pixel(0, 0);
    // Chosen to differ from the first pixel, so that a write leaking from the copy into the
    // original is noticed.
    const TColor other = first == clRed ? clBlue : clRed;
    Bitmap copy = item;
    EXPECT_EQ(copy.layout().bytes, item.layout().bytes);
    Bitmap assigned;
    assigned = item;
    EXPECT_EQ(assigned.layout().bytes, item.layout().bytes);

    copy.setPixel(0, 0, clWhite);
    copy.fillRect(0, 0, 3, 3, other);
    // Asking for writable pixel bytes must not drop the layout either.
    copy.bits();
    EXPECT_EQ(copy.layout().bytes, item.layout().bytes);
    EXPECT_EQ(copy.pixel(0, 0), other);
    EXPECT_EQ(item.pixel(0, 0), first); // the copy's pixels are its own

    // Bitmaps made in memory come from no file, so they have no layout to keep.
    EXPECT_FALSE(Bitmap(3, 3, clRed).layout().isRecorded());
    EXPECT_FALSE(Bitmap(3, 3, paletteFormat(8, kGreys)).layout().isRecorded());
}

TEST(Bitmap, DrawTransparentLeavesWhiteOutAndClips)
{
    // Every sprite storage onto every target storage: exactly white is left out, a colour
    // close to white is drawn.
    constexpr TColor kNearWhite = 0xF0FFFF; // still short of white in 5 bits a channel
    // Near white has blue 0xF0, which 5 bits store as 29 of 31, so it stays apart from white even
    // in the 16-bit sprite.
    const struct {
        const char* name;
        PixelFormat format;
    } sprites[] = {
        {"8-bit sprite", paletteFormat(8, {clWhite, clRed, kNearWhite})},
        {"24-bit sprite", plainFormat(24)},
        {"32-bit sprite", plainFormat(32)},
        {"16-bit sprite", maskFormat(16, 0xF800, 0x07E0, 0x001F)},
    };
    const struct {
        const char* name;
        PixelFormat target;
    } targets[] = {
        {"32 bits", plainFormat(32)},
        {"24 bits", plainFormat(24)},
        {"16 bits 5-6-5", maskFormat(16, 0xF800, 0x07E0, 0x001F)},
        {"4-bit palette", paletteFormat(4, {clGray, clRed, kNearWhite})},
    };
    for (const auto& [spriteName, spriteFormat] : sprites) {
        Bitmap sprite(3, 2, spriteFormat);
        sprite.fillRect(0, 0, 3, 2, clWhite);
        sprite.setPixel(0, 0, clRed);
        sprite.setPixel(2, 1, kNearWhite);
        // The expected colour passes through two storages: first the sprite's, here, then the
        // target's, through storedColor below.
        const TColor nearWhite = sprite.pixel(2, 1); // as closely as the sprite stores it
        // If near white were stored as white it would be left out, and the expectations below
        // would be wrong.
        ASSERT_NE(nearWhite, clWhite) << spriteName;
        for (const auto& [name, target] : targets) {
            SCOPED_TRACE(std::string(spriteName) + " onto " + name);
            Bitmap preview(4, 3, target);
            preview.fillRect(0, 0, 4, 3, clGray);
            const TColor background = preview.pixel(0, 0); // grey as closely as stored
            const TColor drawnNearWhite = preview.storedColor(nearWhite);
            // White from (1,0) would land on (3,1), which must keep the background.
            preview.drawTransparent(sprite, 2, 1);   // (0,0) lands on (2,1); (2,1) falls off
            preview.drawTransparent(sprite, -2, -1); // only (2,1) lands, on (0,0)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x) {
                    // Red needs no conversion here, as each target stores it exactly.
                    const TColor expected = x == 2 && y == 1 ? clRed : x == 0 && y == 0 ? drawnNearWhite : background;
                    EXPECT_EQ(preview.pixel(x, y), expected) << x << "," << y;
                }
        }
    }

    // Far outside, and with offsets whose sums overflow 32 bits: nothing drawn.
    const Bitmap sprite(3, 2, clRed);
    Bitmap preview(4, 3, clGray);
    // The y offset is INT_MIN, written as a difference because 2147483648 does not fit an int
    // literal. Adding a sprite column to the x offset would overflow, so clipping has to avoid
    // that sum in 32 bits.
    preview.drawTransparent(sprite, 2147483647, -2147483647 - 1);
    // The first column just past the right edge.
    preview.drawTransparent(sprite, 4, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(preview.pixel(x, y), clGray);
}

// Source and target overlap here. Copying in place from left to right would put red into pixel 1,
// then read it back as source and carry it on to pixel 2.
TEST(Bitmap, DrawTransparentOntoItself)
{
    Bitmap self(3, 1, clWhite);
    self.setPixel(0, 0, clRed);
    self.drawTransparent(self, 1, 0);
    EXPECT_EQ(self.pixel(1, 0), clRed);
    EXPECT_EQ(self.pixel(2, 0), clWhite); // drawn from the state before the call
}
