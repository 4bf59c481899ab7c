// zarvel-cli frames as a user runs it: exit statuses, the lines it prints, what it writes.
#include "CliRun.h"
#include "SpriteFixture.h"

#include "cli/Frames.h"
#include "core/bmp/Bmp.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>

namespace {

using zarvel::core::Bitmap;
using zarvel::core::PixelFormat;

using cli_test::Outcome;

using cli_test::runCli;

// Reads in binary so that the CRLF line ends the tests compare stay as they are on disk. A file
// that cannot be opened gives an empty string, not an error.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Three frames on both puppies; a_3's bitmap has a two-colour table without the others' ink.
struct FramesFolder : SpriteFixture {
    FramesFolder()
    {
        // Both puppies get the same pictures and the same anchors for each key, so any offset
        // between two item frames comes from liste.txt alone.
        for (const std::string& puppy : {female, male}) {
            for (const char* key : {"a:1", "a:2", "a:3"}) {
                // A key's characters 0 and 2 make the file name: "a:1" becomes "a_1.bmp". This
                // holds only for keys of one letter and one digit.
                write(solid(8, 8, 0x808080), puppy + key[0] + "_" + key[2] + ".bmp");
                addAnchors(puppy, key, 4, 0);
            }
        }
        // Colours here have red in the low byte, while the command line takes RRGGBB: 0x3060A0 is
        // the A06030 that the recolour cases name.
        write(solid(4, 4, 0x3060A0), items + "a_1.bmp");
        // A wholly white bitmap counts as an empty item, which the case of fitting from a_2.bmp
        // relies on.
        write(solid(4, 4, 0xFFFFFF), items + "a_2.bmp");
        PixelFormat narrow;
        narrow.bitsPerPixel = 4;
        // White and red only. The refusals for 00FF00 and for copying a_1 without --convert need a
        // table this small, and the apply test needs the red in it.
        narrow.palette = {0xFFFFFF, 0x0000FF};
        Bitmap twoColours(4, 4, narrow);
        write(twoColours, items + "a_3.bmp");
        // a:3 has no block on purpose: its centre counts as 0,0, and a move has to add the block.
        writeText(items + "liste.txt", "a:1\r\nCenterX: 2\r\nCenterY: 0\r\na:2\r\nCenterX: 5\r\nCenterY: 1\r\n");
    }

    // A snapshot of the item folder, bytes by file name. Being a sorted map, two snapshots compare
    // equal whatever order the folder is listed in, and a file added or left behind makes them
    // differ.
    std::map<std::string, std::string> itemFiles() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(items))
            files[entry.path().filename().string()] = fileText(entry.path().string());
        return files;
    }
};

