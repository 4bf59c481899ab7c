#include "core/anchors/AnchorList.h"
#include "core/bmp/Bmp.h"
#include "core/files/Failure.h"
#include "core/operations/FrameApply.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

using namespace zarvel::core;
namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

Bitmap filled(int width, int height, TColor color, int bitsPerPixel = 24, std::vector<TColor> palette = {})
{
    PixelFormat format;
    format.bitsPerPixel = bitsPerPixel;
    format.palette = std::move(palette);
    Bitmap bitmap(width, height, format);
    bitmap.fillRect(0, 0, width, height, color);
    return bitmap;
}

Bitmap decoded(const std::string& bytes)
{
    return decodeBmp(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

constexpr TColor kScarf = 0xA06030;
constexpr TColor kStripe = 0x2040E0;
constexpr TColor kFix = 0x00C000;

// A program folder with puppy_f/, puppy_m/ and items/; every puppy frame 20 x 20.
class FrameApply : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* folder : {"puppy_f/", "puppy_m/", "items/"})
            fs::create_directories(m_root + folder);
    }

    std::string items() const { return m_root + "items/"; }
    FrameSelection selection(std::vector<std::string> rows) const { return {items(), m_root, std::move(rows)}; }

    void puppyFrame(const std::string& name, const char* folder, int cx, int cy)
    {
        writeBmpFile(filled(20, 20, clGray), m_root + folder + name);
        std::ofstream(m_root + folder + "liste.txt", std::ios::binary | std::ios::app)
            << frameKey(name) << "\r\nCenterX: " << cx << "\r\nCenterY: " << cy << "\r\n";
    }

    std::map<std::string, std::string> itemFiles() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(items()))
            files[entry.path().filename().string()] = readFile(entry.path().string());
        return files;
    }

    // The edited source: its file a plain scarf, in memory a stripe across row 1.
    Bitmap sourceWithStripe(int width = 6, int height = 4)
    {
        writeBmpFile(filled(width, height, kScarf), items() + "src.bmp");
        Bitmap edited = filled(width, height, kScarf);
        edited.fillRect(0, 1, width, 2, kStripe);
        return edited;
    }

    TempFolder m_dir{"zarvel-frame-apply"};
    const std::string m_root = m_dir.folder();
};

