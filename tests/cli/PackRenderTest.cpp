// render of a pack as its maintainer runs it: every item on worker threads with the same
// bytes on one core and on many, stable parts, and the outputs as one set.
#include "CliRun.h"
#include "EntryFiles.h"
#include "TempFolder.h"

#include "core/bmp/Bitmap.h"
#include "core/bmp/Bmp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <algorithm>
#include <set>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const std::string kProgramFolder = std::string(ZARVEL_BINARY_DIR) + "/";

using cli_test::Outcome;

using cli_test::runCli;

using cli_test::q;

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file below a folder with its bytes, by its path relative to it.
std::map<std::string, std::string> filesBelow(const std::string& folder)
{
    std::map<std::string, std::string> files;
    if (!fs::exists(folder))
        return files;
    for (auto entry = fs::recursive_directory_iterator(folder); entry != fs::recursive_directory_iterator(); ++entry) {
        if (entry->path().filename() == ".zarvel-cache") {
            entry.disable_recursion_pending(); // the build cache is no output
            continue;
        }
        if (entry->is_regular_file())
            files[fs::relative(entry->path(), folder).string()] = fileText(entry->path().string());
    }
    return files;
}

// A pack of copies of the sample item, each placed a little lower than the one before, on
// the sample figure; the outputs go to out/ beside it.
struct SamplePack {
    TempFolder dir{"zarvel-pack-render"};
    std::string root = dir.folder();
    std::string pack = root + "pack/";
    std::string out = root + "out/";

    explicit SamplePack(int items)
    {
        for (int k = 0; k < items; ++k)
            addItem("coats/c" + std::to_string(k), k);
        writeText(pack + "zarvel-pack.toml", "figure = \"" + kProgramFolder + "\"\n");
    }

    void addItem(const std::string& name, int lower)
    {
        const std::string folder = pack + name + "/";
        fs::create_directories(folder);
        fs::copy(kProgramFolder + "tep_kleider/kleid/", folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        std::string list = fileText(folder + "liste.txt");
        for (std::size_t at = 0; (at = list.find("CenterY: ", at)) != std::string::npos;) {
            at += 9;
            const std::size_t end = list.find('\r', at);
            list.replace(at, end - at, std::to_string(std::stoi(list.substr(at, end - at)) - lower));
        }
        writeText(folder + "liste.txt", list);
    }

    static void writeText(const std::string& path, const std::string& text)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    Outcome render(const std::string& outFolder, const QStringList& more = {}) const
    {
        return runCli(QStringList{"render", q(pack), "--sheet", q(outFolder + "atlas.png"), "--json",
                                  q(outFolder + "atlas.json")}
                      + more);
    }
};

} // namespace

TEST(PackRender, TheSameBytesOnOneCoreAndOnMany)
{
    SamplePack pack(12);
    const struct {
        const char* name;
        QStringList options;
    } layouts[] = {
        {"grid", {"--gif", "ALL.gif"}},
        {"trimmed pages", {"--background", "transparent", "--trim", "--max-size", "512", "--gif-per-animation", "gifs"}},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        std::map<std::string, std::string> first;
        for (const char* jobs : {"1", "3", "8"}) {
            const std::string folder = pack.out + layout.name + "-" + jobs + "/";
            QStringList options = layout.options;
            for (QString& option : options)
                if (option.endsWith(".gif") || option == "gifs")
                    option = q(folder) + option;
            const Outcome outcome = pack.render(folder, options + QStringList{"--jobs", jobs});
            ASSERT_EQ(outcome.status, 0) << outcome.err;
            const std::map<std::string, std::string> files = filesBelow(folder);
            if (first.empty()) {
                first = files;
                EXPECT_GE(files.size(), 3u);
                EXPECT_NE(files.at("atlas.json").find("coats/c11/f/walk_1"), std::string::npos);
            } else {
                EXPECT_EQ(files, first) << jobs << " jobs";
            }
        }
    }
}

