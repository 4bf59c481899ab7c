// render --layer outfit as a pack's maintainer runs it: the figure dressed in a whole
// outfit, a frame an item lacks, what the command line refuses, and the build cache
// following the outfit as the pack file changes it.
#include "CliRun.h"
#include "TempFolder.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

using cli_test::Outcome;
using cli_test::q;
using cli_test::runCli;

const std::string kProgramFolder = std::string(ZARVEL_BINARY_DIR) + "/";

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A pack of copies of the sample item, item k moved 6k pixels right so that they overlap in
// part, on the sample figure.
struct OutfitPack {
    TempFolder dir{"zarvel-outfit-render"};
    std::string pack = dir.folder() + "pack/";
    std::string out = dir.folder() + "out/";

    explicit OutfitPack(const std::string& outfits)
    {
        for (int k = 0; k < 3; ++k) {
            const std::string folder = pack + "i" + std::to_string(k) + "/";
            fs::create_directories(folder);
            fs::copy(kProgramFolder + "tep_kleider/kleid/", folder, fs::copy_options::recursive);
            std::string list = fileText(folder + "liste.txt");
            for (std::size_t at = 0; (at = list.find("CenterX: ", at)) != std::string::npos;) {
                at += 9;
                const std::size_t end = list.find('\r', at);
                list.replace(at, end - at, std::to_string(std::stoi(list.substr(at, end - at)) + 6 * k));
            }
            writeText(folder + "liste.txt", list);
        }
        setOutfits(outfits);
    }

    void setOutfits(const std::string& outfits) const
    {
        writeText(pack + "zarvel-pack.toml", "figure = \"" + kProgramFolder + "\"\n"
                                             "[colourways.blue]\n\"C83030\" = \"3366CC\"\n" + outfits);
    }

    Outcome render(const std::string& name, const QStringList& more) const
    {
        return runCli(QStringList{"render", q(pack), "--sheet", q(out + name + ".png"), "--json", q(out + name + ".json")}
                      + more);
    }

    // The cell of a key in a grid sheet written by render(name, ...).
    QImage cell(const std::string& name, const std::string& key) const
    {
        const QJsonObject frame = QJsonDocument::fromJson(QByteArray::fromStdString(fileText(out + name + ".json")))
                                      .object()["frames"]
                                      .toObject()[q(key)]
                                      .toObject()["frame"]
                                      .toObject();
        if (frame.isEmpty())
            return QImage();
        return QImage(q(out + name + ".png"))
            .copy(frame["x"].toInt(), frame["y"].toInt(), frame["w"].toInt(), frame["h"].toInt())
            .convertToFormat(QImage::Format_ARGB32);
    }
};

} // namespace

// The outfit's cells: every frame of the figure on both variants, keyed by the outfit's
// name, in the outfit's order (a behind item under the figure, a colourway applied); a
// frame an item lacks is drawn without it, with a warning, and equals the outfit without
// that item; an outfit of one item is that item's own render on the figure.
TEST(OutfitRender, TheFigureDressedFrameByFrame)
{
    OutfitPack f("[outfits.full]\nitems = [\"i2\", \"i0\", \"i1@blue\"]\nbehind = [\"i2\"]\n"
                 "[outfits.without]\nitems = [\"i2\", \"i0\"]\nbehind = [\"i2\"]\n"
                 "[outfits.front]\nitems = [\"i2\", \"i0\", \"i1@blue\"]\n"
                 "[outfits.one]\nitems = [\"i0\"]\n");
    fs::remove(f.pack + "i1/walk_3.bmp");
    const Outcome full = f.render("full", {"--outfit", "full", "--layer", "outfit", "--variant", "both"});
    ASSERT_EQ(full.status, 0) << full.err;
    EXPECT_NE(full.err.find("warning: the outfit full: i1@blue has no frame walk_3.bmp; drawn without it"),
              std::string::npos)
        << full.err;
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(fileText(f.out + "full.json"))).object();
    EXPECT_EQ(json["frames"].toObject().size(), 24);
    EXPECT_TRUE(json["animations"].toObject().contains("full/m/walk"));
    EXPECT_FALSE(json["meta"].toObject().contains("outfits")); // its keys name no item

    ASSERT_EQ(f.render("without", {"--outfit", "without", "--layer", "outfit", "--variant", "both"}).status, 0);
    ASSERT_EQ(f.render("front", {"--outfit", "front", "--layer", "outfit", "--variant", "both"}).status, 0);
    ASSERT_EQ(f.render("one", {"--outfit", "one", "--layer", "outfit", "--variant", "both"}).status, 0);
    ASSERT_EQ(runCli({"render", q(f.pack + "i0"), "--variant", "both", "--sheet", q(f.out + "both.png"), "--json",
                      q(f.out + "both.json")})
                  .status,
              0);
    for (const std::string variant : {"f/", "m/"}) {
        SCOPED_TRACE(variant);
        // The lacking frame is the outfit without the item; another frame is not.
        EXPECT_EQ(f.cell("full", "full/" + variant + "walk_3"), f.cell("without", "without/" + variant + "walk_3"));
        EXPECT_NE(f.cell("full", "full/" + variant + "walk_2"), f.cell("without", "without/" + variant + "walk_2"));
        // The behind item makes a difference where the figure covers it.
        EXPECT_NE(f.cell("full", "full/" + variant + "walk_2"), f.cell("front", "front/" + variant + "walk_2"));
        // An outfit of one item is that item on its figure.
        for (const std::string frame : {"sit_1", "walk_8"})
            EXPECT_EQ(f.cell("one", "one/" + variant + frame), f.cell("both", "i0/" + variant + frame));
    }
    // --rows picks among the figure's frames.
    ASSERT_EQ(f.render("rows", {"--outfit", "one", "--layer", "outfit", "--rows", "5..6"}).status, 0);
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(fileText(f.out + "rows.json")))
                  .object()["frames"]
                  .toObject()
                  .keys(),
              (QStringList{"one/f/walk_1", "one/f/walk_2"}));
}

