// The build cache's files: read back as written; one that a crash tore, that another program
// changed, or that is missing reads as no entry (composed again); none lands on artwork.
#include "cli/BuildCache.h"
#include "cli/CacheFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <unistd.h>

using namespace zarvel;

namespace {

// Reads in binary so the bytes compare exactly, carriage returns included. A file that cannot be
// opened gives an empty string, not an error.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(CacheFile, AFileThatIsNotAsWrittenReadsAsNone)
{
    // Each change runs on a file that has just been written whole; readBack says whether an entry
    // is still expected afterwards.
    const struct {
        const char* name;
        std::function<void(const std::string& path)> change;
        bool readBack;
    } cases[] = {
        {"as written", [](const std::string&) {}, true},
        {"cut short", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 20), 0); }, false},
        {"empty", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 0), 0); }, false},
        {"one byte changed",
         [](const std::string& path) {
             // Opening for input and output keeps the contents; output alone would empty the file.
             // One byte is overwritten and the length stays the same, so a check of the size could
             // not notice it.
             std::fstream bytes(path, std::ios::in | std::ios::out | std::ios::binary);
             bytes.seekp(7);
             bytes.put('#');
         },
         false},
        {"gone", [](const std::string& path) { std::filesystem::remove(path); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir("zarvel-cache-file");
        const std::string path = dir.folder() + "made/below/entry.unit"; // its folders made
        // 6 + 3000 + 1 = 3007 bytes, so the cut to 20 bytes loses nearly all of it.
        const std::string bytes = std::string("entry ") + std::string(3000, 'x') + "\n";
        ASSERT_TRUE(cli::writeCacheFile(path, bytes, {}));
        // An ASSERT that fails inside a change returns from that lambda only; the loop goes on
        // with the same case.
        c.change(path);
        const std::optional<std::string> read = cli::readCacheFile(path);
        // Fatal on a mismatch, before the value is compared.
        ASSERT_EQ(read.has_value(), c.readBack);
        if (read) {
            EXPECT_EQ(*read, bytes);
        }
        // No temporary file is left beside it.
        std::size_t files = 0;
        // The case "gone" removes the file but not its folder, so the iterator still opens and
        // finds nothing.
        for (const auto& entry : std::filesystem::directory_iterator(dir.folder() + "made/below"))
            files += entry.path().filename() != "entry.unit" ? 1 : 0;
        EXPECT_EQ(files, 0u);
    }
}

TEST(CacheFile, NoEntryLandsOnArtwork)
{
    TempFolder dir("zarvel-cache-file");
    const std::string item = dir.folder() + "item/";
    std::filesystem::create_directories(item);
    std::ofstream(item + "liste.txt") << "walk:1\r\n";
    core::ProtectedFiles protection;
    protection.add(item, core::ArtworkOwner::Item);
    // The refusal must also leave the old text in place, which the next line reads back.
    EXPECT_FALSE(cli::writeCacheFile(item + "liste.txt", "cache", protection));
    EXPECT_EQ(fileText(item + "liste.txt"), "walk:1\r\n");
    // A new name in the same folder is accepted: protection covers the file that was there, not
    // the folder as a whole.
    EXPECT_TRUE(cli::writeCacheFile(item + "other.unit", "cache", protection));
}

// A unit stored and loaded back; torn, it is no entry; a killed run's temporary file goes.
TEST(CacheFile, ATornUnitIsComposedAgain)
{
    TempFolder dir("zarvel-cache-file");
    const cli::BuildCache cache(dir.folder() + ".zarvel-cache/", {});
    cli::ComposedUnit unit;
    unit.errors = "a message\n";
    unit.sheet.image = QImage(5, 3, QImage::Format_ARGB32);
    // Alpha 40 makes the pixels translucent, so the comparison below also fails if alpha is lost
    // on the way.
    unit.sheet.image.fill(qRgba(10, 20, 30, 40));
    unit.sheet.rowsRendered = 1;
    unit.sheet.frames.push_back({"walk_1.bmp", 0, 0, 0, 0, true});
    const std::string key = "0123456789abcdef";
    cache.store(key, unit);
    cli::ComposedUnit loaded;
    ASSERT_TRUE(cache.load(key, loaded));
    EXPECT_EQ(loaded.errors, unit.errors);
    EXPECT_EQ(loaded.sheet.image, unit.sheet.image);
    ASSERT_EQ(loaded.sheet.frames.size(), 1u);
    EXPECT_EQ(loaded.sheet.frames[0].name, "walk_1.bmp");

    const std::string entry = cache.folder() + key + ".unit";
    const std::string bytes = fileText(entry);
    // The second half becomes zeros and the length stays (one byte less if it was odd), so only
    // the contents show the damage.
    std::ofstream(entry, std::ios::binary) << bytes.substr(0, bytes.size() / 2) << std::string(bytes.size() / 2, '\0');
    EXPECT_FALSE(cache.load(key, loaded));

    // A temporary file of a process that is gone; one of a running process stays.
    const std::string gone = cache.folder() + key + ".unit.tmp999999999-3";
    const std::string running = cache.folder() + key + ".unit.tmp" + std::to_string(::getpid()) + "-7";
    std::ofstream(gone) << "x";
    std::ofstream(running) << "x";
    // The entry is still the torn one; it stays because its key is listed.
    cache.keepOnly({key});
    EXPECT_FALSE(std::filesystem::exists(gone));
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_TRUE(std::filesystem::exists(entry));
}