// At the same item coordinates: the changed pixels alone are written into each target,
// through its own storage; its own fixes, its size and the anchor list stay; what falls
// outside a smaller target is named and left out, and a target it misses entirely is not
// written.
TEST_F(FrameApply, ChangedPixelsLandAtTheSameItemCoordinatesKeepingEachTargetsOwnWork)
{
    const Bitmap edited = sourceWithStripe();
    Bitmap fixed = filled(6, 4, kScarf);
    fixed.setPixel(5, 3, kFix); // this frame's own trim of the end
    fixed.setPixel(2, 1, kFix); // under the stripe: the stripe wins there
    writeBmpFile(fixed, items() + "fixed.bmp");
    // A colour table without the stripe's colour: stored as its nearest entry.
    const std::vector<TColor> palette = {clWhite, kScarf, 0x2040D0, kFix};
    writeBmpFile(filled(6, 4, kScarf, 8, palette), items() + "table.bmp");
    writeBmpFile(filled(4, 3, kScarf), items() + "narrow.bmp"); // 2 of each 6 stripe pixels outside
    writeBmpFile(filled(3, 1, kScarf), items() + "short.bmp");  // row 1 is outside
    const std::string list = "src\r\nCenterX: 0\r\nCenterY: 0\r\nfixed\r\nCenterX: 7\r\nCenterY: -3\r\n";
    writeFile(items() + "liste.txt", list);
    const auto before = itemFiles();

    ApplyRequest request;
    request.source = "src.bmp";
    request.edited = edited;
    const FramePlan plan = planApply(selection({"fixed.bmp", "src.bmp", "table.bmp", "narrow.bmp", "short.bmp"}), request);
    ASSERT_TRUE(plan.canCommit()) << plan.problems.front();
    ASSERT_EQ(plan.files.size(), 3u);
    EXPECT_EQ(plan.report, (std::vector<std::string>{"table.bmp: its colours store E04020 as D04020",
                                                     "narrow.bmp: 2 of 6 changed pixels fall outside its bitmap, left out",
                                                     "short.bmp: 6 of 6 changed pixels fall outside its bitmap, left out"}));
    EXPECT_EQ(plan.review, plan.report);
    ASSERT_TRUE(commitPlan(plan));

    Bitmap expectFixed = fixed;
    expectFixed.fillRect(0, 1, 6, 2, kStripe);
    Bitmap expectTable = filled(6, 4, kScarf, 8, palette);
    expectTable.fillRect(0, 1, 6, 2, 0x2040D0);
    Bitmap expectNarrow = filled(4, 3, kScarf);
    expectNarrow.fillRect(0, 1, 4, 2, kStripe);
    const std::pair<const char*, const Bitmap*> expected[] = {
        {"fixed.bmp", &expectFixed}, {"table.bmp", &expectTable}, {"narrow.bmp", &expectNarrow}};
    for (const auto& [name, bitmap] : expected) {
        SCOPED_TRACE(name);
        const Bitmap after = readBmpFile(items() + name);
        EXPECT_EQ(after.format(), decoded(before.at(name)).format());
        EXPECT_EQ(readFile(items() + name), std::string(reinterpret_cast<const char*>(encodeBmp(*bitmap).data()),
                                                        encodeBmp(*bitmap).size()));
    }
    for (const char* name : {"src.bmp", "short.bmp", "liste.txt"})
        EXPECT_EQ(readFile(items() + name), before.at(name)) << name;

    // Undone, every file holds its old bytes again.
    ASSERT_TRUE(commitPlan(undoPlan(plan)));
    EXPECT_EQ(itemFiles(), before);
}

// Against the puppy: a change lands where it sits against each frame's own puppy, the
// target's own place kept. Sizes agree, so a place differs by the anchors alone: lowering
// CenterX by one moves a bitmap one pixel to the right.
TEST_F(FrameApply, AgainstThePuppyEachChangeKeepsItsPlaceOnEachFramesPuppy)
{
    const Bitmap edited = [&] {
        writeBmpFile(filled(8, 8, kScarf), items() + "src.bmp");
        Bitmap b = filled(8, 8, kScarf);
        b.setPixel(4, 4, kStripe);
        return b;
    }();
    writeBmpFile(filled(8, 8, kScarf), items() + "sit.bmp");
    // The puppy of sit sits 3 left and 2 down of src's; its item only 1 left and 1 down,
    // so a change there lands 2 left and 1 down of src's item coordinates: (2, 5).
    puppyFrame("src.bmp", "puppy_f/", 0, 0);
    puppyFrame("sit.bmp", "puppy_f/", 3, -2);
    // The male puppies do not move: on them the change stays at (3, 3) against the item
    // at (1, 1) moved in memory (below).
    puppyFrame("src.bmp", "puppy_m/", 0, 0);
    puppyFrame("sit.bmp", "puppy_m/", 1, -1);
    writeFile(items() + "liste.txt", "src\r\nCenterX: 0\r\nCenterY: 0\r\nsit\r\nCenterX: 1\r\nCenterY: -1\r\n");

    ApplyRequest request;
    request.source = "src.bmp";
    request.edited = edited;
    request.againstPuppy = true;
    FramePlan plan = planApply(selection({"src.bmp", "sit.bmp"}), request);
    ASSERT_TRUE(plan.canCommit()) << plan.problems.front();
    ASSERT_EQ(plan.files.size(), 1u);
    EXPECT_EQ(decoded(*plan.files[0].newBytes).pixel(2, 5), kStripe);
    EXPECT_EQ(decoded(*plan.files[0].newBytes).pixel(4, 4), kScarf);

    // The male variant, with the source item moved in memory one pixel left and up (not yet
    // saved): against the male puppy the change now sits at (3, 3) from the puppy's
    // corner less the item's, and sit's item and puppy moved alike.
    request.reference = Variant::Male;
    request.sourceCenters = AnchorCenters{1, 1};
    plan = planApply(selection({"src.bmp", "sit.bmp"}), request);
    ASSERT_TRUE(plan.canCommit()) << plan.problems.front();
    ASSERT_EQ(plan.files.size(), 1u);
    EXPECT_EQ(decoded(*plan.files[0].newBytes).pixel(3, 3), kStripe);

    // Without the change in item coordinates it would have stayed at (4, 4).
    request.againstPuppy = false;
    plan = planApply(selection({"src.bmp", "sit.bmp"}), request);
    EXPECT_EQ(decoded(*plan.files[0].newBytes).pixel(4, 4), kStripe);
}

