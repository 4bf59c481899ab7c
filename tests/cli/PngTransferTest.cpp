// zarvel-cli export and import: PNG files out of an item folder and back into its bitmaps.
#include "SpriteFixture.h"

#include "cli/Options.h"
#include "cli/PngTransfer.h"
#include "core/bmp/Bmp.h"
#include "core/files/FileBytes.h"
#include "core/files/PTools.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

using namespace zarvel;
namespace fs = std::filesystem;

namespace {

// The folder ends in a slash because paths here are built by plain concatenation, as in item +
// "zz_16.bmp". Tests work on a copy of it, never on the samples themselves.
const std::string kSampleItem = std::string(ZARVEL_BINARY_DIR) + "/tep_kleider/kleid/";

// Reads in binary mode so that comparisons see the exact bytes. A file that cannot be opened gives
// an empty string, not an error.
std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets its own temporary folder, set up afresh. dir has to stay declared before item and
// out, because their initialisers call dir.path() and members are initialised in declaration
// order.
struct Transfer : ::testing::Test {
    QTemporaryDir dir;
    std::string item = dir.path().toStdString() + "/item/";
    std::string out = dir.path().toStdString() + "/png/";
    // Both streams collect text over all calls within one test and are not cleared between them,
    // so a check on errors sees the messages of earlier runs too.
    std::ostringstream said;
    std::ostringstream errors;

    // Only the item folder is created. The PNG folder is left to the export, so a test that puts
    // something there first has to create it.
    void SetUp() override
    {
        fs::create_directories(item);
        for (const auto& entry : fs::directory_iterator(kSampleItem))
            fs::copy(entry.path(), item + entry.path().filename().string());
    }
    // The entries are full paths that can be opened as they stand. The pattern also has to match
    // "WALK_1.BMP", since one of the name cases below counts such a file.
    std::vector<std::string> bitmaps()
    {
        std::vector<std::string> files;
        core::FindFiles(item, "*.bmp", files);
        return files;
    }
    // Returns the status of runExport, 0 for success. Some failures arrive as exceptions instead,
    // for example when a PNG is already there and force is off.
    int exportAll(bool force = false)
    {
        cli::ExportOptions options;
        options.itemFolder = item;
        options.outFolder = out;
        options.force = force;
        return cli::runExport(options, said, errors);
    }
    // Like exportAll, this either returns a status or lets an exception through. With strict, an
    // import that would have to change colours returns 1.
    int import(std::vector<std::string> files, bool strict = false)
    {
        cli::ImportOptions options;
        options.itemFolder = item;
        options.files = std::move(files);
        options.strict = strict;
        return cli::runImport(options, said, errors);
    }
    std::vector<std::string> pngs()
    {
        std::vector<std::string> files;
        core::FindFiles(out, "*.png", files);
        return files;
    }
};

} // namespace

TEST_F(Transfer, ExportThenImportOfAnUntouchedFolderKeepsEveryByte)
{
    // Beside the samples, a 16-bit bit-field bitmap and a 32-bit one with alpha.
    core::PixelFormat sixteen;
    // The masks give red 5 bits, green 6 and blue 5. At a width of 5 a row has 10 bytes of pixels,
    // padded to 12 in the file, so the byte comparison covers row padding as well.
    sixteen.bitsPerPixel = 16;
    sixteen.bitFields = true;
    sixteen.redMask = 0xF800;
    sixteen.greenMask = 0x07E0;
    sixteen.blueMask = 0x001F;
    core::Bitmap extra(5, 4, sixteen);
    // White is the background that export turns transparent. The inner rectangle leaves pixel (0,
    // 0) white and covers (1, 1), and both are checked in the PNG.
    extra.fillRect(0, 0, 5, 4, core::clWhite);
    extra.fillRect(1, 1, 3, 3, 0x2080F0);
    core::writeBmpFile(extra, item + "zz_16.bmp");
    core::PixelFormat alpha;
    alpha.bitsPerPixel = 32;
    alpha.bitFields = true;
    alpha.alphaMask = 0xFF000000;
    core::Bitmap withAlpha(3, 3, alpha);
    withAlpha.fillRect(0, 0, 3, 3, 0x123456);
    core::writeBmpFile(withAlpha, item + "zz_32.bmp");

    // Taken after the two extra bitmaps are written, so that they are part of the comparison.
    std::map<std::string, std::string> before;
    for (const std::string& file : bitmaps())
        before[file] = bytesOf(file);
    ASSERT_EQ(exportAll(), 0) << errors.str();
    ASSERT_EQ(pngs().size(), before.size());
    const QImage png(QString::fromStdString(out + "zz_16.png"));
    EXPECT_TRUE(png.hasAlphaChannel());
    EXPECT_EQ(qAlpha(png.pixel(0, 0)), 0);
    // The colour is read back from the file because 5-6-5 storage cannot hold every 8-bit value of
    // the colour that was drawn.
    const core::TColor inside = core::readBmpFile(item + "zz_16.bmp").pixel(1, 1);
    // TColor keeps red in its lowest byte while QRgb keeps blue there, so the channels are passed
    // one by one.
    EXPECT_EQ(png.pixel(1, 1), qRgba(core::redOf(inside), core::greenOf(inside), core::blueOf(inside), 255));

    ASSERT_EQ(import(pngs()), 0) << errors.str();
    EXPECT_EQ(errors.str(), "");
    // Comparing inside EXPECT_TRUE makes a failure print the file name and not two binary strings.
    for (const auto& [file, bytes] : before)
        EXPECT_TRUE(bytesOf(file) == bytes) << file;
}

