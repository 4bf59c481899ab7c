// Outputs for games: layers, several items in one atlas, trimmed and packed pages, a GIF
// per animation and per-animation delays.
#include "SpriteFixture.h"

#include "cli/Options.h"
#include "cli/RenderRun.h"
#include "core/frame/Composition.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

using namespace zarvel;

namespace {

// Both folders end in a slash, because paths are made from them by plain concatenation.
const std::string kProgramFolder = std::string(ZARVEL_BINARY_DIR) + "/";
const std::string kSampleItem = kProgramFolder + "tep_kleider/kleid/";

// A file that cannot be opened is recorded as a failure without ending the test, and bad JSON
// gives an empty object, so later lookups find nothing and fail on their own checks.
QJsonObject readJson(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A value that is missing or not an array gives an empty list, which then differs from the names a
// test expects.
QStringList stringsOf(const QJsonValue& value)
{
    QStringList strings;
    for (const QJsonValue& item : value.toArray())
        strings << item.toString();
    return strings;
}

// A temporary folder holding copies of the sample item named as asked, and the outputs.
struct Atlas : ::testing::Test {
    // Declared before root, whose initial value is read from it: members are initialised in the
    // order of declaration. The folder is deleted with the fixture, so no test sees another's
    // outputs.
    QTemporaryDir dir;
    std::string root = dir.path().toStdString() + "/";

    std::string item(const std::string& name) const
    {
        const std::string folder = root + "items/" + name + "/";
        // Copied only on the first request in a test; a later request for the same name returns
        // the folder already there. The folder's name matters, since the keys of an atlas with
        // several items begin with it.
        if (!std::filesystem::exists(folder)) {
            std::filesystem::create_directories(folder);
            std::filesystem::copy(kSampleItem, folder);
        }
        return folder;
    }

    // Both variants of the given items, transparent, into atlas.png and atlas.json.
    cli::RenderOptions options(const std::vector<std::string>& names) const
    {
        cli::RenderOptions options;
        for (const std::string& name : names)
            options.itemFolders.push_back(item(name));
        options.itemFolder = options.itemFolders.front();
        options.puppiesFolder = kProgramFolder;
        options.variants = {core::Variant::Female, core::Variant::Male};
        options.transparent = true;
        options.sheetPath = root + "atlas.png";
        options.jsonPath = root + "atlas.json";
        return options;
    }
};

sheet::RenderedSheet render(cli::RenderOptions options, core::Layer layer)
{
    options.layer = layer;
    std::ostringstream errors;
    sheet::RenderedSheet sheet = sheet::renderSheet(options, errors);
    EXPECT_EQ(sheet.failures, 0) << errors.str();
    sheet.image = sheet.image.convertToFormat(QImage::Format_ARGB32);
    return sheet;
}

// The puppy layer's cell with the item layer's cell drawn over it is the whole frame's
// cell, for both variants: on the sample item, and on an item with pure black pixels (left
// out, as the whole frame leaves them) over a tinted puppy.
TEST_F(Atlas, PuppyLayerUnderItemLayerIsTheWholeFrame)
{
    SpriteFixture fixture;
    for (const std::string& folder : {fixture.female, fixture.male})
        SpriteFixture::write(SpriteFixture::solid(12, 12, 0x90A0B0), folder + "a_1.bmp");
    core::Bitmap item = SpriteFixture::solid(6, 6, 0x2040C0);
    item.fillRect(1, 1, 2, 2, core::clBlack);
    SpriteFixture::write(item, fixture.items + "a_1.bmp");
    for (const std::string& folder : {fixture.female, fixture.male, fixture.items})
        SpriteFixture::addAnchors(folder, "a:1", 3, 2);

    for (const auto& [itemFolder, puppies] : {std::pair(kSampleItem, kProgramFolder), std::pair(fixture.items, fixture.root)}) {
        cli::RenderOptions options;
        options.itemFolder = itemFolder;
        options.puppiesFolder = puppies;
        options.variants = {core::Variant::Female, core::Variant::Male};
        options.transparent = true;
        const sheet::RenderedSheet both = render(options, core::Layer::Both);
        const sheet::RenderedSheet puppy = render(options, core::Layer::Puppy);
        const sheet::RenderedSheet items = render(options, core::Layer::Item);
        ASSERT_EQ(puppy.image.size(), both.image.size());
        ASSERT_EQ(items.image.size(), both.image.size());
        int itemPixels = 0;
        int puppyPixels = 0;
        for (int y = 0; y < both.image.height(); ++y) {
            for (int x = 0; x < both.image.width(); ++x) {
                const QRgb over = items.image.pixel(x, y);
                const QRgb under = puppy.image.pixel(x, y);
                ASSERT_TRUE(qAlpha(over) == 0 || qAlpha(over) == 255);
                itemPixels += qAlpha(over) != 0;
                puppyPixels += qAlpha(under) != 0;
                ASSERT_EQ(qAlpha(over) != 0 ? over : under, both.image.pixel(x, y)) << itemFolder << " at " << x << "," << y;
            }
        }
        EXPECT_GT(itemPixels, 0);
        EXPECT_GT(puppyPixels, itemPixels / 4); // the item does not hide its whole puppy
    }
}

// A layer alone is transparent, unless --background gives it one.
TEST(AtlasOptions, LayerAloneIsTransparentUnlessABackgroundIsGiven)
{
    // Appends the options under test to a fixed valid command, so that each expectation differs
    // only in them.
    const auto parse = [](std::vector<std::string> extra) {
        std::vector<std::string> args{"render", "kleid", "--sheet", "a.png"};
        args.insert(args.end(), extra.begin(), extra.end());
        return cli::parseArguments(args, "/p/").render;
    };
    EXPECT_TRUE(parse({"--layer", "item"}).transparent);
    // The value joined by an equals sign must be read like one given as the next argument.
    EXPECT_TRUE(parse({"--layer=puppy"}).transparent);
    EXPECT_FALSE(parse({"--layer", "both"}).transparent);
    // The background given wins over the transparency that a single layer brings by itself.
    EXPECT_FALSE(parse({"--layer", "item", "--background", "blue"}).transparent);
    EXPECT_EQ(parse({"--layer", "item"}).layer, core::Layer::Item);
}

// Invalid combinations are usage errors that say what is wrong.
TEST(AtlasOptions, RefusedCommandLines)
{
    // Each row holds the arguments added to a valid command and a part of the message expected. In
    // the row with `100,sit=49` the first delay is acceptable, so the message must quote only the
    // part at fault.
    const struct {
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {{"a/hat", "b/hat"}, "have the same name"},
        {{"hat", "coat", "--prefix", "p"}, "--prefix names the keys of one item"},
        {{"hat", "--prefix="}, "an empty --prefix"},
        {{"hat", "--trim"}, "needs --background transparent"},
        {{"hat", "--padding", "2"}, "add --pack or --trim"},
        {{"hat", "--layer", "hat"}, "invalid layer"},
        {{"hat", "--delay", "walk="}, "invalid delay 'walk='"},
        {{"hat", "--delay", "=100"}, "invalid delay '=100'"},
        {{"hat", "--delay", "100,sit=49"}, "invalid delay 'sit=49'"},
        {{"hat", "--pack", "--max-size", "0"}, "invalid maximum size"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"render", "--sheet", "a.png"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        try {
            cli::parseArguments(args, "/p/");
            // Reached only when the parser accepted the arguments. The failure does not end the
            // loop, so the remaining rows are still tried.
            ADD_FAILURE() << c.text;
        } catch (const cli::UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.text), std::string::npos) << error.what();
        }
    }
    // The bare number is the delay for animations without one of their own, and it may stand
    // anywhere in the list: here 120 lies between two named delays.
    const cli::RenderOptions delays
        = cli::parseArguments({"render", "hat", "--sheet", "a.png", "--delay", "sit=250,120,walk=100"}, "/p/").render;
    EXPECT_EQ(delays.delayMs, 120);
    EXPECT_EQ(delays.animationDelays, (std::map<std::string, int>{{"sit", 250}, {"walk", 100}}));
}

// What the pages of a packed render hold, read back: each page's JSON and image.
struct Page {
    QJsonObject json;
    QImage image;
};

std::vector<Page> readPages(const std::string& folder, int pages)
{
    std::vector<Page> read;
    for (int p = 0; p < pages; ++p) {
        const std::string suffix = p == 0 ? "" : "-" + std::to_string(p);
        Page page{readJson(folder + "atlas" + suffix + ".json"), {}};
        const QString image = page.json["meta"].toObject()["image"].toString();
        page.image = QImage(QString::fromStdString(folder) + image)
                         .convertToFormat(QImage::Format_ARGB32);
        read.push_back(page);
    }
    return read;
}

// Serves both `frame` and `spriteSourceSize`, which share these four fields; a missing field
// counts as 0.
QRect rectOf(const QJsonValue& rect)
{
    return QRect(rect["x"].toInt(), rect["y"].toInt(), rect["w"].toInt(), rect["h"].toInt());
}

// The cell of frame "VARIANT/NAME" in a sheet of the sample item rendered at `scale`.
QImage cellOf(const sheet::RenderedSheet& sheet, const QString& frame, int scale = 1)
{
    for (const sheet::SheetFrame& f : sheet.frames) {
        if (QString(f.variant == 0 ? "f/" : "m/") + QString::fromStdString(f.name).chopped(4) == frame)
            return sheet.image.copy(f.x, f.y, 161 * scale, 121 * scale);
    }
    ADD_FAILURE() << "no frame " << frame.toStdString();
    return {};
}

// Frame `key` of a page as its JSON tells it: the pixels of its rectangle drawn at its
// spriteSourceSize into an empty cell of its sourceSize. Fully transparent pixels carry the
// colour bled from their neighbours, and are empty here.
QImage reassembled(const Page& page, const QString& key)
{
    const QJsonObject frame = page.json["frames"][key].toObject();
    const QRect rect = rectOf(frame["frame"]);
    const QRect source = rectOf(frame["spriteSourceSize"]);
    EXPECT_EQ(source.size(), rect.size()) << key.toStdString();
    QImage cell(frame["sourceSize"]["w"].toInt(), frame["sourceSize"]["h"].toInt(), QImage::Format_ARGB32);
    cell.fill(0);
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x) {
            const QRgb pixel = page.image.pixel(rect.x() + x, rect.y() + y);
            cell.setPixel(source.x() + x, source.y() + y, qAlpha(pixel) == 0 ? QRgb(0) : pixel);
        }
    return cell;
}

