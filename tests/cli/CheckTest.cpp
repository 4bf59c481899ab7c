/*
 * Builds a small sprite folder on disk, spoils it in one way, runs cli::checkItemFolder on it and
 * compares the findings with what is expected. CheckFolder makes the sound state, a row of kCases
 * changes its files, and only then may check() run, since it reads what lies on disk at that
 * moment. The parameterised test looks for one finding per row and also holds the totals of the
 * report, so a side effect of the spoiling shows up too. The plain tests cover what one row cannot
 * express: the sound folder, the order of findings, harmless alpha, and the text and JSON forms.
 */
#include "SpriteFixture.h"

#include "cli/Check.h"
#include "core/frame/Composition.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include <sys/stat.h>

using namespace zarvel;
using cli::Finding;
using cli::Severity;
using core::Bitmap;

namespace {

// One frame walk_1 that the editor switches to without a fault: both puppies 20 x 20 grey,
// the item 6 x 4 red, every anchor in place. Each case spoils one thing.
struct CheckFolder {
    SpriteFixture fixture;

    CheckFolder()
    {
        for (const std::string& puppy : {fixture.female, fixture.male}) {
            SpriteFixture::write(SpriteFixture::solid(20, 20, 0x808080), puppy + "walk_1.bmp");
            SpriteFixture::writeText(puppy + "liste.txt", "walk:1\r\nCenterX: 10\r\nCenterY: 0\r\n");
        }
        // Bitmap colours keep red in the low byte, so 0x0000C0 is red here; findings print the
        // same colour as C00000.
        SpriteFixture::write(SpriteFixture::solid(6, 4, 0x0000C0), fixture.items + "walk_1.bmp");
        SpriteFixture::writeText(fixture.items + "liste.txt", "walk:1\r\nCenterX: 3\r\nCenterY: 5\r\n");
    }

    // Checks the folder as it is now, so anything a test wants to spoil has to be written before
    // this call.
    cli::CheckReport check() const { return cli::checkItemFolder(fixture.items, fixture.root); }
};

// Adds frame `name` to the figure (grey 20 x 20 puppies placed as walk_1's) and the item.
void addFrame(const SpriteFixture& f, const std::string& name, const Bitmap& item)
{
    // Turns a file name into a list key at the first underscore: "walk_2" becomes "walk:2". The
    // name must contain one; without it both halves are the whole name, and "walk" would give
    // "walk:walk".
    const std::string key = name.substr(0, name.find('_')) + ":" + name.substr(name.find('_') + 1);
    for (const std::string& puppy : {f.female, f.male}) {
        SpriteFixture::write(SpriteFixture::solid(20, 20, 0x808080), puppy + name + ".bmp");
        SpriteFixture::addAnchors(puppy, key, 10, 0);
    }
    // The item's bitmap may have a size or format of its own, but its anchors are those of walk_1.
    // With both puppies and all three lists filled in, only the bitmap itself can lead to a
    // finding.
    SpriteFixture::write(item, f.items + name + ".bmp");
    SpriteFixture::addAnchors(f.items, key, 3, 5);
}

// A 6 x 4 item of 32-bit pixels 0xAARRGGBB (rows top-down, opaque red unless given): the
// fourth byte unnamed, as most paint programs store alpha, or named by an alpha mask.
void writeArgbItem(const SpriteFixture& f, const std::map<int, std::uint32_t>& pixels, bool alphaMask)
{
    // The pixels follow the 14-byte file header, the 40-byte info header and, if present, four
    // masks of 4 bytes: offset 54 without masks, 70 with them.
    const std::size_t offBits = 14 + 40 + (alphaMask ? 16 : 0);
    // 24 pixels of 4 bytes make 96, so the file has 150 or 166 bytes. Everything not set below
    // stays zero, which the reserved header fields rely on.
    std::string bytes(offBits + 24 * 4, '\0');
    // Stores the value with its lowest byte first, as BMP files need, whatever the byte order of
    // the machine.
    const auto put = [&bytes](std::size_t at, std::uint32_t v) {
        for (std::size_t k = 0; k < 4; ++k)
            bytes[at + k] = char(v >> (8 * k));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, std::uint32_t(bytes.size()));
    put(10, std::uint32_t(offBits));
    put(14, 40);
    put(18, 6);
    // The negative height makes pixel i lie at x = i % 6, y = i / 6: index 7 is (1, 1) and index
    // 23 is (5, 3). With a positive height the rows would count from the bottom.
    put(22, std::uint32_t(-4)); // top-down
    // Planes and bits per pixel are 16-bit fields; setting the low byte is enough because the high
    // byte is already zero.
    bytes[26] = 1;              // planes
    bytes[28] = 32;             // bits per pixel
    put(30, alphaMask ? 6 : 0); // alpha bit fields, or plain rows
    const std::uint32_t masks[] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}; // red, green, blue, alpha
    // The loop has to stop at once when there is no mask, because offset 54 is then the first
    // pixel.
    for (std::size_t k = 0; alphaMask && k < 4; ++k)
        put(54 + 4 * k, masks[k]);
    // Indices outside 0 to 23 are ignored. A pixel that is not given becomes opaque red, so a case
    // that names one pixel of alpha 0 still has an alpha channel that is not zero throughout.
    for (int i = 0; i < 24; ++i)
        put(offBits + 4 * std::size_t(i), pixels.count(i) ? pixels.at(i) : 0xFFC00000u);
    // Replaces the sound walk_1.bmp of the item; its list stays, and 6 x 4 is the size it was made
    // for.
    SpriteFixture::writeText(f.items + "walk_1.bmp", bytes);
}

