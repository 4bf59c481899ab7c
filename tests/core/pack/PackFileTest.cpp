/*
 * Tests the pack file from finding it to using it: the search upwards from an item folder, the
 * reading of its keys, the failures and warnings with their positions, and the item folders and
 * outfits it yields. Each test writes a small pack into its own temporary folder and reads it back
 * through readPackFile; failureOf turns a thrown Failure into text that can be compared. The
 * ItemsCheck tests at the end cover work on many item folders: the split into shards, and the
 * order in which threaded checks deliver their results.
 */
#include "TempFolder.h"

#include "core/files/Failure.h"
#include "core/check/ItemsCheck.h"
#include "core/pack/PackFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace zarvel::core;

namespace {

// Replaces the whole file and makes missing parent folders, so a test can write one pack file
// again and again, or an item at any depth.
void writeText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// An item folder: a list and one bitmap (the pack's listing looks at names only).
void makeItem(const std::string& folder)
{
    // Both files are needed for a folder to count as an item; the bitmap may stay empty.
    writeText(folder + "liste.txt", "walk:1\r\nCenterX: 0\r\nCenterY: 0\r\n");
    writeText(folder + "walk_1.bmp", "");
}

// An empty result means that the pack file was read without a Failure.
std::string failureOf(const std::string& folder)
{
    try {
        readPackFile(folder);
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "";
}

TEST(PackFile, IsFoundByLookingUpFromAnItemFolder)
{
    TempFolder dir("zarvel-pack");
    writeText(dir.folder() + "pack/zarvel-pack.toml", "");
    makeItem(dir.folder() + "pack/coats/red/");
    EXPECT_EQ(findPackFolder(dir.folder() + "pack/coats/red/"), dir.folder() + "pack/");
    // The starting folder may lack its trailing slash, and may be the pack folder itself; the
    // result has the slash in each case.
    EXPECT_EQ(findPackFolder(dir.folder() + "pack/coats/red"), dir.folder() + "pack/");
    EXPECT_EQ(findPackFolder(dir.folder() + "pack"), dir.folder() + "pack/");
    // Looking up goes from a folder to its parents, so a pack lying below the start is not found.
    EXPECT_EQ(findPackFolder(dir.folder()), std::nullopt);
    // The nearest pack wins; a folder named like the file is no pack file.
    writeText(dir.folder() + "pack/coats/zarvel-pack.toml", "");
    EXPECT_EQ(findPackFolder(dir.folder() + "pack/coats/red/"), dir.folder() + "pack/coats/");
    // The file has to go first, because create_directory cannot make a folder where a file of that
    // name exists.
    std::filesystem::remove(dir.folder() + "pack/coats/zarvel-pack.toml");
    std::filesystem::create_directory(dir.folder() + "pack/coats/zarvel-pack.toml");
    EXPECT_EQ(findPackFolder(dir.folder() + "pack/coats/red/"), dir.folder() + "pack/");
}

TEST(PackFile, ReadsEveryKey)
{
    TempFolder dir("zarvel-pack");
    writeText(dir.folder() + "zarvel-pack.toml",
              "figure = \"figure\"\n"
              "items = [\"coats/*\", \"hats/?\"]\n"
              "[delays]\ndefault = 200\nwalk = 120\n"
              "[check]\nstrict = true\npure-black = \"error\"\nmissing-frame = \"warning\"\nleftover = \"ignore\"\n"
              "[colourways.night]\nFF0000 = \"000080\"\n");
    const PackFile pack = readPackFile(dir.path());
    EXPECT_EQ(pack.folder, dir.folder());
    // The figure becomes a full folder path with a trailing slash, while the item globs stay as
    // written, relative to the pack.
    EXPECT_EQ(pack.figure, dir.folder() + "figure/");
    EXPECT_EQ(pack.items, (std::vector<std::string>{"coats/*", "hats/?"}));
    // A delay comes from the animation's own key, else from "default", else from the argument:
    // walk gives 120, sit gives 200, and with an empty pack file walk gives the 250 passed in.
    EXPECT_EQ(pack.delayOf("walk", 250), 120);
    EXPECT_EQ(pack.delayOf("sit", 250), 200);
    EXPECT_TRUE(pack.strict);
    ASSERT_EQ(pack.rules.size(), 3u);
    EXPECT_EQ(pack.rules[0].second, Severity::Error);
    EXPECT_EQ(pack.rules[1].second, Severity::Warning);
    // "ignore" is stored as a rule without a severity, so it differs from a rule that is not
    // listed at all.
    EXPECT_EQ(pack.rules[2].second, std::nullopt);
    EXPECT_TRUE(pack.warnings.empty());

    // Left out, everything keeps the behaviour without a pack.
    writeText(dir.folder() + "zarvel-pack.toml", "");
    const PackFile empty = readPackFile(dir.path());
    EXPECT_EQ(empty.figure, "");
    EXPECT_TRUE(empty.items.empty());
    EXPECT_EQ(empty.delayOf("walk", 250), 250);
    EXPECT_FALSE(empty.strict);
}

TEST(PackFile, UnknownKeysAreWarningsWithTheirLine)
{
    TempFolder dir("zarvel-pack");
    writeText(dir.folder() + "zarvel-pack.toml", "figure = \"f\"\nfigur = \"g\"\n[check]\n  pure-blak = \"error\"\n");
    const PackFile pack = readPackFile(dir.path());
    ASSERT_EQ(pack.warnings.size(), 2u);
    EXPECT_EQ(pack.warnings[0].line, 2);
    EXPECT_EQ(pack.warnings[0].message, "unknown key \"figur\"");
    EXPECT_EQ(pack.warnings[1].line, 4);
    EXPECT_EQ(pack.warnings[1].column, 3);
    EXPECT_NE(pack.warnings[1].message.find("unknown rule \"pure-blak\""), std::string::npos);
}

TEST(PackFile, AMalformedFileFailsWithLineAndColumn)
{
    TempFolder dir("zarvel-pack");
    const std::string path = dir.folder() + "zarvel-pack.toml";
    // Syntax errors from the TOML parser and values the pack refuses share one form,
    // PATH:line:column: message. For a refused value the column is where the value starts: in
    // "walk = 20" that is 8.
    const struct {
        const char* text;
        const char* failure; // after "PATH:"
    } cases[] = {
        {"figure = \"f\"\nitems = [\"a\"\n", "2:14: Error while parsing array"},
        {"figure = 3\n", "1:10: \"figure\" is the folder"},
        {"items = [\"../other/*\"]\n", "1:10: the item glob \"../other/*\" must stay inside the pack"},
        {"items = \"/abs\"\n", "1:9: the item glob"},
        {"[delays]\nwalk = 20\n", "2:8: a delay is a whole number of milliseconds from 50 to 500"},
        {"[check]\npure-black = \"fatal\"\n", "2:14: the level of \"pure-black\""},
        {"check = 1\n", "1:9: [check] is a table"},
        {"figure = \"a\"\nfigure = \"b\"\n", "2:10: Error while parsing key-value pair: cannot redefine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeText(path, c.text);
        const std::string failure = failureOf(dir.path());
        EXPECT_EQ(failure.rfind(path + ":" + c.failure, 0), 0u) << failure;
    }
    // With no file there is no position to name, so this message starts differently from those
    // above.
    std::filesystem::remove(path);
    EXPECT_EQ(failureOf(dir.path()).rfind("Cannot open file", 0), 0u);
}

TEST(PackFile, ItemFoldersByDefaultAndByGlob)
{
    TempFolder dir("zarvel-pack");
    const std::string pack = dir.folder();
    writeText(pack + "zarvel-pack.toml", "figure = \"figure\"\n");
    // The figure's own folders and the one under .git hold a list and a bitmap too, yet must not
    // be listed as items.
    for (const char* item : {"coats/red/", "coats/blue/", "hats/hat_10/", "hats/hat_2/", "figure/puppy_f/", "figure/puppy_m/",
                             ".git/x/"})
        makeItem(pack + item);
    writeText(pack + "notes/liste.txt", ""); // no bitmap: no item
    // Numbers in names sort by value: hat_2 comes before hat_10, which a plain string comparison
    // would reverse.
    EXPECT_EQ(packItemFolders(readPackFile(pack)),
              (std::vector<std::string>{pack + "coats/blue/", pack + "coats/red/", pack + "hats/hat_2/", pack + "hats/hat_10/"}));
    writeText(pack + "zarvel-pack.toml", "figure = \"figure\"\nitems = [\"hats/*\", \"coats/r*\", \"none/*\"]\n");
    EXPECT_EQ(packItemFolders(readPackFile(pack)),
              (std::vector<std::string>{pack + "coats/red/", pack + "hats/hat_2/", pack + "hats/hat_10/"}));
}

// The parts of --shard are stable and add up to the whole, each item in exactly one.
TEST(PackFile, OutfitsInDrawOrderWithTheirBehindItems)
{
    TempFolder dir("zarvel-pack");
    const std::string pack = dir.folder();
    // These folders must exist before the pack file is read, since an outfit that names a folder
    // which is no item fails.
    for (const char* item : {"cape", "coats/coat", "scarf", "hat"})
        makeItem(pack + item + "/");
    writeText(pack + "zarvel-pack.toml", "[outfits.winter]\n"
                                         "items = [\"cape\", \"coats/coat\", \"scarf@red\", \"hat\"]\n"
                                         "behind = [\"cape\"]\n"
                                         "[outfits.plain]\n"
                                         "items = [\"coats/coat/\"]\n");
    const PackFile read = readPackFile(pack);
    ASSERT_EQ(read.outfits.size(), 2u);
    const PackOutfit& winter = read.outfits[0];
    EXPECT_EQ(winter.name, "winter");
    EXPECT_EQ(winter.line, 1);
    ASSERT_EQ(winter.items.size(), 4u);
    // The items keep the order of the list; "behind" only marks some of them and does not reorder.
    EXPECT_EQ(winter.items[0].item, "cape");
    EXPECT_TRUE(winter.items[0].behind);
    EXPECT_EQ(winter.items[1].item, "coats/coat");
    EXPECT_FALSE(winter.items[1].behind);
    EXPECT_EQ(winter.items[2].item, "scarf");
    // "scarf@red" is split at the "@" into item and colourway. The pack defines no colourway
    // "red", and reading still succeeds.
    EXPECT_EQ(winter.items[2].colourway, "red");
    EXPECT_EQ(read.itemFolder(winter.items[1]), pack + "coats/coat/");
    // The trailing slash of "coats/coat/" is dropped, so both spellings name the same item.
    EXPECT_EQ(read.outfit("plain")->items[0].item, "coats/coat");
    EXPECT_EQ(read.outfit("summer"), nullptr);

    // "boots" has no folder, whereas "hat" has one but is missing from this outfit's items; the
    // two are told apart. The column is that of the string in the list: 18 for "boots", after
    // "cape" at 10.
    const struct {
        const char* text;
        const char* failure;
    } errors[] = {
        {"[outfits.w]\nitems = [\"cape\", \"boots\"]\n",
         ":2:18: the outfit \"w\" names \"boots\", which is not an item folder of the pack"},
        {"[outfits.w]\nitems = [\"cape\"]\nbehind = [\"hat\"]\n",
         ":3:11: \"hat\" is behind the figure in the outfit \"w\" but not one of its items"},
        {"[outfits.w]\nitems = [\"../cape\"]\n", ":2:10: \"../cape\" is not an item folder of the pack"},
        {"[outfits.w]\nitems = \"cape\"\n", ":2:9: \"items\" of an outfit is a list of item folders, as strings"},
        {"[outfits]\nw = 3\n", ":2:5: the outfit \"w\" is a table, [outfits.w]"},
    };
    for (const auto& e : errors) {
        writeText(pack + "zarvel-pack.toml", e.text);
        // The whole message is compared here, so changing its wording breaks this test.
        EXPECT_EQ(failureOf(pack), pack + "zarvel-pack.toml" + e.failure) << e.text;
    }
}

TEST(ItemsCheck, ShardsAddUpToTheWhole)
{
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i)
        names.push_back("coat_" + std::to_string(i) + "/");
    for (int parts : {1, 2, 3, 7}) {
        // Counts for each name how many parts claim it: 0 would be an item left out, 2 an item
        // checked twice.
        std::vector<int> owners(names.size(), 0);
        // Parts are numbered from 1 up to and including `parts`.
        for (int part = 1; part <= parts; ++part) {
            int count = 0;
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (inShard(names[i], part, parts)) {
                    ++owners[i];
                    ++count;
                }
            }
            // An empty part would still pass the sum below, so it is ruled out here; 200 names
            // give each part enough to draw from.
            EXPECT_GT(count, 0) << part << "/" << parts;
        }
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(owners[i], 1) << names[i];
    }
}

// Results come in the folders' order whatever the threads' timing.
TEST(ItemsCheck, HandsResultsOverInOrder)
{
    TempFolder dir("zarvel-pack");
    std::vector<std::string> folders;
    for (int i = 0; i < 40; ++i) {
        folders.push_back(dir.folder() + "item" + std::to_string(i) + "/");
        std::filesystem::create_directories(folders.back());
        // Folder i gets i % 5 bitmaps, from none to four, so the frame count shows whether a
        // result belongs to the index it came with.
        for (int k = 0; k < i % 5; ++k)
            writeText(folders.back() + "f_" + std::to_string(k) + ".bmp", "");
    }
    for (int jobs : {1, 3, 16}) {
        std::vector<std::size_t> order;
        // The callback appends to `order` without a lock, so it relies on being called for one
        // result at a time, even with 16 jobs.
        checkItemFolders(folders, dir.folder(), jobs, [&](std::size_t index, ItemFolderCheck&& check) {
            EXPECT_EQ(check.frames, int(index % 5)) << index;
            order.push_back(index);
        });
        // Folders without bitmaps must be handed over too, or fewer than 40 results would arrive;
        // stopping here also keeps the loop below from passing on a short list.
        ASSERT_EQ(order.size(), folders.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(order[i], i);
    }
}

} // namespace
