/*
 * Writes the sample sprites into a temporary folder and reads them back to check lists, anchors,
 * bitmaps and tints. The fixture writes one set for its whole suite, so its tests may only read
 * it; the last test edits and deletes samples and therefore makes a folder of its own. place()
 * turns a bitmap and its anchors into a position in the preview, where coat and puppy can be laid
 * over each other. White counts as empty in that comparison.
 */
#include "core/anchors/AnchorList.h"
#include "core/bmp/Bmp.h"
#include "core/frame/Composition.h"
#include "core/files/PTools.h"
#include "tools/SampleSprites.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace zarvel::core;
namespace fs = std::filesystem;

namespace {

class SampleSprites : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The members it fills are static because no
    // test object exists yet.
    static void SetUpTestSuite()
    {
        s_temp = std::make_unique<TempFolder>("zarvel-samples");
        s_dir = s_temp->folder();
        zarvel::tools::writeSampleSprites(s_dir);
    }
    static void TearDownTestSuite() { s_temp.reset(); }

    // Bare names let the lists of different folders be compared; the order is the one FindFiles
    // gives.
    static std::vector<std::string> names(const std::string& folder)
    {
        std::vector<std::string> list;
        FindFiles(folder, "*.bmp", list);
        for (std::string& path : list)
            path = namePart(path);
        return list;
    }

    static inline std::unique_ptr<TempFolder> s_temp;
    static inline std::string s_dir;
};

struct Placed {
    Bitmap bitmap;
    int left;
    int top;
};

Placed place(const std::string& folder, const std::string& name)
{
    Bitmap bitmap = readBmpFile(folder + name);
    const int left = placementLeft(bitmap.width(), ReadCenterX(folder, name));
    const int top = placementTop(bitmap.height(), ReadCenterY(folder, name));
    // The bitmap is moved out only here, after its width and height have served for the position.
    return {std::move(bitmap), left, top};
}

} // namespace

TEST_F(SampleSprites, EveryFrameHasItsAnchorBlockAndFitsThePreview)
{
    const std::string puppyF = s_dir + "puppy_f/";
    const std::string puppyM = s_dir + "puppy_m/";
    const std::string item = s_dir + "tep_kleider/kleid/";
    const std::vector<std::string> frames = names(item);
    ASSERT_GE(frames.size(), 12u);
    EXPECT_EQ(frames.front(), "sit_1.bmp");
    EXPECT_EQ(names(puppyF), frames);
    EXPECT_EQ(names(puppyM), frames);

    int otherDepths = 0;
    for (const std::string& folder : {puppyF, puppyM, item}) {
        // Binary mode keeps CR LF as it stands on every platform, which the counts below rely on.
        std::ifstream in(folder + "liste.txt", std::ios::binary);
        std::ostringstream stream;
        stream << in.rdbuf();
        const std::string text = stream.str();
        const std::vector<std::string> lines = splitLines(text);
        // Every line ends in CR LF.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), static_cast<long>(lines.size())) << folder;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(lines.size())) << folder;
        // Rules out blank lines too: CR LF CR LF holds this pair.
        EXPECT_EQ(text.find("\n\r"), std::string::npos) << folder;
        for (const std::string& name : frames) {
            const auto key = std::find(lines.begin(), lines.end(), frameKey(name));
            // Both anchor lines must exist before key[1] and key[2] are read.
            ASSERT_LT(key + 2, lines.end()) << folder << name;
            EXPECT_EQ(key[1].rfind("CenterX: ", 0), 0u) << folder << name;
            EXPECT_EQ(key[2].rfind("CenterY: ", 0), 0u) << folder << name;

            const Placed placed = place(folder, name);
            ASSERT_FALSE(placed.bitmap.isEmpty()) << folder << name;
            EXPECT_GE(placed.left, 0) << folder << name;
            EXPECT_GE(placed.top, 0) << folder << name;
            EXPECT_LE(placed.left + placed.bitmap.width(), kPreviewWidth) << folder << name;
            EXPECT_LE(placed.top + placed.bitmap.height(), kPreviewHeight) << folder << name;
            if (placed.bitmap.format().bitsPerPixel != 8)
                ++otherDepths;
        }
    }
    // At least one sample has to differ from 8 bits per pixel, so the set covers a second format.
    EXPECT_GE(otherDepths, 1);
}

