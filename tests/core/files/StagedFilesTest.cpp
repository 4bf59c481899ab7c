// Several files replaced together, all or nothing: a failing rename puts back every target
// already replaced, a failing stage renames nothing, and no temporary file is left.

#include "core/files/Failure.h"
#include "core/files/SafeFile.h"

#include "EndedProcess.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zarvel::core;
namespace fs = std::filesystem;

namespace {

std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

ino_t inodeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

mode_t modeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class StagedFilesTest : public ::testing::Test {
protected:
    // Every entry of the folder with its content ("<link> target" for a link).
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> entries;
        for (const auto& entry : fs::directory_iterator(m_folder)) {
            const std::string name = entry.path().filename().string();
            entries[name] = entry.is_symlink() ? "<link> " + fs::read_symlink(entry.path()).string()
                : entry.is_directory()         ? "<folder>"
                                               : contentOf(entry.path().string());
        }
        return entries;
    }

    TempFolder m_dir{"zarvel-staged"};
    const std::string m_folder = m_dir.folder();
};

std::string failureOf(StagedFiles& files)
{
    try {
        files.commit();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "";
}

} // namespace

TEST_F(StagedFilesTest, CommitsAllOrPutsEveryTargetBack)
{
    const struct {
        const char* name;
        std::vector<bool> existing; // per target a, b, c: whether it exists before
        int failingRename;          // -1: none
        TemporaryFile way;
    } cases[] = {
        {"two files", {true, true}, -1, TemporaryFile::UnnamedWherePossible},
        {"three files, one new", {true, false, true}, -1, TemporaryFile::NamedOnly},
        {"two files, the second rename fails", {true, true}, 1, TemporaryFile::UnnamedWherePossible},
        {"two files, the second rename fails, named", {true, true}, 1, TemporaryFile::NamedOnly},
        {"three files, the second rename fails, the first new", {false, true, true}, 1,
         TemporaryFile::UnnamedWherePossible},
        {"three files, the last rename fails, the second new", {true, false, true}, 2, TemporaryFile::NamedOnly},
        {"three files, the first rename fails", {true, true, false}, 0, TemporaryFile::UnnamedWherePossible},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_folder);
        fs::create_directory(m_folder);
        std::vector<std::string> paths;
        std::vector<ino_t> inodes;
        for (std::size_t i = 0; i < c.existing.size(); ++i) {
            paths.push_back(m_folder + char('a' + i) + ".bmp");
            if (c.existing[i])
                put(paths.back(), "old " + std::to_string(i) + std::string(1000 * i, 'o'));
            inodes.push_back(inodeOf(paths.back()));
        }
        const auto before = snapshot();

        std::vector<std::size_t> renames;
        {
            StagedFiles files(ProtectedFiles(), c.way);
            for (std::size_t i = 0; i < paths.size(); ++i)
                files.stage(paths[i], "new " + std::to_string(i));
            files.setRenameHook([&](std::size_t index, const std::string& target) {
                EXPECT_EQ(target, paths[index]);
                renames.push_back(index);
                return int(index) == c.failingRename ? EPERM : 0;
            });
            const std::string failure = failureOf(files);
            if (c.failingRename >= 0) {
                EXPECT_EQ(failure, "Cannot create file \"" + paths[std::size_t(c.failingRename)]
                                       + "\". Operation not permitted");
            } else {
                EXPECT_EQ(failure, "");
            }
            EXPECT_TRUE(files.empty());
        }

        if (c.failingRename >= 0) {
            EXPECT_EQ(renames.size(), std::size_t(c.failingRename) + 1);
            EXPECT_EQ(snapshot(), before);
            for (std::size_t i = 0; i < paths.size(); ++i) {
                if (c.existing[i]) {
                    EXPECT_EQ(inodeOf(paths[i]), inodes[i]) << "the old file itself is back: " << paths[i];
                }
            }
        } else {
            EXPECT_EQ(renames.size(), paths.size());
            std::map<std::string, std::string> expected;
            for (std::size_t i = 0; i < paths.size(); ++i)
                expected[fs::path(paths[i]).filename().string()] = "new " + std::to_string(i);
            EXPECT_EQ(snapshot(), expected);
        }
    }
}

// A stage that fails drops the set: the files staged before it are not renamed, their
// temporaries go at once, and a commit afterwards changes nothing.
TEST_F(StagedFilesTest, FailingStageRenamesNothing)
{
    put(m_folder + "a.bmp", "old a");
    const auto before = snapshot();
    StagedFiles files{ProtectedFiles()};
    files.stage(m_folder + "a.bmp", "new a");
    files.stage(m_folder + "b.bmp", "new b");
    try {
        files.stage(m_folder + "missing/c.bmp", "new c");
        ADD_FAILURE() << "staged into a missing folder";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "Cannot create file \"" + m_folder + "missing/c.bmp\". No such file or directory");
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(files.empty());
    files.commit();
    EXPECT_EQ(snapshot(), before);
}

// Obstacles that appear between staging and commit are found before the first rename.
TEST_F(StagedFilesTest, TargetThatCanNoLongerBeReplacedStopsTheCommitBeforeAnyRename)
{
    put(m_folder + "a.bmp", "old a");
    put(m_folder + "b.bmp", "old b");
    StagedFiles files{ProtectedFiles()};
    files.stage(m_folder + "a.bmp", "new a");
    files.stage(m_folder + "b.bmp", "new b");
    fs::remove(m_folder + "b.bmp");
    fs::create_directory(m_folder + "b.bmp");
    EXPECT_EQ(failureOf(files), "Cannot create file \"" + m_folder + "b.bmp\". Is a directory");
    EXPECT_EQ(snapshot(), (std::map<std::string, std::string>{{"a.bmp", "old a"}, {"b.bmp", "<folder>"}}));
}