// Two items in one atlas, stacked and packed: every key and animation starts with its
// item's folder name, none meets another, and every frame's rectangle holds that item's
// own cell; --prefix does the same for one item.
TEST_F(Atlas, KeysAndAnimationsOfTwoItemsAreDistinct)
{
    // The second item stands higher in every frame, so that no frame of it is one of the first.
    std::string list = SpriteFixture::readText(item("coat") + "liste.txt");
    for (std::size_t at = 0; (at = list.find("CenterY: ", at)) != std::string::npos;) {
        at += 9;
        const std::size_t end = list.find('\r', at);
        list.replace(at, end - at, std::to_string(std::stoi(list.substr(at, end - at)) + 10));
    }
    SpriteFixture::writeText(item("coat") + "liste.txt", list);
    const std::map<QString, sheet::RenderedSheet> alone = {{"hat", render(options({"hat"}), core::Layer::Both)},
                                                         {"coat", render(options({"coat"}), core::Layer::Both)}};
    for (const bool pack : {false, true}) {
        SCOPED_TRACE(pack ? "packed" : "stacked");
        cli::RenderOptions options = this->options({"hat", "coat"});
        options.pack = pack;
        std::ostringstream errors;
        ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();
        const QJsonObject json = readJson(options.jsonPath);
        const QStringList keys = json["frames"].toObject().keys();
        ASSERT_EQ(keys.size(), 2 * 24);
        // Every rectangle holds its own item's frame as that item renders alone.
        const Page page = readPages(root, 1).front();
        for (const QString& key : keys)
            ASSERT_EQ(reassembled(page, key), cellOf(alone.at(key.section('/', 0, 0)), key.section('/', 1)))
                << key.toStdString();
        for (const QString& key : keys)
            EXPECT_TRUE(key.startsWith("hat/f/") || key.startsWith("hat/m/") || key.startsWith("coat/f/")
                        || key.startsWith("coat/m/"))
                << key.toStdString();
        const QJsonObject animations = json["animations"].toObject();
        EXPECT_EQ(animations.keys(), (QStringList{"coat/f/sit", "coat/f/walk", "coat/m/sit", "coat/m/walk", "hat/f/sit",
                                                  "hat/f/walk", "hat/m/sit", "hat/m/walk"}));
        EXPECT_EQ(stringsOf(animations["coat/m/sit"]),
                  (QStringList{"coat/m/sit_1", "coat/m/sit_2", "coat/m/sit_3", "coat/m/sit_4"}));
        std::set<QString> tags;
        for (const QJsonValue& tag : json["meta"]["frameTags"].toArray())
            tags.insert(tag["name"].toString());
        EXPECT_EQ(tags.size(), 8u);
    }
    cli::RenderOptions options = this->options({"hat"});
    options.prefix = "wardrobe/hat";
    std::ostringstream errors;
    ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();
    const QJsonObject json = readJson(options.jsonPath);
    EXPECT_TRUE(json["frames"].toObject().contains("wardrobe/hat/m/walk_8"));
    EXPECT_TRUE(json["animations"].toObject().contains("wardrobe/hat/f/sit"));
}

