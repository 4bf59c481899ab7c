// zarvel-cli as a user runs it against links into the figure: no command writes a puppy's
// file or an item's artwork through any path or link.
#include "CliRun.h"
#include "EndedProcess.h"
#include "InterruptedWrite.h"
#include "SpriteFixture.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

namespace {

namespace fs = std::filesystem;

using cli_test::Outcome;

using cli_test::runCli;

using cli_test::q;

// Two frames on both puppies; the items differ from the puppies in size, colour and place.
struct Figure : SpriteFixture {
    std::string pngs = root + "png/";

    // Each puppy gets two grey 8x8 bitmaps with anchors; the item gets two smaller bitmaps with a
    // list of its own, and one green PNG waits to be imported.
    Figure()
    {
        for (const std::string& puppy : {female, male}) {
            for (const char* key : {"a:1", "a:2"}) {
                // key[0] and key[2] skip the colon, so the list key a:1 gives the file a_1.bmp.
                write(solid(8, 8, 0x808080), puppy + key[0] + "_" + key[2] + ".bmp");
                addAnchors(puppy, key, 4, 0);
            }
        }
        // The items hold no 808080, so in the recolour cases only a name that leads to a puppy's
        // bitmap gives the command something to change.
        write(solid(4, 4, 0x3060A0), items + "a_1.bmp");
        write(solid(6, 6, 0x3060A0), items + "a_2.bmp");
        writeText(items + "liste.txt", "a:1\r\nCenterX: 2\r\nCenterY: 0\r\na:2\r\nCenterX: 5\r\nCenterY: 1\r\n");
        fs::create_directories(pngs);
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(qRgba(0, 200, 0, 255));
        image.save(q(pngs + "a_1.png"));
    }

    // Every file of the program folder (links as the text they hold), by path.
    std::map<std::string, std::string> files() const
    {
        std::map<std::string, std::string> all;
        // The iterator does not descend into linked folders, so a link to a puppy folder is one
        // entry and the puppy's files are listed once, under their own paths.
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            // is_regular_file follows links, so the link test has to come first; otherwise a link
            // would be stored as its target's text, and a link replaced by a plain copy would go
            // unnoticed.
            const std::string path = entry.path().string();
            if (entry.is_symlink())
                all[path] = "-> " + fs::read_symlink(entry.path()).string();
            else if (entry.is_regular_file())
                all[path] = readText(path);
        }
        return all;
    }
    // Replaces whatever file stands at the second path. A relative target counts from the folder
    // of the link, so ../puppy_m/liste.txt in the items folder leads to that puppy's list.
    void link(const std::string& target, const std::string& at) const
    {
        // create_symlink fails on a name that exists. remove takes away a link itself, not its
        // target, and does not mind when nothing is there, as with the new name figure.
        fs::remove(at);
        fs::create_symlink(target, at);
    }
};

} // namespace