TEST_F(SampleSprites, TheCoatSitsOnThePuppyAndTheTintShows)
{
    const std::string item = s_dir + "tep_kleider/kleid/";
    for (const std::string& name : names(item)) {
        Placed coat = place(item, name);
        // No pixel turns empty at load, so the file the editor saves is the one it read.
        EXPECT_EQ(coat.bitmap.replaceColor(clBlack, clWhite), 0u) << name;
        for (const char* variant : {"puppy_f/", "puppy_m/"}) {
            Placed puppy = place(s_dir + variant, name);
            // Every coat pixel the editor shows lies over the puppy's body.
            int shown = 0;
            int onPuppy = 0;
            for (int y = 0; y < coat.bitmap.height(); ++y) {
                for (int x = 0; x < coat.bitmap.width(); ++x) {
                    if (coat.bitmap.pixel(x, y) == clWhite)
                        continue;
                    ++shown;
                    // Goes from coat column to preview column to puppy column: with the coat at
                    // left 40 and the puppy at 30, coat column 2 is puppy column 12.
                    if (puppy.bitmap.pixel(coat.left + x - puppy.left, coat.top + y - puppy.top) != clWhite)
                        ++onPuppy;
                }
            }
            // Without a minimum the ratio below would hold for an empty coat, as 0 >= 0.
            EXPECT_GT(shown, 100) << name;
            // In whole numbers, at least 95 of 100 shown pixels must lie on the body: 200 shown
            // need 190.
            EXPECT_GE(onPuppy * 100, shown * 95) << variant << name;

            Bitmap tinted = puppy.bitmap;
            tintPuppy(tinted, clOrange);
            int changed = 0;
            for (int y = 0; y < tinted.height(); ++y) {
                for (int x = 0; x < tinted.width(); ++x)
                    changed += tinted.pixel(x, y) != puppy.bitmap.pixel(x, y);
            }
            EXPECT_GT(changed, 300) << variant << name;
        }
    }
}

TEST_F(SampleSprites, EveryFrameOfAVariantTintsAlike)
{
    // A colour that stands in several frames tints to one colour in all of them, so a
    // walk cycle does not flicker, whatever the tint.
    for (const char* variant : {"puppy_f/", "puppy_m/"}) {
        const std::string folder = s_dir + variant;
        for (const TColor tint : {clOrange, TColor(0x00FF80), TColor(0xC0C0FF)}) {
            // Starts empty for each variant and tint but is shared by all frames, which is what
            // compares them with each other.
            std::map<TColor, TColor> tintedOf;
            int differing = 0;
            for (const std::string& name : names(folder)) {
                const Bitmap puppy = readBmpFile(folder + name);
                Bitmap tinted = puppy;
                tintPuppy(tinted, tint);
                for (int y = 0; y < puppy.height(); ++y) {
                    for (int x = 0; x < puppy.width(); ++x) {
                        // emplace leaves an existing entry alone, so known->second is the tint the
                        // colour got where it was first met, and added is false for each later
                        // meeting.
                        const auto [known, added] = tintedOf.emplace(puppy.pixel(x, y), tinted.pixel(x, y));
                        differing += !added && known->second != tinted.pixel(x, y);
                    }
                }
            }
            EXPECT_EQ(differing, 0) << variant << " tint " << std::hex << tint;
        }
    }
}

// The suite has a name of its own, since TEST and TEST_F cannot share one.
TEST(SampleSpritesAgain, WritesOnlyWhatIsMissing)
{
    const TempFolder temp("zarvel-samples");
    const std::string dir = temp.folder();
    const auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    };
    zarvel::tools::writeSampleSprites(dir);
    const std::string coat = dir + "tep_kleider/kleid/walk_1.bmp";
    const std::string list = dir + "puppy_m/liste.txt";
    const std::string gone = dir + "puppy_f/sit_2.bmp";
    // Kept before the deletion: the second run has to bring back the same bytes.
    const std::string goneBytes = bytes(gone);

    // The user edits two samples and deletes a third.
    Bitmap edited = readBmpFile(coat);
    edited.setPixel(3, 3, clBlue);
    writeBmpFile(edited, coat);
    const std::string editedCoat = bytes(coat);
    // The unnamed stream closes at the end of this statement, so the next line reads the appended
    // text too.
    std::ofstream(list, std::ios::binary | std::ios::app) << "walk:9\r\nCenterX: 1\r\nCenterY: 2\r\n";
    const std::string editedList = bytes(list);
    fs::remove(gone);

    zarvel::tools::writeSampleSprites(dir);
    EXPECT_EQ(bytes(coat), editedCoat);
    EXPECT_EQ(bytes(list), editedList);
    EXPECT_EQ(bytes(gone), goneBytes);
}