// Two items trimmed into pages of at most 256 pixels, and into one page, also at scale 2:
// each frame drawn at its spriteSourceSize gives back its untrimmed cell; frames keep
// `padding` empty pixels apart and their edges extruded; pages name each other; an
// animation stays on one page; identical frames of one page share their pixels.
TEST_F(Atlas, TrimmedPagesGiveBackTheCells)
{
    for (const auto& [maxSize, scale] : {std::pair{256, 1}, std::pair{4096, 1}, std::pair{4096, 2}}) {
        SCOPED_TRACE("--max-size " + std::to_string(maxSize) + " --scale " + std::to_string(scale));
        cli::RenderOptions alone = this->options({"hat"});
        alone.scale = scale;
        const sheet::RenderedSheet reference = render(alone, core::Layer::Both);
        cli::RenderOptions options = this->options({"hat", "coat"});
        const std::string folder = root + std::to_string(maxSize) + "x" + std::to_string(scale) + "/";
        std::filesystem::create_directories(folder);
        options.sheetPath = folder + "atlas.png";
        options.jsonPath = folder + "atlas.json";
        options.trim = true;
        options.padding = 2;
        options.extrude = 1;
        options.maxSize = maxSize;
        options.scale = scale;
        std::ostringstream errors;
        ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();
        int pages = 1;
        while (QFile::exists(QString::fromStdString(folder + "atlas-" + std::to_string(pages) + ".png")))
            ++pages;
        EXPECT_EQ(pages > 1, maxSize == 256) << pages;
        EXPECT_TRUE(QFile::exists(QString::fromStdString(options.sheetPath))) << "the first page keeps the name given";
        EXPECT_FALSE(QFile::exists(QString::fromStdString(folder + "atlas-0.png")));
        const std::vector<Page> read = readPages(folder, pages);
        std::set<QString> keys;
        std::set<QString> animations;
        for (std::size_t p = 0; p < read.size(); ++p) {
            const Page& page = read[p];
            EXPECT_EQ(page.image.size(), QSize(page.json["meta"]["size"]["w"].toInt(), page.json["meta"]["size"]["h"].toInt()));
            EXPECT_LE(std::max(page.image.width(), page.image.height()), maxSize);
            QStringList related;
            for (std::size_t other = 0; other < read.size(); ++other) {
                if (other != p)
                    related << (other == 0 ? QString("atlas.json") : QString("atlas-%1.json").arg(other));
            }
            EXPECT_EQ(stringsOf(page.json["meta"]["related_multi_packs"]), related);

            const QJsonObject frames = page.json["frames"].toObject();
            std::vector<QRect> distinct;
            for (const QString& key : frames.keys()) {
                keys.insert(key);
                const QJsonObject frame = frames[key].toObject();
                EXPECT_TRUE(frame["trimmed"].toBool());
                EXPECT_EQ(frame["sourceSize"]["w"].toInt(), 161 * scale);
                EXPECT_EQ(frame["sourceSize"]["h"].toInt(), 121 * scale);
                const QRect rect = rectOf(frame["frame"]);
                ASSERT_EQ(reassembled(page, key), cellOf(reference, key.section('/', 1), scale)) << key.toStdString();
                // Fully transparent pixels carry the colour bled from their neighbours.
                const auto visible = [&](int x, int y) {
                    const QRgb pixel = page.image.pixel(x, y);
                    return qAlpha(pixel) == 0 ? QRgb(0) : pixel;
                };
                // The edges repeated one pixel outward, all round.
                const QRect grown = rect.adjusted(-1, -1, 1, 1);
                for (int y = grown.top(); y <= grown.bottom(); ++y) {
                    for (int x = grown.left(); x <= grown.right(); ++x) {
                        const int inX = std::clamp(x, rect.left(), rect.right());
                        const int inY = std::clamp(y, rect.top(), rect.bottom());
                        ASSERT_EQ(visible(x, y), visible(inX, inY)) << key.toStdString();
                    }
                }
                if (std::find(distinct.begin(), distinct.end(), rect) == distinct.end())
                    distinct.push_back(rect);
            }
            for (std::size_t a = 0; a < distinct.size(); ++a) {
                for (std::size_t b = a + 1; b < distinct.size(); ++b) {
                    EXPECT_FALSE(distinct[a].adjusted(-1, -1, 1 + 2, 1 + 2).intersects(distinct[b].adjusted(-1, -1, 1 + 2, 1 + 2)))
                        << "frames closer than the padding";
                    EXPECT_NE(page.image.copy(distinct[a]), page.image.copy(distinct[b])) << "the same pixels stored twice";
                }
            }
            const QJsonObject pageAnimations = page.json["animations"].toObject();
            for (const QString& animation : pageAnimations.keys()) {
                EXPECT_TRUE(animations.insert(animation).second) << animation.toStdString() << " on two pages";
                for (const QString& key : stringsOf(pageAnimations[animation]))
                    EXPECT_TRUE(frames.contains(key)) << key.toStdString() << " of " << animation.toStdString();
            }
            if (maxSize == 4096) { // the second item's frames are the first's
                EXPECT_EQ(frames["hat/f/sit_1"]["frame"], frames["coat/f/sit_1"]["frame"]);
            }
        }
        EXPECT_EQ(keys.size(), 48u);
        EXPECT_EQ(animations.size(), 8u);
    }
}

