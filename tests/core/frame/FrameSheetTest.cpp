#include "core/bmp/Bmp.h"
#include "core/frame/Composition.h"
#include "core/files/Failure.h"
#include "core/frame/FrameSheet.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace zarvel::core;
namespace fs = std::filesystem;

namespace {

// A program folder with puppy_f/, puppy_m/ and items/, one frame "a_1.bmp" in each.
class FrameSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* folder : {"puppy_f/", "puppy_m/", "items/"}) {
            fs::create_directories(m_root + folder);
            Bitmap bitmap(8, 8, folder[0] == 'i' ? TColor(0x3060A0) : TColor(0x808080));
            writeBmpFile(bitmap, m_root + folder + "a_1.bmp");
            list(folder, 2, 3);
        }
    }

    void list(const std::string& folder, int cx, int cy)
    {
        std::ofstream(m_root + folder + "liste.txt", std::ios::binary | std::ios::trunc)
            << "a:1\r\nCenterX: " << cx << "\r\nCenterY: " << cy << "\r\n";
    }
    // Where the frame's item lies in a composed preview: its first non-background column.
    int itemLeft(const FrameSheet& sheet, Variant variant)
    {
        Bitmap preview;
        sheet.compose(preview, "a_1.bmp", variant, clWhite, clWhite);
        for (int x = 0; x < kPreviewWidth; ++x) {
            if (preview.pixel(x, 72) == 0x3060A0)
                return x;
        }
        return -1;
    }

    TempFolder m_dir{"zarvel-frame-sheet"};
    const std::string m_root = m_dir.folder();
};

// Each list is read once: an edit shows only after that list is read again.
TEST_F(FrameSheetTest, ListsAreReadOnceUntilReloaded)
{
    FrameSheet sheet(m_root + "items/", m_root);
    EXPECT_EQ(sheet.puppyFolder(Variant::Male), m_root + "puppy_m/");
    EXPECT_EQ(itemLeft(sheet, Variant::Female), 80 - 2);
    list("items/", 7, 3);
    EXPECT_EQ(itemLeft(sheet, Variant::Male), 80 - 2);
    sheet.reloadPuppyList(Variant::Male);
    EXPECT_EQ(itemLeft(sheet, Variant::Male), 80 - 2);
    sheet.reloadItemList();
    EXPECT_EQ(itemLeft(sheet, Variant::Female), 80 - 7);

    const PlacedPuppy puppy = sheet.placedPuppy("a_1.bmp", Variant::Male, 0x0000FF);
    EXPECT_EQ(puppy.x, 80 - 2);
    EXPECT_EQ(puppy.y, 121 - 8 - 3 - 40);
    EXPECT_EQ(puppy.bitmap.pixel(0, 0), TColor(0x000080)); // tinted
}

// A list that cannot be read fails every frame with the editor's text, the item list first,
// until it is read again.
TEST_F(FrameSheetTest, AFailedListFailsEveryUseUntilReloaded)
{
    fs::remove(m_root + "items/liste.txt");
    fs::remove(m_root + "puppy_m/liste.txt");
    FrameSheet sheet(m_root + "items/", m_root);
    for (int i = 0; i < 2; ++i) {
        Bitmap preview;
        try {
            sheet.compose(preview, "a_1.bmp", Variant::Male, clWhite, clWhite);
            FAIL() << "composed without its lists";
        } catch (const Failure& failure) {
            EXPECT_NE(std::string(failure.what()).find("items/liste.txt"), std::string::npos) << failure.what();
        }
    }
    EXPECT_THROW(sheet.placedPuppy("a_1.bmp", Variant::Male, clWhite), Failure);
    list("items/", 2, 3);
    list("puppy_m/", 2, 3);
    EXPECT_THROW(itemLeft(sheet, Variant::Male), Failure);
    sheet.reloadItemList();
    EXPECT_THROW(sheet.placedPuppy("a_1.bmp", Variant::Male, clWhite), Failure);
    EXPECT_EQ(itemLeft(sheet, Variant::Female), 78);
    sheet.reloadPuppyList(Variant::Male);
    EXPECT_EQ(itemLeft(sheet, Variant::Male), 78);
}

// A failing frame names the file that failed, in the order the editor reads them: the item
// list, the puppy list, the puppy bitmap, the item bitmap.
TEST_F(FrameSheetTest, AFailureNamesTheFileThatFailed)
{
    for (const char* broken : {"items/liste.txt", "puppy_m/liste.txt", "puppy_m/a_1.bmp", "items/a_1.bmp"}) {
        SCOPED_TRACE(broken);
        const std::string path = m_root + broken;
        const std::string kept = path + ".kept";
        fs::rename(path, kept);
        if (fs::path(path).extension() == ".bmp")
            std::ofstream(path, std::ios::binary) << "BM"; // a list stays missing
        const FrameSheet sheet(m_root + "items/", m_root);
        Bitmap preview;
        std::string reading;
        EXPECT_THROW(sheet.compose(preview, "a_1.bmp", Variant::Male, clWhite, clWhite, &reading), Failure);
        EXPECT_EQ(reading, path);
        fs::rename(kept, path);
    }
}

} // namespace
