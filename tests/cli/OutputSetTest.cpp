// The outputs of a pack's render as one set for a game that loads them while they are
// written: a reader of the entry and the pages it names gets the files of one run.
#include "CliRun.h"
#include "EntryFiles.h"
#include "TempFolder.h"

#include "cli/Options.h"
#include "cli/OutputRecord.h"
#include "cli/RenderRun.h"
#include "core/bmp/Bitmap.h"
#include "core/bmp/Bmp.h"
#include "core/files/ContentHash.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
namespace cli = zarvel::cli;
namespace core = zarvel::core;

namespace {

const std::string kProgramFolder = std::string(ZARVEL_BINARY_DIR) + "/";

std::optional<std::string> bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeText(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A pack of copies of the sample item on the sample figure.
struct Pack {
    TempFolder dir{"zarvel-output-set"};
    std::string root = dir.folder();
    std::string pack = root + "pack/";
    std::string out = root + "out/";

    explicit Pack(int items)
    {
        for (int k = 0; k < items; ++k) {
            fs::create_directories(pack + "coats/c" + std::to_string(k));
            fs::copy(kProgramFolder + "tep_kleider/kleid/", pack + "coats/c" + std::to_string(k) + "/",
                     fs::copy_options::recursive);
        }
        writeText(pack + "zarvel-pack.toml", "figure = \"" + kProgramFolder + "\"\n");
    }

    // Paints a mark of `ink` into the corner of every frame of every item: every picture changes.
    void markAll(core::TColor ink) const
    {
        for (const auto& entry : fs::recursive_directory_iterator(pack + "coats")) {
            if (entry.path().extension() != ".bmp")
                continue;
            core::Bitmap bitmap = core::readBmpFile(entry.path().string());
            bitmap.fillRect(0, bitmap.height() - 2, 3, bitmap.height(), ink);
            core::writeBmpFile(bitmap, entry.path().string());
        }
    }

    cli::RenderOptions options(const std::vector<std::string>& more = {}) const
    {
        std::vector<std::string> args{"render",      pack, "--sheet", out + "atlas.png", "--json", out + "atlas.json",
                                      "--background", "transparent", "--trim"};
        args.insert(args.end(), more.begin(), more.end());
        return cli::parseArguments(args, kProgramFolder).render;
    }
};

// What a reader loaded: each file by its path in the folder, with the hash of its bytes.
using LoadedSet = std::map<std::string, std::string>;

// Loads the entry, then the page JSONs it names, then the pictures they name, as a game
// does, `pause` between files; nullopt when a file named is not there (the reader then
// starts again).
std::optional<LoadedSet> loadThroughEntry(const std::string& folder, std::chrono::microseconds pause)
{
    LoadedSet set;
    const auto load = [&](const std::string& name) -> std::optional<std::string> {
        if (!set.empty())
            std::this_thread::sleep_for(pause);
        const std::optional<std::string> bytes = bytesOf(folder + name);
        if (bytes)
            set[name] = core::contentHash(*bytes);
        return bytes;
    };
    const std::optional<std::string> entry = load("atlas.json");
    if (!entry)
        return std::nullopt;
    const QJsonObject meta = QJsonDocument::fromJson(QByteArray::fromStdString(*entry)).object()["meta"].toObject();
    std::vector<std::string> pages;
    for (const auto& related : meta["related_multi_packs"].toArray()) {
        const std::optional<std::string> page = load(related.toString().toStdString());
        if (!page)
            return std::nullopt;
        pages.push_back(*page);
    }
    if (!load(meta["image"].toString().toStdString()))
        return std::nullopt;
    for (const std::string& page : pages) {
        const QJsonObject pageMeta = QJsonDocument::fromJson(QByteArray::fromStdString(page)).object()["meta"].toObject();
        if (!load(pageMeta["image"].toString().toStdString()))
            return std::nullopt;
    }
    return set;
}

} // namespace

// Runs that change every page are made while a reader loads the entry and the pages it
// names, over and over: every set it loads is the files of one run, by the hashes each
// run's record holds, and no file it is named goes missing. (Each rename waits a little, so
// that the readers come between them; one reader is quick, the other pauses between files
// as a game loading them over a network does.)
TEST(OutputSet, AReaderDuringWritesLoadsTheFilesOfOneRun)
{
    Pack pack(4);
    const cli::RenderOptions options = pack.options({"--max-size", "128"});
    std::vector<LoadedSet> runs; // the files of each run, from its record
    const auto recordedRun = [&] {
        const std::optional<cli::OutputRecord> record = cli::readOutputRecord(pack.out + "atlas.zarvel-outputs.json");
        LoadedSet files;
        if (record)
            for (const cli::RecordedFile& file : record->files)
                files[file.path] = file.hash;
        return files;
    };
    std::ostringstream errors;
    ASSERT_EQ(cli::runRender(options, errors), 0) << errors.str();
    runs.push_back(recordedRun());
    ASSERT_TRUE(runs.back().count("atlas-2.png")) << "several pages";

    std::atomic<bool> writing{true};
    std::vector<LoadedSet> loaded[2];
    int misses[2] = {0, 0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&, r] {
            while (writing) {
                if (std::optional<LoadedSet> set = loadThroughEntry(pack.out, std::chrono::microseconds(r * 1500)))
                    loaded[r].push_back(std::move(*set));
                else
                    ++misses[r];
            }
        });
    const auto slowRenames = [](std::size_t, const std::string&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return 0;
    };
    for (int run = 1; run <= 6; ++run) {
        pack.markAll(core::TColor(0x203040 + 0x101010 * run));
        std::ostringstream runErrors;
        ASSERT_EQ(cli::runRender(options, runErrors, slowRenames), 0) << runErrors.str();
        runs.push_back(recordedRun());
    }
    writing = false;
    for (std::thread& reader : readers)
        reader.join();

    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r == 0 ? "the quick reader" : "the slow reader");
        ASSERT_GT(loaded[r].size(), 5u);
        std::set<std::size_t> seen;
        for (const LoadedSet& set : loaded[r]) {
            std::size_t of = runs.size();
            for (std::size_t k = 0; k < runs.size() && of == runs.size(); ++k) {
                bool all = true;
                for (const auto& [name, hash] : set) {
                    const auto recorded = runs[k].find(name);
                    all = all && recorded != runs[k].end() && recorded->second == hash;
                }
                if (all)
                    of = k;
            }
            ASSERT_LT(of, runs.size()) << "a set of files of two runs was loaded";
            seen.insert(of);
        }
        EXPECT_GT(seen.size(), 2u) << "the reader saw the runs change";
        EXPECT_EQ(misses[r], 0) << "a file an entry in place names went missing";
    }
}