// A frame larger than a page is refused, named.
TEST_F(Atlas, FrameLargerThanAPageIsNamed)
{
    cli::RenderOptions options = this->options({"hat", "coat"});
    options.trim = true;
    // The message gives 52 x 48 and not the full cell of 161 x 121, so with trimming on it is the
    // trimmed size that is held against the limit of 40.
    options.maxSize = 40;
    std::ostringstream errors;
    try {
        cli::runRender(options, errors);
        ADD_FAILURE() << "rendered";
    } catch (const cli::UsageError& error) {
        EXPECT_NE(std::string(error.what()).find("the frame hat/f/sit_1 is 52 x 48 pixels, more than a page of --max-size 40"),
                  std::string::npos)
            << error.what();
    }
    // The folder is new for this test, so an atlas.png here could only come from the refused
    // render.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(options.sheetPath)));
}

// One GIF per variant and animation, its frames the sheet's cells, each shown for its
// animation's delay; the JSON's durations and the GIF of every row follow the same delays.
TEST_F(Atlas, GifPerAnimationWithItsDelays)
{
    cli::RenderOptions options = this->options({"hat"});
    // An opaque sheet lets its cells and the GIF images be compared as RGB32 with no alpha to
    // lose.
    options.transparent = false;
    options.gifPath = root + "all.gif";
    options.gifFolder = root + "gifs/";
    options.delayMs = 200;
    // The sample has no jump animation, so that entry must cause a warning while the render still
    // succeeds. Comparing the whole error text also shows that walk causes none.
    options.animationDelays = {{"walk", 100}, {"jump", 300}};
    std::ostringstream errors;
    ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();
    EXPECT_EQ(errors.str(), "zarvel-cli: warning: --delay jump=300 names no animation of the rendered frames\n");
    const QImage sheet(QString::fromStdString(options.sheetPath));
    const QJsonObject json = readJson(options.jsonPath);
    // sit has no delay of its own and falls back to the general 200; walk uses its own 100.
    EXPECT_EQ(json["frames"]["f/sit_2"]["duration"].toInt(), 200);
    EXPECT_EQ(json["frames"]["m/walk_7"]["duration"].toInt(), 100);

    QStringList made = QDir(QString::fromStdString(options.gifFolder)).entryList(QDir::Files, QDir::Name);
    // The slash of an animation's name becomes an underscore in its file name. The exact list also
    // rules out a file for jump.
    EXPECT_EQ(made, (QStringList{"f_sit.gif", "f_walk.gif", "m_sit.gif", "m_walk.gif"}));
    for (const QString& animation : QStringList{"f/sit", "f/walk", "m/sit", "m/walk"}) {
        const QStringList keys = stringsOf(json["animations"][animation]);
        QImageReader reader(QString::fromStdString(options.gifFolder) + QString(animation).replace('/', '_') + ".gif");
        // The number of images must match before the loop, which reads one image for each key.
        ASSERT_EQ(reader.imageCount(), keys.size()) << animation.toStdString();
        for (const QString& key : keys) {
            const QImage image = reader.read().convertToFormat(QImage::Format_RGB32);
            // Asked after read(), so the delay belongs to the image just read.
            EXPECT_EQ(reader.nextImageDelay(), animation.endsWith("walk") ? 100 : 200);
            EXPECT_EQ(image, sheet.copy(rectOf(json["frames"][key]["frame"])).convertToFormat(QImage::Format_RGB32))
                << key.toStdString();
        }
    }
    QImageReader all(QString::fromStdString(options.gifPath));
    // One image for each row of the sheet, the 4 sit rows and then the 8 walk rows. The two
    // variants share a row, so there are 12 images and not 24.
    ASSERT_EQ(all.imageCount(), 12);
    for (int k = 0; k < 12; ++k) {
        all.read();
        EXPECT_EQ(all.nextImageDelay(), k < 4 ? 200 : 100) << k;
    }
}