// Through a symbolic link the file it names is replaced and the link stays; the replaced
// files keep their permissions; a restore brings both back as they were.
TEST_F(StagedFilesTest, LinksAndPermissionsSurviveCommitAndRestore)
{
    fs::create_directory(m_folder + "puppy");
    put(m_folder + "puppy/real.bmp", "old real");
    ::chmod((m_folder + "puppy/real.bmp").c_str(), 0640);
    fs::create_symlink("puppy/real.bmp", m_folder + "link.bmp");
    put(m_folder + "other.txt", "old other");
    ::chmod((m_folder + "other.txt").c_str(), 0600);

    for (const bool failing : {true, false}) {
        SCOPED_TRACE(failing ? "second rename fails" : "committed");
        StagedFiles files{ProtectedFiles()};
        files.stage(m_folder + "link.bmp", "new real");
        files.stage(m_folder + "other.txt", "new other");
        files.setRenameHook([&](std::size_t index, const std::string&) { return failing && index == 1 ? EIO : 0; });
        EXPECT_EQ(failureOf(files).empty(), !failing);
        EXPECT_TRUE(fs::is_symlink(m_folder + "link.bmp"));
        EXPECT_EQ(contentOf(m_folder + "puppy/real.bmp"), failing ? "old real" : "new real");
        EXPECT_EQ(contentOf(m_folder + "other.txt"), failing ? "old other" : "new other");
        EXPECT_EQ(modeOf(m_folder + "puppy/real.bmp"), 0640u);
        EXPECT_EQ(modeOf(m_folder + "other.txt"), 0600u);
        EXPECT_EQ(std::distance(fs::directory_iterator(m_folder + "puppy"), fs::directory_iterator()), 1);
        EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 3);
    }
}

// A set of many files into one folder (flushed by file system, the folder read once):
// each is written, and the leftovers of a killed run are removed for every target staged,
// the last as well as the first.
TEST_F(StagedFilesTest, ManyFilesInOneFolderAreWrittenAndLeftoversOfEveryTargetGo)
{
    const std::string dead = std::to_string(endedProcessId());
    put(m_folder + ".f0.bmp.tmp" + dead + "-1", "partial");
    put(m_folder + ".f7.bmp.tmp" + dead + "-2", "partial");
    put(m_folder + "f3.bmp", "old");
    StagedFiles files{ProtectedFiles()};
    std::map<std::string, std::string> expected;
    for (int k = 0; k < 8; ++k) {
        const std::string name = "f" + std::to_string(k) + ".bmp";
        files.stage(m_folder + name, "new " + name);
        expected[name] = "new " + name;
    }
    files.commit();
    EXPECT_EQ(snapshot(), expected);
}

// Two sets of one process staging the same target: the second does not take the first's
// temporary for a leftover of a killed run.
TEST_F(StagedFilesTest, SetsOfOneProcessKeepEachOthersTemporaries)
{
    const std::string target = m_folder + "item.bmp";
    for (const TemporaryFile way : {TemporaryFile::UnnamedWherePossible, TemporaryFile::NamedOnly}) {
        StagedFiles first(ProtectedFiles(), way);
        first.stage(target, "first");
        StagedFiles second(ProtectedFiles(), way);
        second.stage(target, "second");
        first.commit();
        EXPECT_EQ(contentOf(target), "first");
        second.commit();
        EXPECT_EQ(contentOf(target), "second");
    }
    EXPECT_EQ(snapshot(), (std::map<std::string, std::string>{{"item.bmp", "second"}}));
}

// In a sticky folder a file of another user, in a folder not ours either, cannot be
// replaced: the commit fails before anything is renamed. Needs root to set the owners up;
// the run itself is a user's.
TEST_F(StagedFilesTest, ForeignFileInStickyFolderFailsBeforeAnyRename)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "setting up files of other users needs root";
    const uid_t user = 65534;
    const uid_t other = 65533;
    ASSERT_EQ(::chmod(m_folder.c_str(), 01777), 0);
    put(m_folder + "o.png", "old png");
    put(m_folder + "o.gif", "old gif");
    ASSERT_EQ(::chown((m_folder + "o.png").c_str(), user, user), 0);
    ASSERT_EQ(::chown((m_folder + "o.gif").c_str(), other, other), 0);
    ASSERT_EQ(::chmod((m_folder + "o.gif").c_str(), 0666), 0);
    const auto before = snapshot();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(user) != 0 || ::setuid(user) != 0)
            ::_exit(3);
        try {
            StagedFiles files{ProtectedFiles()};
            files.stage(m_folder + "o.png", "new png");
            files.stage(m_folder + "o.gif", "new gif");
            files.commit();
        } catch (const Failure& failure) {
            const std::string expected = "Cannot create file \"" + m_folder + "o.gif\". Operation not permitted";
            ::_exit(failure.what() == expected ? 0 : 1);
        }
        ::_exit(2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another failure, 2: committed, 3: no user";
    EXPECT_EQ(snapshot(), before);
}