// One row of the table: how to spoil the sound folder, the one finding that must appear, and how
// many findings there may be in all.
struct Expected {
    const char* name;
    // Gets the fixture, not the report, so it can act only through the files on disk.
    std::function<void(SpriteFixture&)> spoil;
    Severity severity;
    const char* pathEnd; // the finding's path ends with this
    // 0 stands for a finding on the file as a whole; otherwise lines count from 1.
    long long line;
    const char* message; // part of the message
    // Exact totals, not lower bounds. When walk:1 is replaced by run:1 in the item's list, the
    // missing key is the error and the leftover key, matching no bitmap, is the warning: 1 and 1.
    int errors;          // in the whole report
    int warnings;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Expected. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const Expected& expected, std::ostream* out) { *out << expected.name; }

std::string itemList(const SpriteFixture& f) { return f.items + "liste.txt"; }

const Expected kCases[] = {
    {"MissingKeyInItemList", [](SpriteFixture& f) { SpriteFixture::writeText(itemList(f), "run:1\r\nCenterX: 3\r\nCenterY: 5\r\n"); },
     Severity::Error, "kleid/liste.txt", 0, "no key \"walk:1\" for walk_1.bmp: the frame would be placed at 0", 1, 1},
    {"MissingKeyInFemaleList", [](SpriteFixture& f) { SpriteFixture::writeText(f.female + "liste.txt", "\r\n"); },
     Severity::Error, "puppy_f/liste.txt", 0, "no key \"walk:1\"", 1, 0},
    {"MissingKeyInMaleList", [](SpriteFixture& f) { SpriteFixture::writeText(f.male + "liste.txt", "walk:2\nCenterX: 1\nCenterY: 1\n"); },
     Severity::Error, "puppy_m/liste.txt", 0, "no key \"walk:1\"", 1, 1},
    {"MissingItemList", [](SpriteFixture& f) { std::filesystem::remove(itemList(f)); },
     Severity::Error, "kleid/liste.txt", 0, "Cannot open file", 1, 0},
    {"ByteOrderMark", [](SpriteFixture& f) { SpriteFixture::writeText(itemList(f), "\xEF\xBB\xBFwalk:1\r\nCenterX: 3\r\nCenterY: 5\r\n"); },
     Severity::Warning, "kleid/liste.txt", 1, "byte-order mark", 1, 1},
    {"KeyDiffersInCase", [](SpriteFixture& f) { SpriteFixture::writeText(itemList(f), "\r\nWalk:1\r\nCenterX: 3\r\nCenterY: 5\r\n"); },
     Severity::Warning, "kleid/liste.txt", 2, "\"Walk:1\" matches the key \"walk:1\" of walk_1.bmp only when case or blanks are ignored", 1, 1},
    {"KeyWithNoBreakSpace", [](SpriteFixture& f) { SpriteFixture::writeText(itemList(f), "walk:1\xC2\xA0\r\nCenterX: 3\r\nCenterY: 5\r\n"); },
     Severity::Warning, "kleid/liste.txt", 1, "only when case or blanks are ignored", 1, 1},
    {"DuplicateKey", [](SpriteFixture& f) { SpriteFixture::addAnchors(f.items, "  walk:1", 4, 4); },
     Severity::Warning, "kleid/liste.txt", 4, "duplicate key \"walk:1\": the block on line 1 is used", 0, 1},
    {"RefusedValue", [](SpriteFixture& f) { SpriteFixture::writeText(itemList(f), "walk:1\r\nCenterX: 3\r\nCenterY: 5 \r\n"); },
     Severity::Error, "kleid/liste.txt", 3, "' 5 ' is not a valid integer value: a blank after the number is not accepted", 1, 0},
    {"TabInValue", [](SpriteFixture& f) { SpriteFixture::writeText(itemList(f), "walk:1\r\nCenterX:\t3\r\nCenterY: 5\r\n"); },
     Severity::Error, "kleid/liste.txt", 2, "'\\t3' is not a valid integer value: a tab is not accepted", 1, 0},
    {"LowerCaseLabel", [](SpriteFixture& f) { SpriteFixture::writeText(itemList(f), "walk:1\r\ncenterX: 3\r\nCenterY: 5\r\n"); },
     Severity::Error, "kleid/liste.txt", 2, "'centerX: 3' is not a valid integer value: only the labels \"CenterX:\" and \"CenterY:\"", 1, 0},
    {"LabelOfTheOtherAxis", [](SpriteFixture& f) { SpriteFixture::writeText(itemList(f), "walk:1\r\nCenterY: 3\r\nCenterY: 5\r\n"); },
     Severity::Warning, "kleid/liste.txt", 2, "the line read for X of \"walk:1\" is labelled \"CenterY:\"; X = 3 is used", 0, 1},
    {"LabelInsideTheValue", [](SpriteFixture& f) { SpriteFixture::writeText(itemList(f), "walk:1\r\nCenterX: 2CenterY:4\r\nCenterY: 5\r\n"); },
     Severity::Warning, "kleid/liste.txt", 2,
     "a label inside the value of \"walk:1\": the labels of \"CenterX: 2CenterY:4\" are removed and X = 24 is used", 0, 1},
    {"NulByte", [](SpriteFixture& f) { SpriteFixture::writeText(itemList(f), std::string("walk:1\r\nCenterX: 3\r\nCenterY: 5\r\n") + '\0' + "walk:1"); },
     Severity::Warning, "kleid/liste.txt", 4, "a NUL byte ends the list here: the rest of the file is not read", 0, 1},
    {"NulByteInsideALine", [](SpriteFixture& f) { SpriteFixture::writeText(f.male + "liste.txt", std::string("walk:1\nCenterX: 10\nCenterY: 0") + '\0' + " 5\n"); },
     Severity::Warning, "puppy_m/liste.txt", 3, "a NUL byte ends the list here", 0, 1},
    {"ValueLineMissing", [](SpriteFixture& f) { SpriteFixture::writeText(f.male + "liste.txt", "walk:1\r\nCenterX: 3"); },
     Severity::Error, "puppy_m/liste.txt", 1,
     "List index out of bounds (2): the list ends with line 2, before the Y value of the key \"walk:1\" on line 1", 1, 0},
    {"KeyWithoutItemBitmap", [](SpriteFixture& f) {
         // The puppies get walk_2 but no key for it. The single expected error shows that their
         // lists are not faulted for a frame the item does not have.
         for (const std::string& puppy : {f.female, f.male})
             SpriteFixture::write(SpriteFixture::solid(20, 20, 0x808080), puppy + "walk_2.bmp");
         SpriteFixture::addAnchors(f.items, "walk:2", 3, 5);
     },
     Severity::Error, "kleid/liste.txt", 4,
     "missing frame walk_2.bmp: the figure has it in puppy_f and puppy_m, the item has no bitmap for it (this block places none)", 1, 0},
    {"KeyMatchingNoBitmap", [](SpriteFixture& f) { SpriteFixture::addAnchors(f.items, "wlak:1", 3, 5); },
     Severity::Warning, "kleid/liste.txt", 4, "the key \"wlak:1\" matches no bitmap", 0, 1},
    {"PuppyKeyMatchingNoBitmap", [](SpriteFixture& f) { SpriteFixture::addAnchors(f.female, "run:1", 3, 5); },
     Severity::Warning, "puppy_f/liste.txt", 4, "the key \"run:1\" matches no bitmap in puppy_f", 0, 1},
    {"MissingMalePuppyFrame", [](SpriteFixture& f) { std::filesystem::remove(f.male + "walk_1.bmp"); },
     Severity::Error, "puppy_m/walk_1.bmp", 0, "puppy frame of walk_1.bmp: Cannot open file", 1, 0},
    {"UnreadableItem", [](SpriteFixture& f) { SpriteFixture::writeText(f.items + "walk_1.bmp", "GIF89a"); },
     Severity::Error, "kleid/walk_1.bmp", 0, "Bitmap image is not valid", 1, 0},
    {"EmptyItemBitmap", [](SpriteFixture& f) { SpriteFixture::writeText(f.items + "walk_1.bmp", ""); },
     Severity::Warning, "kleid/walk_1.bmp", 0, "empty bitmap (0 x 0): the frame draws no item", 0, 1},
    {"EmptyPuppyBitmap", [](SpriteFixture& f) { SpriteFixture::writeText(f.female + "walk_1.bmp", ""); },
     Severity::Warning, "puppy_f/walk_1.bmp", 0, "empty bitmap (0 x 0): the frame draws no puppy", 0, 1},
    {"BlackPixels", [](SpriteFixture& f) {
         Bitmap item = SpriteFixture::solid(6, 4, 0x0000C0);
         // The three leftmost pixels of the top row; they are reported as x, y from the top left.
         item.fillRect(0, 0, 3, 1, 0x000000);
         // Only the exact value 000000 counts, so this pixel must not raise the number from 3 to
         // 4.
         item.setPixel(5, 3, 0x010000); // almost black stays
         SpriteFixture::write(item, f.items + "walk_1.bmp");
     },
     Severity::Warning, "kleid/walk_1.bmp", 0,
     "3 pure black pixels (000000) turn transparent when the editor loads the item: (0, 0), (1, 0), (2, 0)", 0, 1},
    {"OneBlackPixel", [](SpriteFixture& f) {
         Bitmap item = SpriteFixture::solid(6, 4, 0x0000C0);
         // A single pixel also tests the singular wording, "pixel" and "turns". The next row has
         // 24 black pixels, of which five are listed and 19 are only counted.
         item.setPixel(4, 2, 0x000000);
         SpriteFixture::write(item, f.items + "walk_1.bmp");
     },
     Severity::Warning, "kleid/walk_1.bmp", 0, "1 pure black pixel (000000) turns transparent when the editor loads the item: (4, 2)", 0, 1},
    {"ManyBlackPixels", [](SpriteFixture& f) { SpriteFixture::write(SpriteFixture::solid(6, 4, 0x000000), f.items + "walk_1.bmp"); },
     Severity::Warning, "kleid/walk_1.bmp", 0, "24 pure black pixels (000000) turn transparent when the editor loads the item: "
                                               "(0, 0), (1, 0), (2, 0), (3, 0), (4, 0) and 19 more", 0, 1},
    {"ItemOutsidePreview", [](SpriteFixture& f) { SpriteFixture::writeText(itemList(f), "walk:1\r\nCenterX: 83\r\nCenterY: 5\r\n"); },
     Severity::Warning, "kleid/walk_1.bmp", 0, "8 item pixels fall outside", 0, 1},
    // The item's last column placed at x = 161, its last row at y = 121: just outside.
    {"ItemJustRightOfThePreview", [](SpriteFixture& f) {
         // Solves the placement for the anchor: a larger CenterX moves the item left by as much.
         // The left edge is to land on 161 - 5 = 156, so six columns cover 156 to 161 while the
         // last visible one is 160. One column of four pixels is lost, hence 4.
         const int centerX = core::placementLeft(6, 0) - (core::kPreviewWidth - 5);
         SpriteFixture::writeText(itemList(f), "walk:1\r\nCenterX: " + std::to_string(centerX) + "\r\nCenterY: 5\r\n");
     },
     Severity::Warning, "kleid/walk_1.bmp", 0, "4 item pixels fall outside", 0, 1},
    {"ItemJustBelowThePreview", [](SpriteFixture& f) {
         // The same for the height: the top edge lands on 121 - 3 = 118, four rows cover 118 to
         // 121, and the last visible row is 120. One row of six pixels is lost, hence 6.
         const int centerY = core::placementTop(4, 0) - (core::kPreviewHeight - 3);
         SpriteFixture::writeText(itemList(f), "walk:1\r\nCenterX: 3\r\nCenterY: " + std::to_string(centerY) + "\r\n");
     },
     Severity::Warning, "kleid/walk_1.bmp", 0, "6 item pixels fall outside", 0, 1},
    {"ItemWhollyOutsidePreview", [](SpriteFixture& f) { SpriteFixture::writeText(itemList(f), "walk:1\r\nCenterX: -81\r\nCenterY: 5\r\n"); },
     Severity::Error, "kleid/walk_1.bmp", 0, "all 24 item pixels fall outside the 161 x 121 preview: the frame shows no item", 1, 0},
    {"PuppyOutsidePreview", [](SpriteFixture& f) { SpriteFixture::writeText(f.male + "liste.txt", "walk:1\r\nCenterX: 10\r\nCenterY: 66\r\n"); },
     Severity::Warning, "puppy_m/walk_1.bmp", 0, "100 puppy pixels fall outside", 0, 1},
    {"ItemLargerThanPuppy", [](SpriteFixture& f) { SpriteFixture::write(SpriteFixture::solid(21, 4, 0x0000C0), f.items + "walk_1.bmp"); },
     Severity::Warning, "kleid/walk_1.bmp", 0, "the item (21 x 4) is larger than its puppy_f frame (20 x 20)", 0, 2},
    {"ItemTallerThanPuppy", [](SpriteFixture& f) { SpriteFixture::write(SpriteFixture::solid(6, 21, 0x0000C0), f.items + "walk_1.bmp"); },
     Severity::Warning, "kleid/walk_1.bmp", 0, "the item (6 x 21) is larger than its puppy_m frame (20 x 20)", 0, 2},
    {"FrameOfOneVariantOnly", [](SpriteFixture& f) { SpriteFixture::write(SpriteFixture::solid(4, 4, 0x808080), f.female + "sit_1.bmp"); },
     Severity::Warning, "puppy_f/sit_1.bmp", 0, "frame only in puppy_f, none in puppy_m", 1, 1},
    {"PuppyFramesWithoutItemFrame", [](SpriteFixture& f) {
         for (const std::string& puppy : {f.female, f.male}) {
             // Two frames the item lacks give two errors, both on its list. The row looks for
             // sit_2 only; the total of 2 accounts for sit_1.
             for (const char* name : {"sit_1.bmp", "sit_2.bmp"})
                 SpriteFixture::write(SpriteFixture::solid(4, 4, 0x808080), puppy + name);
         }
     },
     Severity::Error, "kleid/liste.txt", 0, "missing frame sit_2.bmp: the figure has it in puppy_f and puppy_m", 2, 0},
    // An item frame the figure lacks is one finding on the item's bitmap, none on the figure.
    {"ExtraFrame", [](SpriteFixture& f) {
         SpriteFixture::write(SpriteFixture::solid(6, 4, 0x0000C0), f.items + "walk_9.bmp");
         // Without this block the report would also hold an error for the missing key, and the
         // total would no longer be 1.
         SpriteFixture::addAnchors(f.items, "walk:9", 3, 5);
     },
     Severity::Error, "kleid/walk_9.bmp", 0, "extra frame: the figure has no frame walk_9.bmp in puppy_f or puppy_m", 1, 0},
    // A 1-bit frame whose table of two colours cannot hold the red of the item's other frame.
    {"TableLackingTheItemsColours", [](SpriteFixture& f) {
         core::PixelFormat oneBit;
         oneBit.bitsPerPixel = 1;
         // Neither entry is the red of walk_1, the one colour the message counts as lacking.
         oneBit.palette = {core::clWhite, 0x00C000};
         Bitmap frame(6, 4, oneBit);
         // Fills the whole frame with the second entry, so no pixel is white and the item still
         // draws something.
         frame.fillRect(0, 0, 6, 4, 0x00C000);
         addFrame(f, "walk_2", frame);
     },
     Severity::Warning, "kleid/walk_2.bmp", 0,
     "format mismatch: 1-bit with a table of 2 colours that lacks 1 colour the item's other frames use (C00000)", 0, 1},
    {"SizeUnlikeTheOtherFrames", [](SpriteFixture& f) {
         addFrame(f, "walk_2", SpriteFixture::solid(6, 4, 0x0000C0));
         // Three frames are needed for a majority: two of 6 x 4 against one of 7 x 4. With two
         // frames neither size would be the one most of them have.
         addFrame(f, "walk_3", SpriteFixture::solid(7, 4, 0x0000C0));
     },
     Severity::Warning, "kleid/walk_3.bmp", 0, "format mismatch: 7 x 4 where most of the item's frames are 6 x 4", 0, 1},
    {"TemporaryFileOfAKilledSave", [](SpriteFixture& f) { SpriteFixture::writeText(f.items + ".walk_1.bmp.tmp99999997-0", "BM"); },
     Severity::Warning, "kleid/.walk_1.bmp.tmp99999997-0", 0, "temporary file left by a write that was stopped", 0, 1},
    {"BitmapsSharingAKey", [](SpriteFixture& f) {
         // All three folders get the copy, so walk_1.BMP is a complete frame and the shared key is
         // the only finding. This needs a file system that tells case apart; otherwise source and
         // target are the same file and copy_file throws.
         for (const std::string& folder : {f.female, f.male, f.items})
             std::filesystem::copy_file(folder + "walk_1.bmp", folder + "walk_1.BMP");
     },
     Severity::Warning, "kleid/walk_1.bmp", 0, "shares the anchor-list key \"walk:1\" with walk_1.BMP: one block places both frames", 0, 1},
    {"DanglingLink", [](SpriteFixture& f) { std::filesystem::create_symlink(f.items + "gone.bmp", f.items + "run_1.bmp"); },
     Severity::Warning, "kleid/run_1.bmp", 0, "a dangling symbolic link, not a bitmap file: the editor does not list it", 0, 1},
    {"LoopingLink", [](SpriteFixture& f) { std::filesystem::create_symlink(f.items + "run_1.bmp", f.items + "run_1.bmp"); },
     Severity::Warning, "kleid/run_1.bmp", 0, "a symbolic link that loops, not a bitmap file", 0, 1},
    {"Fifo", [](SpriteFixture& f) { ::mkfifo((f.items + "run_1.bmp").c_str(), 0600); },
     Severity::Warning, "kleid/run_1.bmp", 0, "a FIFO, not a bitmap file", 0, 1},
    // Alpha 0 on two red pixels and a white one: the editor draws the red ones.
    {"AlphaTransparentButNotWhite", [](SpriteFixture& f) { writeArgbItem(f, {{0, 0x00C00000}, {7, 0x00FFFFFF}, {23, 0x00C00000}}, false); },
     Severity::Warning, "kleid/walk_1.bmp", 0, "2 pixels are transparent in the alpha channel but not white: the editor draws them", 0, 1},
    {"AlphaMaskTransparentButNotWhite", [](SpriteFixture& f) { writeArgbItem(f, {{5, 0x00C00000}}, true); },
     Severity::Warning, "kleid/walk_1.bmp", 0, "1 pixel is transparent in the alpha channel but not white: the editor draws it", 0, 1},
    {"FolderNamedBmp", [](SpriteFixture& f) { std::filesystem::create_directory(f.items + "run_1.BMP"); },
     Severity::Warning, "kleid/run_1.BMP", 0, "a folder, not a bitmap file", 0, 1},
};