TEST_F(Transfer, ExportReplacesNothingWithoutForce)
{
    fs::create_directories(out);
    // Dropping the last four characters removes ".bmp", so "walk_1.bmp" would give "walk_1.png".
    const std::string first = out + core::namePart(bitmaps()[0]).substr(0, core::namePart(bitmaps()[0]).size() - 4) + ".png";
    SpriteFixture::writeText(first, "mine");
    EXPECT_THROW(exportAll(), std::runtime_error);
    EXPECT_EQ(bytesOf(first), "mine");
    // A count of one shows that the refused export left no other PNG behind.
    EXPECT_EQ(pngs().size(), 1u);
    EXPECT_EQ(exportAll(true), 0);
    EXPECT_EQ(pngs().size(), bitmaps().size());
    EXPECT_NE(bytesOf(first), "mine");
}

// A palette bitmap takes the nearest entry of its own table, reported; --strict writes none
// of the files; a PNG without a bitmap makes one in the folder's format.
TEST_F(Transfer, ImportKeepsEachBitmapsFormatAndReportsColours)
{
    const std::string target = bitmaps()[0];
    const core::Bitmap old = core::readBmpFile(target);
    ASSERT_FALSE(old.colorTable().empty()) << "the samples are palette bitmaps";
    // Two extra columns make the image differ in size from the bitmap. Everything but the two
    // pixels set below stays transparent.
    QImage image(old.width() + 2, old.height(), QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 0, 0));
    image.setPixel(0, 0, qRgba(0x12, 0x34, 0x57, 255)); // hardly in any table
    image.setPixel(1, 0, qRgba(0, 0, 0, 255));
    const std::string stem = core::namePart(target).substr(0, core::namePart(target).size() - 4);
    const std::string png = dir.path().toStdString() + "/" + stem + ".png";
    const std::string fresh = dir.path().toStdString() + "/brand_new.png";
    ASSERT_TRUE(image.save(QString::fromStdString(png)));
    // The same image under a name that no bitmap in the folder has, so importing it has to create
    // one.
    ASSERT_TRUE(image.save(QString::fromStdString(fresh)));

    const std::string oldBytes = bytesOf(target);
    // One call carries both files, so this also shows that a colour problem in the first keeps the
    // second from being written.
    EXPECT_EQ(import({png, fresh}, true), 1);
    EXPECT_EQ(bytesOf(target), oldBytes);
    EXPECT_FALSE(fs::exists(item + "brand_new.bmp"));
    // The samples' table holds pure black but no near-black: 010101 is reported too.
    EXPECT_NE(errors.str().find(png + ": 2 pixels took the nearest colour of the item's table: 123457 as"),
              std::string::npos)
        << errors.str();
    EXPECT_NE(errors.str().find("1 pure black pixel became 010101"), std::string::npos) << errors.str();

    // This has to follow the message checks above, which rely on errors holding the output of the
    // strict run alone.
    EXPECT_EQ(import({png, fresh}), 0) << errors.str();
    const core::Bitmap now = core::readBmpFile(target);
    EXPECT_EQ(now.width(), old.width() + 2); // the size follows the image
    EXPECT_EQ(now.format().palette, old.format().palette);
    // The pixel's red 12, green 34, blue 57 reads 0x573412 as a TColor. storedColor of the old
    // bitmap supplies the expected table entry.
    EXPECT_EQ(now.pixel(0, 0), old.storedColor(0x573412));
    // Pixel (2, 0) was transparent in the PNG, and transparency comes back as white.
    EXPECT_EQ(now.pixel(2, 0), core::clWhite);
    const core::Bitmap made = core::readBmpFile(item + "brand_new.bmp");
    EXPECT_EQ(made.format().bitsPerPixel, old.format().bitsPerPixel);
    EXPECT_EQ(made.format().palette, old.format().palette);
}

