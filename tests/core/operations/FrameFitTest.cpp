// Fit on both puppies, and the poor fits that stand out against the other frames of a fit.
#include "core/anchors/AnchorList.h"
#include "core/bmp/Bmp.h"
#include "core/check/ItemFolderCheck.h"
#include "core/frame/Composition.h"
#include "core/operations/FrameOperations.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

using namespace zarvel::core;
namespace fs = std::filesystem;

namespace {

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

Bitmap whiteBitmap(int width, int height)
{
    PixelFormat format;
    format.bitsPerPixel = 24;
    return Bitmap(width, height, format);
}

// A puppy with no two places alike, its picture moved by (dx, dy) inside its bitmap.
TColor texture(int x, int y)
{
    std::uint32_t v = std::uint32_t(x) * 0x9E3779B1u + std::uint32_t(y) * 0x85EBCA77u;
    v ^= v >> 15;
    v *= 0x2C1B3C6Du;
    v ^= v >> 12;
    const auto channel = [v](int shift) { return std::uint8_t(std::min<std::uint32_t>((v >> shift) & 255, 250)); };
    return rgb(channel(0), channel(8), channel(16));
}

Bitmap puppyPicture(int dx, int dy)
{
    Bitmap puppy = whiteBitmap(60, 70);
    for (int y = 10; y < 50; ++y) {
        for (int x = 10; x < 45; ++x)
            puppy.setPixel(x + dx, y + dy, texture(x, y));
    }
    return puppy;
}

// The trial: a scarf fitted from walk_1 to the other walk frames, whose puppies moved and
// differ from walk_1's in a few pixels at most, and to four sit frames whose puppies changed
// shape under the scarf: 14, 19, 24 and 18 of its 96 pixels still differ at the best shift,
// none more than a quarter. On the male puppy sit_2 moved differently.
struct Trial : ::testing::Test {
    struct Frame {
        const char* name;
        int dx, dy;     // the female puppy's move against walk_1's
        int differing;  // its pixels under the scarf unlike walk_1's
        int maleDx, maleDy;
    };
    static constexpr Frame kFrames[] = {
        {"walk_1.bmp", 0, 0, 0, 0, 0},   {"walk_2.bmp", 1, 0, 1, 1, 0},   {"walk_3.bmp", 2, -1, 0, 2, -1},
        {"walk_4.bmp", 1, -2, 2, 1, -2}, {"walk_5.bmp", 0, 0, 3, 0, 0},   {"walk_6.bmp", -1, 0, 0, -1, 0},
        {"walk_7.bmp", -2, -1, 1, -2, -1}, {"walk_8.bmp", -1, -2, 2, -1, -2}, {"sit_1.bmp", 2, 2, 14, 2, 2},
        {"sit_2.bmp", -4, 0, 19, -6, 1}, {"sit_3.bmp", 7, 3, 24, 7, 3}, {"sit_4.bmp", 5, 5, 18, 5, 5},
    };

    void SetUp() override
    {
        for (const char* folder : {"puppy_f/", "puppy_m/", "items/"})
            fs::create_directories(m_root + folder);
        // The scarf's 96 pixels sit on the picture: its left and top against the puppy's.
        const int left = placementLeft(12, -20) - placementLeft(60, 0);
        const int top = placementTop(8, 40) - placementTop(70, 0);
        std::string puppyList;
        for (const Frame& f : kFrames) {
            Bitmap female = puppyPicture(f.dx, f.dy);
            // The changed shape: pixels under the scarf, in row order, far from walk_1's.
            for (int i = 0; i < f.differing; ++i) {
                const int x = left + f.dx + i % 12;
                const int y = top + f.dy + i / 12 * 3;
                const TColor c = female.pixel(x, y);
                female.setPixel(x, y, rgb(redOf(c) < 128 ? 250 : 0, greenOf(c) < 128 ? 250 : 0, blueOf(c) < 128 ? 250 : 0));
            }
            writeBmpFile(female, m_root + "puppy_f/" + f.name);
            writeBmpFile(puppyPicture(f.maleDx, f.maleDy), m_root + "puppy_m/" + f.name);
            puppyList += frameKey(f.name) + "\r\nCenterX: 0\r\nCenterY: 0\r\n";
            writeBmpFile(whiteBitmap(12, 8), m_root + "items/" + f.name);
            m_rows.push_back(f.name);
        }
        writeFile(m_root + "puppy_f/liste.txt", puppyList);
        writeFile(m_root + "puppy_m/liste.txt", puppyList);
        Bitmap scarf = whiteBitmap(12, 8);
        scarf.fillRect(0, 0, 12, 8, 0x2040C0);
        writeBmpFile(scarf, m_root + "items/walk_1.bmp");
        writeFile(m_root + "items/liste.txt", "walk:1\r\nCenterX: -20\r\nCenterY: 40\r\n");
    }