// Carries only the row; the folder is built inside the test, so no case sees the files of another.
struct CheckFinding : ::testing::TestWithParam<Expected> {};

TEST(Check, SoundFolderHasNoFindings)
{
    CheckFolder folder;
    const cli::CheckReport report = folder.check();
    // The count is by frame, not by bitmap: two puppies and one item make 1.
    EXPECT_EQ(report.frames, 1);
    // Each unexpected finding becomes a failure with its own text, which says more than a wrong
    // count.
    for (const Finding& finding : report.findings)
        ADD_FAILURE() << cli::findingLine(finding);
    EXPECT_EQ(cli::summaryLine(report), "1 frame checked: 0 errors, 0 warnings");
}

TEST_P(CheckFinding, IsReported)
{
    const Expected& expected = GetParam();
    CheckFolder folder;
    // Must come before check(), which would otherwise see the sound folder.
    expected.spoil(folder.fixture);
    const cli::CheckReport report = folder.check();
    bool found = false;
    for (const Finding& f : report.findings) {
        // The length is tested first because the subtraction is unsigned: a path shorter than the
        // 15 characters of "kleid/liste.txt" would wrap to a huge position, and compare would
        // throw.
        const bool pathMatches = f.path.size() >= std::strlen(expected.pathEnd)
                                 && f.path.compare(f.path.size() - std::strlen(expected.pathEnd), std::string::npos, expected.pathEnd) == 0;
        // Path, line, severity and text must all match in the same finding; parts spread over two
        // findings do not count.
        found = found || (pathMatches && f.line == expected.line && f.severity == expected.severity
                          && f.message.find(expected.message) != std::string::npos);
    }
    // The full report goes with every failure, so a changed message or an extra finding can be
    // read from the test output.
    std::string all;
    for (const Finding& f : report.findings)
        all += cli::findingLine(f) + "\n";
    EXPECT_TRUE(found) << all;
    EXPECT_EQ(report.errors(), expected.errors) << all;
    EXPECT_EQ(report.warnings(), expected.warnings) << all;
}