// What the command line refuses, with exit status 2 and a text that says why.
TEST(OutfitRender, RefusedCommandLines)
{
    OutfitPack f("[outfits.w]\nitems = [\"i0\", \"i1@red\"]\n");
    const struct {
        QStringList args;
        const char* text;
    } cases[] = {
        {{"--layer", "outfit"}, "--layer outfit draws the figure dressed in an outfit: name it with --outfit NAME"},
        {{"--layer", "outfit", "--outfit", "summer"}, "no outfit 'summer'"},
        {{"--layer", "outfit", "--outfit", "w"}, "wears 'i1@red', but"},
        {{"--layer", "outfit", "--outfit", "w", "--shard", "1/2"}, "--shard has no items to split"},
        {{"--layer", "coat"}, "expected item, puppy, both or outfit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Outcome refused = f.render("x", c.args);
        EXPECT_EQ(refused.status, 2) << refused.err;
        EXPECT_NE(refused.err.find(c.text), std::string::npos) << refused.err;
    }
    EXPECT_FALSE(fs::exists(f.out + "x.png"));
}

// The build cache keys the outfit's cells by the outfit as the pack file wears it: a change
// of its order or of its behind list renders anew, and going back gives the first bytes.
TEST(OutfitRender, TheBuildCacheFollowsTheOutfit)
{
    OutfitPack f("[outfits.w]\nitems = [\"i0\", \"i1\"]\nbehind = [\"i1\"]\n");
    const QStringList args{"--outfit", "w", "--layer", "outfit"};
    ASSERT_EQ(f.render("w", args).status, 0);
    const std::string first = fileText(f.out + "w.png");
    for (const char* outfit : {"[outfits.w]\nitems = [\"i0\", \"i1\"]\n", "[outfits.w]\nitems = [\"i1\", \"i0\"]\n"}) {
        SCOPED_TRACE(outfit);
        f.setOutfits(outfit);
        ASSERT_EQ(f.render("w", args).status, 0);
        EXPECT_NE(fileText(f.out + "w.png"), first);
    }
    f.setOutfits("[outfits.w]\nitems = [\"i0\", \"i1\"]\nbehind = [\"i1\"]\n");
    ASSERT_EQ(f.render("w", args).status, 0);
    EXPECT_EQ(fileText(f.out + "w.png"), first);
}

// A bitmap of an outfit item that cannot be read fails its frame, named with its file as
// for any layer: nothing is written, or with --keep-going every other frame.
TEST(OutfitRender, AnUnreadableItemBitmapFailsItsFrame)
{
    OutfitPack f("[outfits.w]\nitems = [\"i0\", \"i1\", \"i2\"]\n");
    writeText(f.pack + "i1/walk_2.bmp", "not a bitmap");
    const Outcome failed = f.render("w", {"--outfit", "w", "--layer", "outfit"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("i1/walk_2.bmp: "), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("(frame walk_2.bmp, puppy_f)"), std::string::npos) << failed.err;
    EXPECT_FALSE(fs::exists(f.out + "w.png"));
    const Outcome kept = f.render("w", {"--outfit", "w", "--layer", "outfit", "--keep-going"});
    EXPECT_EQ(kept.status, 1);
    const QJsonObject frames =
        QJsonDocument::fromJson(QByteArray::fromStdString(fileText(f.out + "w.json"))).object()["frames"].toObject();
    EXPECT_EQ(frames.size(), 11);
    EXPECT_FALSE(frames.contains("w/f/walk_2"));
}