// Which bitmap a PNG goes into: the one of its name, exactly; else the one whose name differs
// only in case; two of those and none exact is an error naming both, and nothing is written.
TEST_F(Transfer, ImportMatchesTheExactNameFirstAndNamesTwoThatDifferOnlyInCase)
{
    // An empty error marks a row that must succeed. The two-name message lists 'WALK_1.bmp' before
    // 'Walk_1.bmp' although the row creates them the other way round; that is byte order, as 'A'
    // sorts before 'a'. Rows with two such names need a file system that tells case apart, or the
    // second file would replace the first.
    const struct {
        const char* name;
        std::vector<std::string> bitmaps; // in the folder, 2 x 2 each
        std::vector<std::string> pngs;
        std::vector<std::string> written; // bitmaps whose bytes change
        std::string error;                // a part of the failure, when it fails
    } cases[] = {
        {"exact lower case", {"walk_1.bmp", "WALK_1.bmp"}, {"walk_1.png"}, {"walk_1.bmp"}, ""},
        {"exact upper case", {"walk_1.bmp", "WALK_1.bmp"}, {"WALK_1.png"}, {"WALK_1.bmp"}, ""},
        {"each into its own", {"walk_1.bmp", "WALK_1.bmp"}, {"WALK_1.png", "walk_1.png"}, {"WALK_1.bmp", "walk_1.bmp"}, ""},
        {"only in case", {"WALK_1.BMP"}, {"walk_1.png"}, {"WALK_1.BMP"}, ""},
        {"two only in case", {"Walk_1.bmp", "WALK_1.bmp"}, {"walk_1.png"}, {},
         "walk_1.png' matches both 'WALK_1.bmp' and 'Walk_1.bmp', which differ only in case"},
        {"two into one", {"walk_1.bmp"}, {"walk_1.png", "WALK_1.png"}, {}, "go into the same bitmap"},
    };
    const std::string pngFolder = dir.path().toStdString() + "/in/";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the samples copied by SetUp as well as the files of the previous row, so only the
        // row's own names can match.
        fs::remove_all(item);
        fs::remove_all(pngFolder);
        fs::create_directories(item);
        fs::create_directories(pngFolder);
        std::map<std::string, std::string> before;
        for (const std::string& name : c.bitmaps) {
            // Grey differs from the colour of the PNGs below, so a bitmap that is written to is
            // sure to change its bytes.
            SpriteFixture::write(SpriteFixture::solid(2, 2, 0x808080), item + name);
            before[name] = bytesOf(item + name);
        }
        std::vector<std::string> files;
        for (const std::string& name : c.pngs) {
            QImage image(2, 2, QImage::Format_ARGB32);
            image.fill(qRgba(0x20, 0x40, 0x60, 255));
            ASSERT_TRUE(image.save(QString::fromStdString(pngFolder + name), "png"));
            files.push_back(pngFolder + name);
        }
        std::string failure;
        // The expected text is looked for only in the exception. A failing row therefore has to
        // throw; a plain return of 1 would leave failure empty and the search would not succeed.
        try {
            EXPECT_EQ(import(files), c.error.empty() ? 0 : 1) << errors.str();
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (c.error.empty()) {
            EXPECT_EQ(failure, "");
        } else {
            EXPECT_NE(failure.find(c.error), std::string::npos) << failure;
        }
        for (const auto& [name, bytes] : before) {
            const bool written = std::find(c.written.begin(), c.written.end(), name) != c.written.end();
            // Works both ways: a listed bitmap must have changed and an unlisted one must not.
            EXPECT_EQ(bytesOf(item + name) != bytes, written) << name;
        }
        // No row may add a bitmap, which would happen if a PNG failed to find its match and was
        // taken as new.
        EXPECT_EQ(bitmaps().size(), c.bitmaps.size());
    }
}