// GoogleTest allows only letters, digits and underscores in these names, and no duplicates. The
// names let one case be run alone with a filter.
INSTANTIATE_TEST_SUITE_P(Table, CheckFinding, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Expected>& info) { return std::string(info.param.name); });

// Each frame of the figure that the item lacks is an error of its own on the item's list,
// without --verbose; a frame of one variant only is the figure's warning besides.
TEST(Check, MissingFramesAreNamedEachOnTheItem)
{
    CheckFolder folder;
    // Only the male folder gets sit_10, so this one file has to give both the one-variant warning
    // and an error on the item.
    SpriteFixture::write(SpriteFixture::solid(4, 4, 0x808080), folder.fixture.male + "sit_10.bmp");
    for (const std::string& puppy : {folder.fixture.female, folder.fixture.male})
        SpriteFixture::write(SpriteFixture::solid(4, 4, 0x808080), puppy + "sit_9.bmp");
    const cli::CheckReport report = folder.check();
    std::vector<std::string> lines;
    // The temporary folder differs from run to run, so its path is cut off the front. This relies
    // on each line starting with the root, including its closing slash.
    for (const Finding& f : report.findings)
        lines.push_back(cli::findingLine(f).substr(folder.fixture.root.size()));
    // Comparing the whole vector fixes the order as well. sit_9 comes before sit_10, by number;
    // sorted as text, sit_10 would be first.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "puppy_m/sit_10.bmp: warning: frame only in puppy_m, none in puppy_f [one-variant]",
                         "kleid/liste.txt: error: missing frame sit_9.bmp: the figure has it in puppy_f and puppy_m, "
                         "the item has no bitmap for it [missing-frame]",
                         "kleid/liste.txt: error: missing frame sit_10.bmp: the figure has it in puppy_m, the item has "
                         "no bitmap for it [missing-frame]"}));
    // Still one frame: those the item lacks add errors but are not counted as checked.
    EXPECT_EQ(cli::summaryLine(report), "1 frame checked: 2 errors, 1 warning");
}