TEST(Frames, ExitStatusesLinesAndFiles)
{
    const struct {
        const char* name;
        QStringList args; // after "frames ACTION", before the item folder and --puppies
        // 0 also covers a dry run and a run with nothing to change; 1 is a request the files
        // cannot meet; 2 is a command line that does not fit, rows past the list's end included.
        int status;
        std::vector<const char*> written; // item files, in the lines printed; none when unchanged
        std::string inOut;
        std::string inErr;
    } cases[] = {
        {"move two rows", {"move", "--rows", "2..3", "--by", "2,-1"}, 0, {"liste.txt"}, "", ""},
        {"a dry run writes nothing", {"move", "--by=1,0", "--dry-run"}, 0, {}, "liste.txt: would be written\n", ""},
        {"recolour to a colour one table lacks", {"recolour", "--from", "FFFFFF", "--to", "00FF00"}, 1, {}, "",
         "a_3.bmp: its colours cannot hold 00FF00 exactly"},
        {"recolour where it can", {"recolour", "--rows", "..2", "--from", "A06030", "--to", "00FF00"}, 0, {"a_1.bmp"}, "", ""},
        {"nothing to change", {"recolour", "--from", "123456", "--to", "00FF00"}, 0, {}, "", "nothing to change"},
        {"recolour to pure black", {"recolour", "--from", "A06030", "--to", "000000"}, 1, {}, "",
         "000000 is pure black, which turns transparent when the item is next loaded"},
        {"copy into a table that cannot hold it", {"copy", "--from", "a_1.bmp"}, 1, {}, "",
         "--convert gives that frame the source's format"},
        {"copy converting", {"copy", "--from", "a_1.bmp", "--convert", "--variant", "m"}, 0,
         {"a_2.bmp", "a_3.bmp", "liste.txt"}, "", ""},
        {"fit", {"fit", "--from", "a_1.bmp", "--rows", "1..2"}, 0, {"liste.txt"}, "a_2.bmp: shift 0,0, residual 0 over 16 pixels, 0 differing\n", ""},
        {"a source that is not there", {"fit", "--from", "b.bmp"}, 1, {}, "", "no bitmap 'b.bmp'"},
        {"fit from an empty source", {"fit", "--from", "a_2.bmp"}, 1, {}, "", "a_2.bmp: the item is empty\n"},
        {"missing shift", {"move"}, 2, {}, "", "missing --by DX,DY"},
        {"an option of another action", {"move", "--by", "1,1", "--to", "00FF00"}, 2, {}, "", "not one of frames move"},
        {"rows past the list", {"move", "--by", "1,1", "--rows", "2..4"}, 2, {}, "", "rows 2..4 of an item list of 3 rows"},
        {"unknown action", {"turn"}, 2, {}, "", "unknown action 'turn'"},
        {"bad shift", {"move", "--by", "1"}, 2, {}, "", "invalid shift '1'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, since several cases write into it and the next must start
        // from the same files.
        FramesFolder folder;
        const auto before = folder.itemFiles();
        // The action has to come before the folder, so it is taken off the front and the rest
        // follows: "frames move ITEMS --puppies ROOT --rows 2..3 --by 2,-1".
        QStringList args{"frames", c.args.front(), QString::fromStdString(folder.items), "--puppies",
                         QString::fromStdString(folder.root)};
        args += c.args.mid(1);
        const Outcome outcome = runCli(args);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        std::string lines;
        for (const char* name : c.written)
            lines += folder.items + name + ": written\n";
        if (!c.written.empty()) {
            // Only the end of the output is compared, because report lines such as fit's residual
            // may come before the "written" lines. The min keeps the start at 0 when the output is
            // shorter than expected; the unsigned subtraction would otherwise wrap and substr
            // would throw.
            EXPECT_EQ(outcome.out.substr(outcome.out.size() - std::min(outcome.out.size(), lines.size())), lines);
        }
        // An empty text is found at position 0 of any output, so a case that expects none passes
        // here.
        EXPECT_NE(outcome.out.find(c.inOut), std::string::npos) << outcome.out;
        EXPECT_NE(outcome.err.find(c.inErr), std::string::npos) << outcome.err;
        const auto after = folder.itemFiles();
        for (const auto& [name, bytes] : before) {
            // Compared in both directions: a listed file must have changed and an unlisted one
            // must not. A file that has vanished makes at() throw, which fails the test.
            const bool written = std::find_if(c.written.begin(), c.written.end(), [&](const char* w) { return name == w; })
                != c.written.end();
            EXPECT_EQ(after.at(name) != bytes, written) << name;
        }
    }
}

// recolour --nearest: a table without the colour takes its nearest entry (never white, the
// empty space), named in the report; without it nothing is written.
TEST(Frames, RecolourToTheNearestEntryWhereATableLacksTheColour)
{
    FramesFolder folder;
    PixelFormat table;
    table.bitsPerPixel = 4;
    // White would be closest to F0F0F0 but stands for empty space. Of the other two, 30A030 is
    // nearer than red: squared RGB distances 80128 and 115425.
    table.palette = {0xFFFFFF, 0x0000FF, 0x30A030};
    Bitmap cap(4, 4, table);
    // Red in the left two columns only, so the right half can show that white pixels are left
    // alone.
    cap.fillRect(0, 0, 2, 4, 0x0000FF);
    folder.write(cap, folder.items + "a_3.bmp");
    const auto before = folder.itemFiles();
    const QStringList args{"frames", "recolour", QString::fromStdString(folder.items), "--puppies",
                           QString::fromStdString(folder.root), "--rows", "3..3", "--from", "FF0000", "--to", "F0F0F0"};
    // The same arguments run first without --nearest; as that run must leave the files alone, the
    // second one starts from the same bitmap.
    EXPECT_EQ(runCli(args).status, 1);
    EXPECT_EQ(folder.itemFiles(), before);

    const Outcome nearest = runCli(args + QStringList{"--nearest"});
    EXPECT_EQ(nearest.status, 0) << nearest.err;
    EXPECT_EQ(nearest.out, "a_3.bmp: F0F0F0 is no colour of its table: its nearest entry 30A030\n" + folder.items
                               + "a_3.bmp: written\n");
    const Bitmap written = zarvel::core::readBmpFile(folder.items + "a_3.bmp");
    EXPECT_EQ(written.pixel(0, 0), zarvel::core::TColor(0x30A030));
    EXPECT_EQ(written.pixel(3, 0), zarvel::core::TColor(0xFFFFFF));
    // The red pixels were moved to an entry already there; the table itself must not be edited to
    // fit the colour.
    EXPECT_EQ(written.format().palette, table.palette);
}

// The list a move writes, byte for byte; and a puppy folder given as the item folder is
// refused with its files untouched, however its path is spelled: as given, through "." and
// "..", through a link to it, or under a link to the folder holding it.
TEST(Frames, MoveWritesTheListAndNeverAPuppyFolder)
{
    FramesFolder folder;
    const QString puppies = QString::fromStdString(folder.root);
    Outcome outcome = runCli({"frames", "move", QString::fromStdString(folder.items), "--puppies", puppies, "--by", "-1,2"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // The shift is subtracted from each centre: with -1,2, a:1 goes from 2,0 to 3,-2 and a:2 from
    // 5,1 to 6,-1. a:3 starts from 0,0 and gains a block with 1,-2.
    EXPECT_EQ(fileText(folder.items + "liste.txt"),
              "a:1\r\nCenterX: 3\r\nCenterY: -2\r\na:2\r\nCenterX: 6\r\nCenterY: -1\r\na:3\r\nCenterX: 1\r\nCenterY: -2\r\n");

    const std::string linked = folder.root + "linked_f";
    const std::string linkedRoot = folder.root + "linked_root";
    std::filesystem::create_directory_symlink(folder.female, linked);
    // This link lies inside the folder it points to, so a recursive walk that follows links would
    // not end.
    std::filesystem::create_directory_symlink(folder.root, linkedRoot);
    // Taken after the permitted move and before the refused ones, as the state each refusal must
    // preserve.
    const std::string puppyLists[] = {fileText(folder.female + "liste.txt"), fileText(folder.male + "liste.txt")};
    // After the first, these spellings differ in text from the folder they reach, so comparing
    // path strings would let them through; the paths have to be resolved.
    for (const std::string& spelling : {folder.female, folder.root + "./puppy_f", folder.items + "../puppy_m/", linked,
                                        linkedRoot + "/puppy_f"}) {
        SCOPED_TRACE(spelling);
        outcome = runCli({"frames", "move", QString::fromStdString(spelling), "--puppies", puppies, "--by", "1,0"});
        EXPECT_EQ(outcome.status, 1);
        // The message is checked as well, since status 1 alone could come from some other failure.
        EXPECT_NE(outcome.err.find("is a puppy folder"), std::string::npos) << outcome.err;
        EXPECT_EQ(fileText(folder.female + "liste.txt"), puppyLists[0]);
        EXPECT_EQ(fileText(folder.male + "liste.txt"), puppyLists[1]);
    }
}

// Another program saves one frame of many while the recolour runs, after its plan read the
// frame and before the renames: the command fails naming that frame and writes nothing, and
// the other program's pixels stay.
TEST(Frames, FrameSavedByAnotherProgramDuringTheRunIsNotOverwritten)
{
    FramesFolder folder;
    // Adds 297 frames in the colour being replaced, so each has pixels to change and the one saved
    // from outside lies in the middle of a long run.
    for (int k = 4; k <= 300; ++k)
        folder.write(folder.solid(4, 4, 0x3060A0), folder.items + "a_" + std::to_string(k) + ".bmp");
    const std::string outside = folder.items + "a_150.bmp";
    std::map<std::string, std::string> saved;
    // runFrames is called directly because the test needs its callback, which the command line
    // does not offer. Colours are therefore given in the bitmap's own byte order, not as RRGGBB.
    zarvel::cli::FramesOptions options;
    options.action = zarvel::cli::FramesAction::Recolour;
    options.itemFolder = folder.items;
    options.puppiesFolder = folder.root;
    options.fromColor = 0x3060A0;
    options.toColor = 0x00FF00;
    std::ostringstream out;
    std::ostringstream errors;
    const int status = zarvel::cli::runFrames(options, out, errors, [&] {
        // The same dimensions as before with only a 2 x 2 corner painted, so the picture's size
        // does not give the change away.
        Bitmap painted = folder.solid(4, 4, 0x3060A0);
        painted.fillRect(0, 0, 2, 2, 0x0000FF);
        folder.write(painted, outside);
        // The snapshot is taken after the outside save, so it holds the other program's pixels.
        // Temporaries are left out because they must be gone at the end: one left behind would
        // make the final comparison fail.
        for (auto& [name, bytes] : folder.itemFiles()) {
            if (name[0] != '.') // the run's temporaries
                saved[name] = bytes;
        }
    });
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.str().find("a_150.bmp\" was changed by another program; nothing was written"), std::string::npos)
        << errors.str();
    // The "nothing was written" text goes to the error stream, so the word must not appear in the
    // normal output at all.
    EXPECT_EQ(out.str().find("written"), std::string::npos) << out.str();
    EXPECT_EQ(folder.itemFiles(), saved);
    EXPECT_EQ(zarvel::core::readBmpFile(outside).pixel(0, 0), 0x0000FFu);
}

// apply: the pixels in which --changed differs from the source's bitmap, written into the
// other frames at the same item coordinates or against each puppy; the changed bitmap may
// not be one of the frames written.
TEST(Frames, ApplyWritesTheChangedPixelsOnly)
{
    FramesFolder folder;
    const QString items = QString::fromStdString(folder.items);
    const QString puppies = QString::fromStdString(folder.root);
    Bitmap changed = FramesFolder::solid(4, 4, 0x3060A0);
    // Exactly one pixel now differs from a_1.bmp, so any other pixel that changes in a target
    // frame was copied wrongly.
    changed.setPixel(0, 0, 0x0000FF);
    // Kept outside the item folder, so it is neither a frame to write nor part of the snapshots.
    const std::string changedPath = folder.root + "changed.bmp";
    FramesFolder::write(changed, changedPath);
    const auto before = folder.itemFiles();

    Outcome outcome = runCli({"frames", "apply", items, "--puppies", puppies, "--from", "a_1.bmp", "--changed",
                              QString::fromStdString(changedPath)});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, folder.items + "a_2.bmp: written\n" + folder.items + "a_3.bmp: written\n");
    for (const char* name : {"a_2.bmp", "a_3.bmp"}) {
        const Bitmap after = zarvel::core::readBmpFile(folder.items + name);
        EXPECT_EQ(after.pixel(0, 0), 0x0000FFu) << name;
        EXPECT_EQ(after.pixel(1, 0), 0xFFFFFFu) << name; // both white before
    }
    EXPECT_EQ(fileText(folder.items + "a_1.bmp"), before.at("a_1.bmp"));
    EXPECT_EQ(fileText(folder.items + "liste.txt"), before.at("liste.txt"));

    // Against the puppy (all puppies alike): a_2's item stands 3 left and 1 up of a_1's, so
    // the change lands at (3, 1); a_3's (no block: 0, 0) 2 right of it, where (0, 0) has
    // no pixel.
    for (const auto& [name, bytes] : before)
        FramesFolder::writeText(folder.items + name, bytes);
    outcome = runCli({"frames", "apply", items, "--puppies", puppies, "--from", "a_1.bmp", "--changed",
                      QString::fromStdString(changedPath), "--against-puppy", "--variant", "m"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "a_3.bmp: 1 of 1 changed pixels fall outside its bitmap, left out\n" + folder.items
                               + "a_2.bmp: written\n");
    // Centres are a_1 2,0 and a_2 5,1, so the pixel moves by 3,1 from (0, 0). For a_3 at 0,0 it
    // would move by -2,0 to (-2, 0), outside the 4 x 4 bitmap, which is why that file is reported
    // and not written.
    EXPECT_EQ(zarvel::core::readBmpFile(folder.items + "a_2.bmp").pixel(3, 1), 0x0000FFu);
    EXPECT_EQ(fileText(folder.items + "a_3.bmp"), before.at("a_3.bmp"));

    // Restored once more, because the check after the refusals compares the folder with its first
    // state.
    for (const auto& [name, bytes] : before)
        FramesFolder::writeText(folder.items + name, bytes);
    const struct {
        QStringList args;
        std::string inErr;
    } refused[] = {
        {{"--from", "a_1.bmp"}, "missing --changed FILE"},
        {{"--from", "a_1.bmp", "--changed", items + "a_2.bmp"}, "is one of the frames it would write"},
        {{"--from", "a_1.bmp", "--changed", puppies + "none.bmp"}, "none.bmp"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.inErr);
        outcome = runCli(QStringList{"frames", "apply", items, "--puppies", puppies} + c.args);
        // Any failing status will do here; the text is what tells the three refusals apart.
        EXPECT_NE(outcome.status, 0);
        EXPECT_NE(outcome.err.find(c.inErr), std::string::npos) << outcome.err;
    }
    // One check after the loop is enough, as nothing restores the files between the refusals.
    EXPECT_EQ(folder.itemFiles(), before);
}

} // namespace