TEST(PackRender, StablePartsAddUpToTheWhole)
{
    SamplePack pack(9);
    std::set<std::string> seen;
    std::size_t total = 0;
    for (const char* part : {"1/3", "2/3", "3/3"}) {
        const std::string folder = pack.out + std::string(1, part[0]) + "/";
        const Outcome outcome = pack.render(folder, {"--shard", part});
        if (outcome.status != 0) {
            EXPECT_NE(outcome.err.find("holds no item"), std::string::npos) << outcome.err;
            continue;
        }
        const std::string json = fileText(folder + "atlas.json");
        for (int k = 0; k < 9; ++k) {
            const std::string key = "\"coats/c" + std::to_string(k) + "/f/walk_1\"";
            if (json.find(key) != std::string::npos) {
                EXPECT_TRUE(seen.insert(key).second) << key << " in two parts";
                ++total;
            }
        }
    }
    EXPECT_EQ(total, 9u);
}

// The pack's outfits go into the JSON's meta, each item by the name its keys start with, in
// the outfit's order with its behind flag; --outfit names one alone; item folders named one
// by one (keyed by their folder names) get none.
TEST(PackRender, OutfitsInTheJsonsMeta)
{
    SamplePack pack(3);
    SamplePack::writeText(pack.pack + "zarvel-pack.toml", "figure = \"" + kProgramFolder + "\"\n"
                                                          "[outfits.winter]\n"
                                                          "items = [\"coats/c2\", \"coats/c0\"]\n"
                                                          "behind = [\"coats/c2\"]\n"
                                                          "[outfits.plain]\n"
                                                          "items = [\"coats/c1\"]\n");
    ASSERT_EQ(pack.render(pack.out).status, 0);
    const QJsonObject meta = QJsonDocument::fromJson(QByteArray::fromStdString(fileText(pack.out + "atlas.json")))
                                 .object()["meta"]
                                 .toObject();
    const QJsonArray outfits = meta["outfits"].toArray();
    ASSERT_EQ(outfits.size(), 2);
    EXPECT_EQ(outfits[0].toObject()["name"].toString(), "winter");
    const QJsonArray items = outfits[0].toObject()["items"].toArray();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toObject()["item"].toString(), "coats/c2");
    EXPECT_TRUE(items[0].toObject()["behind"].toBool());
    EXPECT_EQ(items[1].toObject()["item"].toString(), "coats/c0");
    EXPECT_FALSE(items[1].toObject()["behind"].toBool());
    // Every item name is the start of that item's keys.
    EXPECT_NE(fileText(pack.out + "atlas.json").find("\"coats/c2/f/walk_1\""), std::string::npos);

    ASSERT_EQ(pack.render(pack.out, {"--outfit", "plain"}).status, 0);
    const QJsonArray one = QJsonDocument::fromJson(QByteArray::fromStdString(fileText(pack.out + "atlas.json")))
                               .object()["meta"]
                               .toObject()["outfits"]
                               .toArray();
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].toObject()["name"].toString(), "plain");
    // Item folders named one by one are keyed by their folder names: no outfit is written.
    ASSERT_EQ(runCli({"render", q(pack.pack + "coats/c0"), q(pack.pack + "coats/c2"), "--sheet", q(pack.out + "two.png"),
                      "--json", q(pack.out + "two.json")})
                  .status,
              0);
    EXPECT_FALSE(QJsonDocument::fromJson(QByteArray::fromStdString(fileText(pack.out + "two.json")))
                     .object()["meta"]
                     .toObject()
                     .contains("outfits"));
    const Outcome unknown = pack.render(pack.out, {"--outfit", "summer"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("no outfit 'summer'"), std::string::npos) << unknown.err;
}