// Pages, their JSONs and a GIF per animation are one set of outputs: when the last of them
// cannot be put in place, every old one is as it was and no new one is left.
TEST_F(Atlas, FailingRenameLeavesEveryPageAndGifAsItWas)
{
    cli::RenderOptions options = this->options({"hat", "coat"});
    options.trim = true;
    options.maxSize = 256;
    options.gifFolder = root + "gifs/";
    std::filesystem::create_directories(options.gifFolder);
    // One old file of each kind: a page, a JSON and a GIF. The other outputs have no old file, so
    // the test covers both putting files back and removing new ones.
    const std::map<std::string, std::string> old{{root + "atlas-0.png", "old page"},
                                                 {root + "atlas-1.json", "{\"old\": 1}\n"},
                                                 {options.gifFolder + "hat_m_walk.gif", "old gif"}};
    // Looks at every regular file directly in the two output folders, so a leftover temporary file
    // would show too; the items' folders are skipped. Both folders end in a slash, which makes the
    // paths match the keys of `old`.
    const auto filesNow = [&] {
        std::map<std::string, std::string> now;
        for (const std::string& folder : {root, options.gifFolder}) {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                if (entry.is_regular_file()) {
                    QFile file(QString::fromStdString(entry.path().string()));
                    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
                    now[entry.path().string()] = file.readAll().toStdString();
                }
            }
        }
        return now;
    };
    for (const auto& [path, bytes] : old)
        SpriteFixture::writeText(path, bytes);
    std::size_t renamed = 0; // before the failing rename
    std::ostringstream errors;
    // Called with each target before it is put in place: 0 lets the rename go on, an error number
    // makes it fail.
    const auto hook = [&](std::size_t index, const std::string& target) {
        renamed = index;
        // 15 is the length of the name compared. The size test comes first because the unsigned
        // subtraction would wrap round for a shorter path.
        return target.size() > 15 && target.compare(target.size() - 15, 15, "coat_m_walk.gif") == 0 ? EPERM : 0;
    };
    EXPECT_EQ(cli::runRender(options, errors, hook), 1);
    EXPECT_NE(errors.str().find("coat_m_walk.gif\". Operation not permitted; no output was replaced"), std::string::npos)
        << errors.str();
    EXPECT_GE(renamed, 5u) << "pages, JSONs and the other GIFs were put in place first, then put back";
    // Comparing whole maps catches changed bytes, a missing old file and a new file left behind
    // alike.
    EXPECT_EQ(filesNow(), old);
}

} // namespace
