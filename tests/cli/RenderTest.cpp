#include "ScriptedDialogs.h"
#include "EntryFiles.h"
#include "SpriteFixture.h"

#include "cli/Options.h"
#include "cli/RenderRun.h"
#include "core/frame/Composition.h"
#include "core/files/PTools.h"
#include "ui/Unit1.h"
#include "ui/controls/ColorSwatch.h"
#include "ui/controls/FilenameEdit.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/SpeedButton.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <sstream>

#include <sys/stat.h>

using namespace zarvel;
using core::kPreviewHeight;
using core::kPreviewWidth;

namespace {

const std::string kProgramFolder = std::string(ZARVEL_BINARY_DIR) + "/";
const std::string kSampleItem = kProgramFolder + "tep_kleider/kleid/";

cli::RenderOptions sampleOptions()
{
    cli::RenderOptions options;
    options.itemFolder = kSampleItem;
    options.puppiesFolder = kProgramFolder;
    options.variants = {core::Variant::Female, core::Variant::Male};
    return options;
}

QRgb cellPixel(const QImage& sheet, int column, int row, int x, int y, int scale = 1)
{
    return sheet.pixel(column * kPreviewWidth * scale + x * scale, row * kPreviewHeight * scale + y * scale) & 0xFFFFFFu;
}

QRgb rgbOf(core::TColor c) { return qRgb(core::redOf(c), core::greenOf(c), core::blueOf(c)) & 0xFFFFFFu; }

// The first differing pixel of a sheet cell and a preview, or an empty text.
std::string firstDifference(const QImage& sheet, int column, int row, const core::Bitmap& preview)
{
    for (int y = 0; y < kPreviewHeight; ++y) {
        for (int x = 0; x < kPreviewWidth; ++x) {
            if (cellPixel(sheet, column, row, x, y) != rgbOf(preview.pixel(x, y)))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
        }
    }
    return {};
}

// The editor, offscreen, on the bundled samples: every row of both variants on each
// background and with a tint chosen in its colour dialog, against the command line's sheet.
TEST(Render, EveryFrameEqualsTheEditorsPreview)
{
    struct Look {
        const char* name;
        core::TColor background;
        ui::SpeedButton* ui::TForm1::*button;
        std::optional<core::TColor> tint;
    };
    const Look looks[] = {{"white", core::clWhite, &ui::TForm1::SpeedButton1, {}},
                          {"black", core::clBlack, &ui::TForm1::SpeedButton2, {}},
                          {"blue", core::clBlue, &ui::TForm1::SpeedButton3, {}},
                          {"blue, tinted", core::clBlue, &ui::TForm1::SpeedButton3, core::TColor(0x40C0F0)}};
    for (const Look& look : looks) {
        cli::RenderOptions options = sampleOptions();
        options.background = look.background;
        if (look.tint)
            options.tint = *look.tint;
        std::ostringstream errors;
        const sheet::RenderedSheet sheet = sheet::renderSheet(options, errors);
        ASSERT_EQ(sheet.failures, 0) << errors.str();
        ASSERT_EQ(sheet.rowsRendered, 12);

        ScriptedDialogs dialogs;
        ui::TForm1 form(kProgramFolder + "zarvel", dialogs);
        form.FilenameEdit1->setText(QString::fromStdString(kSampleItem + "liste.txt"));
        form.Button1->click();
        (form.*look.button)->click();
        if (look.tint) {
            dialogs.colors.push_back(*look.tint);
            form.handle([&] { form.Panel2Click(); });
            dialogs.errors.clear(); // no puppy to tint yet; the swatch keeps the colour for the switches
        }
        for (int variant = 0; variant < 2; ++variant) {
            if (variant == 1)
                form.CheckBox1->click(); // male
            for (int row = 0; row < sheet.rowsRendered; ++row) {
                form.ListBox1->setItemIndex(row);
                form.ListBox1->onClick();
                ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
                EXPECT_EQ(firstDifference(sheet.image, row, variant, form.Image1->picture()), "")
                    << look.name << ", variant " << variant << ", row " << row;
            }
        }
    }
}

// A 40 x 40 puppy of 1,600 colours: more than a palette sheet holds.
core::Bitmap gradientPuppy()
{
    core::PixelFormat format;
    format.bitsPerPixel = 24;
    core::Bitmap puppy(40, 40, format);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            puppy.setPixel(x, y, core::rgb(std::uint8_t(x * 6 + 1), std::uint8_t(y * 6 + 1), 0x80));
    return puppy;
}

struct RenderFiles : ::testing::Test {
    QTemporaryDir out;
    std::string path(const char* name) const { return out.path().toStdString() + "/" + name; }