// The outputs of a run are one set: the pages, JSONs and GIFs the run before wrote (by its
// own record) that this run no longer writes go, and nothing else; a run that fails
// removes nothing.
TEST(PackRender, OutputsOfTheRunBeforeThatThisRunNoLongerHasGo)
{
    SamplePack pack(4);
    const std::string out = pack.out + "made/on/demand/"; // folders made when missing
    const QStringList paged{"--background", "transparent", "--trim", "--max-size", "128", "--gif-per-animation",
                            q(out + "gifs")};
    Outcome outcome = pack.render(out, paged);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::map<std::string, std::string> first = filesBelow(out);
    ASSERT_TRUE(first.count("atlas-2.png")) << "several pages";
    ASSERT_TRUE(first.count("gifs/coats_c0_f_walk.gif"));
    ASSERT_TRUE(first.count("atlas.zarvel-outputs.json"));
    // A file of the user's, one output changed by hand, and a record entry that leaves the folder.
    SamplePack::writeText(out + "notes.txt", "mine");
    SamplePack::writeText(out + "atlas-1.json", "edited by hand");
    SamplePack::writeText(pack.root + "outside.png", "not an output");
    std::string record = fileText(out + "atlas.zarvel-outputs.json");
    const std::string hash = "\"hash\": \"" + std::string(16, '0') + "\"";
    record.replace(record.find("\"files\": [") + 10, 0, "\n  {\"path\": \"../../../outside.png\", " + hash + "},");
    SamplePack::writeText(out + "atlas.zarvel-outputs.json", record);

    // A run that fails replaces and removes nothing.
    SamplePack::writeText(pack.pack + "coats/c1/walk_2.bmp", "BM broken");
    const std::map<std::string, std::string> before = filesBelow(out);
    EXPECT_EQ(pack.render(out).status, 1);
    EXPECT_EQ(filesBelow(out), before);
    std::filesystem::copy_file(kProgramFolder + "tep_kleider/kleid/walk_2.bmp", pack.pack + "coats/c1/walk_2.bmp",
                               fs::copy_options::overwrite_existing);

    // One page now, no GIFs: the GIFs go, with their folder's files. The pages of the run
    // before stay for readers still loading them, the changed first page written beside its
    // old one under a name of its content.
    outcome = pack.render(out);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.err.find(out + "atlas-1.json changed since the run before wrote it; it is kept"), std::string::npos)
        << outcome.err;
    const std::string picture = fs::path(cli_test::pictureOf(out + "atlas.json")).filename().string();
    EXPECT_NE(picture, "atlas.png");
    std::map<std::string, std::string> expected;
    for (const auto& [name, bytes] : before)
        if (name.rfind("gifs/", 0) != 0 && name != "atlas.json" && name != "atlas.zarvel-outputs.json")
            expected[name] = bytes;
    std::map<std::string, std::string> now = filesBelow(out);
    for (const char* written : {"atlas.json", "atlas.zarvel-outputs.json"})
        now.erase(written);
    now.erase(picture);
    // The plain path holds the latest picture: no entry names it.
    EXPECT_EQ(now["atlas.png"], fileText(out + picture));
    now.erase("atlas.png");
    expected.erase("atlas.png");
    // The plain copies of the pages this run no longer has go at once: no entry names them.
    for (auto entry = expected.begin(); entry != expected.end();)
        entry = cli_test::untagged(entry->first) == entry->first && entry->first.rfind("atlas-", 0) == 0
                        && entry->first.size() > 4 && entry->first.compare(entry->first.size() - 4, 4, ".png") == 0
                    ? expected.erase(entry)
                    : std::next(entry);
    EXPECT_EQ(now, expected);
    EXPECT_NE(fileText(out + "atlas.zarvel-outputs.json").find("\"kept\""), std::string::npos);

    // The next run removes them, and nothing else.
    outcome = pack.render(out);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::set<std::string> names;
    for (const auto& [name, bytes] : filesBelow(out))
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"atlas.json", picture, "atlas.png", "atlas.zarvel-outputs.json",
                                            "atlas-1.json", "notes.txt"}));
    EXPECT_EQ(fileText(out + "notes.txt"), "mine");
    EXPECT_EQ(fileText(out + "atlas-1.json"), "edited by hand");
    EXPECT_EQ(fileText(pack.root + "outside.png"), "not an output");
    const std::string written = fileText(out + "atlas.zarvel-outputs.json");
    EXPECT_NE(written.find("\"" + picture + "\""), std::string::npos);
    EXPECT_EQ(written.find("atlas-1"), std::string::npos) << "the kept file is no output of this run";
}

