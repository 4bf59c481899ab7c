// Packed pages as engines load them: as few pages as the frames need, animations kept
// whole, the first page under the name given, power-of-two sides.
#include "EntryFiles.h"
#include "sheet/Json.h"
#include "cli/Options.h"
#include "cli/RenderRun.h"

#include <QFile>
#include <QImage>
#include <QPoint>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

using namespace zarvel;

namespace {

const std::string kProgramFolder = std::string(ZARVEL_BINARY_DIR) + "/";
const std::string kSampleItem = kProgramFolder + "tep_kleider/kleid/";

QJsonObject readJson(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return QJsonDocument::fromJson(file.readAll()).object();
}

struct EnginePages : ::testing::Test {
    QTemporaryDir dir;
    std::string root = dir.path().toStdString() + "/";

    // The sample item's puppy layer, both variants, trimmed, into atlas.png and atlas.json.
    cli::RenderOptions puppy(int maxSize) const
    {
        cli::RenderOptions options;
        options.itemFolder = kSampleItem;
        options.itemFolders = {kSampleItem};
        options.puppiesFolder = kProgramFolder;
        options.variants = {core::Variant::Female, core::Variant::Male};
        options.transparent = true;
        options.layer = core::Layer::Puppy;
        options.trim = true;
        options.maxSize = maxSize;
        options.sheetPath = root + "atlas.png";
        options.jsonPath = root + "atlas.json";
        return options;
    }

    std::string page(int p, const char* extension) const
    {
        return root + "atlas" + (p == 0 ? std::string() : "-" + std::to_string(p)) + extension;
    }