// Each way into the figure is refused with the file and the artwork it leads to named, and
// nothing of the command's files is written.
TEST(SafeWrites, NoCommandWritesThroughALinkIntoTheFigure)
{
    const struct {
        const char* name;
        // Runs on the case's own figure before the first snapshot, so the links it makes count as
        // the starting state.
        std::function<void(Figure&)> arrange;
        std::function<QStringList(const Figure&)> args;
        // 1 where a write into a puppy's files is refused, 2 where export refuses to replace what
        // a PNG name leads to.
        int status;
        std::function<std::string(const Figure&)> said; // on standard error
    } cases[] = {
        {"frames move, the item list a link to a puppy's list",
         [](Figure& f) { f.link(f.female + "liste.txt", f.items + "liste.txt"); },
         [](const Figure& f) { return QStringList{"frames", "move", q(f.items), "--puppies", q(f.root), "--by", "1,0"}; },
         1, [](const Figure& f) { return "it leads to the puppy's file \"" + f.female + "liste.txt\""; }},
        {"frames fit --variant m, the item list a link to the other puppy's list",
         [](Figure& f) { f.link("../puppy_m/liste.txt", f.items + "liste.txt"); },
         [](const Figure& f) {
             return QStringList{"frames", "fit", q(f.items), "--puppies", q(f.root), "--from", "a_1.bmp", "--variant", "m"};
         },
         1, [](const Figure& f) { return "it leads to the puppy's file \"" + f.male + "liste.txt\""; }},
        {"frames recolour, an item bitmap a link to a puppy's bitmap",
         [](Figure& f) { f.link(f.female + "a_1.bmp", f.items + "a_1.bmp"); },
         [](const Figure& f) {
             return QStringList{"frames", "recolour", q(f.items), "--puppies", q(f.root), "--from", "808080", "--to", "00FF00"};
         },
         1, [](const Figure& f) { return "Cannot write \"" + f.items + "a_1.bmp\": it leads to the puppy's file \"" + f.female + "a_1.bmp\""; }},
        {"frames recolour, an item bitmap a hard link of a puppy's bitmap",
         [](Figure& f) {
             // A hard link holds no target to follow: both names are the same file, so only the
             // file's identity can show that it is the puppy's. The old bitmap goes first because
             // create_hard_link fails on an existing name.
             fs::remove(f.items + "a_1.bmp");
             fs::create_hard_link(f.female + "a_1.bmp", f.items + "a_1.bmp");
         },
         [](const Figure& f) {
             return QStringList{"frames", "recolour", q(f.items), "--puppies", q(f.root), "--from", "808080", "--to", "00FF00"};
         },
         1, [](const Figure& f) { return "it leads to the puppy's file \"" + f.female + "a_1.bmp\""; }},
        {"import, an item bitmap a link to a puppy's bitmap",
         [](Figure& f) { f.link(f.male + "a_1.bmp", f.items + "a_1.bmp"); },
         [](const Figure& f) { return QStringList{"import", q(f.items), q(f.pngs + "a_1.png"), "--puppies", q(f.root)}; },
         1, [](const Figure& f) { return "it leads to the puppy's file \"" + f.male + "a_1.bmp\""; }},
        {"import into a puppy folder", [](Figure&) {},
         [](const Figure& f) { return QStringList{"import", q(f.female), q(f.pngs + "a_1.png"), "--puppies", q(f.root)}; },
         1, [](const Figure& f) { return f.female + " is a puppy folder; its files are never written"; }},
        {"import into a puppy folder spelled another way", [](Figure&) {},
         [](const Figure& f) {
             // The ./ makes the text differ from the puppy folder's path though the folder is the
             // same, so comparing the strings would not be enough.
             return QStringList{"import", q(f.root + "./puppy_f"), q(f.pngs + "a_1.png"), "--puppies", q(f.root)};
         },
         1, [](const Figure&) { return "is a puppy folder; its files are never written"; }},
        {"import into a puppy folder through a link", [](Figure& f) { f.link(f.female, f.root + "figure"); },
         [](const Figure& f) { return QStringList{"import", q(f.root + "figure"), q(f.pngs + "a_1.png"), "--puppies", q(f.root)}; },
         1, [](const Figure&) { return "is a puppy folder; its files are never written"; }},
        {"frames on a puppy folder through a link", [](Figure& f) { f.link(f.male, f.root + "figure"); },
         [](const Figure& f) { return QStringList{"frames", "move", q(f.root + "figure"), "--puppies", q(f.root), "--by", "1,0"}; },
         1, [](const Figure&) { return "is a puppy folder; its files are never written"; }},
        {"export --force, a PNG a link to the item's list",
         [](Figure& f) { f.link(f.items + "liste.txt", f.pngs + "a_1.png"); },
         [](const Figure& f) { return QStringList{"export", q(f.items), q(f.pngs), "--force", "--puppies", q(f.root)}; },
         2, [](const Figure& f) { return "would replace '" + f.items + "liste.txt'"; }},
        {"export --force, a PNG a link to a puppy's bitmap",
         [](Figure& f) { f.link(f.female + "a_2.bmp", f.pngs + "a_2.png"); },
         [](const Figure& f) { return QStringList{"export", q(f.items), q(f.pngs), "--force", "--puppies", q(f.root)}; },
         2, [](const Figure& f) { return "would replace '" + f.female + "a_2.bmp'"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Figure figure;
        c.arrange(figure);
        const auto before = figure.files();
        const Outcome outcome = runCli(c.args(figure));
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        EXPECT_NE(outcome.err.find(c.said(figure)), std::string::npos) << outcome.err;
        // Comparing the whole map catches new, missing and changed files as well as a link turned
        // into a file. In the last export case it also shows that a_1.png, which is no link, was
        // not overwritten before a_2.png was refused.
        EXPECT_EQ(figure.files(), before);
    }
}

// The same commands write where the links lead elsewhere: the rule refuses the figure only.
TEST(SafeWrites, LinksOutsideTheFigureAreWrittenThrough)
{
    Figure figure;
    const std::string elsewhere = figure.root + "elsewhere/";
    fs::create_directories(elsewhere);
    fs::rename(figure.items + "liste.txt", elsewhere + "liste.txt");
    figure.link(elsewhere + "liste.txt", figure.items + "liste.txt");
    const Outcome outcome = runCli({"frames", "move", q(figure.items), "--puppies", q(figure.root), "--by", "1,0"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The write has to reach the target and leave the link standing; renaming a new file onto the
    // link's own path would turn it into a plain file.
    EXPECT_TRUE(fs::is_symlink(figure.items + "liste.txt"));
    // Moving by 1,0 lowers CenterX by one, so frame a:1 goes from 2 to 1. No line of the list read
    // CenterX: 1 before, so finding it proves the write.
    EXPECT_NE(Figure::readText(elsewhere + "liste.txt").find("CenterX: 1\r\n"), std::string::npos);
}

namespace {

// The item's two bitmaps and list written together, stopped by a kill after the first
// rename: the first bitmap holds its new bytes, the journal is left.
void interruptItemWrite(const Figure& figure)
{
    // The order matters: the files are renamed in this order, so stopping after one rename leaves
    // a_1.bmp new and the other two old.
    const std::vector<std::string> paths{figure.items + "a_1.bmp", figure.items + "a_2.bmp", figure.items + "liste.txt"};
    ASSERT_TRUE(interruptWrite(paths, std::vector<std::string>(3, "half written"), 1));
    // Confirms the state the test starts from: the command must find a_1.bmp already replaced.
    ASSERT_EQ(Figure::readText(figure.items + "a_1.bmp"), "half written");
}

} // namespace

// Whatever command runs on the folder puts the interrupted write right before it starts,
// and says so on standard error.
TEST(SafeWrites, EveryCommandPutsAnInterruptedWriteRightFirst)
{
    const struct {
        const char* name;
        std::function<QStringList(const Figure&)> args;
    } cases[] = {
        {"check", [](const Figure& f) { return QStringList{"check", q(f.items), "--puppies", q(f.root)}; }},
        {"frames", [](const Figure& f) { return QStringList{"frames", "move", q(f.items), "--puppies", q(f.root), "--by", "1,0"}; }},
        {"export", [](const Figure& f) { return QStringList{"export", q(f.items), q(f.root + "out"), "--puppies", q(f.root)}; }},
        {"import", [](const Figure& f) { return QStringList{"import", q(f.items), q(f.pngs + "a_1.png"), "--puppies", q(f.root)}; }},
        {"render", [](const Figure& f) {
             return QStringList{"render", q(f.items), "--puppies", q(f.root), "--sheet", q(f.root + "sheet.png")};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Figure figure;
        // Read before the interruption; a_2.bmp has to keep these bytes through the undoing and
        // through the command itself.
        const std::string a2 = Figure::readText(figure.items + "a_2.bmp");
        interruptItemWrite(figure);
        const Outcome outcome = runCli(c.args(figure));
        // The count is of the files in the write, not of those already renamed: it says three
        // though only one had changed.
        EXPECT_NE(outcome.err.find("zarvel-cli: An interrupted write of 3 files in " + figure.items + " was undone\n"),
                  std::string::npos)
            << outcome.err;
        EXPECT_EQ(Figure::readText(figure.items + "a_2.bmp"), a2);
        // The journal and the temporaries have names that begin with a dot, so no such name may be
        // left in the folder.
        for (const auto& entry : fs::directory_iterator(figure.items))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
        // import writes a_1.bmp itself, so there its content tells nothing about the undoing.
        if (std::string(c.name) != "import") {
            EXPECT_NE(Figure::readText(figure.items + "a_1.bmp"), "half written");
        }
    }
}

// check reports what the staging left and could not put right: a journal of a program still
// writing, and temporary files of a write that was stopped before its renames.
TEST(SafeWrites, CheckReportsJournalsAndLeftoverTemporaries)
{
    Figure figure;
    // The process number in the name matters: the journal of a running process may still be in
    // use, so it is reported and not undone.
    const std::string journal = figure.items + ".zarvel-journal-1-0"; // process 1 always runs
    const std::string temporary = figure.items + ".a_1.bmp.tmp" + std::to_string(endedProcessId()) + "-3";
    Figure::writeText(journal, "zarvel staging journal 1\nfiles 0\nend\n");
    Figure::writeText(temporary, "half");
    const Outcome outcome = runCli({"check", q(figure.items), "--puppies", q(figure.root)});
    EXPECT_NE(outcome.out.find(journal + ": warning: journal of an unfinished write of several files"), std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find(temporary + ": warning: temporary file left by a write that was stopped"), std::string::npos)
        << outcome.out;
    // check only reports here: the journal has to stay, because its writer could still need it.
    EXPECT_TRUE(fs::exists(journal));
}