TEST(PackRender, GifsWithoutASheet)
{
    SamplePack pack(2);
    const Outcome outcome = runCli({"render", q(pack.pack), "--gif", q(pack.out + "all.gif"), "--gif-per-animation",
                                    q(pack.out + "each")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::set<std::string> files;
    for (const auto& [name, bytes] : filesBelow(pack.out))
        files.insert(name);
    EXPECT_TRUE(files.count("all.gif"));
    EXPECT_TRUE(files.count("each/coats_c1_f_sit.gif"));
    EXPECT_TRUE(files.count("all.zarvel-outputs.json"));
    EXPECT_EQ(std::count_if(files.begin(), files.end(), [](const std::string& f) { return f.size() > 4 && f.substr(f.size() - 4) == ".png"; }), 0);
    const Outcome json = runCli({"render", q(pack.pack), "--gif", q(pack.out + "all.gif"), "--json", q(pack.out + "a.json")});
    EXPECT_EQ(json.status, 2);
    EXPECT_NE(json.err.find("add --sheet OUT.png"), std::string::npos) << json.err;
}

namespace {

// Gives every frame of an item a mark of its own colour `ink` below the item, `depth`
// pixels down, so that no two items share a picture and a deeper mark makes a taller frame.
void markItem(const std::string& folder, zarvel::core::TColor ink, int depth)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".bmp")
            continue;
        zarvel::core::Bitmap bitmap = zarvel::core::readBmpFile(entry.path().string());
        zarvel::core::Bitmap taller = zarvel::core::bitmapLike(bitmap, bitmap.width(), bitmap.height() + depth);
        taller.fillRect(0, 0, taller.width(), taller.height(), zarvel::core::clWhite);
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x)
                taller.setPixel(x, y, bitmap.pixel(x, y));
        taller.fillRect(0, taller.height() - 2, 3, taller.height(), ink);
        zarvel::core::writeBmpFile(taller, entry.path().string());
    }
}

// Every frame's rectangle by key of a render into `folder` (none before the first).
std::map<std::string, std::string> rectangles(const std::string& folder)
{
    return fs::exists(folder + "atlas.json") ? cli_test::frameRectangles(folder + "atlas.json")
                                             : std::map<std::string, std::string>();
}

} // namespace

// Adding, changing or removing an item moves no frame of any other item; --repack packs afresh.
TEST(PackRender, OneItemsChangeMovesNoOtherItemsFrames)
{
    SamplePack pack(6);
    for (int k = 0; k < 6; ++k)
        markItem(pack.pack + "coats/c" + std::to_string(k) + "/", zarvel::core::TColor(0x102030 + 0x10 * k), 2 + k);
    const QStringList trimmed{"--background", "transparent", "--trim", "--padding", "1", "--max-size", "1024"};
    ASSERT_EQ(pack.render(pack.out, trimmed).status, 0);
    const std::map<std::string, std::string> before = rectangles(pack.out);
    ASSERT_EQ(before.size(), 72u); // 6 items of 12 frames

    const auto others = [](const std::map<std::string, std::string>& rects, std::set<std::string> changed) {
        std::map<std::string, std::string> kept;
        for (const auto& [key, rect] : rects)
            if (!changed.count(key.substr(0, key.find('/', 6))))
                kept[key] = rect;
        return kept;
    };
    const struct {
        const char* name;
        std::function<void()> change;
        std::set<std::string> items; // the items changed, added or removed
    } steps[] = {
        {"a taller item", [&] { markItem(pack.pack + "coats/c2/", 0x405060, 30); }, {"coats/c2"}},
        {"an item added", [&] {
             pack.addItem("coats/c6", 3);
             markItem(pack.pack + "coats/c6/", 0x506070, 12);
         }, {"coats/c6"}},
        {"an item removed", [&] { fs::remove_all(pack.pack + "coats/c4"); }, {"coats/c4"}},
    };
    std::map<std::string, std::string> last = before;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        const Outcome outcome = pack.render(pack.out, trimmed);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const std::map<std::string, std::string> now = rectangles(pack.out);
        EXPECT_EQ(others(now, step.items), others(last, step.items));
        EXPECT_NE(now, last);
        last = now;
    }
    // --repack packs afresh: the frames move, the outputs are complete.
    ASSERT_EQ(pack.render(pack.out, trimmed + QStringList{"--repack"}).status, 0);
    const std::map<std::string, std::string> repacked = rectangles(pack.out);
    EXPECT_EQ(repacked.size(), last.size());
}