// Nothing to apply, and what stops it: a source without changes plans nothing and says so;
// an unreadable target, or a value the list refuses against the puppy, stops the whole plan;
// a cancel throws.
TEST_F(FrameApply, NothingChangedAndProblemsWriteNothing)
{
    writeBmpFile(filled(4, 4, kScarf), items() + "src.bmp");
    writeBmpFile(filled(4, 4, kScarf), items() + "a.bmp");
    writeFile(items() + "broken.bmp", "BMnot a bitmap");
    writeFile(items() + "liste.txt", "src\r\nCenterX: 0\r\nCenterY: 0\r\na\r\nCenterX: x\r\n");
    puppyFrame("src.bmp", "puppy_f/", 0, 0);
    puppyFrame("a.bmp", "puppy_f/", 0, 0);

    ApplyRequest request;
    request.source = "src.bmp";
    request.edited = filled(4, 4, kScarf);
    FramePlan plan = planApply(selection({"src.bmp", "a.bmp"}), request);
    EXPECT_TRUE(plan.canCommit());
    EXPECT_TRUE(plan.files.empty());
    EXPECT_EQ(plan.report, std::vector<std::string>{"src.bmp: its item does not differ from its file"});

    request.edited.setPixel(0, 0, kStripe);
    plan = planApply(selection({"src.bmp", "a.bmp", "broken.bmp"}), request);
    ASSERT_EQ(plan.problems.size(), 1u);
    EXPECT_EQ(plan.problems[0].rfind("broken.bmp: ", 0), 0u) << plan.problems[0];
    EXPECT_THROW(commitPlan(plan), Failure);

    request.againstPuppy = true;
    plan = planApply(selection({"src.bmp", "a.bmp"}), request);
    ASSERT_EQ(plan.problems.size(), 1u);
    EXPECT_EQ(plan.problems[0], "a.bmp: ' x' is not a valid integer value");

    request.againstPuppy = false;
    EXPECT_THROW(planApply(selection({"src.bmp", "a.bmp"}), request, [](std::size_t, std::size_t) { return false; }),
                 Cancelled);
    EXPECT_EQ(readBmpFile(items() + "a.bmp").pixel(0, 0), kScarf);
}

// The changes of an edited item: pixels that differ, and every pixel beyond its file's
// bitmap when the edited one is larger.
TEST(ChangedPixels, AreTheDifferingPixelsInRowOrder)
{
    Bitmap before(3, 2, clWhite);
    Bitmap edited(4, 2, clWhite);
    edited.setPixel(1, 0, kStripe);
    edited.setPixel(0, 1, clBlack);
    EXPECT_EQ(changedPixels(before, edited),
              (std::vector<PixelChange>{{1, 0, kStripe}, {3, 0, clWhite}, {0, 1, clBlack}, {3, 1, clWhite}}));
    EXPECT_TRUE(changedPixels(edited, edited).empty());
}

} // namespace
