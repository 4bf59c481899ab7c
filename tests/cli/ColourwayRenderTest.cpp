// Colourways as a pack's maintainer uses them: every item rendered in each of its
// colourways from its one folder, the nearest entry of a colour table with a warning (or a
// failure with --strict), and check's word on a colour no frame has.
#include "CliRun.h"
#include "SpriteFixture.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using zarvel::core::Bitmap;
using zarvel::core::PixelFormat;
using zarvel::core::TColor;

using cli_test::Outcome;

using cli_test::runCli;

using cli_test::q;

// TColor holds its bytes as 0xBBGGRR, while the pack file and the messages write RRGGBB: 0xC05020
// is red 20, green 50, blue C0, hence 2050C0.
constexpr TColor kBlue = 0xC05020;  // 2050C0
constexpr TColor kRed = 0x2020C0;   // C02020
constexpr TColor kGreen = 0x20C020; // 20C020

// A pack at the fixture's root (its own figure): a 24-bit scarf (kleid/) striped blue and
// grey, and an 8-bit hat (hut/) whose table holds blue and a darker red than the colourway's.
struct ColourwayPack : SpriteFixture {
    std::string hat = root + "hut/";
    std::string out = root + "out/";

    ColourwayPack()
    {
        std::filesystem::create_directories(hat);
        for (const std::string& puppy : {female, male})
            for (const char* key : {"walk:1", "walk:2"}) {
                // key + 5 steps over "walk:", so "walk:1" gives walk_1.bmp.
                write(solid(8, 8, 0x808080), puppy + "walk_" + (key + 5) + ".bmp");
                addAnchors(puppy, key, 0, 0);
            }
        PixelFormat table;
        table.bitsPerPixel = 8;
        // The entries are white, 2050C0 and C01818. C02020 is not among them; C01818 comes
        // closest, 8 away in green and in blue, where 2050C0 is A0 away in red alone.
        table.palette = {zarvel::core::clWhite, kBlue, 0x1818C0};
        for (const char* name : {"walk_1", "walk_2"}) {
            Bitmap scarf = solid(6, 4, kBlue);
            // The lower two of the four rows turn grey, a colour neither colourway maps, so a
            // recolouring that touched more than blue would show.
            scarf.fillRect(0, 2, 6, 4, 0x606060);
            write(scarf, items + name + ".bmp");
            Bitmap cap(4, 4, table);
            cap.fillRect(0, 0, 4, 4, kBlue);
            write(cap, hat + name + ".bmp");
        }
        for (const std::string& item : {items, hat})
            writeText(item + "liste.txt", "walk:1\r\nCenterX: -20\r\nCenterY: -20\r\nwalk:2\r\nCenterX: -30\r\nCenterY: -20\r\n");
        // red names no items and so covers both kleid and hut; green is limited to kleid.
        writeText(root + "zarvel-pack.toml", "figure = \".\"\nitems = [\"kleid\", \"hut\"]\n"
                                             "[colourways.red]\n\"2050C0\" = \"C02020\"\n"
                                             "[colourways.green]\nitems = [\"kleid\"]\n\"2050C0\" = \"20C020\"\n");
    }

    // Cuts one frame out of the sheet by the rectangle the JSON gives under its key. An unknown
    // key yields an empty object and is reported by name; the test then runs on, as gtest's ASSERT
    // macros need a function returning void.
    QImage cell(const QJsonObject& json, const QImage& sheet, const QString& key) const
    {
        const QJsonObject rect = json["frames"][key]["frame"].toObject();
        EXPECT_FALSE(rect.isEmpty()) << key.toStdString();
        return sheet.copy(rect["x"].toInt(), rect["y"].toInt(), rect["w"].toInt(), rect["h"].toInt());
    }
};

// A file that cannot be opened is a recorded failure and gives an empty object, as does text that
// is no JSON object.
QJsonObject readJson(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The picture with every pixel of one colour turned into another.
QImage recoloured(QImage image, QRgb from, QRgb to)
{
    // ARGB32 makes setPixel take a colour rather than a table index, and matches the sheet's
    // format, as QImages of different formats compare unequal. qRgb sets alpha to FF, so only
    // opaque pixels match `from`.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == from)
                image.setPixel(x, y, to);
    return image;
}

} // namespace

