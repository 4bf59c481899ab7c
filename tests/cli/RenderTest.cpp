#include "ScriptedDialogs.h"
#include "SpriteFixture.h"

#include "cli/Options.h"
#include "cli/Render.h"
#include "core/Composition.h"
#include "core/PTools.h"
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

#include <gtest/gtest.h>

#include <sstream>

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
    options.variants = {'f', 'm'};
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
        const cli::RenderedSheet sheet = cli::renderSheet(options, errors);
        ASSERT_EQ(sheet.failures, 0) << errors.str();
        ASSERT_EQ(sheet.columns, 12);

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
            for (int row = 0; row < sheet.columns; ++row) {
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

TEST_F(RenderFiles, JsonDescribesTheSheet)
{
    cli::RenderOptions options = sampleOptions();
    options.scale = 2;
    options.firstRow = 3;
    options.lastRow = 5;
    options.delayMs = 120;
    options.sheetPath = path("sheet.png");
    options.jsonPath = path("sheet.json");
    std::ostringstream errors;
    ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();

    const QImage sheet(QString::fromStdString(options.sheetPath));
    ASSERT_EQ(sheet.size(), QSize(3 * 161 * 2, 2 * 121 * 2));
    QFile file(QString::fromStdString(options.jsonPath));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonParseError parseError;
    const QJsonObject json = QJsonDocument::fromJson(file.readAll(), &parseError).object();
    ASSERT_EQ(parseError.error, QJsonParseError::NoError) << parseError.errorString().toStdString();
    const QJsonObject meta = json["meta"].toObject();
    EXPECT_EQ(meta["image"].toString(), "sheet.png");
    EXPECT_EQ(meta["size"].toObject()["w"].toInt(), sheet.width());
    EXPECT_EQ(meta["size"].toObject()["h"].toInt(), sheet.height());
    const QJsonObject frames = json["frames"].toObject();
    ASSERT_EQ(frames.size(), 6);

    // Rows 3..5 in the editor's row order; each rectangle holds that frame at twice the size.
    std::vector<std::string> files;
    core::FindFiles(kSampleItem, "*.bmp", files);
    cli::RenderOptions single = sampleOptions();
    const cli::RenderedSheet reference = cli::renderSheet(single, errors);
    for (int variant = 0; variant < 2; ++variant) {
        for (int k = 0; k < 3; ++k) {
            const std::string name = core::namePart(files[std::size_t(2 + k)]);
            const QString key = QString::fromStdString(std::string(variant ? "m/" : "f/") + name.substr(0, name.size() - 4));
            ASSERT_TRUE(frames.contains(key)) << key.toStdString();
            const QJsonObject frame = frames[key].toObject();
            const QJsonObject rect = frame["frame"].toObject();
            EXPECT_EQ(frame["duration"].toInt(), 120);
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
    const QJsonArray tags = meta["frameTags"].toArray();
    ASSERT_EQ(tags.size(), 2);
    EXPECT_EQ(tags[1].toObject()["from"].toInt(), 3);
    EXPECT_EQ(tags[1].toObject()["to"].toInt(), 5);
}

TEST_F(RenderFiles, GifFramesEqualTheSheet)
{
    cli::RenderOptions options = sampleOptions();
    options.background = 0x336699;
    options.sheetPath = path("sheet.png");
    options.gifPath = path("walk.gif");
    options.delayMs = 150;
    std::ostringstream errors;
    ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();
    EXPECT_EQ(errors.str(), ""); // exact colours: no reduction
    const QImage sheet(QString::fromStdString(options.sheetPath));

    QImageReader reader(QString::fromStdString(options.gifPath), "gif");
    ASSERT_TRUE(reader.supportsAnimation());
    EXPECT_EQ(reader.imageCount(), 12);
    EXPECT_EQ(reader.loopCount(), -1); // forever
    for (int frame = 0; frame < 12; ++frame) {
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << frame << ": " << reader.errorString().toStdString();
        EXPECT_EQ(reader.nextImageDelay(), 150);
        ASSERT_EQ(image.size(), QSize(2 * 161, 121));
        for (int variant = 0; variant < 2; ++variant) {
            for (int y = 0; y < 121; ++y) {
                for (int x = 0; x < 161; ++x)
                    ASSERT_EQ(image.pixel(variant * 161 + x, y) & 0xFFFFFFu, cellPixel(sheet, frame, variant, x, y))
                        << "frame " << frame << " variant " << variant << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(RenderFiles, GifOfManyColoursIsReducedWithAWarning)
{
    SpriteFixture fixture;
    const core::Bitmap puppy = gradientPuppy();
    SpriteFixture::write(puppy, fixture.female + "a_1.bmp");
    SpriteFixture::addAnchors(fixture.female, "a:1", 20, 0);
    SpriteFixture::write(SpriteFixture::solid(4, 4, 0x0000C0), fixture.items + "a_1.bmp");
    SpriteFixture::addAnchors(fixture.items, "a:1", 2, 0);
    cli::RenderOptions options = fixtureOptions(fixture);
    options.gifPath = path("many.gif");
    std::ostringstream errors;
    ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();
    EXPECT_NE(errors.str().find("warning: GIF frame 1 has more than 256 colours"), std::string::npos) << errors.str();
    QImageReader reader(QString::fromStdString(options.gifPath), "gif");
    const QImage image = reader.read();
    ASSERT_EQ(image.size(), QSize(161, 121));
    // The reduced frame stays close to the sheet.
    const QImage sheet(QString::fromStdString(options.sheetPath));
    const QRgb a = image.pixel(80, 60);
    const QRgb b = sheet.pixel(80, 60);
    EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)), 160);
}

// A frame that fails is named with the editor's text and left out; the rest is written.
// Both with few colours (a palette sheet) and with many (a 32-bit sheet).
TEST_F(RenderFiles, FailingFrameIsLeftOut)
{
    for (const bool manyColours : {false, true}) {
        SpriteFixture fixture;
        for (const char* name : {"a_1.bmp", "a_2.bmp"}) {
            SpriteFixture::write(manyColours ? gradientPuppy() : SpriteFixture::solid(10, 10, 0x808080), fixture.female + name);
            SpriteFixture::write(SpriteFixture::solid(4, 4, 0x0000C0), fixture.items + name);
        }
        SpriteFixture::writeText(fixture.female + "liste.txt", "");
        SpriteFixture::writeText(fixture.items + "liste.txt", "a:2\r\nCenterX: 1\r\nCenterY: 2x\r\n");
        cli::RenderOptions options = fixtureOptions(fixture);
        options.jsonPath = path("sheet.json");
        std::ostringstream errors;
        EXPECT_EQ(cli::runRender(options, errors), 1);
        EXPECT_NE(errors.str().find("kleid/liste.txt: ' 2x' is not a valid integer value (frame a_2.bmp, puppy_f)"), std::string::npos) << errors.str();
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
    }
}

// An output that cannot be written fails without leaving a partial file behind.
TEST_F(RenderFiles, UnwritableOutputLeavesNothing)
{
    cli::RenderOptions options = sampleOptions();
    options.sheetPath = path("missing-folder/sheet.png");
    options.jsonPath = path("sheet.json");
    std::ostringstream errors;
    EXPECT_EQ(cli::runRender(options, errors), 1);
    EXPECT_NE(errors.str().find("cannot write " + options.sheetPath), std::string::npos) << errors.str();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(options.jsonPath)));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{"sheet.json"});
}

} // namespace
