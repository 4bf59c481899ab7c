// zarvel-cli refit as a pack's maintainer runs it after the figure changed: the lines it
// prints, the lists it writes (all or none), and check's word on what a refit would move.
#include "SpriteFixture.h"

#include "core/bmp/Bmp.h"
#include "core/frame/Composition.h"
#include "core/frame/FrameSheet.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <map>
#include <regex>

namespace {

using zarvel::core::Bitmap;
using zarvel::core::TColor;
using zarvel::core::Variant;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

Outcome runCli(const QStringList& args, const std::string& folder = {})
{
    QProcess process;
    if (!folder.empty())
        process.setWorkingDirectory(QString::fromStdString(folder));
    process.start(QStringLiteral(ZARVEL_CLI), args);
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A pack at the fixture's root: its figure (puppy_f/, puppy_m/) of frames walk_1..walk_8, the
// figure as it was in before/, and two items, kleid/ and hut/, worn on every frame.
struct RefitPack : SpriteFixture {
    std::string before = root + "before/";
    std::string hat = root + "hut/";

    RefitPack()
    {
        std::filesystem::create_directories(hat);
        writeText(root + "zarvel-pack.toml", "figure = \".\"\nitems = [\"kleid\", \"hut\"]\n");
        for (int k = 1; k <= 8; ++k) {
            const std::string name = "walk_" + std::to_string(k);
            for (Variant variant : {Variant::Female, Variant::Male}) {
                figure(before, variant, name, 4, 4);
                figure(root, variant, name, 4, 4);
            }
            write(solid(3, 3, 0x2050C0), items + name + ".bmp");
            write(solid(2, 2, 0x20C020), hat + name + ".bmp");
        }
        writeText(items + "liste.txt", lines(1, 8, 5, 7));
        writeText(hat + "liste.txt", lines(1, 8, -3, 20));
    }

    static std::string lines(int first, int last, int cx, int cy)
    {
        std::string text;
        for (int k = first; k <= last; ++k)
            text += "walk:" + std::to_string(k) + "\r\nCenterX: " + std::to_string(cx) + "\r\nCenterY: "
                    + std::to_string(cy) + "\r\n";
        return text;
    }

    // The frame's bitmap with an L-shaped figure whose top-left is at (x, y) in it, and its
    // list entry (anchors 0, 0) when missing; `grown` adds a block (a change of shape).
    void figure(const std::string& figureFolder, Variant variant, const std::string& name, int x, int y,
                bool grown = false)
    {
        Bitmap bitmap = solid(16, 16, zarvel::core::clWhite);
        const TColor ink = variant == Variant::Female ? 0x404080 : 0x408040;
        bitmap.fillRect(x, y, x + 3, y + 8, ink);
        bitmap.fillRect(x, y + 6, x + 7, y + 8, 0x802020);
        if (grown)
            bitmap.fillRect(x + 4, y, x + 8, y + 4, ink);
        const std::string folder = zarvel::core::puppyFolderOf(figureFolder, variant);
        std::filesystem::create_directories(folder);
        write(bitmap, folder + name + ".bmp");
        const std::string key = "walk:" + name.substr(5);
        if (readText(folder + "liste.txt").find(key + "\r") == std::string::npos)
            addAnchors(folder, key, 0, 0);
    }

    void shiftBoth(const std::string& name, int x, int y)
    {
        for (Variant variant : {Variant::Female, Variant::Male})
            figure(root, variant, name, x, y);
    }

    std::map<std::string, std::string> lists() const
    {
        return {{items, readText(items + "liste.txt")}, {hat, readText(hat + "liste.txt")}};
    }
};

} // namespace

TEST(Refit, EveryItemFollowsTheFramesThatMovedByTheirKnownShift)
{
    RefitPack pack;
    pack.shiftBoth("walk_3", 6, 3); // 2 right, 1 up
    pack.shiftBoth("walk_7", 6, 3);
    const std::map<std::string, std::string> was = pack.lists();

    // A dry run prints the plan and writes nothing.
    const Outcome dry = runCli({"refit", q(pack.root), "--figure-before", q(pack.before), "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    // The items in their natural order: hut/ before kleid/.
    EXPECT_EQ(dry.out, "walk_3: +2,-1\nwalk_7: +2,-1\n" + pack.hat
                           + "liste.txt: walk_3.bmp +2,-1, walk_7.bmp +2,-1 (would be written)\n" + pack.items
                           + "liste.txt: walk_3.bmp +2,-1, walk_7.bmp +2,-1 (would be written)\n"
                             "refit: 4 frames of 2 items would move (2 items read)\n");
    EXPECT_EQ(pack.lists(), was);

    // The pack found from the current folder; right lowers CenterX, up raises CenterY.
    const Outcome done = runCli({"refit", "--figure-before", q(pack.before)}, pack.items);
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_NE(done.out.find("refit: 4 frames of 2 items moved"), std::string::npos) << done.out;
    using R = RefitPack;
    EXPECT_EQ(pack.lists().at(pack.items), R::lines(1, 2, 5, 7) + R::lines(3, 3, 3, 8) + R::lines(4, 6, 5, 7)
                                               + R::lines(7, 7, 3, 8) + R::lines(8, 8, 5, 7));
    EXPECT_EQ(pack.lists().at(pack.hat), R::lines(1, 2, -3, 20) + R::lines(3, 3, -5, 21) + R::lines(4, 6, -3, 20)
                                             + R::lines(7, 7, -5, 21) + R::lines(8, 8, -3, 20));

    // Against the figure it now matches, nothing moves and nothing is written.
    const Outcome again = runCli({"refit", q(pack.root), "--figure-before", q(pack.root)});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "refit: 0 frames of 0 items moved (2 items read)\n");
}

TEST(Refit, ConflictsAndShapeChangesAreNamedAndLeftAlone)
{
    RefitPack pack;
    pack.figure(pack.root, Variant::Female, "walk_2", 7, 4); // f +3,0
    pack.figure(pack.root, Variant::Male, "walk_2", 4, 6);   // m 0,+2
    pack.shiftBoth("walk_5", 3, 4);                           // -1,0
    for (Variant variant : {Variant::Female, Variant::Male})
        pack.figure(pack.root, variant, "walk_6", 4, 4, true); // another shape
    const std::map<std::string, std::string> was = pack.lists();

    const Outcome alone = runCli({"refit", q(pack.items), q(pack.hat), "--figure-before", q(pack.before)});
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_NE(alone.out.find("walk_2: left alone: the puppies moved differently (f +3,0, m 0,+2)\n"), std::string::npos)
        << alone.out;
    EXPECT_NE(alone.out.find("walk_5: -1,0\n"), std::string::npos) << alone.out;
    EXPECT_NE(alone.out.find("walk_6: left alone: the figure changed shape (f, "), std::string::npos) << alone.out;
    EXPECT_NE(alone.out.find("refit: 2 frames of 2 items moved (2 items read; 2 frames of the figure left alone)"),
              std::string::npos)
        << alone.out;
    EXPECT_EQ(pack.lists().at(pack.items), RefitPack::lines(1, 4, 5, 7) + RefitPack::lines(5, 5, 6, 7)
                                               + RefitPack::lines(6, 8, 5, 7));

    // Named, the male's motion is the reference; walk_5 moved already and matches now.
    pack.writeText(pack.items + "liste.txt", was.at(pack.items));
    pack.writeText(pack.hat + "liste.txt", was.at(pack.hat));
    const Outcome male = runCli({"refit", q(pack.root), "--figure-before", q(pack.before), "--variant", "m"});
    EXPECT_EQ(male.status, 0) << male.err;
    EXPECT_NE(male.out.find("walk_2: 0,+2\n"), std::string::npos) << male.out;
    EXPECT_EQ(pack.lists().at(pack.items), RefitPack::lines(1, 1, 5, 7) + RefitPack::lines(2, 2, 5, 5)
                                               + RefitPack::lines(3, 4, 5, 7) + RefitPack::lines(5, 5, 6, 7)
                                               + RefitPack::lines(6, 8, 5, 7));
}

TEST(Refit, AnItemThatCannotMoveStopsEveryItem)
{
    RefitPack pack;
    pack.shiftBoth("walk_4", 5, 4);
    // The hat's walk_4 value is no number the editor accepts.
    pack.writeText(pack.hat + "liste.txt", RefitPack::lines(1, 3, -3, 20) + "walk:4\r\nCenterX: x\r\nCenterY: 1\r\n"
                                               + RefitPack::lines(5, 8, -3, 20));
    const std::map<std::string, std::string> was = pack.lists();
    const Outcome outcome = runCli({"refit", q(pack.root), "--figure-before", q(pack.before)});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find(pack.hat + "walk_4.bmp"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("nothing was written"), std::string::npos) << outcome.err;
    EXPECT_EQ(pack.lists(), was);
}

TEST(Refit, CommandLinesThatCannotRun)
{
    RefitPack pack;
    struct Case {
        QStringList args;
        std::string error;
    } const cases[] = {
        {{"refit", q(pack.root)}, "missing --figure-before DIR"},
        {{"refit", q(pack.root), "--figure-before", q(pack.items)}, "holds neither puppy_f nor puppy_m"},
        {{"refit", q(pack.root), "--figure-before", q(pack.before), "--variant", "x"}, "invalid variant 'x'"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = runCli(c.args);
        EXPECT_EQ(outcome.status, 2) << c.error;
        EXPECT_NE(outcome.err.find(c.error), std::string::npos) << outcome.err;
    }
}

TEST(Refit, CheckNamesTheItemsARefitWouldMove)
{
    RefitPack pack;
    pack.shiftBoth("walk_3", 6, 3);
    const std::map<std::string, std::string> was = pack.lists();
    const Outcome outcome = runCli({"check", q(pack.root), "--figure-before", q(pack.before)});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    for (const std::string& item : {pack.hat, pack.items})
        EXPECT_NE(outcome.out.find(item + "liste.txt: warning: a refit would move 1 frame: walk_3.bmp +2,-1"),
                  std::string::npos)
            << outcome.out;
    EXPECT_NE(outcome.out.find("[refit-needed]"), std::string::npos);
    EXPECT_EQ(pack.lists(), was);

    // A policy makes it fatal; without --figure-before there is nothing to say.
    EXPECT_EQ(runCli({"check", q(pack.root), "--figure-before", q(pack.before), "--error", "refit-needed"}).status, 1);
    EXPECT_EQ(runCli({"check", q(pack.root)}).out.find("refit"), std::string::npos);
}

namespace {

const std::string kProgramFolder = std::string(ZARVEL_BINARY_DIR) + "/";

// Every block of an anchor list: key -> "CenterX CenterY".
std::map<std::string, std::pair<int, int>> blocksOf(const std::string& text)
{
    std::map<std::string, std::pair<int, int>> blocks;
    const std::regex block(R"((\w+:\d+)\r?\nCenterX: (-?\d+)\r?\nCenterY: (-?\d+))");
    for (auto m = std::sregex_iterator(text.begin(), text.end(), block); m != std::sregex_iterator(); ++m)
        blocks[(*m)[1]] = {std::stoi((*m)[2]), std::stoi((*m)[3])};
    return blocks;
}

// The list with the blocks of `keys` (all when empty) moved by dx, dy.
std::string shifted(const std::string& text, const std::set<std::string>& keys, int dx, int dy)
{
    std::string out;
    const std::regex block(R"((\w+:\d+)(\r?\nCenterX: )(-?\d+)(\r?\nCenterY: )(-?\d+))");
    auto last = text.cbegin();
    for (auto m = std::sregex_iterator(text.begin(), text.end(), block); m != std::sregex_iterator(); ++m) {
        out.append(last, (*m)[0].first);
        const bool moves = keys.empty() || keys.count((*m)[1]);
        out += (*m)[1].str() + (*m)[2].str() + std::to_string(std::stoi((*m)[3]) + (moves ? dx : 0)) + (*m)[4].str()
               + std::to_string(std::stoi((*m)[5]) + (moves ? dy : 0));
        last = (*m)[0].second;
    }
    return out.append(last, text.cend());
}

// The figure's bitmap content moved `dx` right and `up` up as the preview places it, nothing of
// it lost: white columns on the left (and on the right where the rounding of a wider
// bitmap's place asks for it), white rows at the bottom.
void shiftPixels(const std::string& path, int dx, int up)
{
    const Bitmap bitmap = zarvel::core::readBmpFile(path);
    const int w = bitmap.width();
    for (int right = 0; right < 4; ++right)
        for (int left = 0; left < dx + 4; ++left) {
            if (zarvel::core::placementLeft(w + left + right, 0) + left - zarvel::core::placementLeft(w, 0) != dx)
                continue;
            Bitmap wider = zarvel::core::bitmapLike(bitmap, w + left + right, bitmap.height() + up);
            wider.fillRect(0, 0, wider.width(), wider.height(), zarvel::core::clWhite);
            for (int y = 0; y < bitmap.height(); ++y)
                for (int x = 0; x < w; ++x)
                    wider.setPixel(x + left, y, bitmap.pixel(x, y));
            zarvel::core::writeBmpFile(wider, path);
            return;
        }
    FAIL() << "no padding moves " << path;
}

} // namespace

// The refit case as a pack's maintainer met it, on the sample figure and items of 12 frames:
// walk_3 and walk_7 of the figure shifted 2 right and 1 up in both variants, by the pixels
// of their bitmaps or by their anchors. check names every item, and refit moves exactly the
// walk_3 and walk_7 blocks of every item (right lowers CenterX, up raises CenterY) and no
// other. (bench/refit_case.py counts the same at ten items.)
TEST(Refit, TheSampleFigureShiftedByItsPixelsOrItsAnchors)
{
    for (const bool byPixels : {true, false}) {
        SCOPED_TRACE(byPixels ? "pixels" : "anchors");
        TempFolder dir("zarvel-refit-case");
        const std::string root = dir.folder();
        const std::string before = root + "before/";
        for (const std::string& folder : {before, root})
            for (const char* variant : {"puppy_f", "puppy_m"}) {
                std::filesystem::create_directories(folder + variant);
                std::filesystem::copy(kProgramFolder + variant, folder + variant, std::filesystem::copy_options::recursive);
            }
        for (const char* variant : {"puppy_f/", "puppy_m/"}) {
            if (byPixels) {
                for (const char* name : {"walk_3.bmp", "walk_7.bmp"})
                    shiftPixels(root + variant + name, 2, 1);
            } else {
                const std::string list = root + variant + "liste.txt";
                SpriteFixture::writeText(list, shifted(SpriteFixture::readText(list), {"walk:3", "walk:7"}, -2, 1));
            }
        }
        std::vector<std::string> items;
        for (int k = 0; k < 3; ++k) {
            items.push_back(root + "items/i" + std::to_string(k) + "/");
            std::filesystem::create_directories(items.back());
            std::filesystem::copy(kProgramFolder + "tep_kleider/kleid/", items.back(), std::filesystem::copy_options::recursive);
            const std::string list = items.back() + "liste.txt";
            SpriteFixture::writeText(list, shifted(SpriteFixture::readText(list), {}, k, -k)); // the items apart
        }
        SpriteFixture::writeText(root + "zarvel-pack.toml", "figure = \".\"\nitems = [\"items/*\"]\n");
        std::vector<std::map<std::string, std::pair<int, int>>> was;
        for (const std::string& item : items)
            was.push_back(blocksOf(SpriteFixture::readText(item + "liste.txt")));
        ASSERT_EQ(was[0].size(), 12u);

        const Outcome check = runCli({"check", q(root), "--figure-before", q(before)});
        for (const std::string& item : items)
            EXPECT_NE(check.out.find(item + "liste.txt: warning: a refit would move 2 frames: walk_3.bmp +2,-1, walk_7.bmp +2,-1"),
                      std::string::npos)
                << check.out;
        const Outcome dry = runCli({"refit", q(root), "--figure-before", q(before), "--dry-run"});
        EXPECT_EQ(dry.status, 0) << dry.err;
        EXPECT_EQ(dry.out.substr(0, dry.out.find('/')), "walk_3: +2,-1\nwalk_7: +2,-1\n");
        EXPECT_NE(dry.out.find("refit: 6 frames of 3 items would move (3 items read)"), std::string::npos) << dry.out;

        const Outcome done = runCli({"refit", q(root), "--figure-before", q(before)});
        EXPECT_EQ(done.status, 0) << done.err;
        for (std::size_t k = 0; k < items.size(); ++k) {
            std::map<std::string, std::pair<int, int>> expected = was[k];
            for (const char* key : {"walk:3", "walk:7"})
                expected[key] = {expected[key].first - 2, expected[key].second + 1};
            EXPECT_EQ(blocksOf(SpriteFixture::readText(items[k] + "liste.txt")), expected) << items[k];
        }
    }
}
