// The sheet library as the editor calls it: a SheetLayout alone (no command line), the
// bundled sample item composed into a sheet whose cells are the core's composition.
#include "TempFolder.h"

#include "core/frame/Composition.h"
#include "core/frame/Frame.h"
#include "core/files/PTools.h"
#include "sheet/Render.h"
#include "sheet/SheetLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

using namespace zarvel;
using core::kPreviewHeight;
using core::kPreviewWidth;

namespace {

const std::string kProgramFolder = std::string(ZARVEL_BINARY_DIR) + "/";
const std::string kSampleItem = kProgramFolder + "tep_kleider/kleid/";

sheet::SheetLayout sampleLayout()
{
    sheet::SheetLayout layout;
    layout.itemFolder = kSampleItem;
    layout.puppiesFolder = kProgramFolder;
    return layout;
}

// The frame `name` on `variant` as the core composes it.
core::Bitmap composedByCore(const std::string& name, core::Variant variant, core::TColor back, core::TColor tint)
{
    const std::string puppies = core::puppyFolderOf(kProgramFolder, variant);
    core::PlacedFrame frame =
        core::readFrame(core::FrameAnchorReader(kSampleItem, puppies), kSampleItem, puppies, name);
    core::Bitmap preview(kPreviewWidth, kPreviewHeight, back);
    core::composeFrame(preview, frame, back, tint);
    return preview;
}

// The first pixel where the sheet's cell at (left, top), `scale` times enlarged, differs
// from the preview, or an empty text.
std::string cellDifference(const QImage& image, int left, int top, int scale, const core::Bitmap& preview)
{
    for (int y = 0; y < kPreviewHeight * scale; ++y)
        for (int x = 0; x < kPreviewWidth * scale; ++x) {
            const core::TColor c = preview.pixel(x / scale, y / scale);
            const QRgb want = qRgb(core::redOf(c), core::greenOf(c), core::blueOf(c));
            const QRgb got = image.pixel(left + x, top + y);
            if (got != want)
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " + std::to_string(got)
                    + ", the core composes " + std::to_string(want);
        }
    return {};
}

} // namespace

// Both variants of rows 2..7 in rows of four at scale 2, tinted on a blue background: every
// cell lies where the grid puts it and holds the core's composition of its frame.
TEST(SheetRender, CellsAreTheCoresComposition)
{
    sheet::SheetLayout layout = sampleLayout();
    layout.variants = {core::Variant::Male, core::Variant::Female};
    layout.firstRow = 2;
    layout.lastRow = 7;
    layout.columns = 4;
    layout.scale = 2;
    layout.background = core::clBlue;
    layout.tint = core::TColor(0x40C0F0);
    std::ostringstream messages;
    const sheet::RenderedSheet sheet = sheet::renderSheet(layout, messages);
    ASSERT_EQ(sheet.failures, 0) << messages.str();
    EXPECT_EQ(messages.str(), "");
    ASSERT_EQ(sheet.rowsRendered, 6);
    const int w = kPreviewWidth * 2;
    const int h = kPreviewHeight * 2;
    // Six frames in rows of four: two rows a variant, the variants one below the other.
    EXPECT_EQ(sheet.image.size(), QSize(4 * w, 4 * h));
    ASSERT_EQ(sheet.frames.size(), 12u);

    std::vector<std::string> files;
    core::FindFiles(kSampleItem, "*.bmp", files);
    for (const sheet::SheetFrame& frame : sheet.frames) {
        SCOPED_TRACE(frame.name + " of variant " + std::to_string(frame.variant));
        EXPECT_EQ(frame.name, core::namePart(files[std::size_t(1 + frame.column)]));
        EXPECT_EQ(frame.x, frame.column % 4 * w);
        EXPECT_EQ(frame.y, (frame.variant * 2 + frame.column / 4) * h);
        ASSERT_TRUE(frame.composed);
        const core::Variant variant = layout.variants[std::size_t(frame.variant)];
        EXPECT_EQ(cellDifference(sheet.image, frame.x, frame.y, 2,
                                 composedByCore(frame.name, variant, layout.background, layout.tint)),
                  "");
    }
}

// Rows past the end of the list are a layout that cannot be made: a core::Failure whose
// text is the library's own, not a program's message.
TEST(SheetRender, RowsPastTheEndAreALayoutFailure)
{
    sheet::SheetLayout layout = sampleLayout();
    layout.firstRow = 3;
    layout.lastRow = 40;
    std::ostringstream messages;
    try {
        sheet::renderSheet(layout, messages);
        ADD_FAILURE() << "composed";
    } catch (const sheet::LayoutFailure& failure) {
        const core::Failure& asCore = failure;
        EXPECT_STREQ(asCore.what(), "rows 3..40 of an item list of 12 rows");
    }
}

// A frame that cannot be read is left out and told on a line of its own, without any
// program's name before it; the other frames are composed.
TEST(SheetRender, FailedFrameIsALineOfItsOwn)
{
    TempFolder root("zarvel-sheet");
    const std::string item = root.folder() + "kleid/";
    std::filesystem::copy(kSampleItem, item);
    std::filesystem::resize_file(item + "sit_2.bmp", 10); // no longer a bitmap
    sheet::SheetLayout layout = sampleLayout();
    layout.itemFolder = item;
    layout.lastRow = 3;
    std::ostringstream messages;
    const sheet::RenderedSheet sheet = sheet::renderSheet(layout, messages);
    EXPECT_EQ(sheet.failures, 1);
    ASSERT_EQ(sheet.frames.size(), 3u);
    EXPECT_TRUE(sheet.frames[0].composed);
    EXPECT_FALSE(sheet.frames[1].composed);
    EXPECT_TRUE(sheet.frames[2].composed);
    const std::string text = messages.str();
    EXPECT_EQ(text.rfind(item + "sit_2.bmp: ", 0), 0u) << text;
    EXPECT_NE(text.find(" (frame sit_2.bmp, puppy_f)\n"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}
