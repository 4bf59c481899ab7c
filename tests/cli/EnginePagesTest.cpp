// Packed pages as engines load them: as few pages as the frames need, animations kept
// whole, the first page under the name given, power-of-two sides.
#include "cli/Options.h"
#include "cli/Render.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
        options.variants = {'f', 'm'};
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
        std::vector<char> variants;
        int perPage;
    } cases[] = {
        {120, {'f', 'm'}, 4},
        {140, {'f', 'm'}, 4},
        {120, {'m'}, 4},
        {120, {'f'}, 4},
        {100, {'f', 'm'}, 0},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        cli::RenderOptions options = puppy(c.maxSize);
        options.variants = c.variants;
        std::ostringstream errors;
        ASSERT_EQ(cli::runRender(options, errors), 0) << c.maxSize << ": " << errors.str();
        const int written = pagesWritten();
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

} // namespace