namespace {

// Makes every frame of an item `depth` pixels taller, with a mark of its own colour `ink`
// at the bottom, so that no two items share a picture and a deeper mark makes a taller frame.
void markItem(const std::string& folder, core::TColor ink, int depth)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".bmp")
            continue;
        const core::Bitmap bitmap = core::readBmpFile(entry.path().string());
        core::Bitmap taller = core::bitmapLike(bitmap, bitmap.width(), bitmap.height() + depth);
        taller.fillRect(0, 0, taller.width(), taller.height(), core::clWhite);
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x)
                taller.setPixel(x, y, bitmap.pixel(x, y));
        taller.fillRect(0, taller.height() - 2, 3, taller.height(), ink);
        core::writeBmpFile(taller, entry.path().string());
    }
}

} // namespace

// With the record and the build cache gone, the previous run's JSON (the sheet's pages, or
// the Phaser multiatlas) gives the layout to keep: adding an item moves no other item's
// frame, and the new item's animations are each kept on one page. A JSON that is not this
// program's for the same sheet is left alone, with a note.
TEST(OutputSet, ThePreviousJsonGivesTheLayoutWhenTheRecordIsGone)
{
    const struct {
        const char* name;
        QStringList entry; // the outputs that name the pages
        std::string json;  // the file read back
        std::function<void(const std::string& out)> spoil; // makes it no JSON of this sheet
        const char* note;
    } cases[] = {
        {"the sheet's JSON", {"--json", "atlas.json"}, "atlas.json", nullptr, nullptr},
        {"the Phaser multiatlas", {"--phaser-multiatlas", "atlas.multi.json"}, "", nullptr, nullptr},
        {"a JSON of another program", {"--json", "atlas.json"}, "atlas.json",
         [](const std::string& out) {
             std::string text = *bytesOf(out + "atlas.json");
             text.replace(text.find("\"zarvel-cli\""), 12, "\"another\"");
             writeText(out + "atlas.json", text);
         },
         "was not written by zarvel-cli"},
        {"a JSON of another sheet", {"--json", "atlas.json"}, "atlas.json",
         [](const std::string& out) {
             const std::string picture = cli_test::pictureOf(out + "atlas.json");
             const std::string name = fs::path(picture).filename().string();
             fs::rename(picture, out + "other.png");
             std::string text = *bytesOf(out + "atlas.json");
             text.replace(text.find("\"" + name + "\""), name.size() + 2, "\"other.png\"");
             writeText(out + "atlas.json", text);
         },
         "names another picture than page 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pack pack(5);
        for (int k = 0; k < 5; ++k)
            markItem(pack.pack + "coats/c" + std::to_string(k) + "/", core::TColor(0x102030 + 0x10 * k), 2 + k);
        QStringList args{"render",      cli_test::q(pack.pack), "--sheet", cli_test::q(pack.out + "atlas.png"),
                         "--background", "transparent", "--trim", "--padding", "1", "--max-size", "256",
                         "--json", cli_test::q(pack.out + "keys.json")};
        for (int k = 0; k < c.entry.size(); k += 2)
            args << c.entry[k] << cli_test::q(pack.out + c.entry[k + 1].toStdString());
        if (c.entry[0] == "--json")
            args.erase(args.end() - 4, args.end() - 2); // the sheet's JSON is the one given
        cli_test::Outcome outcome = cli_test::runCli(args);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const std::string keys = pack.out + (c.entry[0] == "--json" ? "atlas.json" : "keys.json");
        const std::map<std::string, std::string> before = cli_test::frameRectangles(keys);
        ASSERT_EQ(before.size(), 60u);
        EXPECT_GT(cli_test::pageJsonsOf(keys).size(), 1u) << "several pages";
        fs::remove(pack.out + "atlas.zarvel-outputs.json");
        fs::remove_all(pack.out + ".zarvel-cache");
        if (c.entry[0] != "--json")
            fs::remove(keys); // the multiatlas alone gives the layout
        if (c.spoil)
            c.spoil(pack.out);

        // A taller item: packed afresh, it would go first and move the others.
        fs::create_directories(pack.pack + "coats/c5");
        fs::copy(kProgramFolder + "tep_kleider/kleid/", pack.pack + "coats/c5/", fs::copy_options::recursive);
        markItem(pack.pack + "coats/c5/", 0x506070, 30);
        outcome = cli_test::runCli(args);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        std::map<std::string, std::string> now = cli_test::frameRectangles(keys);
        ASSERT_EQ(now.size(), 72u);
        std::size_t moved = 0;
        for (const auto& [key, rect] : before)
            moved += now.at(key) != rect ? 1 : 0;
        if (c.note) {
            EXPECT_GT(moved, 0u) << "packed afresh";
            EXPECT_NE(outcome.err.find(c.note), std::string::npos) << outcome.err;
            EXPECT_NE(outcome.err.find("note: the layout of"), std::string::npos) << outcome.err;
        } else {
            EXPECT_EQ(moved, 0u);
            EXPECT_EQ(outcome.err.find("note:"), std::string::npos) << outcome.err;
            // The new item's animations each on one page ("page x y w h"), as a fresh packing keeps them.
            std::map<std::string, std::set<std::string>> pagesOf;
            for (const auto& [key, rect] : now)
                if (key.rfind("coats/c5/", 0) == 0)
                    pagesOf[key.substr(0, key.rfind('_'))].insert(rect.substr(0, rect.find(' ')));
            EXPECT_EQ(pagesOf.size(), 2u); // f/sit, f/walk
            for (const auto& [animation, pages] : pagesOf)
                EXPECT_EQ(pages.size(), 1u) << animation;
        }
    }
}