    // The scarf on every frame, placed where the female puppy's move puts it (right lowers
    // CenterX, down lowers CenterY), the frames of `moved` by (right, down) more.
    void placeOnEveryFrame(const std::string& moved = "", int right = 0, int down = 0) const
    {
        Bitmap scarf = whiteBitmap(12, 8);
        scarf.fillRect(0, 0, 12, 8, 0x2040C0);
        std::string list;
        for (const Frame& f : kFrames) {
            writeBmpFile(scarf, m_root + "items/" + f.name);
            const bool move = moved == f.name;
            list += frameKey(f.name) + "\r\nCenterX: " + std::to_string(-20 - f.dx - (move ? right : 0))
                    + "\r\nCenterY: " + std::to_string(40 - f.dy - (move ? down : 0)) + "\r\n";
        }
        writeFile(m_root + "items/liste.txt", list);
    }

    FrameSelection selection() const { return {m_root + "items/", m_root, m_rows}; }

    TempFolder m_dir{"zarvel-fit-trial"};
    const std::string m_root = m_dir.folder();
    std::vector<std::string> m_rows;
};

std::string signedText(int v)
{
    return (v > 0 ? "+" : "") + std::to_string(v);
}

TEST_F(Trial, TheSitFramesStandOutAsPoorAndThePuppiesDisagreementIsNamed)
{
    const FramePlan plan = planFit(selection(), {"walk_1.bmp", Variant::Female, 16});
    ASSERT_TRUE(plan.canCommit()) << plan.problems.front();
    ASSERT_EQ(plan.report.size(), 11u);
    std::vector<std::string> poor;
    for (std::size_t k = 1; k < std::size(kFrames); ++k) {
        const Frame& f = kFrames[k];
        const std::string& line = plan.report[k - 1];
        SCOPED_TRACE(line);
        EXPECT_EQ(line.rfind(std::string(f.name) + ": shift " + signedText(f.dx) + "," + signedText(f.dy) + ", ", 0), 0u);
        EXPECT_NE(line.find("over 96 pixels, " + std::to_string(f.differing) + " differing"), std::string::npos);
        const bool disagree = f.dx != f.maleDx || f.dy != f.maleDy;
        EXPECT_EQ(line.find(", the puppies disagree (f -4,0, m -6,+1)") != std::string::npos, disagree);
        const bool isPoor = line.size() > 10 && line.compare(line.size() - 10, 10, ", poor fit") == 0;
        EXPECT_EQ(isPoor, std::string(f.name).rfind("sit", 0) == 0);
    }
    const std::vector<std::string> reviewed = {"sit_1.bmp", "sit_2.bmp", "sit_3.bmp", "sit_4.bmp"};
    EXPECT_EQ(plan.reviewFrames, reviewed);
    ASSERT_EQ(plan.review.size(), 4u);
    EXPECT_EQ(plan.review[1], plan.report[8]);

    // The reference variant's shift places the items: the female's, or the male's.
    for (const Variant variant : {Variant::Female, Variant::Male}) {
        const FramePlan fit = planFit(selection(), {"walk_1.bmp", variant, 16});
        const AnchorList list = AnchorList::fromText(*fit.files.back().newBytes);
        const bool female = variant == Variant::Female;
        // Right lowers CenterX, down lowers CenterY.
        EXPECT_EQ(list.center("sit_2.bmp", Axis::X), -20 - (female ? -4 : -6));
        EXPECT_EQ(list.center("sit_2.bmp", Axis::Y), 40 - (female ? 0 : 1));
    }
}

// Frames that all fit alike stand out against nothing: walk frames alone are all good.
TEST_F(Trial, WithoutTheSitFramesEveryFitIsGood)
{
    FrameSelection walks = selection();
    walks.rows.resize(8);
    const FramePlan plan = planFit(walks, {"walk_1.bmp", Variant::Female, 16});
    ASSERT_EQ(plan.report.size(), 7u);
    EXPECT_TRUE(plan.review.empty()) << plan.review.front();
}

// Where the list places each item against each puppy, and the residual there, beside the
// best shift: after the fit both are the female's best; the male's sit_2 lies where the
// female's best put the shared list, off its own best, and its residual there is measured,
// also far outside the reach.
TEST_F(Trial, TheMeasureGivesTheListsPlaceOnBothPuppies)
{
    placeOnEveryFrame("sit_3.bmp", 40, 0);
    const FitMeasure measure = measureFit(selection(), {"walk_1.bmp", Variant::Female, 16});
    ASSERT_TRUE(measure.problems.empty()) << measure.problems.front();
    ASSERT_EQ(measure.frames.size(), 11u);
    for (std::size_t k = 1; k < std::size(kFrames); ++k) {
        const Frame& f = kFrames[k];
        const FrameFitResult& frame = measure.frames[k - 1];
        SCOPED_TRACE(f.name);
        ASSERT_EQ(frame.name, f.name);
        ASSERT_TRUE(frame.other);
        const PuppyFit& female = frame.reference;
        const PuppyFit& male = *frame.other;
        EXPECT_EQ(std::make_pair(female.dx, female.dy), std::make_pair(f.dx, f.dy));
        EXPECT_EQ(std::make_pair(male.dx, male.dy), std::make_pair(f.maleDx, f.maleDy));
        const int moved = std::string(f.name) == "sit_3.bmp" ? 40 : 0;
        EXPECT_EQ(std::make_pair(female.placedDx, female.placedDy), std::make_pair(f.dx + moved, f.dy));
        EXPECT_EQ(std::make_pair(male.placedDx, male.placedDy), std::make_pair(f.dx + moved, f.dy));
        EXPECT_EQ(female.placedResidual > female.residual, moved != 0);
        EXPECT_EQ(male.placedResidual > male.residual, moved != 0 || f.dx != f.maleDx || f.dy != f.maleDy);
        EXPECT_EQ(male.residual, 0); // the male puppies only moved
    }
    // 40 pixels to the right the scarf lies beside the picture: all 96 puppy pixels are
    // compared with white.
    const FrameFitResult& far = measure.frames[9];
    long long againstWhite = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 12; ++x) {
            const int left = placementLeft(12, -20) - placementLeft(60, 0);
            const int top = placementTop(8, 40) - placementTop(70, 0);
            const TColor c = texture(left + x, top + y);
            againstWhite += (255 - redOf(c)) * (255 - redOf(c)) + (255 - greenOf(c)) * (255 - greenOf(c))
                            + (255 - blueOf(c)) * (255 - blueOf(c));
        }
    }
    EXPECT_EQ(far.other->placedResidual, againstWhite);
}

// The check of the placed scarf: only sit_2, whose male puppy moved 2,1 otherwise than the
// female's, disagrees; moved on both puppies, a frame is a placement jump instead.
TEST_F(Trial, CheckFindsTheFrameWhereTheMaleSitsOff)
{
    const auto rulesOf = [this](const char* rule) {
        std::vector<std::string> frames;
        for (const Finding& finding : checkItemFolder(m_root + "items/", m_root).findings) {
            if (finding.rule == rule)
                frames.push_back(finding.path.substr(finding.path.rfind('/') + 1));
        }
        return frames;
    };
    placeOnEveryFrame();
    EXPECT_EQ(rulesOf("variants-disagree"), std::vector<std::string>{"sit_2.bmp"});
    EXPECT_TRUE(rulesOf("placement-jump").empty());
    placeOnEveryFrame("walk_4.bmp", 3, 0);
    EXPECT_EQ(rulesOf("variants-disagree"), std::vector<std::string>{"sit_2.bmp"});
    EXPECT_EQ(rulesOf("placement-jump"), std::vector<std::string>{"walk_4.bmp"});
}

} // namespace
