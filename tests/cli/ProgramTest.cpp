// The program as a user runs it: exit statuses, output streams, help.
#include "SpriteFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The sample item's folder below the build directory. The cases that use it rely on its size: 12
// frames checked, 12 list rows, and sheet widths that follow from them.
const QString kSampleItem = QStringLiteral(ZARVEL_BINARY_DIR "/tep_kleider/kleid");

// What one run of the program left behind. The two streams stay apart because QProcess keeps its
// channels separate unless told to merge them, so a case can demand a text in one and silence in
// the other.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// The bytes of a file, or an empty array when it cannot be opened. A missing file therefore reads
// the same as an empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Address space limits do not mix with the sanitizers' shadow memory.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// This test is nested rather than joined to the #elif with &&, because a preprocessor without
// __has_feature could not parse the call even behind a false left side.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Runs the program, within `memoryKb` kilobytes of address space when not 0.
Outcome run(const QStringList& args, long memoryKb = 0)
{
    QProcess process;
    // With sh -c the first argument after the script becomes $0 and the rest $@, so the program's
    // path comes first and quoting keeps arguments with spaces whole. The limit set by ulimit
    // outlives exec, and exec puts the program in the shell's place, so the exit status is the
    // program's own. If ulimit fails, && keeps the program from running without a limit.
    if (memoryKb > 0)
        process.start("/bin/sh", QStringList{"-c", QString("ulimit -v %1 && exec \"$0\" \"$@\"").arg(memoryKb), ZARVEL_CLI} + args);
    else
        process.start(QStringLiteral(ZARVEL_CLI), args);
    // Waits at most 60 seconds. QProcess collects both streams meanwhile, so a run that prints a
    // lot does not stall on a full pipe.
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

// Builds all folders and links first, then runs a table of command lines against them, and at the
// end looks at the files: the artwork must be unchanged and refused outputs absent. The cases
// share these folders, so a case that writes can affect those after it.
TEST(Program, ExitStatuses)
{
    // Removed with its contents when the test ends. Its path has no trailing slash, unlike the
    // fixture's folders, hence the "/" before each name added to it.
    QTemporaryDir out;
    SpriteFixture warningsOnly;
    for (const std::string& puppy : {warningsOnly.female, warningsOnly.male}) {
        SpriteFixture::write(SpriteFixture::solid(8, 8, 0x808080), puppy + "a_1.bmp");
        SpriteFixture::addAnchors(puppy, "a:1", 4, 0);
    }
    // 4 x 4 black pixels give the "16 pure black pixels" that the --strict case looks for; a
    // change of size changes that text.
    SpriteFixture::write(SpriteFixture::solid(4, 4, 0x000000), warningsOnly.items + "a_1.bmp"); // black: a warning
    SpriteFixture::addAnchors(warningsOnly.items, "a:1", 2, 0);
    const QString warnItems = QString::fromStdString(warningsOnly.items);
    // --puppies takes the folder that holds puppy_f and puppy_m, not one of the two.
    const QString warnPuppies = QString::fromStdString(warningsOnly.root);
    SpriteFixture badItem; // a sound puppy frame, an item bitmap that is no BMP
    for (const std::string& puppy : {badItem.female, badItem.male}) {
        SpriteFixture::write(SpriteFixture::solid(8, 8, 0x808080), puppy + "a_1.bmp");
        SpriteFixture::addAnchors(puppy, "a:1", 4, 0);
    }
    // The name and the list entry are right and only the content is wrong, so the run gets as far
    // as decoding the frame and fails there.
    SpriteFixture::writeText(badItem.items + "a_1.bmp", "GIF89a");
    SpriteFixture::addAnchors(badItem.items, "a:1", 2, 0);
    // Only the female figure has this frame and the item has none, which gives the "missing frame
    // b_1.bmp" error. It also serves as an existing puppy bitmap that --gif must not replace.
    SpriteFixture::write(SpriteFixture::solid(8, 8, 0x808080), badItem.female + "b_1.bmp");
    // Both copies must be taken before the first run, since they are compared with the files after
    // the last one.
    const QByteArray artwork = readAll(warnItems + "a_1.bmp");
    const QByteArray maleArtwork = readAll(QString::fromStdString(warningsOnly.male) + "a_1.bmp");

    // Outputs that are no regular files, or are inputs by another name.
    const QString fifo = out.path() + "/fifo";
    // Opening a FIFO for writing blocks until a reader comes, and there is none here. The program
    // has to refuse it by its type, before opening it.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString link = out.path() + "/link.json";
    // A symbolic link whose own name looks like a harmless JSON output while it leads to the
    // item's bitmap.
    ASSERT_TRUE(QFile::link(warnItems + "a_1.bmp", link));
    // 400 frames at scale 16 are wider than a PNG file is written.
    SpriteFixture wide;
    // The files are empty, yet the size can be refused: a frame takes 161 x 121 pixels, so 400 in
    // a row at scale 16 make 400 * 161 * 16 = 1030400 pixels, above the limit of 1000000.
    for (int k = 1; k <= 400; ++k)
        SpriteFixture::writeText(wide.items + "a_" + std::to_string(k) + ".bmp", "");
    // An item folder with its list and no bitmap: a warning, and only that.
    const QString noBitmaps = out.path() + "/no-bitmaps/";
    ASSERT_TRUE(QDir().mkpath(noBitmaps));
    SpriteFixture::writeText(noBitmaps.toStdString() + "liste.txt", "a:1\r\nCenterX: 2\r\nCenterY: 0\r\n");
    // The sheet itself is acceptable. Each case adds a second output that must be refused, and the
    // check for refused.png at the end shows that the good output was not written either.
    const QStringList warnRender = {"render", warnItems, "--puppies", warnPuppies, "--sheet", out.path() + "/refused.png"};
    // Artwork that the run does not read, reached through links: a puppy folder, a hard link.
    const QString maleFolderLink = out.path() + "/male";
    ASSERT_TRUE(QFile::link(QString::fromStdString(warningsOnly.male), maleFolderLink));
    const QString hardLink = out.path() + "/hard.gif";
    // A hard link has no target path to resolve; only the identity of the file tells that both
    // names are one. link() fails across file systems, so both temporary folders have to lie on
    // the same one.
    ASSERT_EQ(::link((warningsOnly.male + "a_1.bmp").c_str(), hardLink.toLocal8Bit().constData()), 0);
    // Ends in --sheet, so whatever a case appends must begin with the sheet's path.
    const QStringList badRender = {"render", QString::fromStdString(badItem.items), "--puppies",
                                   QString::fromStdString(badItem.root), "--sheet"};

    struct Case {
        QStringList args;
        // In the table 0 covers success, warnings included; 1 a check that found errors (or
        // warnings under --strict) or work that failed; 2 a command line or requested output that
        // is refused.
        int status;
        std::string inOut; // expected in standard output
        std::string inErr; // expected in standard error
        long memoryKb = 0; // address space the run gets; 0: no limit
    };
    // Order matters: the first "new" creates coat/ and the second must fail on the file already
    // there. The sheet sizes follow from 161 x 121 pixels a frame. At scale 13 four frames are 4 *
    // 2093 = 8372 wide, three are 6279 in two rows of 1573. At scale 12 four columns need 3 rows
    // for each of 2 variants, 6 * 1452 = 8712, above 8192; scale 11 gives 6 * 1331 = 7986 and
    // fits.
    const Case cases[] = {
        {{"check", kSampleItem}, 0, "12 frames checked: 0 errors", ""},
        {{"check", warnItems, "--puppies", warnPuppies}, 0, "1 frame checked: 0 errors, 1 warning", ""},
        {{"check", noBitmaps, "--puppies", warnPuppies}, 0, "warning: no bitmaps (*.bmp) in the item folder", ""},
        {{"check", noBitmaps, "--puppies", warnPuppies, "--strict"}, 1, "warning: no bitmaps (*.bmp) in the item folder", ""},
        {{"check", warnItems, "--puppies", warnPuppies, "--strict"}, 1, "warning: 16 pure black pixels", ""},
        {{"check", warnItems}, 1, "kleid/a_1.bmp: error: extra frame: the figure has no frame a_1.bmp", ""},
        {{"check", warnItems, "--json", "--puppies=" + warnPuppies}, 0, "\"warnings\": 1", ""},
        {{"render", kSampleItem, "--sheet", out.path() + "/s.png", "--variant", "both", "--gif", out.path() + "/s.gif"}, 0, "", ""},
        {{"render", warnItems, "--sheet", out.path() + "/w.png"}, 1, "", "puppy_f/a_1.bmp: Cannot open file"},
        {badRender + QStringList{out.path() + "/b.png"}, 1, "",
         "kleid/a_1.bmp: Bitmap image is not valid (frame a_1.bmp, puppy_f)\nzarvel-cli: 1 of 1 frames failed: no output was written"},
        {badRender + QStringList{out.path() + "/kept.png", "--keep-going"}, 1, "",
         "1 of 1 frames failed and were left out; short animations: f/a (0 of 1 frames)\n"},
        {{"check", QString::fromStdString(badItem.items), "--puppies", QString::fromStdString(badItem.root), "--verbose"},
         1, "kleid/liste.txt: error: missing frame b_1.bmp: the figure has it in puppy_f, the item has no bitmap for it", ""},
        {{"render", kSampleItem}, 2, "", "zarvel-cli: missing --sheet OUT.png (or --gif, --gif-per-animation)\nTry 'zarvel-cli render --help'"},
        {{"render", kSampleItem, "--sheet", "x.png", "--delay", "40"}, 2, "", "invalid delay '40'"},
        {{"render", kSampleItem, "--sheet", "x.png", "--rows", "5..3"}, 2, "", "invalid rows"},
        {{"render", kSampleItem, "--sheet", "x.png", "--rows", "13.."}, 2, "", "rows 13..12 of an item list of 12 rows"},
        {{"render", kSampleItem, "--sheet", "x.png", "--background", "red"}, 2, "", "invalid background 'red'"},
        {{"render", kSampleItem, "--sheet", "x.png", "--columns", "0"}, 2, "", "invalid columns '0'"},
        {{"render", kSampleItem, "--sheet", "x.png", "--frame-names", "name"}, 2, "", "invalid frame names 'name'"},
        {{"render", kSampleItem, "--sheet", out.path() + "/t.jpg"}, 2, "", "t.jpg' is written as PNG: its name must end in .png"},
        {warnRender + QStringList{"--json", warnItems + "a_1.bmp"}, 2, "", "a_1.bmp', a file this run reads"},
        {warnRender + QStringList{"--gif", warnPuppies + "puppy_f/liste.txt"}, 2, "", "liste.txt', a file this run reads"},
        {warnRender + QStringList{"--json", link}, 2, "", "link.json' is '"},
        {warnRender + QStringList{"--gif", out.path() + "/refused.png"}, 2, "", "--sheet and --gif name the same file"},
        {warnRender + QStringList{"--json", "/dev/null"}, 2, "", "--json '/dev/null' is not a regular file"},
        {warnRender + QStringList{"--json", fifo}, 2, "", "fifo' is not a regular file"},
        {warnRender + QStringList{"--gif", out.path()}, 2, "", "is not a regular file"},
        {warnRender + QStringList{"--gif", warnPuppies + "puppy_m/a_1.bmp"}, 2, "",
         "--gif '" + warnPuppies.toStdString() + "puppy_m/a_1.bmp' would replace '" + warningsOnly.male
             + "a_1.bmp': no output may be a bitmap (*.bmp) or liste.txt of the item folder or of either puppy folder"},
        {warnRender + QStringList{"--json", warnPuppies + "puppy_m/liste.txt"}, 2, "", "would replace '"},
        {warnRender + QStringList{"--json", maleFolderLink + "/new.BMP"}, 2, "", "male/new.BMP' would replace '"},
        {warnRender + QStringList{"--gif", hardLink}, 2, "", "hard.gif' would replace '" + warningsOnly.male + "a_1.bmp'"},
        {badRender + QStringList{out.path() + "/b_1.png", "--gif", QString::fromStdString(badItem.female) + "b_1.bmp"}, 2,
         "", "b_1.bmp' would replace '"},
        {warnRender + QStringList{"--json", warnItems + "b_1.bmp"}, 2, "", "kleid/b_1.bmp' would replace '"},
        {{"render", kSampleItem, "--sheet", out.path() + "/big.png", "--rows", "1..4", "--scale", "13"}, 0, "",
         "warning: the sheet is 8372 x 1573 pixels, more than the 8192 many engines load as one texture; --columns 3 "
         "keeps it within 8192 x 8192 pixels (6279 x 3146 pixels)\n"},
        // Four frames a row are narrow enough, but three rows of both variants are too high.
        {{"render", kSampleItem, "--sheet", out.path() + "/high.png", "--scale", "12", "--variant", "both"}, 0, "",
         "warning: the sheet is 23184 x 2904 pixels, more than the 8192 many engines load as one texture; no --columns "
         "keeps it within 8192 x 8192 pixels; render one variant (--variant), fewer frames (--rows) or at a smaller "
         "scale (--scale 11 --columns 4 fits)\n"},
        {{"render", QString::fromStdString(wide.items), "--sheet", out.path() + "/wide.png", "--scale", "16"}, 2, "",
         "the sheet would be 1030400 x 1936 pixels; a PNG file is written up to 1000000 pixels wide and high: wrap the frames with --columns N"},
        // A sheet of about 500 MB within 400 MB of address space.
        {{"render", QString::fromStdString(wide.items), "--rows", "1..100", "--scale", "16", "--columns", "10", "--sheet",
          out.path() + "/oom.png"}, 1, "", "zarvel-cli: Out of memory while making the sheet of 25760 x 19360 pixels\n", 400000},
        {{"new", out.path() + "/coat", "--puppies", warnPuppies}, 0, "coat/: liste.txt and 1 blank bitmap written", ""},
        {{"new", out.path() + "/coat", "--puppies", warnPuppies}, 1, "", "coat/a_1.bmp\". File exists"},
        {{"new", out.path() + "/sized", "--like", warnItems, "--size", "3x2", "--format", "8"}, 0, "sized/: liste.txt and 12 blank bitmaps written", ""},
        {{"new", "x", "--size", "0x4"}, 2, "", "invalid size '0x4'"},
        {{"new", out.path() + "/huge", "--size", "65535x65535", "--puppies", warnPuppies}, 2, "",
         "the size 65535x65535 is too large: a new item's bitmaps are at most 16384 pixels per side"},
        {{"new", "x", "--format", "16"}, 2, "", "invalid format '16'"},
        {{"new"}, 2, "", "missing FOLDER\nTry 'zarvel-cli new --help'"},
        {{"new", "--help"}, 0, "  --like ITEMFOLDER ", ""},
        {{"render", out.path() + "/none", "--sheet", out.path() + "/n.png"}, 1, "", "no bitmaps (*.bmp) in the item folder"},
        {{"check", kSampleItem, "--frobnicate"}, 2, "", "unknown option '--frobnicate'"},
        {{"frobnicate"}, 2, "", "unknown command 'frobnicate'\nTry 'zarvel-cli --help'"},
        {{}, 2, "", "missing command"},
        {{"--help"}, 0, "Usage: zarvel-cli COMMAND ITEMFOLDER [OPTION]...", ""},
        {{"render", "--help"}, 0, "  --delay MS ", ""},
        {{"check", "-h"}, 0, "  --strict ", ""},
        {{"--version"}, 0, "zarvel-cli (Zarvel) ", ""},
    };
    for (const Case& c : cases) {
        // Skipped, not run without the limit: the case expects the allocation to fail, which it
        // need not do with memory to spare.
        if (c.memoryKb > 0 && kSanitized)
            continue;
        const Outcome result = run(c.args, c.memoryKb);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(result.status, c.status) << what << "\n" << result.out << result.err;
        EXPECT_NE(result.out.find(c.inOut), std::string::npos) << what << "\n" << result.out;
        EXPECT_NE(result.err.find(c.inErr), std::string::npos) << what << "\n" << result.err;
        // Searching for an empty text succeeds in any output, so a successful case that names no
        // error text needs this stricter check: nothing at all on standard error.
        if (c.status == 0 && std::string(c.inErr).empty()) {
            EXPECT_EQ(result.err, "") << what;
        }
    }
    EXPECT_EQ(readAll(warnItems + "a_1.bmp"), artwork);
    EXPECT_EQ(readAll(QString::fromStdString(warningsOnly.male) + "a_1.bmp"), maleArtwork);
    // The case named this file through the link to the folder, in capitals and before it existed;
    // it would appear here, in the real folder.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(warningsOnly.male) + "new.BMP"));
    // Refused runs, and runs with a frame that failed, write nothing.
    for (const char* name : {"refused.png", "w.png", "b.png", "huge"})
        EXPECT_FALSE(QFile::exists(out.path() + "/" + name)) << name;
    // With --keep-going the sheet is written even though its only frame failed and the status is
    // 1; the same render without the option must leave no b.png.
    EXPECT_TRUE(QFile::exists(out.path() + "/kept.png"));
}

} // namespace
