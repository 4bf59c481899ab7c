// The files engines load without a script of their own: Godot's SpriteFrames (3 loaded by
// Godot 3 itself where it is installed, 4 against its documented structure).
#include "cli/Options.h"
#include "cli/RenderRun.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

using namespace zarvel;

namespace {

const std::string kProgramFolder = std::string(ZARVEL_BINARY_DIR) + "/";
const std::string kSampleItem = kProgramFolder + "tep_kleider/kleid/";

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

QString readText(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// A Godot project with the sample item's frames (both variants) trimmed onto pages of at
// most 128 pixels in sprites/, their JSONs beside them, and the SpriteFrames in frames/;
// plus the untrimmed sheet the frames are compared with.
struct GodotProject : ::testing::Test {
    QTemporaryDir dir;
    QString root = dir.path() + "/";
    sheet::RenderedSheet reference;
    int pages = 0;

    void SetUp() override
    {
        QDir(root).mkpath("sprites");
        QDir(root).mkpath("frames");
        QDir(root).mkpath("drawn");
        QFile project(root + "project.godot");
        ASSERT_TRUE(project.open(QIODevice::WriteOnly));
        project.write("config_version=4\n\n[application]\n\nconfig/name=\"frames\"\n");
        project.close();

        cli::RenderOptions options;
        options.itemFolder = kSampleItem;
        options.itemFolders = {kSampleItem};
        options.puppiesFolder = kProgramFolder;
        options.variants = {core::Variant::Female, core::Variant::Male};
        options.transparent = true;
        options.animationDelays = {{"walk", 150}};
        std::ostringstream errors;
        reference = sheet::renderSheet(options, errors);
        reference.image = reference.image.convertToFormat(QImage::Format_ARGB32);

        options.trim = true;
        options.maxSize = 128;
        options.sheetPath = (root + "sprites/atlas.png").toStdString();
        options.jsonPath = (root + "sprites/atlas.json").toStdString();
        options.godot3Path = (root + "frames/puppy3.tres").toStdString();
        options.godot4Path = (root + "frames/puppy4.tres").toStdString();
        ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();
        while (QFile::exists(root + "sprites/atlas" + (pages == 0 ? QString() : QString("-%1").arg(pages)) + ".png"))
            ++pages;
        ASSERT_GT(pages, 1);
    }

    // The cell of frame "VARIANT/NAME" in the reference sheet.
    QImage cellOf(const QString& key) const
    {
        for (const sheet::SheetFrame& f : reference.frames) {
            if (QString(f.variant == 0 ? "f/" : "m/") + QString::fromStdString(f.name).chopped(4) == key)
                return reference.image.copy(f.x, f.y, 161, 121);
        }
        ADD_FAILURE() << "no frame " << key.toStdString();
        return {};
    }

    // Every animation of the sheet JSONs, its frame keys in order.
    std::map<QString, QStringList> animations() const
    {
        std::map<QString, QStringList> all;
        for (int p = 0; p < pages; ++p) {
            const QJsonObject json = readJson(root + "sprites/atlas" + (p == 0 ? QString() : QString("-%1").arg(p)) + ".json");
            const QJsonObject list = json["animations"].toObject();
            for (const QString& name : list.keys()) {
                QStringList keys;
                for (const QJsonValue& key : list[name].toArray())
                    keys << key.toString();
                all[name] = keys;
            }
        }
        return all;
    }
};

// Alpha 0 is alpha 0, whatever colour an importer leaves under it.
QImage visible(QImage image)
{
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 0)
                image.setPixel(x, y, 0);
    return image;
}

// Godot 3 imports the pages and loads the resource as a game does: every animation by
// name, looping, at its speed, and each of its frames, as its AtlasTexture draws it, the
// frame's whole cell exactly.
TEST_F(GodotProject, Godot3LoadsEveryFrameExactly)
{
    const QString godot = QStandardPaths::findExecutable("godot3");
    const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
    if (godot.isEmpty() || xvfb.isEmpty())
        GTEST_SKIP() << "godot3 or xvfb-run is not installed (bash scripts/setup.sh test installs them): "
                        "the Godot 3 resource is not loaded";
    QFile::copy(QString(ZARVEL_SOURCE_DIR) + "/tests/cli/godot/spriteframes.gd", root + "spriteframes.gd");
    const QStringList common{"-a", godot, "--no-window", "--video-driver", "GLES2", "--path", root};
    QProcess import; // the editor imports the pages (and may fail as it quits: only the import counts)
    import.start(xvfb, common + QStringList{"--editor", "--quit"});
    ASSERT_TRUE(import.waitForFinished(180000));
    ASSERT_TRUE(QFile::exists(root + "sprites/atlas.png.import")) << import.readAllStandardError().toStdString();

    QProcess load;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ZARVEL_TRES", "res://frames/puppy3.tres");
    environment.insert("ZARVEL_OUT", root + "drawn");
    load.setProcessEnvironment(environment);
    load.start(xvfb, common + QStringList{"-s", "spriteframes.gd"});
    ASSERT_TRUE(load.waitForFinished(120000));
    const QString output = QString::fromUtf8(load.readAllStandardOutput());
    const QRegularExpressionMatch line = QRegularExpression("^ANIMATIONS (.*)$", QRegularExpression::MultilineOption).match(output);
    ASSERT_TRUE(line.hasMatch()) << output.toStdString() << load.readAllStandardError().toStdString();
    const QJsonObject loaded = QJsonDocument::fromJson(line.captured(1).toUtf8()).object();

    const std::map<QString, QStringList> expected = animations();
    ASSERT_EQ(loaded.keys().size(), int(expected.size())) << output.toStdString();
    for (const auto& [name, keys] : expected) {
        const QJsonObject animation = loaded[name].toObject();
        EXPECT_EQ(animation["frames"].toInt(), keys.size()) << name.toStdString();
        EXPECT_TRUE(animation["loop"].toBool()) << name.toStdString();
        EXPECT_NEAR(animation["speed"].toDouble(), name.endsWith("walk") ? 1000.0 / 150 : 4.0, 1e-4) << name.toStdString();
        for (int k = 0; k < keys.size(); ++k) {
            const QImage drawn(root + "drawn/" + QString(name).replace('/', '_') + QString("_%1.png").arg(k));
            ASSERT_FALSE(drawn.isNull()) << name.toStdString() << " " << k;
            // Pixel by pixel: Godot's PNG carries a colour space of its own.
            const QImage a = visible(drawn);
            const QImage b = visible(cellOf(keys[k]));
            ASSERT_EQ(a.size(), b.size()) << keys[k].toStdString();
            int differing = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    differing += a.pixel(x, y) != b.pixel(x, y);
            EXPECT_EQ(differing, 0) << keys[k].toStdString();
        }
    }
}

// The Godot 4 resource as its documentation lays it out: format 3, one Texture2D a page,
// an AtlasTexture per rectangle (its region the frame's, its margin the trim), each
// animation with every frame's texture and relative duration, looping, at its speed.
TEST_F(GodotProject, Godot4ResourceHasTheDocumentedStructure)
{
    const QString text = readText(root + "frames/puppy4.tres");
    ASSERT_TRUE(text.startsWith("[gd_resource type=\"SpriteFrames\" load_steps="));
    EXPECT_TRUE(text.contains(" format=3]\n"));
    QStringList pagePaths;
    const QRegularExpression ext("\\[ext_resource type=\"Texture2D\" path=\"([^\"]+)\" id=\"([^\"]+)\"\\]");
    std::map<QString, QString> pageOfId;
    for (auto it = ext.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        pagePaths << m.captured(1);
        pageOfId[m.captured(2)] = m.captured(1);
    }
    // Each page by the name of its content, as its sheet JSON names it; the plain path
    // beside it holds the same picture.
    QStringList expectedPages;
    for (int p = 0; p < pages; ++p) {
        const QString stem = "atlas" + (p == 0 ? QString() : QString("-%1").arg(p));
        const QString image = readJson(root + "sprites/" + stem + ".json")["meta"].toObject()["image"].toString();
        EXPECT_TRUE(QRegularExpression("^" + stem + "\\.[0-9a-f]{8}\\.png$").match(image).hasMatch()) << image.toStdString();
        expectedPages << "../sprites/" + image;
        QFile named(root + "sprites/" + image), plain(root + "sprites/" + stem + ".png");
        ASSERT_TRUE(named.open(QIODevice::ReadOnly) && plain.open(QIODevice::ReadOnly));
        EXPECT_EQ(named.readAll(), plain.readAll());
    }
    EXPECT_EQ(pagePaths, expectedPages);

    // Every AtlasTexture, by id: its page, region and margin.
    struct Region {
        QString page;
        QRect region;
        QRect margin;
    };
    std::map<QString, Region> regions;
    const QRegularExpression sub("\\[sub_resource type=\"AtlasTexture\" id=\"([^\"]+)\"\\]\natlas = ExtResource\\(\"([^\"]+)\"\\)\n"
                                 "region = Rect2\\((\\d+), (\\d+), (\\d+), (\\d+)\\)\n"
                                 "margin = Rect2\\((\\d+), (\\d+), (\\d+), (\\d+)\\)\n");
    for (auto it = sub.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto n = [&](int k) { return m.captured(k).toInt(); };
        regions[m.captured(1)] = {pageOfId[m.captured(2)], QRect(n(3), n(4), n(5), n(6)), QRect(n(7), n(8), n(9), n(10))};
    }
    EXPECT_EQ(text.count("[sub_resource type=\"AtlasTexture\""), int(regions.size()));

    // The frames of the sheet JSONs, for what each texture should be.
    std::map<QString, std::pair<QString, QJsonObject>> frames;
    for (int p = 0; p < pages; ++p) {
        const QString suffix = p == 0 ? QString() : QString("-%1").arg(p);
        const QJsonObject json = readJson(root + "sprites/atlas" + suffix + ".json");
        const QJsonObject list = json["frames"].toObject();
        for (const QString& key : list.keys())
            frames[key] = {"../sprites/" + json["meta"].toObject()["image"].toString(), list[key].toObject()};
    }
    const QString body = text.mid(text.indexOf("[resource]\nanimations = ["));
    const QRegularExpression animation("\\{\n\"frames\": \\[(.*?)\\],\n\"loop\": true,\n\"name\": &\"([^\"]+)\",\n\"speed\": ([0-9.]+)\n\\}",
                                       QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression frame("\\{\n\"duration\": ([0-9.]+),\n\"texture\": SubResource\\(\"([^\"]+)\"\\)\n\\}");
    const std::map<QString, QStringList> expected = animations();
    int seen = 0;
    for (auto it = animation.globalMatch(body); it.hasNext(); ++seen) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(2);
        ASSERT_TRUE(expected.count(name)) << name.toStdString();
        EXPECT_NEAR(m.captured(3).toDouble(), name.endsWith("walk") ? 1000.0 / 150 : 4.0, 1e-4) << name.toStdString();
        const QStringList keys = expected.at(name);
        int k = 0;
        for (auto f = frame.globalMatch(m.captured(1)); f.hasNext(); ++k) {
            const QRegularExpressionMatch fm = f.next();
            ASSERT_LT(k, keys.size()) << name.toStdString();
            EXPECT_EQ(fm.captured(1), "1.0");
            const Region& region = regions.at(fm.captured(2));
            const auto& [page, json] = frames.at(keys[k]);
            const QJsonObject rect = json["frame"].toObject();
            const QJsonObject source = json["spriteSourceSize"].toObject();
            EXPECT_EQ(region.page, page) << keys[k].toStdString();
            EXPECT_EQ(region.region, QRect(rect["x"].toInt(), rect["y"].toInt(), rect["w"].toInt(), rect["h"].toInt()));
            EXPECT_EQ(region.margin,
                      QRect(source["x"].toInt(), source["y"].toInt(), 161 - rect["w"].toInt(), 121 - rect["h"].toInt()));
        }
        EXPECT_EQ(k, keys.size()) << name.toStdString();
    }
    EXPECT_EQ(seen, int(expected.size()));
}

} // namespace
