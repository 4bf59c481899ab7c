// A set of staged files stays all or nothing across a crash: a child process killed at each
// rename of a set leaves a journal, and the next run puts the set right.

#include "core/files/SafeFile.h"
#include "core/files/StagingJournal.h"

#include "EndedProcess.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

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

void put(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

struct StagingJournalTest : ::testing::Test {
    TempFolder dir{"zarvel-journal"};
    std::string folder = dir.folder();
    std::string other = folder + "other/";
    // Names are bytes: one not valid UTF-8, one holding a line end; the last file is new,
    // and one lies in another folder, which gets a journal of its own.
    std::vector<std::string> paths{folder + "k\xe4_1.bmp", folder + "line\nend.bmp", other + "c.bmp", folder + "liste.txt"};
    std::vector<bool> existed{true, true, true, false};

    void SetUp() override
    {
        fs::create_directories(other);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (existed[i])
                put(paths[i], "old " + std::to_string(i));
        }
    }

    // Every entry of both folders with its content.
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> all;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            all[entry.path().string()] = entry.is_directory() ? "<folder>" : contentOf(entry.path().string());
        return all;
    }
    std::map<std::string, std::string> withContent(const char* what) const
    {
        std::map<std::string, std::string> all{{other.substr(0, other.size() - 1), "<folder>"}};
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (existed[i] || std::string(what) == "new")
                all[paths[i]] = std::string(what) + " " + std::to_string(i);
        }
        return all;
    }

    // A child process stages the set and is killed just before rename `index`.
    void killedBeforeRename(std::size_t index) const
    {
        const pid_t child = ::fork();
        if (child == 0) {
            StagedFiles files{ProtectedFiles()};
            for (std::size_t i = 0; i < paths.size(); ++i)
                files.stage(paths[i], "new " + std::to_string(i));
            files.setRenameHook([index](std::size_t i, const std::string&) {
                if (i == index)
                    ::raise(SIGKILL);
                return 0;
            });
            files.commit();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    std::vector<std::string> hiddenIn(const std::string& at) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(at)) {
            if (entry.path().filename().string()[0] == '.')
                names.push_back(entry.path().filename().string());
        }
        return names;
    }
};

} // namespace

// Killed at every rename, the set goes back to its old content, whichever folder is opened
// first; nothing of the staging is left.
TEST_F(StagingJournalTest, KillAtEachRenameIsUndoneByTheNextRun)
{
    for (std::size_t index = 0; index < paths.size(); ++index) {
        for (const std::string& opened : {folder, other}) {
            SCOPED_TRACE(std::to_string(index) + " renames done, recovered from " + opened);
            SetUp();
            const auto before = snapshot();
            killedBeforeRename(index);
            ASSERT_FALSE(hiddenIn(folder).empty());
            ASSERT_FALSE(hiddenIn(other).empty()) << "a journal in each folder of the set";
            const FolderRecovery recovery = recoverInterruptedWrites(opened);
            ASSERT_EQ(recovery.recovered.size(), 1u);
            EXPECT_EQ(recovery.recovered[0].message(), "An interrupted write of 4 files in " + opened + " was undone");
            EXPECT_EQ(snapshot(), before);
            EXPECT_TRUE(hiddenIn(folder).empty());
            EXPECT_TRUE(hiddenIn(other).empty());
            EXPECT_TRUE(recoverInterruptedWrites(opened).recovered.empty());
        }
    }
}

// The next staging into the folder finds the journal before it removes any leftover: the
// backups, the only copies of the old content, bring it back first, and the new set is
// written over the old content.
TEST_F(StagingJournalTest, NextStagingRecoversBeforeItCleansLeftovers)
{
    killedBeforeRename(2);
    StagedFiles files{ProtectedFiles()};
    files.stage(paths[0], "later 0");
    ASSERT_EQ(files.recovered().size(), 1u);
    EXPECT_EQ(files.recovered()[0], "An interrupted write of 4 files in " + folder + " was undone");
    files.commit();
    auto expected = withContent("old");
    expected[paths[0]] = "later 0";
    EXPECT_EQ(snapshot(), expected);
    EXPECT_TRUE(hiddenIn(folder).empty());
    EXPECT_TRUE(hiddenIn(other).empty());
}

