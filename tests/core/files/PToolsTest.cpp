/*
 * Checks the PTools helpers against tables of inputs with their expected answers and against real
 * files in a temporary folder. The path, ordering and mask checks are pure string work, and the
 * listing checks then show mask and natural order acting together on one folder. A listing that
 * fails is simply empty, so the folder error has a check of its own. The log checks combine the
 * program path and the short date into the expected file. The date check changes environment
 * variables that the whole test process shares, and puts them back before it ends.
 */
#include "core/files/PTools.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace zarvel::core;
namespace fs = std::filesystem;

namespace {

class PToolsFolder : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    // Creates or overwrites a file, but no folders: "sub" has to exist before "sub/deep.bmp" is
    // touched.
    void touch(const std::string& name, const std::string& content = "x") const
    {
        // The temporary stream closes at the end of this statement, so the content is in the file
        // before the next call looks at it.
        std::ofstream(path(name), std::ios::binary) << content;
    }

    TempFolder m_temp{"zarvel-ptools"};
    // Initialised from m_temp, so it has to stay declared after it.
    const fs::path m_dir = m_temp.path();
};

// A file that is missing or empty gives an empty string, so callers compare with text that is not
// empty.
std::string fileContent(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(Paths, SeparatorFolderPartAndNamePart)
{
    // The folder part keeps its trailing slash, so folder and name joined give the path again:
    // "/a/b/" + "liste.txt". Only '/' separates; the path with backslashes is one long name
    // without a folder.
    const struct { const char* path; const char* withSlash; const char* folder; const char* name; } cases[] = {
        {"", "/", "", ""},
        {"liste.txt", "liste.txt/", "", "liste.txt"},
        {"/", "/", "/", ""},
        {"/a/b/liste.txt", "/a/b/liste.txt/", "/a/b/", "liste.txt"},
        {"/a/b/", "/a/b/", "/a/b/", ""},
        {"my dir/x y.bmp", "my dir/x y.bmp/", "my dir/", "x y.bmp"},
        {"C:\\tep\\liste.txt", "C:\\tep\\liste.txt/", "", "C:\\tep\\liste.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithBackslash(c.path), c.withSlash) << c.path;
        EXPECT_EQ(folderPart(c.path), c.folder) << c.path;
        EXPECT_EQ(namePart(c.path), c.name) << c.path;
    }
}

TEST(NaturalOrder, DigitsByValueLettersWithoutCaseBytesLast)
{
    // In each pair a sorts before b. A run of digits counts as one number, so 2 comes before 10
    // although '1' is below '2'. The long runs after 'f' do not fit in 64 bits, so a comparison by
    // way of an integer type would fail there.
    const struct { const char* a; const char* b; } ordered[] = {
        {"walk_2.bmp", "walk_10.bmp"},
        {"walk_9.bmp", "walk_10.bmp"},
        {"sit_4.bmp", "walk_1.bmp"},
        {"Sit_4.bmp", "walk_1.bmp"},   // case does not decide before the letters do
        {"sit_1.bmp", "Sit_2.bmp"},
        {"WALK_1.bmp", "walk_1.bmp"},  // equal but for case: byte order
        {"x01.bmp", "x1.bmp"},         // equal value: byte order
        {"a.bmp", "a1.bmp"},
        {"a", "a1"},
        {"img9z", "img10a"},
        {"f99999999999999999999", "f100000000000000000000"},
        {".hidden.bmp", "a.bmp"},
        {"a1", "a_1"},                 // '_' is above the digits
        {"z", "\xc3\xa4"},             // bytes above 127 after ASCII
    };
    // Both directions are asked, since a comparison that calls two different names equal would
    // pass the second check alone.
    for (const auto& c : ordered) {
        EXPECT_TRUE(naturalLess(c.a, c.b)) << c.a << " < " << c.b;
        EXPECT_FALSE(naturalLess(c.b, c.a)) << c.b << " !< " << c.a;
    }
    // A sort needs a strict order, in which nothing is less than itself.
    EXPECT_FALSE(naturalLess("walk_1.bmp", "walk_1.bmp"));
}

TEST(Mask, StarAndQuestionMarkWithoutCase)
{
    // The mask has to cover the whole name: "a*b*c" leaves the last X of "aXbXcX" over. In
    // "a.b.bmp" the first ".b" fits the mask's ".b", but then '.' meets 'm', so the star has to
    // try again further on. '?' takes exactly one character, and an empty mask does not match "x".
    const struct { const char* name; const char* mask; bool match; } cases[] = {
        {"walk_1.bmp", "*.bmp", true},
        {"WALK_1.BMP", "*.bmp", true},
        {".bmp", "*.bmp", true},
        {"a.bmp.txt", "*.bmp", false},
        {"a.bm", "*.bmp", false},
        {"abmp", "*.bmp", false},
        {"a.b.bmp", "*.bmp", true},
        {"ab.bmp", "?b.bmp", true},
        {"b.bmp", "?b.bmp", false},
        {"anything", "*", true},
        {"", "*", true},
        {"x", "", false},
        {"aXbXc", "a*b*c", true},
        {"aXbXcX", "a*b*c", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

TEST_F(PToolsFolder, FindFilesListsMatchingRegularFilesInNaturalOrder)
{
    touch("walk_10.bmp");
    touch("walk_2.bmp");
    touch("Sit_1.BMP");
    touch(".hidden.bmp");
    touch("notes.txt");
    touch("walk_1.bmp.txt");
    fs::create_directory(path("x.bmp"));
    fs::create_directory(path("sub"));
    touch("sub/deep.bmp");
    // A link counts by what it leads to: this one reaches a regular file and is listed, the
    // dangling one is not.
    fs::create_symlink("walk_2.bmp", path("link.bmp"));
    fs::create_symlink("missing.bmp", path("dangling.bmp"));

    // The old entry shows that the list is replaced, not appended to.
    std::vector<std::string> list = {"left over"};
    FindFiles(m_dir.string(), "*.bmp", list); // no trailing separator: one is added
    const std::string folder = m_dir.string() + "/";
    // '.' sorts before the letters, then l, s, w without regard to case, then 2 before 10. The
    // folder x.bmp fits the mask but is no file, and sub/deep.bmp lies one level too deep.
    const std::vector<std::string> expected = {folder + ".hidden.bmp", folder + "link.bmp", folder + "Sit_1.BMP",
                                               folder + "walk_2.bmp", folder + "walk_10.bmp"};
    EXPECT_EQ(list, expected);

    FindFiles(folder, "*.BMP", list);
    EXPECT_EQ(list, expected);
}

TEST_F(PToolsFolder, FindFilesGivesAnEmptyListWhenNothingCanBeListed)
{
    std::vector<std::string> list = {"left over"};
    // WithBackslash makes "/" of an empty string, yet an empty folder name must not end up listing
    // the root.
    FindFiles("", "*.bmp", list);
    EXPECT_TRUE(list.empty());

    list = {"left over"};
    FindFiles(path("no such folder"), "*.bmp", list);
    EXPECT_TRUE(list.empty());

    touch("plain.bmp");
    list = {"left over"};
    FindFiles(path("plain.bmp"), "*.bmp", list); // a file, not a folder
    EXPECT_TRUE(list.empty());
}

TEST_F(PToolsFolder, FolderOpenErrorTellsWhyAFolderCannotBeListed)
{
    touch("a.bmp");
    fs::create_directory(path("empty"));
    // 0 means that the folder can be listed, even if it holds nothing; otherwise the result is an
    // errno value.
    EXPECT_EQ(folderOpenError(m_dir.string()), 0);
    EXPECT_EQ(folderOpenError(path("empty") + "/"), 0);
    EXPECT_EQ(folderOpenError(path("gone")), ENOENT);
    EXPECT_EQ(folderOpenError(path("a.bmp")), ENOTDIR);
    if (geteuid() != 0) { // permissions do not bind the superuser
        fs::create_directory(path("locked"));
        fs::permissions(path("locked"), fs::perms::none);
        EXPECT_EQ(folderOpenError(path("locked")), EACCES);
        // Gives the rights back, because a recursive removal has to open the folder to read it.
        fs::permissions(path("locked"), fs::perms::owner_all);
    }
}

TEST(ProgramPath, NamesThisExecutable)
{
    const std::string path = programPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    // Tied to the name of the test executable: renaming that build target means changing this line
    // too.
    EXPECT_EQ(namePart(path), "zarvel_core_tests");
    EXPECT_TRUE(fs::is_regular_file(path));
}

TEST(ShortDate, FollowsLcTimeAndRestoresTheLocale)
{
    const char* saved = std::getenv("LC_ALL");
    // Copied, because the pointer from getenv may no longer be valid once the environment changes.
    // After that the pointer only tells whether the variable was set.
    const std::string savedAll = saved ? saved : "";
    const char* savedTimeRaw = std::getenv("LC_TIME");
    const std::string savedTime = savedTimeRaw ? savedTimeRaw : "";
    // LC_ALL overrides LC_TIME, so it has to go for the next line to have an effect.
    unsetenv("LC_ALL");
    setenv("LC_TIME", "C.UTF-8", 1);
    // A known starting locale, which the check after shortDate() expects to find again.
    std::setlocale(LC_TIME, "C");

    const std::string date = shortDate();

    EXPECT_STREQ(std::setlocale(LC_TIME, nullptr), "C"); // the environment's locale was only borrowed
    if (saved)
        setenv("LC_ALL", savedAll.c_str(), 1);
    if (savedTimeRaw)
        setenv("LC_TIME", savedTime.c_str(), 1);
    else
        unsetenv("LC_TIME");

    // %x of the C locales is MM/DD/YY, today's date.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char expected[16];
    std::strftime(expected, sizeof expected, "%m/%d/%y", &local);
    EXPECT_EQ(date, expected);
}

TEST_F(PToolsFolder, SessionLogReplacesAnOldLogWithOneDatedLine)
{
    const std::string program = path("zarvel");
    // The old log is far longer than the new line, so any part of it not cut off would show in the
    // comparison.
    touch("zarvel.log", std::string(500, 'o') + "\r\nold line\r\n");

    Tdebug log(program);

    // Read while the log object still exists: the line has to reach the file during construction,
    // not at destruction.
    EXPECT_EQ(fileContent(program + ".log"), "Session Startet: " + shortDate() + "\r\n");
    EXPECT_FALSE(fs::exists(program + ".log.log"));
}

TEST_F(PToolsFolder, SessionLogFailureCarriesTheErrorNumber)
{
    // The log's name is the program's path plus ".log", so the obstacles below carry that suffix
    // and the paths here do not. The first two cases fail on opening; /dev/full opens normally and
    // refuses the write.
    const struct { std::string program; int error; } cases[] = {
        {path("is a folder"), EISDIR},       // the log's name is taken by a folder
        {path("missing/zarvel"), ENOENT},
        {path("full"), ENOSPC},              // writing the line fails
    };
    fs::create_directory(path("is a folder.log"));
    fs::create_symlink("/dev/full", path("full.log"));
    for (const auto& c : cases) {
        try {
            Tdebug log(c.program);
            ADD_FAILURE() << "no failure for " << c.program;
        } catch (const LogWriteError& e) {
            EXPECT_EQ(e.error(), c.error) << c.program;
        }
    }
}

TEST(SessionLog, StartWritesBesideTheProgram)
{
    startSessionLog();
    ASSERT_NE(DebugLog, nullptr);
    const std::string content = fileContent(programPath() + ".log");
    // regex_match has to cover the whole content, so a second line or a missing date fails.
    EXPECT_TRUE(std::regex_match(content, std::regex("Session Startet: [^\r\n]+\r\n"))) << content;
}