TEST(ColourwayRender, EveryItemInEachOfItsColourwaysFromItsOneFolder)
{
    ColourwayPack pack;
    const Outcome outcome = runCli({"render", q(pack.root), "--sheet", q(pack.out + "atlas.png"), "--json",
                                    q(pack.out + "atlas.json"), "--gif-per-animation", q(pack.out + "gifs")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const QJsonObject json = readJson(pack.out + "atlas.json");
    const QImage sheet = QImage(q(pack.out + "atlas.png")).convertToFormat(QImage::Format_ARGB32);
    QStringList keys = json["frames"].toObject().keys();
    keys.sort();
    // Two frames for each pairing: hut plain and red, kleid plain, green and red, ten keys in all.
    // '/' sorts before '@', which puts an item's own frames ahead of its colourways'.
    EXPECT_EQ(keys, (QStringList{"hut/f/walk_1", "hut/f/walk_2", "hut@red/f/walk_1", "hut@red/f/walk_2",
                                 "kleid/f/walk_1", "kleid/f/walk_2", "kleid@green/f/walk_1", "kleid@green/f/walk_2",
                                 "kleid@red/f/walk_1", "kleid@red/f/walk_2"}));
    for (const QString frame : {"f/walk_1", "f/walk_2"}) {
        const QImage own = pack.cell(json, sheet, "kleid/" + frame);
        // Without blue in the item's own cell, recoloured would hand it back as it was, and the
        // comparisons below would pass for a colourway that did nothing.
        ASSERT_NE(own, recoloured(own, qRgb(0x20, 0x50, 0xC0), qRgb(0xC0, 0x20, 0x20))); // blue is there
        // Whole cells are compared, so size, grey stripe and background must equal the plain
        // item's too.
        EXPECT_EQ(pack.cell(json, sheet, "kleid@red/" + frame), recoloured(own, qRgb(0x20, 0x50, 0xC0), qRgb(0xC0, 0x20, 0x20)));
        EXPECT_EQ(pack.cell(json, sheet, "kleid@green/" + frame),
                  recoloured(own, qRgb(0x20, 0x50, 0xC0), qRgb(0x20, 0xC0, 0x20)));
        // The hat's table lacks C02020: its nearest entry.
        EXPECT_EQ(pack.cell(json, sheet, "hut@red/" + frame),
                  recoloured(pack.cell(json, sheet, "hut/" + frame), qRgb(0x20, 0x50, 0xC0), qRgb(0xC0, 0x18, 0x18)));
    }
    EXPECT_NE(outcome.err.find("warning: " + pack.hat + " in the colourway red: C02020 is no colour of the table of "
                               "walk_1.bmp, walk_2.bmp; drawn as its nearest entry C01818"),
              std::string::npos)
        << outcome.err;
    for (const char* gif : {"kleid_f_walk.gif", "kleid@red_f_walk.gif", "kleid@green_f_walk.gif", "hut@red_f_walk.gif"})
        EXPECT_TRUE(std::filesystem::exists(pack.out + "gifs/" + gif)) << gif;
    // green lists kleid alone, so the hat gets no GIF in it.
    EXPECT_FALSE(std::filesystem::exists(pack.out + "gifs/hut@green_f_walk.gif"));
    // Nothing was copied into the pack.
    EXPECT_FALSE(std::filesystem::exists(pack.root + "kleid@red"));
}

TEST(ColourwayRender, StrictFailsWhereATableCannotHoldAColour)
{
    ColourwayPack pack;
    const Outcome outcome = runCli({"render", q(pack.root), "--sheet", q(pack.out + "atlas.png"), "--strict"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("the colour table cannot hold C02020 (its nearest entry: C01818) of the colourway red"),
              std::string::npos)
        << outcome.err;
    // The scarf could be drawn in red, yet the hat's failure keeps the whole sheet from being
    // written.
    EXPECT_NE(outcome.err.find("no output was written"), std::string::npos) << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(pack.out + "atlas.png"));
}

TEST(ColourwayRender, CheckWarnsOfAColourNoFrameOfItsItemsHas)
{
    ColourwayPack pack;
    // Blue is in both items, so the pack as built draws no remark; the hat's lack of C02020 is not
    // raised on check's standard output either.
    EXPECT_EQ(runCli({"check", q(pack.root)}).out.find("colourway"), std::string::npos);
    // 606060 is in the scarf only: the hat's colourway misses it, as it misses 123456.
    pack.writeText(pack.root + "zarvel-pack.toml", "figure = \".\"\nitems = [\"kleid\", \"hut\"]\n"
                                                   "[colourways.red]\n\"2050C0\" = \"C02020\"\n"
                                                   "[colourways.grey]\nitems = [\"hut\"]\n\"606060\" = \"707070\"\n"
                                                   "\"123456\" = \"654321\"\n\"2050C0\" = \"C02020\"\n");
    const Outcome outcome = runCli({"check", q(pack.root)});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find(pack.root + "zarvel-pack.toml:5: warning: the colourway grey maps 606060, 123456, "
                                           "which no frame of its items have [colourway-unused]"),
              std::string::npos)
        << outcome.out;
    EXPECT_EQ(outcome.out.find("colourway red"), std::string::npos) << outcome.out;
    // The warning alone left the status at 0; --error with its bracketed name turns the same
    // finding into status 1.
    EXPECT_EQ(runCli({"check", q(pack.root), "--error", "colourway-unused"}).status, 1);
}