// An alpha channel of zeros everywhere is the usual 32-bit file without alpha, and alpha 0
// on pixels that are white, or turn white at load (pure black), hides nothing the editor draws.
TEST(Check, AlphaTheEditorAgreesWithIsNoFinding)
{
    // In the first case alpha is 0 on all 24 red pixels, so it says nothing. In the other two the
    // remaining pixels are opaque, so the channel does count and only the colour of the named
    // pixels keeps them from being reported.
    const struct {
        const char* name;
        std::map<int, std::uint32_t> pixels;
        bool alphaMask;
        int warnings; // the black pixel's
    } cases[] = {
        {"alpha 0 everywhere", [] { std::map<int, std::uint32_t> all; for (int i = 0; i < 24; ++i) all[i] = 0x00C00000; return all; }(),
         false, 0},
        {"alpha 0 on white and black", {{3, 0x00FFFFFF}, {4, 0x00000000}}, false, 1},
        {"alpha 0 on white, with a mask", {{3, 0x00FFFFFF}}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckFolder folder;
        // Written over the sound item before the check; the lists still fit, so any finding comes
        // from the pixels.
        writeArgbItem(folder.fixture, c.pixels, c.alphaMask);
        const cli::CheckReport report = folder.check();
        std::string all;
        for (const Finding& f : report.findings)
            all += cli::findingLine(f) + "\n";
        EXPECT_EQ(report.errors(), 0) << all;
        // The black pixel's warning is the one for pure black turning transparent, not one about
        // alpha.
        EXPECT_EQ(report.warnings(), c.warnings) << all;
    }
}

TEST(Check, LineFormatAndJson)
{
    const Finding finding{"kleid/liste.txt", 7, Severity::Error, "no key \"a\\b\""};
    // Quotes and backslashes in a message are printed as they are; only the JSON form escapes
    // them.
    EXPECT_EQ(cli::findingLine(finding), "kleid/liste.txt:7: error: no key \"a\\b\"");
    EXPECT_EQ(cli::findingLine({"kleid/x.bmp", 0, Severity::Warning, "m"}), "kleid/x.bmp: warning: m");
    // A file name cannot end the line or pass for the severity part.
    EXPECT_EQ(cli::findingLine({"kleid/a\n: error: b\x7F.bmp", 0, Severity::Warning, "Cannot open \"a\tb\""}),
              "kleid/a\\n:\\x20error:\\x20b\\x7F.bmp: warning: Cannot open \"a\\tb\"");
    cli::CheckReport report;
    report.frames = 2;
    // The first path is valid UTF-8 and the second is not, so one report shows both forms:
    // "pathBytes" appears only for the second.
    report.findings = {finding, {"k\xFF.bmp", 0, Severity::Warning, "tab\there"}};
    EXPECT_EQ(cli::reportJson(report),
              "{\n  \"frames\": 2,\n  \"errors\": 1,\n  \"warnings\": 1,\n  \"findings\": [\n"
              "    {\"path\": \"kleid/liste.txt\", \"line\": 7, \"severity\": \"error\", \"message\": \"no key \\\"a\\\\b\\\"\"},\n"
              "    {\"path\": \"k\\ufffd.bmp\", \"pathBytes\": \"k%FF.bmp\", \"line\": null, \"severity\": \"warning\", "
              "\"message\": \"tab\\u0009here\"}\n"
              "  ]\n}\n");
}

// Paths that are not UTF-8 print alike as JSON text; "pathBytes" keeps each apart, exactly:
// percent-decoded it gives the path's bytes back.
TEST(Check, JsonKeepsPathBytesExactly)
{
    // The first two differ in one byte that is not UTF-8. The third mixes such a byte with a valid
    // two-byte character and percent signs of its own; "%41" would decode to "A" if its percent
    // sign were left as it is.
    const std::string paths[] = {"k\xE4.bmp", "k\xF6.bmp", "100%\xFF/\xC3\xA4%41.bmp"};
    cli::CheckReport report;
    for (const std::string& path : paths)
        report.findings.push_back({path, 0, Severity::Warning, "m"});
    // Parsing with Qt also shows that the output is valid JSON: a failed parse gives an empty
    // array, which the size check stops on before any index is used.
    const QJsonArray findings = QJsonDocument::fromJson(QByteArray::fromStdString(cli::reportJson(report)))["findings"].toArray();
    ASSERT_EQ(findings.size(), 3);
    for (int k = 0; k < 3; ++k) {
        const QByteArray bytes = QByteArray::fromPercentEncoding(findings[k]["pathBytes"].toString().toUtf8());
        EXPECT_EQ(bytes.toStdString(), paths[k]) << k;
    }
    // Both bad bytes turn into the same replacement character, so "path" alone could not tell
    // these files apart.
    EXPECT_EQ(findings[0]["path"], findings[1]["path"]);
    // Each percent sign becomes %25, so "%41" is written "%2541" and decodes back to "%41". The
    // valid two-byte character stays readable.
    EXPECT_EQ(findings[2]["pathBytes"].toString().toStdString(), "100%25%FF/\xC3\xA4%2541.bmp");
}

} // namespace