    // The number of pages written: atlas.png, atlas-1.png, ...
    int pagesWritten() const
    {
        int pages = 0;
        while (QFile::exists(QString::fromStdString(page(pages, ".png"))))
            ++pages;
        return pages;
    }
};

// Pages of a few frames each: the frames of the puppy layer are 51 to 53 pixels wide and
// 47 to 56 high, so a page of 120 or 140 holds four distinct images (two each way) and one
// of 100 two (one above the other). The pages are as few as that allows for the distinct
// images stored (identical frames are stored once a page). Every frame is on exactly one
// page, within the size; every animation is whole on one page where it fits (sit, of four
// frames), else each page that holds any of its frames names all of them.
TEST_F(EnginePages, SmallPagesHoldEveryFrameOnAsFewPagesAsNeeded)
{
    const struct {
        int maxSize;
        std::vector<core::Variant> variants;
        int perPage;
    } cases[] = {
        {120, {core::Variant::Female, core::Variant::Male}, 4},
        {140, {core::Variant::Female, core::Variant::Male}, 4},
        {120, {core::Variant::Male}, 4},
        {120, {core::Variant::Female}, 4},
        {100, {core::Variant::Female, core::Variant::Male}, 0},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        cli::RenderOptions options = puppy(c.maxSize);
        options.variants = c.variants;
        std::ostringstream errors;
        ASSERT_EQ(cli::runRender(options, errors), 0) << c.maxSize << ": " << errors.str();
        const int written = pagesWritten();
        EXPECT_NE(errors.str().find("warning: the frame tags of the " + std::to_string(written)
                                    + " pages count frames by number while the keys are names"),
                  std::string::npos)
            << errors.str();
        int distinct = 0;
        std::vector<QJsonObject> pages;
        for (int p = 0; p < written; ++p) {
            pages.push_back(readJson(page(p, ".json")));
            std::set<std::vector<int>> rects;
            for (const QJsonValue& frame : pages.back()["frames"].toObject()) {
                const QJsonObject r = frame["frame"].toObject();
                rects.insert({r["x"].toInt(), r["y"].toInt()});
            }
            distinct += int(rects.size());
        }
        if (c.perPage > 0) {
            EXPECT_EQ(written, (distinct + c.perPage - 1) / c.perPage) << c.maxSize << ": " << distinct << " images";
        }
        std::map<QString, int> pageOf;
        for (int p = 0; p < written; ++p) {
            const QImage image(QString::fromStdString(page(p, ".png")));
            EXPECT_LE(std::max(image.width(), image.height()), c.maxSize);
            for (const QString& key : pages[std::size_t(p)]["frames"].toObject().keys())
                EXPECT_TRUE(pageOf.emplace(key, p).second) << key.toStdString() << " on two pages";
        }
        EXPECT_EQ(pageOf.size(), 12 * c.variants.size());
        for (int p = 0; p < written; ++p) {
            const QJsonObject animations = pages[std::size_t(p)]["animations"].toObject();
            for (const QString& name : animations.keys()) {
                const QJsonArray keys = animations[name].toArray();
                EXPECT_EQ(keys.size(), name.endsWith("walk") ? 8 : 4) << name.toStdString() << " whole";
                std::set<int> on;
                for (const QJsonValue& key : keys) {
                    ASSERT_TRUE(pageOf.count(key.toString())) << key.toString().toStdString();
                    on.insert(pageOf[key.toString()]);
                }
                EXPECT_TRUE(on.count(p)) << name.toStdString() << " is named where it has a frame";
                if (c.maxSize >= 120 && name.endsWith("sit")) {
                    EXPECT_EQ(on.size(), 1u) << name.toStdString() << " fits on one page, so lies on one";
                }
            }
        }
    }
}

bool powerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// With --power-of-two every page's sides are powers of two, no larger than the largest
// within --max-size (64 for 120), and every frame lies inside its page; all frames at
// scale 2 take one page of 1024 at most.
TEST_F(EnginePages, PowerOfTwoPages)
{
    const struct {
        int maxSize;
        int scale;
        int largest;
    } cases[] = {{128, 1, 128}, {120, 1, 64}, {1024, 2, 1024}};
    for (const auto& c : cases) {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        cli::RenderOptions options = puppy(c.maxSize);
        options.scale = c.scale;
        options.powerOfTwo = true;
        std::ostringstream errors;
        ASSERT_EQ(cli::runRender(options, errors), 0) << c.maxSize << ": " << errors.str();
        const int written = pagesWritten();
        if (c.scale == 2) {
            EXPECT_EQ(written, 1);
        }
        int frames = 0;
        for (int p = 0; p < written; ++p) {
            const QImage image(QString::fromStdString(page(p, ".png")));
            EXPECT_TRUE(powerOfTwo(image.width()) && powerOfTwo(image.height())) << image.width() << " x " << image.height();
            EXPECT_LE(std::max(image.width(), image.height()), c.largest);
            for (const QJsonValue& frame : readJson(page(p, ".json"))["frames"].toObject()) {
                const QJsonObject r = frame["frame"].toObject();
                EXPECT_LE(r["x"].toInt() + r["w"].toInt(), image.width());
                EXPECT_LE(r["y"].toInt() + r["h"].toInt(), image.height());
                ++frames;
            }
        }
        EXPECT_EQ(frames, 24);
    }
    EXPECT_THROW(cli::parseArguments({"render", "hat", "--sheet", "a.png", "--power-of-two"}, "/p/"), cli::UsageError);
}

// Index keys start with the item's name as path keys do, so two items' keys never meet;
// the pivot of every frame is the puppy's anchor point, the same in every layer.
TEST_F(EnginePages, IndexKeysArePrefixedAndFramesCarryThePivot)
{
    cli::RenderOptions options = puppy(4096);
    options.prefix = "puppy";
    options.frameNames = cli::FrameNames::Index;
    std::ostringstream errors;
    ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();
    options.maxSize = 120; // pages: index keys count as the tags do, nothing to warn about
    ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();
    EXPECT_EQ(errors.str(), "");
    options.maxSize = 4096;
    ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();
    const QJsonObject json = readJson(options.jsonPath);
    const QJsonObject frames = json["frames"].toObject();
    EXPECT_TRUE(frames.contains("puppy/0") && frames.contains("puppy/23") && !frames.contains("0"));
    const QJsonArray sit = json["animations"]["puppy/f/sit"].toArray();
    EXPECT_EQ(sit.size(), 4);
    EXPECT_EQ(sit[0].toString(), "puppy/0");

    // The pivot, a fraction of the cell (as engines take an origin), is a pixel of the cell:
    // the puppy's pixels end on its row (the lowest is the row above), and its column lies
    // within theirs.
    const auto pivotOf = [](const QJsonObject& frame) {
        const QJsonObject size = frame["sourceSize"].toObject();
        const QJsonObject pivot = frame["pivot"].toObject();
        const double x = pivot["x"].toDouble() * size["w"].toInt();
        const double y = pivot["y"].toDouble() * size["h"].toInt();
        EXPECT_NEAR(x, std::round(x), 1e-9);
        EXPECT_NEAR(y, std::round(y), 1e-9);
        return QPoint(int(std::lround(x)), int(std::lround(y)));
    };
    for (const QString& key : frames.keys()) {
        const QJsonObject frame = frames[key].toObject();
        const QJsonObject source = frame["spriteSourceSize"].toObject();
        const QPoint pivot = pivotOf(frame);
        EXPECT_EQ(source["y"].toInt() + source["h"].toInt(), pivot.y()) << key.toStdString();
        EXPECT_GT(pivot.x(), source["x"].toInt()) << key.toStdString();
        EXPECT_LT(pivot.x(), source["x"].toInt() + source["w"].toInt()) << key.toStdString();
    }
    // The item alone, twice the size: the same point, twice as far from the corner.
    options.layer = core::Layer::Item;
    options.scale = 2;
    ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();
    const QJsonObject items = readJson(options.jsonPath)["frames"].toObject();
    for (const QString& key : items.keys())
        EXPECT_EQ(pivotOf(items[key].toObject()), 2 * pivotOf(frames[key].toObject())) << key.toStdString();
}

// The largest difference, over every edge of a page (a fully transparent pixel beside a
// visible one), between a bilinear sample halfway across it from straight colours and the
// same sample from premultiplied ones, less what no single colour of the transparent pixel
// can avoid: half the spread of the colours of its visible neighbours. 0 when filtering the
// page's straight colours draws every edge as a premultiplying engine does.
int edgeError(const QImage& page, int* edges)
{
    int worst = 0;
    *edges = 0;
    const auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < page.width() && y < page.height(); };
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QRgb t = page.pixel(x, y);
            if (qAlpha(t) != 0)
                continue;
            std::vector<QRgb> visible;
            for (const auto& [dx, dy] : {std::pair(-1, 0), std::pair(1, 0), std::pair(0, -1), std::pair(0, 1)}) {
                if (inside(x + dx, y + dy) && qAlpha(page.pixel(x + dx, y + dy)) == 255)
                    visible.push_back(page.pixel(x + dx, y + dy));
            }
            for (const QRgb o : visible) {
                ++*edges;
                using Channel = int (*)(QRgb);
                for (const Channel channel : {Channel(&qRed), Channel(&qGreen), Channel(&qBlue)}) {
                    int least = 255;
                    int most = 0;
                    for (const QRgb v : visible) {
                        least = std::min(least, channel(v));
                        most = std::max(most, channel(v));
                    }
                    // Straight: the colours mixed half and half, shown as they are;
                    // premultiplied: the transparent pixel adds nothing, so o's colour.
                    const double straight = (channel(t) + channel(o)) / 2.0;
                    const double premultiplied = channel(o);
                    const int error = int(std::abs(straight - premultiplied) - (most - least) / 2.0 + 0.5);
                    worst = std::max(worst, error);
                }
            }
        }
    }
    return worst;
}

