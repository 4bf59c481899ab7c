// The pages of a pack's atlas across runs: a page whose pixels did not change is neither
// encoded nor written again (its file keeps its inode and time, its PNG comes from the build
// cache), the others are; the bytes are those of a full run all the same.
#include "CliRun.h"
#include "TempFolder.h"

#include "core/bmp/Bitmap.h"
#include "core/bmp/Bmp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <sys/stat.h>

namespace fs = std::filesystem;

using cli_test::Outcome;
using cli_test::q;
using cli_test::runCli;

namespace {

const std::string kProgramFolder = std::string(ZARVEL_BINARY_DIR) + "/";

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every frame of the item gets a mark of colour `ink` under it.
void markItem(const std::string& folder, zarvel::core::TColor ink)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".bmp")
            continue;
        zarvel::core::Bitmap bitmap = zarvel::core::readBmpFile(entry.path().string());
        bitmap.fillRect(0, bitmap.height() - 2, 3, bitmap.height(), ink);
        zarvel::core::writeBmpFile(bitmap, entry.path().string());
    }
}

// The files of a folder (not below it) by name: their bytes, and their inode and time.
struct Files {
    std::map<std::string, std::string> bytes;
    std::map<std::string, std::string> stamps;
};

Files filesIn(const std::string& folder, const std::string& ending)
{
    Files files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        struct stat info {};
        if (!entry.is_regular_file() || name.size() < ending.size()
            || name.compare(name.size() - ending.size(), ending.size(), ending) != 0
            || ::stat(entry.path().c_str(), &info) != 0)
            continue;
        files.bytes[name] = fileText(entry.path().string());
        files.stamps[name] = std::to_string(info.st_ino) + "@" + std::to_string(info.st_mtim.tv_sec) + "."
                             + std::to_string(info.st_mtim.tv_nsec);
    }
    return files;
}

// A page by its plain name ("atlas.png", "atlas-2.png"), not by the name of its content.
bool isPlainPage(const std::string& name)
{
    return name == "atlas.png" || (name.rfind("atlas-", 0) == 0 && name.find('.') == name.size() - 4);
}

std::size_t plainPages(const Files& files)
{
    std::size_t count = 0;
    for (const auto& entry : files.bytes)
        count += isPlainPage(entry.first) ? 1 : 0;
    return count;
}

} // namespace

TEST(PackPages, AnUnchangedPageIsNeitherEncodedNorWrittenAgain)
{
    TempFolder dir("zarvel-pack-pages");
    const std::string pack = dir.folder() + "pack/";
    for (int k = 0; k < 6; ++k) {
        const std::string item = pack + "i" + std::to_string(k) + "/";
        fs::create_directories(item);
        fs::copy(kProgramFolder + "tep_kleider/kleid/", item, fs::copy_options::recursive);
        markItem(item, zarvel::core::TColor(0x203040 + 0x100 * k));
    }
    std::ofstream(pack + "zarvel-pack.toml") << "figure = \"" << kProgramFolder << "\"\n";
    const auto render = [&](const std::string& out) {
        const Outcome outcome = runCli({"render", q(pack), "--sheet", q(out + "atlas.png"), "--json", q(out + "atlas.json"),
                                        "--background", "transparent", "--trim", "--max-size", "128"});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
    };
    const std::string out = dir.folder() + "out/";
    render(out);
    const Files pages = filesIn(out, ".png"); // each page by its plain name and by its content's
    const Files stored = filesIn(out + ".zarvel-cache/", ".page");
    ASSERT_GE(plainPages(pages), 3u);
    EXPECT_EQ(stored.bytes.size(), plainPages(pages)); // one PNG file for each picture

    // Another colour of one item's mark: the pages that held it change (its frames go to free
    // space or a new page), the others stay as they were.
    const std::string full = dir.folder() + "full/";
    fs::copy(out, full, fs::copy_options::recursive);
    fs::remove_all(full + ".zarvel-cache");
    markItem(pack + "i4/", 0x40C080);
    render(out);
    const Files now = filesIn(out, ".png");
    std::size_t kept = 0;
    for (const auto& [name, bytes] : now.bytes) {
        SCOPED_TRACE(name);
        if (!pages.bytes.count(name))
            continue; // a page added for the changed frames
        const bool same = bytes == pages.bytes.at(name);
        EXPECT_EQ(now.stamps.at(name) == pages.stamps.at(name), same); // written only when changed
        kept += same && isPlainPage(name) ? 1 : 0;
    }
    EXPECT_GE(kept, 1u);
    EXPECT_LT(kept, plainPages(now));
    // The cache's pages of this run: the unchanged ones as they were stored, the others new.
    const Files storedNow = filesIn(out + ".zarvel-cache/", ".page");
    EXPECT_EQ(storedNow.bytes.size(), plainPages(now));
    std::size_t storedKept = 0;
    for (const auto& [name, stamp] : storedNow.stamps)
        storedKept += stored.stamps.count(name) && stored.stamps.at(name) == stamp ? 1 : 0;
    EXPECT_EQ(storedKept, kept);

    // The pictures a full run from the same previous layout writes.
    render(full);
    EXPECT_EQ(filesIn(full, ".png").bytes, now.bytes);
}