namespace {

// Every file below a folder (the build cache's entries too) with its inode and change time.
// The cache's stamps of the inputs are left out: they are kept anew as the inputs become
// old enough for their stamps to be trusted.
std::map<std::string, std::string> stamps(const std::string& folder)
{
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info {};
        if (entry.path().filename() == "inputs.stamps")
            continue;
        if (entry.is_regular_file() && ::stat(entry.path().c_str(), &info) == 0)
            found[fs::relative(entry.path(), folder).string()] = std::to_string(info.st_ino) + "@"
                                                                  + std::to_string(info.st_mtim.tv_sec) + "."
                                                                  + std::to_string(info.st_mtim.tv_nsec);
    }
    return found;
}

} // namespace

// The build cache: a run with nothing changed rewrites nothing; a changed item is composed
// alone; and the outputs of an incremental run are byte for byte those of a full run from
// an empty cache with the same previous layout.
TEST(PackRender, IncrementalRunsWriteWhatAFullRunWrites)
{
    SamplePack pack(6);
    for (int k = 0; k < 6; ++k)
        markItem(pack.pack + "coats/c" + std::to_string(k) + "/", zarvel::core::TColor(0x102030 + 0x10 * k), 2 + k);
    const QStringList options{"--background", "transparent", "--trim", "--gif-per-animation", q(pack.out + "gifs")};
    ASSERT_EQ(pack.render(pack.out, options).status, 0);
    const std::map<std::string, std::string> first = stamps(pack.out);
    ASSERT_GT(std::count_if(first.begin(), first.end(), [](const auto& f) { return f.first.rfind(".zarvel-cache/", 0) == 0; }), 5);

    // Nothing changed: not one file is written again.
    Outcome outcome = pack.render(pack.out, options);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(stamps(pack.out), first);

    // The state a full run would start from: the outputs and record of the first run, no cache.
    const std::string full = pack.root + "full/";
    fs::copy(pack.out, full, fs::copy_options::recursive);
    fs::remove_all(full + ".zarvel-cache");

    markItem(pack.pack + "coats/c3/", 0x705030, 20);
    outcome = pack.render(pack.out, options);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // Only the changed item was composed (and stored) again; the others' entries stayed.
    const std::map<std::string, std::string> now = stamps(pack.out);
    std::size_t same = 0;
    std::size_t fresh = 0;
    for (const auto& [name, stamp] : now)
        if (name.rfind(".zarvel-cache/", 0) == 0 && name.size() > 5 && name.compare(name.size() - 5, 5, ".unit") == 0)
            (first.count(name) && first.at(name) == stamp ? same : fresh) += 1;
    EXPECT_EQ(same, 5u);
    EXPECT_EQ(fresh, 1u);

    QStringList fullOptions = options;
    fullOptions[4] = q(full + "gifs");
    outcome = pack.render(full, fullOptions);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::map<std::string, std::string> incremental = filesBelow(pack.out);
    EXPECT_EQ(filesBelow(full), incremental);
    // The page by its content's name and its plain copy, its JSON, the record, 12 GIFs, and
    // the first run's page (its picture changed) kept for readers still loading that run.
    EXPECT_EQ(incremental.size(), 17u);
}