    // Frames of the given names: the puppy (a grey 10 x 10 box unless given) and a red 4 x 4 item.
    static void writeFrames(const SpriteFixture& fixture, const std::vector<std::string>& names,
                            const core::Bitmap& puppy = SpriteFixture::solid(10, 10, 0x808080))
    {
        for (const std::string& name : names) {
            SpriteFixture::write(puppy, fixture.female + name);
            SpriteFixture::write(SpriteFixture::solid(4, 4, 0x0000C0), fixture.items + name);
        }
    }

    // The fixture's item on its puppies, untinted, into sheet.png.
    cli::RenderOptions fixtureOptions(const SpriteFixture& fixture) const
    {
        cli::RenderOptions options;
        options.itemFolder = fixture.items;
        options.puppiesFolder = fixture.root;
        options.tint = core::clWhite;
        options.sheetPath = path("sheet.png");
        return options;
    }
};

QJsonObject readJson(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    QJsonParseError parseError;
    const QJsonObject json = QJsonDocument::fromJson(file.readAll(), &parseError).object();
    EXPECT_EQ(parseError.error, QJsonParseError::NoError) << parseError.errorString().toStdString();
    return json;
}

QStringList stringsOf(const QJsonValue& value)
{
    QStringList strings;
    for (const QJsonValue& item : value.toArray())
        strings << item.toString();
    return strings;
}

// Rows 3..5 (sit_3, sit_4, walk_1) at twice the size, wrapped into rows of two frames,
// the JSON in another folder than the sheet.
TEST_F(RenderFiles, JsonDescribesTheSheet)
{
    cli::RenderOptions options = sampleOptions();
    options.scale = 2;
    options.firstRow = 3;
    options.lastRow = 5;
    options.columns = 2;
    options.delayMs = 120;
    ASSERT_TRUE(QDir(out.path()).mkpath("img") && QDir(out.path()).mkpath("meta"));
    options.sheetPath = path("img/sheet.png");
    options.jsonPath = path("meta/sheet.json");
    std::ostringstream errors;
    ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();

    const QImage sheet(QString::fromStdString(options.sheetPath));
    ASSERT_EQ(sheet.size(), QSize(2 * 161 * 2, 2 * 2 * 121 * 2)); // two rows of each variant
    const QJsonObject json = readJson(options.jsonPath);
    const QJsonObject meta = json["meta"].toObject();
    // The page by the name of its content, the same picture as the plain path.
    const std::string image = meta["image"].toString().toStdString();
    EXPECT_EQ(cli_test::untagged(image), "../img/sheet.png");
    EXPECT_NE(image, "../img/sheet.png");
    EXPECT_EQ(QImage(QString::fromStdString(path(("meta/" + image).c_str()))), sheet);
    EXPECT_EQ(meta["format"].toString(), "RGB888"); // no alpha in the PNG
    EXPECT_EQ(meta["size"].toObject()["w"].toInt(), sheet.width());
    EXPECT_EQ(meta["size"].toObject()["h"].toInt(), sheet.height());
    const QJsonObject frames = json["frames"].toObject();
    ASSERT_EQ(frames.size(), 6);

    // Each rectangle holds its frame at twice the size, at its place in the rows of two.
    cli::RenderOptions single = sampleOptions();
    const sheet::RenderedSheet reference = sheet::renderSheet(single, errors);
    const char* const names[] = {"sit_3", "sit_4", "walk_1"};
    for (int variant = 0; variant < 2; ++variant) {
        for (int k = 0; k < 3; ++k) {
            const QString key = QString(variant ? "m/" : "f/") + names[k];
            ASSERT_TRUE(frames.contains(key)) << key.toStdString();
            const QJsonObject frame = frames[key].toObject();
            const QJsonObject rect = frame["frame"].toObject();
            EXPECT_EQ(frame["duration"].toInt(), 120);
            EXPECT_EQ(rect["x"].toInt(), k % 2 * 322);
            EXPECT_EQ(rect["y"].toInt(), (variant * 2 + k / 2) * 242);
            EXPECT_EQ(rect["w"].toInt(), 322);
            EXPECT_EQ(rect["h"].toInt(), 242);
            const QImage cell = sheet.copy(rect["x"].toInt(), rect["y"].toInt(), 322, 242);
            for (int y = 0; y < 242; ++y) {
                for (int x = 0; x < 322; ++x) {
                    ASSERT_EQ(cell.pixel(x, y) & 0xFFFFFFu, cellPixel(reference.image, 2 + k, variant, x / 2, y / 2))
                        << key.toStdString() << " at " << x << "," << y;
                }
            }
        }
    }

    // Animations and tags per variant and animation, frames in row order.
    const QJsonObject animations = json["animations"].toObject();
    EXPECT_EQ(animations.keys(), (QStringList{"f/sit", "f/walk", "m/sit", "m/walk"}));
    EXPECT_EQ(stringsOf(animations["f/sit"]), (QStringList{"f/sit_3", "f/sit_4"}));
    EXPECT_EQ(stringsOf(animations["m/walk"]), QStringList{"m/walk_1"});
    QStringList tags;
    for (const QJsonValue& tag : meta["frameTags"].toArray()) {
        const QJsonObject t = tag.toObject();
        tags << QString("%1 %2..%3 %4").arg(t["name"].toString()).arg(t["from"].toInt()).arg(t["to"].toInt()).arg(t["direction"].toString());
    }
    EXPECT_EQ(tags, (QStringList{"f/sit 0..1 forward", "f/walk 2..2 forward", "m/sit 3..4 forward", "m/walk 5..5 forward"}));
}

// Names whose keys would print alike (one name in two cases; bytes that are not UTF-8)
// are keyed by their files; with index names the keys count in sheet order.
TEST_F(RenderFiles, FrameKeysStayDistinct)
{
    SpriteFixture fixture;
    writeFrames(fixture, {"a_1.BMP", "a_1.bmp", "b.bmp", "k\xE4_1.bmp", "k\xF6_1.bmp"});
    SpriteFixture::writeText(fixture.female + "liste.txt", "");
    SpriteFixture::writeText(fixture.items + "liste.txt", "");
    cli::RenderOptions options = fixtureOptions(fixture);
    options.jsonPath = path("sheet.json");
    std::ostringstream errors;
    ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();
    QJsonObject json = readJson(options.jsonPath);
    QJsonObject frames = json["frames"].toObject();
    const QStringList keys = {"f/a_1.BMP", "f/a_1.bmp", "f/b", "f/k\\xE4_1.bmp", "f/k\\xF6_1.bmp"};
    EXPECT_EQ(frames.keys(), keys);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(frames[keys[k]].toObject()["frame"].toObject()["x"].toInt(), k * 161) << keys[k].toStdString();
    QJsonObject animations = json["animations"].toObject();
    EXPECT_EQ(animations.keys(), (QStringList{"f/a", "f/b", "f/k\\xE4", "f/k\\xF6"}));
    EXPECT_EQ(stringsOf(animations["f/a"]), (QStringList{"f/a_1.BMP", "f/a_1.bmp"}));

    options.frameNames = cli::FrameNames::Index;
    ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();
    json = readJson(options.jsonPath);
    frames = json["frames"].toObject();
    EXPECT_EQ(frames.keys(), (QStringList{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(frames["3"].toObject()["frame"].toObject()["x"].toInt(), 3 * 161);
    animations = json["animations"].toObject();
    EXPECT_EQ(stringsOf(animations["f/a"]), (QStringList{"0", "1"}));
    EXPECT_EQ(stringsOf(animations["f/k\\xF6"]), QStringList{"4"});
}

// Empty pixels have alpha 0 in an RGBA sheet and in the GIF, where each frame is cleared
// before the next, so the first frame's puppy does not show through the second's.
TEST_F(RenderFiles, TransparentBackground)
{
    SpriteFixture fixture;
    writeFrames(fixture, {"a_1.bmp", "a_2.bmp"});
    SpriteFixture::addAnchors(fixture.female, "a:2", 40, 0); // a_1 at left 81, a_2 at 41; top 71
    SpriteFixture::writeText(fixture.items + "liste.txt", "");
    cli::RenderOptions options = fixtureOptions(fixture);
    options.transparent = true;
    options.jsonPath = path("sheet.json");
    options.gifPath = path("sheet.gif");
    std::ostringstream errors;
    ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();

    QFile png(QString::fromStdString(options.sheetPath));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QByteArray file = png.readAll();
    // RGB with alpha, or (few colours) a palette whose entries carry alpha.
    EXPECT_TRUE(int(file[25]) == 6 || (int(file[25]) == 3 && file.contains("tRNS"))) << int(file[25]);
    const QImage sheet(QString::fromStdString(options.sheetPath));
    EXPECT_EQ(qAlpha(sheet.pixel(0, 0)), 0);
    EXPECT_EQ(sheet.pixel(81, 71), qRgba(0x80, 0x80, 0x80, 255));
    EXPECT_EQ(sheet.pixel(161 + 41, 71), qRgba(0x80, 0x80, 0x80, 255));
    EXPECT_EQ(qAlpha(sheet.pixel(161 + 81, 71)), 0);
    EXPECT_EQ(qAlpha(sheet.pixel(80, 77)), 255); // the item on top (red 0x0000C0 is C0,0,0)
    EXPECT_EQ(readJson(options.jsonPath)["meta"].toObject()["format"].toString(), "RGBA8888");

    QImageReader reader(QString::fromStdString(options.gifPath), "gif");
    const QImage first = reader.read();
    const QImage second = reader.read();
    ASSERT_FALSE(second.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(qAlpha(first.pixel(0, 0)), 0);
    EXPECT_EQ(first.pixel(81, 71), qRgba(0x80, 0x80, 0x80, 255));
    EXPECT_EQ(second.pixel(41, 71), qRgba(0x80, 0x80, 0x80, 255));
    EXPECT_EQ(qAlpha(second.pixel(81, 71)), 0);
}

// The GIF shows the sheet's frames (found by the JSON's rectangles, the sheet wrapped into
// rows of five), and its running time stays within 10 ms of the JSON's durations at every
// frame although 125 ms is no whole number of hundredths.
TEST_F(RenderFiles, GifFramesAndTimesEqualTheSheet)
{
    cli::RenderOptions options = sampleOptions();
    options.background = 0x336699;
    options.columns = 5;
    options.sheetPath = path("sheet.png");
    options.gifPath = path("walk.gif");
    options.jsonPath = path("sheet.json");
    options.delayMs = 125;
    std::ostringstream errors;
    ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();
    EXPECT_EQ(errors.str(), ""); // exact colours: no reduction
    const QImage sheet(QString::fromStdString(options.sheetPath));
    const QJsonObject json = readJson(options.jsonPath);
    const QJsonObject animations = json["animations"].toObject();
    const QStringList frames[] = {stringsOf(animations["f/sit"]) + stringsOf(animations["f/walk"]),
                                  stringsOf(animations["m/sit"]) + stringsOf(animations["m/walk"])};
    ASSERT_EQ(frames[0].size(), 12);
    ASSERT_EQ(frames[1].size(), 12);
    int gifTime = 0;
    int jsonTime = 0;

    QImageReader reader(QString::fromStdString(options.gifPath), "gif");
    ASSERT_TRUE(reader.supportsAnimation());
    EXPECT_EQ(reader.imageCount(), 12);
    EXPECT_EQ(reader.loopCount(), -1); // forever
    for (int frame = 0; frame < 12; ++frame) {
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << frame << ": " << reader.errorString().toStdString();
        gifTime += reader.nextImageDelay();
        jsonTime += json["frames"][frames[0][frame]]["duration"].toInt();
        EXPECT_LE(std::abs(gifTime - jsonTime), 10) << "frame " << frame << ": " << gifTime << " against " << jsonTime;
        ASSERT_EQ(image.size(), QSize(2 * 161, 121));
        for (int variant = 0; variant < 2; ++variant) {
            const QJsonValue rect = json["frames"][frames[variant][frame]]["frame"];
            for (int y = 0; y < 121; ++y) {
                for (int x = 0; x < 161; ++x)
                    ASSERT_EQ(image.pixel(variant * 161 + x, y), sheet.pixel(rect["x"].toInt() + x, rect["y"].toInt() + y))
                        << "frame " << frame << " variant " << variant << " at " << x << "," << y;
            }
        }
    }
}

// A frame of more colours than a GIF frame holds is reduced, close to the sheet; on a
// transparent background exactly its empty pixels stay transparent.
TEST_F(RenderFiles, GifOfManyColoursIsReducedWithAWarning)
{
    SpriteFixture fixture;
    writeFrames(fixture, {"a_1.bmp"}, gradientPuppy());
    SpriteFixture::addAnchors(fixture.female, "a:1", 20, 0);
    SpriteFixture::addAnchors(fixture.items, "a:1", 2, 0);
    for (const bool transparent : {false, true}) {
        cli::RenderOptions options = fixtureOptions(fixture);
        options.transparent = transparent;
        options.gifPath = path("many.gif");
        std::ostringstream errors;
        ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();
        EXPECT_NE(errors.str().find("warning: GIF frame 1 has more than 256 colours"), std::string::npos) << errors.str();
        QImageReader reader(QString::fromStdString(options.gifPath), "gif");
        const QImage image = reader.read();
        ASSERT_EQ(image.size(), QSize(161, 121));
        const QImage sheet(QString::fromStdString(options.sheetPath));
        const QRgb a = image.pixel(80, 60);
        const QRgb b = sheet.pixel(80, 60);
        EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)), 160);
        for (int y = 0; y < 121; ++y) {
            for (int x = 0; x < 161; ++x)
                ASSERT_EQ(qAlpha(image.pixel(x, y)), qAlpha(sheet.pixel(x, y))) << transparent << " at " << x << "," << y;
        }
    }
}

// A frame that fails is named with the editor's text, and nothing is written. With
// --keep-going it is left out, the rest is written and the short animation is named. Both
// with few colours (a palette sheet) and with many (a 32-bit sheet).
TEST_F(RenderFiles, FailingFrameIsLeftOut)
{
    for (const bool manyColours : {false, true}) {
        SpriteFixture fixture;
        writeFrames(fixture, {"a_1.bmp", "a_2.bmp"}, manyColours ? gradientPuppy() : SpriteFixture::solid(10, 10, 0x808080));
        SpriteFixture::writeText(fixture.female + "liste.txt", "");
        SpriteFixture::writeText(fixture.items + "liste.txt", "a:2\r\nCenterX: 1\r\nCenterY: 2x\r\n");
        cli::RenderOptions options = fixtureOptions(fixture);
        options.jsonPath = path("sheet.json");
        for (const QString& name : QDir(out.path()).entryList(QDir::Files | QDir::Hidden))
            std::filesystem::remove(path(name.toStdString().c_str())); // the outputs of the case before
        std::ostringstream refused;
        EXPECT_EQ(cli::runRender(options, refused), 1);
        EXPECT_NE(refused.str().find("kleid/liste.txt: ' 2x' is not a valid integer value (frame a_2.bmp, puppy_f)\n"
                                     "zarvel-cli: 1 of 2 frames failed: no output was written"),
                  std::string::npos) << refused.str();
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

        options.keepGoing = true;
        std::ostringstream errors;
        EXPECT_EQ(cli::runRender(options, errors), 1);
        EXPECT_NE(errors.str().find("kleid/liste.txt: ' 2x' is not a valid integer value (frame a_2.bmp, puppy_f)"), std::string::npos) << errors.str();
        EXPECT_NE(errors.str().find("1 of 2 frames failed and were left out; short animations: f/a (1 of 2 frames)\n"),
                  std::string::npos) << errors.str();
        const QImage sheet(QString::fromStdString(options.sheetPath));
        ASSERT_EQ(sheet.size(), QSize(2 * 161, 121));
        EXPECT_EQ(sheet.format() == QImage::Format_Indexed8, !manyColours);
        EXPECT_EQ(qAlpha(sheet.pixel(0, 0)), 255);
        EXPECT_EQ(qAlpha(sheet.pixel(161, 0)), 0); // the failed frame's cell is empty
        if (manyColours) { // the puppy's placed pixel (0, 0) keeps its exact colour
            EXPECT_EQ(sheet.pixel(core::placementLeft(40, 0), core::placementTop(40, 0)) & 0xFFFFFFu, 0x010180u);
        }
        QFile file(QString::fromStdString(options.jsonPath));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject frames = QJsonDocument::fromJson(file.readAll()).object()["frames"].toObject();
        EXPECT_EQ(frames.keys(), QStringList{"f/a_1"});
        EXPECT_EQ(readJson(options.jsonPath)["meta"].toObject()["format"].toString(), "RGBA8888"); // the empty cell
    }
}

// With both variants in the GIF, a frame whose male picture fails keeps its place: the
// row's GIF frame still shows its female picture, and the rows after it stay in step.
TEST_F(RenderFiles, GifKeepsItsRowsInStepWhenAMaleFrameFails)
{
    SpriteFixture fixture;
    writeFrames(fixture, {"a_1.bmp", "a_2.bmp", "a_3.bmp"});
    for (const char* name : {"a_1.bmp", "a_2.bmp", "a_3.bmp"})
        SpriteFixture::write(SpriteFixture::solid(10, 10, 0x00A000), fixture.male + name);
    SpriteFixture::writeText(fixture.female + "liste.txt", "");
    SpriteFixture::writeText(fixture.male + "liste.txt", "a:2\r\nCenterX: 1\r\nCenterY: 2x\r\n");
    SpriteFixture::writeText(fixture.items + "liste.txt", "a:3\r\nCenterX: 3\r\nCenterY: 0\r\n");
    cli::RenderOptions options = fixtureOptions(fixture);
    options.variants = {core::Variant::Female, core::Variant::Male};
    options.keepGoing = true;
    options.gifPath = path("both.gif");
    std::ostringstream errors;
    EXPECT_EQ(cli::runRender(options, errors), 1);
    EXPECT_NE(errors.str().find("a_2.bmp"), std::string::npos) << errors.str();
    const QImage sheet = QImage(QString::fromStdString(options.sheetPath)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(sheet.size(), QSize(3 * 161, 2 * 121));

    QImageReader reader(QString::fromStdString(options.gifPath), "gif");
    ASSERT_EQ(reader.imageCount(), 3);
    for (int row = 0; row < 3; ++row) {
        const QImage frame = reader.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(frame.size(), QSize(2 * 161, 121)) << "row " << row;
        for (int variant = 0; variant < 2; ++variant) {
            if (row == 1 && variant == 1)
                continue; // the failed picture
            for (int y = 0; y < 121; ++y) {
                for (int x = 0; x < 161; ++x)
                    ASSERT_EQ(frame.pixel(variant * 161 + x, y) & 0xFFFFFFu,
                              sheet.pixel(row * 161 + x, variant * 121 + y) & 0xFFFFFFu)
                        << "row " << row << " variant " << variant << " at " << x << "," << y;
            }
        }
    }
}

// Options as typed on the command line: colours are RRGGBB (red first), and --rows takes
// N, N.., ..M and N..M, 1-based and inclusive.
TEST_F(RenderFiles, TypedOptionsChooseColoursAndRows)
{
    SpriteFixture fixture;
    writeFrames(fixture, {"a_1.bmp"});
    SpriteFixture::addAnchors(fixture.female, "a:1", 5, 0);
    SpriteFixture::addAnchors(fixture.items, "a:1", 2, 0);
    const cli::Invocation colours = cli::parseArguments(
        {"render", fixture.items, "--puppies", fixture.root, "--sheet", path("colours.png"), "--background", "FF0000",
         "--tint", "0080FF"},
        fixture.root);
    std::ostringstream errors;
    ASSERT_EQ(cli::runRender(colours.render, errors), 0) << errors.str();
    const QImage sheet(QString::fromStdString(colours.render.sheetPath));
    EXPECT_EQ(sheet.pixel(0, 0) & 0xFFFFFFu, 0xFF0000u);                   // the background: red
    const int puppyLeft = core::placementLeft(10, 5);
    const int puppyTop = core::placementTop(10, 0);
    EXPECT_EQ(sheet.pixel(puppyLeft, puppyTop) & 0xFFFFFFu, 0x008080u);   // grey 808080 tinted with 0080FF

    const struct {
        const char* rows;
        QStringList frames;
    } cases[] = {{"3", {"f/sit_3"}},
                 {"11..", {"f/walk_7", "f/walk_8"}},
                 {"..2", {"f/sit_1", "f/sit_2"}},
                 {"4..6", {"f/sit_4", "f/walk_1", "f/walk_2"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        const cli::Invocation invocation = cli::parseArguments(
            {"render", kSampleItem, "--sheet", path("rows.png"), "--json", path("rows.json"), "--rows", c.rows}, kProgramFolder);
        ASSERT_EQ(cli::runRender(invocation.render, errors), 0) << errors.str();
        // A sheet that changed is named by its content: the JSON names it.
        EXPECT_EQ(QImage(QString::fromStdString(cli_test::pictureOf(invocation.render.jsonPath))).width(),
                  161 * c.frames.size());
        QStringList keys = readJson(invocation.render.jsonPath)["frames"].toObject().keys();
        keys.sort();
        EXPECT_EQ(keys.join(" ").toStdString(), c.frames.join(" ").toStdString());
    }
}

// An animation is the frame name up to its last '_', and gets one tag for each run of its
// frames that lie together: another animation's frame between them splits the tag.
TEST_F(RenderFiles, AnimationsAndTagsFollowTheNames)
{
    const struct {
        const char* name;
        std::vector<std::string> files; // in row order
        QStringList animations;         // "NAME: KEY KEY ..."
        QStringList tags;               // "NAME FROM..TO", sorted
    } cases[] = {
        {"two underscores", {"walk_left_1.bmp", "walk_left_2.bmp", "walk_right_1.bmp"},
         {"f/walk_left: f/walk_left_1 f/walk_left_2", "f/walk_right: f/walk_right_1"},
         {"f/walk_left 0..1", "f/walk_right 2..2"}},
        {"interleaved", {"a_1.bmp", "a_1x_1.bmp", "a_2.bmp"},
         {"f/a: f/a_1 f/a_2", "f/a_1x: f/a_1x_1"},
         {"f/a 0..0", "f/a 2..2", "f/a_1x 1..1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteFixture fixture;
        writeFrames(fixture, c.files);
        SpriteFixture::writeText(fixture.female + "liste.txt", "");
        SpriteFixture::writeText(fixture.items + "liste.txt", "");
        cli::RenderOptions options = fixtureOptions(fixture);
        options.jsonPath = path("sheet.json");
        std::ostringstream errors;
        ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();
        const QJsonObject json = readJson(options.jsonPath);
        QStringList animations;
        const QJsonObject byName = json["animations"].toObject();
        for (const QString& name : byName.keys())
            animations << name + ": " + stringsOf(byName[name]).join(' ');
        EXPECT_EQ(animations.join(" | ").toStdString(), c.animations.join(" | ").toStdString());
        QStringList tags;
        for (const QJsonValue& tag : json["meta"]["frameTags"].toArray())
            tags << QString("%1 %2..%3").arg(tag["name"].toString()).arg(tag["from"].toInt()).arg(tag["to"].toInt());
        tags.sort();
        EXPECT_EQ(tags.join(" | ").toStdString(), c.tags.join(" | ").toStdString());
    }
}

// meta.image is a relative URL that leads from the JSON's path, as given, to the sheet:
// worked out without resolving links (the JSON's folder here is a link to a deeper one),
// with what a URL would misread percent-encoded.
TEST_F(RenderFiles, ImageIsARelativeUrlOfThePathsAsGiven)
{
    ASSERT_TRUE(QDir(out.path()).mkpath("pub") && QDir(out.path()).mkpath("elsewhere/deep/meta"));
    ASSERT_TRUE(QFile::link(out.path() + "/elsewhere/deep/meta", out.path() + "/pub/meta"));
    const struct {
        const char* sheet; // below the output folder
        const char* json;
        const char* image;
    } cases[] = {
        {"pub/a#b c%d?.png", "pub/meta/s.json", "../a%23b%20c%25d%3F.png"},
        {"pub/meta/x:1\xC3\xA4.png", "pub/meta/s.json", "x%3A1\xC3\xA4.png"},
        {"pub/meta/x:1.png", "pub/s.json", "meta/x:1.png"},
        {"pub/k\xE4[1].png", "pub/s.json", "k%E4%5B1%5D.png"},
    };
    SpriteFixture fixture;
    writeFrames(fixture, {"a_1.bmp"});
    SpriteFixture::writeText(fixture.female + "liste.txt", "");
    SpriteFixture::writeText(fixture.items + "liste.txt", "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        cli::RenderOptions options = fixtureOptions(fixture);
        options.sheetPath = path(c.sheet);
        options.jsonPath = path(c.json);
        std::ostringstream errors;
        ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();
        const QString image = readJson(options.jsonPath)["meta"].toObject()["image"].toString();
        EXPECT_EQ(cli_test::untagged(image.toStdString()), c.image);
        const QUrl url(image, QUrl::StrictMode);
        ASSERT_TRUE(url.isValid() && url.isRelative()) << url.errorString().toStdString();
        if (QString::fromStdString(options.sheetPath).toStdString() == options.sheetPath) { // a UTF-8 path
            EXPECT_EQ(cli_test::untagged(
                          QUrl::fromLocalFile(QString::fromStdString(options.jsonPath)).resolved(url).toLocalFile().toStdString()),
                      options.sheetPath);
        }
        std::filesystem::remove(options.sheetPath); // names QTemporaryDir cannot decode
    }
}

// Rendering again over earlier outputs keeps their permissions.
TEST_F(RenderFiles, RenderingAgainKeepsPermissions)
{
    SpriteFixture fixture;
    writeFrames(fixture, {"a_1.bmp"});
    SpriteFixture::writeText(fixture.female + "liste.txt", "");
    SpriteFixture::writeText(fixture.items + "liste.txt", "");
    cli::RenderOptions options = fixtureOptions(fixture);
    options.jsonPath = path("sheet.json");
    std::ostringstream errors;
    ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();
    ASSERT_EQ(::chmod(options.sheetPath.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(options.jsonPath.c_str(), 0640), 0);
    ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();
    struct stat sheet {};
    struct stat json {};
    ASSERT_EQ(::stat(options.sheetPath.c_str(), &sheet), 0);
    ASSERT_EQ(::stat(options.jsonPath.c_str(), &json), 0);
    EXPECT_EQ(sheet.st_mode & 07777, 0600u);
    EXPECT_EQ(json.st_mode & 07777, 0640u);
}

// An output that cannot be written fails, and none of the outputs is put in place: no
// file and no temporary file is left behind, whichever output fails. (A missing folder is
// made; one that is a file cannot be.)
TEST_F(RenderFiles, OutputsAreWrittenAllOrNone)
{
    std::ofstream(path("not-a-folder")) << "a file";
    for (const char* failing : {"--sheet", "--json", "--gif"}) {
        cli::RenderOptions options = sampleOptions();
        const std::string missing = path("not-a-folder/out");
        options.sheetPath = failing == std::string("--sheet") ? missing + ".png" : path("sheet.png");
        options.jsonPath = failing == std::string("--json") ? missing + ".json" : path("sheet.json");
        options.gifPath = failing == std::string("--gif") ? missing + ".gif" : path("sheet.gif");
        std::ostringstream errors;
        EXPECT_EQ(cli::runRender(options, errors), 1) << failing;
        EXPECT_NE(errors.str().find("Cannot create file \"" + missing), std::string::npos) << errors.str();
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"not-a-folder"}) << failing;
    }
}

// A rename that fails after others succeeded (a sticky folder's file of another user, an
// output swapped for a folder, a full disk): every old output is put back byte for byte, a
// new one is removed, and no temporary or kept old file is left.
TEST_F(RenderFiles, FailingRenameLeavesEveryOldOutputAsItWas)
{
    SpriteFixture fixture;
    writeFrames(fixture, {"a_1.bmp", "a_2.bmp"});
    SpriteFixture::writeText(fixture.female + "liste.txt", "");
    SpriteFixture::writeText(fixture.items + "liste.txt", "");
    cli::RenderOptions options = fixtureOptions(fixture);
    options.jsonPath = path("sheet.json");
    options.gifPath = path("sheet.gif");
    const std::map<std::string, std::string> old{{"sheet.png", "old sheet"}, {"sheet.json", "{\"old\": 1}\n"}};
    // Renamed in order: the sheet by its content's name, its plain copy, the GIF, the JSON.
    for (const std::size_t failing : {2u, 3u}) {
        SCOPED_TRACE("rename " + std::to_string(failing) + " fails");
        for (const auto& [name, bytes] : old)
            SpriteFixture::writeText(path(name.c_str()), bytes);
        std::ostringstream errors;
        const auto hook = [&](std::size_t index, const std::string&) { return index == failing ? EPERM : 0; };
        EXPECT_EQ(cli::runRender(options, errors, hook), 1);
        // The entry (the JSON) is put in place after the files it names: the sheet, the GIF.
        const std::string failed = failing == 2 ? options.gifPath : options.jsonPath;
        EXPECT_EQ(errors.str(), "zarvel-cli: Cannot create file \"" + failed
                                    + "\". Operation not permitted; no output was replaced\n");
        std::map<std::string, std::string> now;
        for (const QString& name : QDir(out.path()).entryList(QDir::Files | QDir::Hidden)) {
            QFile file(out.path() + "/" + name);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            now[name.toStdString()] = file.readAll().toStdString();
        }
        EXPECT_EQ(now, old);
    }
    std::ostringstream errors;
    EXPECT_EQ(cli::runRender(options, errors), 0) << errors.str();
    QStringList expected{"sheet.gif", "sheet.json", "sheet.png", "sheet.zarvel-outputs.json",
                         QString::fromStdString(std::filesystem::path(cli_test::pictureOf(options.jsonPath)).filename().string())};
    expected.sort();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), expected);
}

} // namespace