// Forward where nothing is left to undo (every rename done) or where the old content is gone
// (a backup removed by hand): every new file is complete, so the set is completed.
TEST_F(StagingJournalTest, SetIsCompletedWhenItCannotOrNeedNotBeUndone)
{
    const struct {
        const char* name;
        std::size_t killedAt;
        std::function<void(StagingJournalTest&)> after;
    } cases[] = {
        {"the last rename done too", 3, [](StagingJournalTest& t) {
             // as if killed right after the last rename: the last temporary takes its name
             for (const std::string& name : t.hiddenIn(t.folder)) {
                 if (name.rfind(".liste.txt.tmp", 0) == 0)
                     fs::rename(t.folder + name, t.paths[3]);
             }
         }},
        {"a backup gone", 2, [](StagingJournalTest& t) {
             for (const std::string& name : t.hiddenIn(t.folder)) {
                 if (name.rfind(".k\xe4_1.bmp.tmp", 0) == 0)
                     fs::remove(t.folder + name);
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        killedBeforeRename(c.killedAt);
        c.after(*this);
        const FolderRecovery recovery = recoverInterruptedWrites(folder);
        ASSERT_EQ(recovery.recovered.size(), 1u);
        EXPECT_EQ(recovery.recovered[0].message(), "An interrupted write of 4 files in " + folder + " was completed");
        EXPECT_EQ(snapshot(), withContent("new"));
        EXPECT_TRUE(hiddenIn(folder).empty());
        EXPECT_TRUE(hiddenIn(other).empty());
    }
}

// A journal of a run still going is left alone, with every file it names, and so is one that
// names files no set made; a journal cut short (no rename had begun) is cleaned away with its
// temporaries, and the files stay.
TEST_F(StagingJournalTest, JournalsOfLiveRunsStayAndCutShortOnesGo)
{
    const std::string live = folder + ".zarvel-journal-1-0"; // process 1 always runs
    const std::string backup = folder + ".k\xe4_1.bmp.tmp1-5";
    put(backup, "old 0");
    put(live, "zarvel staging journal 1\nfiles 1\n1 " + std::to_string(paths[0].size()) + ":" + paths[0] + " 0: "
                  + std::to_string(backup.size()) + ":" + backup + "\nend\n");
    FolderRecovery recovery = recoverInterruptedWrites(folder);
    EXPECT_TRUE(recovery.recovered.empty());
    EXPECT_EQ(recovery.kept.count(".k\xe4_1.bmp.tmp1-5"), 1u);
    EXPECT_TRUE(fs::exists(live));
    const StagingLeftovers leftovers = stagingLeftoversIn(folder);
    EXPECT_EQ(leftovers.journals, std::vector<std::string>{".zarvel-journal-1-0"});
    fs::remove(live);
    fs::remove(backup);

    // A journal that names files no set of its process made (copied in with the folder, or
    // made up) is left alone with every file: here it would remove another folder's file.
    const std::string madeUp = folder + ".zarvel-journal-" + std::to_string(endedProcessId()) + "-0";
    put(madeUp, "zarvel staging journal 1\nfiles 1\n0 " + std::to_string(paths[2].size()) + ":" + paths[2] + " 5:/none 0:\nend\n");
    recovery = recoverInterruptedWrites(folder);
    EXPECT_TRUE(recovery.recovered.empty());
    EXPECT_EQ(contentOf(paths[2]), "old 2");
    EXPECT_EQ(stagingLeftoversIn(folder).journals.size(), 1u);
    fs::remove(madeUp);

    // Killed while its journal was written: no rename had begun.
    const auto before = snapshot();
    killedBeforeRename(0);
    for (const std::string& name : hiddenIn(folder)) {
        if (name.rfind(".zarvel-journal-", 0) == 0)
            fs::resize_file(folder + name, fs::file_size(folder + name) - 5); // no "end" line
    }
    recovery = recoverInterruptedWrites(folder);
    EXPECT_TRUE(recovery.recovered.empty());
    EXPECT_TRUE(stagingLeftoversIn(folder).journals.empty());
    for (const auto& [path, content] : before) {
        if (content != "<folder>")
            EXPECT_EQ(contentOf(path), content) << path;
    }
}
