// The staging of files never writes protected artwork, whatever path or link leads there.

#include "core/files/Failure.h"
#include "core/files/ProtectedFiles.h"
#include "core/files/SafeFile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

using namespace zarvel::core;
namespace fs = std::filesystem;

namespace {

// Follows links, and gives an empty string for a file that cannot be opened.
std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

// A small tree with one puppy folder that has artwork, an empty second one and an item folder. The
// paths are built from each other in the order of declaration, so dir and root have to stay first.
// The members are public because the arrange functions of the test table reach them from outside
// the class.
struct ProtectedFilesTest : ::testing::Test {
    TempFolder dir{"zarvel-protected"};
    std::string root = dir.folder();
    std::string puppy = root + "puppy_f/";
    std::string item = root + "item/";

    // Besides the call by the test framework, the table test calls this by hand after removing the
    // tree; create_directories then makes the root again as well.
    void SetUp() override
    {
        fs::create_directories(puppy);
        fs::create_directories(root + "puppy_m");
        fs::create_directories(item);
        put(puppy + "liste.txt", "puppy list");
        put(puppy + "A.BMP", "puppy bitmap");
        put(item + "a.bmp", "item bitmap");
    }

    // Every entry under the root with its content ("-> target" for a link).
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> all;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string path = entry.path().string();
            // The link test comes first because is_directory() follows links: a link to a folder
            // would otherwise show as "<folder>", and a dangling one as an empty file.
            all[path] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string()
                : entry.is_directory()     ? "<folder>"
                                           : contentOf(path);
        }
        return all;
    }
};

} // namespace

TEST_F(ProtectedFilesTest, StagingRefusesEveryWayIntoThePuppiesAndWritesNothingOfTheSet)
{
    // Each case prepares a way to a file, then stages that path. An empty artwork field marks a
    // path that must be written, which shows that the refusal depends on the file reached and not
    // just on the folder: puppy_f/notes.txt passes, puppy_f/new.bmp does not, although neither
    // exists yet.
    const struct {
        const char* name;
        std::function<void(ProtectedFilesTest&)> arrange;
        std::string path;    // staged second, after item/a.bmp; relative to the root
        std::string artwork; // the artwork named in the refusal, relative to the root; empty: written
    } cases[] = {
        {"a list that links to the puppy's", [](auto& t) { fs::create_symlink(t.puppy + "liste.txt", t.item + "liste.txt"); },
         "item/liste.txt", "puppy_f/liste.txt"},
        {"a chain of relative links", [](auto& t) {
             // Relative targets count from the folder of the link: item/b.bmp leads to
             // item/hop.bmp, and that to puppy_f/A.BMP, the name the refusal has to give.
             fs::create_symlink("../puppy_f/A.BMP", t.item + "hop.bmp");
             fs::create_symlink("hop.bmp", t.item + "b.bmp");
         }, "item/b.bmp", "puppy_f/A.BMP"},
        {"a hard link", [](auto& t) { fs::create_hard_link(t.puppy + "A.BMP", t.item + "b.bmp"); }, "item/b.bmp",
         "puppy_f/A.BMP"},
        {"a new bitmap in the puppy folder spelled another way", [](auto&) {}, "puppy_f/./new.bmp", "puppy_f/new.bmp"},
        {"the puppy folder through a folder link", [](auto& t) { fs::create_directory_symlink(t.puppy, t.root + "figure"); },
         "figure/liste.txt", "puppy_f/liste.txt"},
        {"a dangling link into the puppy folder", [](auto& t) { fs::create_symlink(t.puppy + "gone.bmp", t.item + "b.bmp"); },
         "item/b.bmp", "puppy_f/gone.bmp"},
        {"a name that is no artwork, in the puppy folder", [](auto&) {}, "puppy_f/notes.txt", ""},
        {"the item's own list", [](auto&) {}, "item/liste.txt", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from a fresh tree, so no link or written file of the case before is
        // left.
        dir.remove();
        SetUp();
        c.arrange(*this);
        // Taken after arrange, so the links it made belong to the expected state.
        const auto before = snapshot();
        StagedFiles files(ProtectedFiles::puppiesOf(root));
        // A harmless file goes first, so that a refusal has something to drop: if it stayed in the
        // set, the commit below would change item/a.bmp.
        files.stage(item + "a.bmp", "new item bitmap");
        if (c.artwork.empty()) {
            files.stage(root + c.path, "new");
            files.commit();
            EXPECT_EQ(contentOf(root + c.path), "new");
            EXPECT_EQ(contentOf(item + "a.bmp"), "new item bitmap");
            continue;
        }
        try {
            // The refusal has to come here, while staging, and not at the commit.
            files.stage(root + c.path, "new");
            ADD_FAILURE() << "staged";
        } catch (const Failure& failure) {
            const std::string text = failure.what();
            // The message gives both ends: the path as the caller wrote it, and the artwork it
            // resolves to, with detours such as "/./" removed.
            EXPECT_NE(text.find("Cannot write \"" + root + c.path + "\""), std::string::npos) << text;
            EXPECT_NE(text.find("puppy's file \"" + root + c.artwork + "\""), std::string::npos) << text;
        }
        files.commit(); // the set was dropped: nothing is renamed
        EXPECT_EQ(snapshot(), before);
    }
}

// render and export protect the item folders too: an output never lands on their artwork.
TEST_F(ProtectedFilesTest, ItemArtworkProtectedForOutputs)
{
    fs::create_directories(root + "out");
    // The link's own name and folder are harmless; only its target, item/a.bmp, makes the output
    // forbidden.
    fs::create_symlink(item + "a.bmp", root + "out/walk_1.png");
    ProtectedFiles protection = ProtectedFiles::puppiesOf(root);
    // puppiesOf() alone leaves item files writable, as the table test relies on; this adds the
    // folder, and the owner given here decides the wording "the item's file".
    protection.add(item, ArtworkOwner::Item);
    StagedFiles files(protection);
    try {
        files.stage(root + "out/walk_1.png", "png");
        ADD_FAILURE() << "staged";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("the item's file \"" + item + "a.bmp\""), std::string::npos)
            << failure.what();
    }
    EXPECT_EQ(contentOf(item + "a.bmp"), "item bitmap");
    // The folder is recognised by where the path leads, here out of puppy_m and back into puppy_f.
    EXPECT_TRUE(ArtworkGuard(protection).isPuppyFolder(root + "puppy_m/../puppy_f"));
    // Protected is not the same as puppy: the item folder was added to the protection, but under
    // another owner.
    EXPECT_FALSE(ArtworkGuard(protection).isPuppyFolder(item));
}