// A frame name that is not valid UTF-8 goes out and comes back as its bytes.
TEST_F(Transfer, NamesAreBytesThroughExportAndImport)
{
    // In UTF-8 the byte E4 opens a three-byte sequence, but '_' cannot continue one, so the name
    // is invalid. The underscore also ends the hex escape.
    const std::string name = "k\xe4_1";
    SpriteFixture::write(SpriteFixture::solid(3, 2, 0x808080), item + name + ".bmp");
    ASSERT_EQ(exportAll(), 0) << errors.str();
    const std::string png = out + name + ".png";
    ASSERT_TRUE(fs::exists(png));
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(qRgba(0x20, 0x40, 0x60, 255));
    QByteArray encoded;
    // The PNG is encoded in memory and written through a byte path, because QString::fromStdString
    // would decode the name as UTF-8 and lose the E4.
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "png"));
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // import reads it.
    std::ofstream(png, std::ios::binary | std::ios::trunc).write(encoded.constData(), encoded.size());
    ASSERT_EQ(import({png}), 0) << errors.str();
    EXPECT_EQ(core::readBmpFile(item + name + ".bmp").pixel(1, 1), core::TColor(0x604020));
    fs::remove_all(dir.path().toStdString()); // by bytes: the temporary folder cannot remove such names
}

// A bitmap that ends early fails naming its file, in both directions, and nothing is written.
TEST_F(Transfer, AShortBitmapIsNamedInTheFailure)
{
    const std::string bitmap = bitmaps()[0];
    // Runs while the bitmap is still whole, to have a PNG for the import half of the test.
    ASSERT_EQ(exportAll(), 0) << errors.str();
    const std::string stem = core::namePart(bitmap).substr(0, core::namePart(bitmap).size() - 4);
    const std::string png = out + stem + ".png";
    QImage image(QString::fromStdString(png));
    // Gives the PNG a pixel of its own, so that the import has a change to bring in.
    image.setPixel(0, 0, qRgba(0x20, 0x40, 0x60, 255));
    ASSERT_TRUE(image.save(QString::fromStdString(png)));
    const std::string whole = bytesOf(bitmap);
    std::ofstream(bitmap, std::ios::binary | std::ios::trunc).write(whole.data(), std::streamsize(whole.size() / 2));
    // The cut file is the reference from here on: neither direction may repair it or shorten it
    // further.
    const std::string shortened = bytesOf(bitmap);
    const std::string pngBytes = bytesOf(png);
    for (const bool exporting : {true, false}) {
        SCOPED_TRACE(exporting ? "export" : "import");
        std::string failure;
        try {
            // The export needs force because the PNG already exists; otherwise it would be refused
            // for that and not for the short bitmap.
            exporting ? exportAll(true) : import({png});
        } catch (const std::exception& error) {
            failure = error.what();
        }
        EXPECT_EQ(failure, bitmap + ": Stream read error; nothing was written");
        EXPECT_EQ(bytesOf(bitmap), shortened);
        // Even with force the old PNG has to survive, so the bitmap must be found unreadable
        // before its PNG is replaced.
        EXPECT_EQ(bytesOf(png), pngBytes);
    }
}

TEST(TransferOptions, CommandLines)
{
    const cli::Invocation e = cli::parseArguments({"export", "item", "out", "--rows", "2..3", "--force"}, "/p/");
    EXPECT_EQ(e.command, cli::Command::Export);
    EXPECT_EQ(e.exportPng.outFolder, "out");
    EXPECT_EQ(e.exportPng.firstRow, 2);
    EXPECT_EQ(e.exportPng.lastRow, 3);
    EXPECT_TRUE(e.exportPng.force);
    const cli::Invocation i = cli::parseArguments({"import", "item", "a.png", "B.PNG", "--strict"}, "/p/");
    // The suffix is accepted in either case, and the names are kept as typed and in order.
    EXPECT_EQ(i.importPng.files, (std::vector<std::string>{"a.png", "B.PNG"}));
    EXPECT_TRUE(i.importPng.strict);
    // In turn: no output folder, one argument too many, row 0, no PNG, a file that is not a PNG,
    // and an unknown option. Row numbers therefore start at 1.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"export", "item"}, {"export", "item", "out", "more"}, {"export", "item", "out", "--rows", "0"},
             {"import", "item"}, {"import", "item", "a.bmp"}, {"import", "item", "a.png", "--what"}})
        EXPECT_THROW(cli::parseArguments(bad, "/p/"), cli::UsageError) << bad.back();
}