// The GIF of every item of a packed render is that of the same items on a grid, also when
// the items' sheets are read back from the build cache for it (a run after one changed).
TEST(PackRender, TheGifOfPackedItemsIsTheGridsGif)
{
    SamplePack pack(5);
    for (int k = 0; k < 5; ++k)
        markItem(pack.pack + "coats/c" + std::to_string(k) + "/", zarvel::core::TColor(0x204060 + 0x30 * k), 1 + k);
    const auto gifOf = [&](const std::string& folder, const QStringList& more) {
        const Outcome outcome = pack.render(folder, more + QStringList{"--gif", q(folder + "all.gif")});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return fileText(folder + "all.gif");
    };
    const QStringList packed{"--background", "transparent", "--trim"};
    for (const char* step : {"fresh", "one item changed"}) {
        SCOPED_TRACE(step);
        if (std::string(step) != "fresh")
            markItem(pack.pack + "coats/c2/", 0x907050, 9);
        const std::string grid = gifOf(pack.root + "grid-" + step + "/", {"--background", "transparent"});
        ASSERT_GT(grid.size(), 100u);
        EXPECT_EQ(gifOf(pack.out, packed), grid);
    }
}

namespace {

// The next line the watching program prints, within `ms`; empty when none came.
std::string nextLine(QProcess& process, int ms = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!process.canReadLine() && clock.elapsed() < ms)
        process.waitForReadyRead(50);
    return process.canReadLine() ? process.readLine().toStdString() : std::string();
}

// A frame's pixels on the page of a render into `folder` (one page).
QImage framePixels(const std::string& folder, const std::string& key)
{
    const QJsonObject rect = QJsonDocument::fromJson(QByteArray::fromStdString(fileText(folder + "atlas.json")))
                                 .object()["frames"][QString::fromStdString(key)]["frame"]
                                 .toObject();
    EXPECT_FALSE(rect.isEmpty()) << key;
    return QImage(q(cli_test::pictureOf(folder + "atlas.json")))
        .convertToFormat(QImage::Format_ARGB32)
        .copy(rect["x"].toInt(), rect["y"].toInt(), rect["w"].toInt(), rect["h"].toInt());
}

// Whether the watch's outputs show every frame as a render of the inputs now does.
void expectLikeAFreshRender(const SamplePack& pack, const std::string& fresh)
{
    ASSERT_EQ(runCli({"render", q(pack.pack), "--sheet", q(fresh + "atlas.png"), "--json", q(fresh + "atlas.json"),
                      "--background", "transparent", "--trim", "--no-alpha-bleed"})
                  .status,
              0);
    for (int k = 0; k < 4; ++k)
        for (const char* frame : {"/f/walk_1", "/f/sit_2"}) {
            const std::string key = "coats/c" + std::to_string(k) + frame;
            EXPECT_EQ(framePixels(pack.out, key), framePixels(fresh, key)) << key;
        }
}

// Waits, not timed (however slow the machine), until the watch's outputs are those of a
// render of the pack as it is now into `fresh`: a change of several files may be built in
// several runs, every line the watch tells meanwhile being a build written.
void waitLikeAFreshRender(QProcess& watch, const SamplePack& pack, const std::string& fresh)
{
    ASSERT_EQ(runCli({"render", q(pack.pack), "--sheet", q(fresh + "atlas.png"), "--json", q(fresh + "atlas.json"),
                      "--background", "transparent", "--trim", "--no-alpha-bleed"})
                  .status,
              0);
    const auto same = [&] {
        for (int k = 0; k < 4; ++k)
            for (const char* frame : {"/f/walk_1", "/f/sit_2"}) {
                const std::string key = "coats/c" + std::to_string(k) + frame;
                if (framePixels(pack.out, key) != framePixels(fresh, key))
                    return false;
            }
        return true;
    };
    QElapsedTimer waited;
    waited.start();
    while (!same() && waited.elapsed() < 120000) {
        const std::string line = nextLine(watch, 500);
        if (!line.empty()) {
            EXPECT_NE(line.find("written in "), std::string::npos) << line;
        }
    }
    expectLikeAFreshRender(pack, fresh);
}

} // namespace