// Trimmed pages bleed the colour of every frame's edge into the transparent pixels beside
// it (their alpha stays 0): filtering straight colours then matches premultiplied
// filtering at every edge. Without it (--no-alpha-bleed) the edges darken.
TEST_F(EnginePages, AlphaBleedingMakesStraightFilteringMatchPremultiplied)
{
    for (const bool bleed : {true, false}) {
        cli::RenderOptions options = puppy(4096);
        options.layer = core::Layer::Both;
        options.padding = 2;
        options.alphaBleed = bleed;
        std::ostringstream errors;
        ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();
        const QImage page = QImage(QString::fromStdString(cli_test::pictureOf(options.jsonPath)))
                                .convertToFormat(QImage::Format_ARGB32);
        int edges = 0;
        const int error = edgeError(page, &edges);
        EXPECT_GT(edges, 1000);
        if (bleed) {
            EXPECT_EQ(error, 0);
        } else {
            EXPECT_GT(error, 40) << "black under alpha 0 darkens the edges";
        }
        EXPECT_EQ(readJson(options.jsonPath)["meta"].toObject()["alpha"].toString(), "straight");
    }
}

// The JSON files keep the layout they had before they were built as documents: the top
// level and its members one member a line, the frame tags one a line, everything else on
// one line; strings as before, bytes that are not UTF-8 as U+FFFD.
TEST(JsonLayout, FilesKeepTheirLayout)
{
    nlohmann::ordered_json json;
    json["frames"]["f/a_1"] = {{"frame", {{"x", 0}, {"w", 2}}}, {"rotated", false}};
    json["frames"]["f/k\xE4"] = {{"duration", 250}};
    json["animations"] = nlohmann::ordered_json::object();
    json["meta"]["image"] = "a\"b.png";
    json["meta"]["related_multi_packs"] = {"a-1.json", "a-2.json"};
    json["meta"]["frameTags"] = nlohmann::ordered_json::array();
    EXPECT_EQ(sheet::printJson(json, 2, {"frameTags"}),
              "{\n"
              "  \"frames\": {\n"
              "    \"f/a_1\": {\"frame\": {\"x\": 0, \"w\": 2}, \"rotated\": false},\n"
              "    \"f/k\\ufffd\": {\"duration\": 250}\n"
              "  },\n"
              "  \"animations\": {\n"
              "  },\n"
              "  \"meta\": {\n"
              "    \"image\": \"a\\\"b.png\",\n"
              "    \"related_multi_packs\": [\"a-1.json\", \"a-2.json\"],\n"
              "    \"frameTags\": []\n"
              "  }\n"
              "}\n");
    json["meta"]["frameTags"].push_back({{"name", "f/a"}, {"from", 0}, {"to", 1}});
    EXPECT_NE(sheet::printJson(json, 2, {"frameTags"})
                  .find("    \"frameTags\": [\n      {\"name\": \"f/a\", \"from\": 0, \"to\": 1}\n    ]\n  }\n}\n"),
              std::string::npos);
}

} // namespace