// --watch: a build at the start and at each change, one line each; an error told and the
// watch going on; changes close together end in the outputs of the last; SIGTERM ends it.
TEST(PackRender, WatchRendersAgainWhatChanged)
{
    SamplePack pack(4);
    QProcess watch;
    watch.start(QStringLiteral(ZARVEL_CLI), {"render", q(pack.pack), "--sheet", q(pack.out + "atlas.png"), "--json",
                                             q(pack.out + "atlas.json"), "--background", "transparent", "--trim",
                                             "--no-alpha-bleed", "--watch"});
    ASSERT_TRUE(watch.waitForStarted());
    EXPECT_NE(nextLine(watch).find("render: 4 items (4 composed) written in "), std::string::npos);

    markItem(pack.pack + "coats/c1/", 0x405060, 6);
    const std::string changed = nextLine(watch);
    EXPECT_NE(changed.find("render: 4 items (1 composed) written in "), std::string::npos) << changed;
    waitLikeAFreshRender(watch, pack, pack.root + "fresh1/");

    SamplePack::writeText(pack.pack + "coats/c2/walk_3.bmp", "BM broken");
    // (A build of the change before may still be told first.)
    std::string failed = nextLine(watch);
    while (failed.find("written in ") != std::string::npos)
        failed = nextLine(watch);
    EXPECT_NE(failed.find("render: failed in "), std::string::npos) << failed;
    std::filesystem::copy_file(kProgramFolder + "tep_kleider/kleid/walk_3.bmp", pack.pack + "coats/c2/walk_3.bmp",
                               fs::copy_options::overwrite_existing);
    EXPECT_NE(nextLine(watch).find("render: "), std::string::npos);

    // Two changes close together (the second may land while the first builds): the last
    // build's outputs hold both.
    markItem(pack.pack + "coats/c0/", 0x506070, 9);
    markItem(pack.pack + "coats/c3/", 0x607080, 12);
    waitLikeAFreshRender(watch, pack, pack.root + "fresh2/");

    watch.terminate();
    ASSERT_TRUE(watch.waitForFinished(5000));
    EXPECT_EQ(watch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(watch.exitCode(), 0);
    EXPECT_NE(watch.readAllStandardError().toStdString().find("walk_3.bmp: Stream read error"), std::string::npos);
}

// The build cache keeps what a run composed; a frame composed without its pivot (no file
// of the run names one) is not taken by a run that writes the JSON.
TEST(PackRender, ACachedFrameWithoutItsPivotIsComposedAgainForTheJson)
{
    SamplePack pack(2);
    const QStringList trimmed{"--background", "transparent", "--trim"};
    ASSERT_EQ(runCli(QStringList{"render", q(pack.pack), "--sheet", q(pack.out + "atlas.png")} + trimmed).status, 0);
    ASSERT_EQ(pack.render(pack.out, trimmed).status, 0);
    const std::string fresh = pack.out + "fresh/";
    ASSERT_EQ(pack.render(fresh, trimmed).status, 0);
    const auto pivots = [](const std::string& json) {
        std::map<QString, QJsonValue> found;
        const QJsonObject frames =
            QJsonDocument::fromJson(QByteArray::fromStdString(fileText(json))).object()["frames"].toObject();
        for (const QString& key : frames.keys())
            found[key] = frames[key].toObject()["pivot"];
        return found;
    };
    const auto cached = pivots(pack.out + "atlas.json");
    ASSERT_FALSE(cached.empty());
    EXPECT_EQ(cached, pivots(fresh + "atlas.json"));
}
