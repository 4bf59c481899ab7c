/*
 * Checks how start arguments become an action, a path and an error text, and how a path then
 * becomes the file to start on. The first test runs a table through the parser and needs nothing
 * on disk. The second creates a folder with a list in it, since the expected names depend on what
 * exists there.
 */
#include "core/files/StartArguments.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace zarvel::core;
using Action = StartArguments::Action;
namespace fs = std::filesystem;

TEST(StartArguments, HelpAndVersionWinAPathIsTakenAsBytes)
{
    // Help wins even beside an unknown option, but after "--" an argument is a path whatever it
    // looks like. Two paths, or an empty one, are a usage error, while no argument at all runs
    // with an empty path.
    const struct {
        std::vector<std::string> args;
        Action action;
        std::string path;
    } cases[] = {
        {{}, Action::Run, ""},
        {{"/sprites/kleid"}, Action::Run, "/sprites/kleid"},
        {{"kleid/liste.txt"}, Action::Run, "kleid/liste.txt"},
        {{"/sprites/m\xE4ntel"}, Action::Run, "/sprites/m\xE4ntel"}, // not valid UTF-8
        {{"--", "-odd name"}, Action::Run, "-odd name"},
        {{"-"}, Action::Run, "-"},
        {{"--help"}, Action::Help, ""},
        {{"-h"}, Action::Help, ""},
        {{"kleid", "--version"}, Action::Version, ""},
        {{"--bogus", "--help"}, Action::Help, ""},
        {{"--", "--help"}, Action::Run, "--help"}, // a path named --help
        {{"--bogus"}, Action::UsageError, ""},
        {{"a", "b"}, Action::UsageError, ""},
        {{""}, Action::UsageError, ""},
    };
    for (const auto& c : cases) {
        const StartArguments parsed = parseStartArguments(c.args);
        std::string line;
        for (const std::string& arg : c.args)
            line += "[" + arg + "]";
        EXPECT_EQ(parsed.action, c.action) << line;
        EXPECT_EQ(parsed.path, c.path) << line;
        // Both sides are booleans: an error text is present exactly for a usage error.
        EXPECT_EQ(parsed.error.empty(), c.action != Action::UsageError) << line;
    }
    EXPECT_EQ(helpText().rfind("Usage: zarvel [PATH]\n", 0), 0u);
    EXPECT_EQ(versionText().rfind("zarvel (Zarvel) ", 0), 0u);
}

TEST(StartArguments, AFolderStartsOnItsListAndARelativePathBecomesAbsolute)
{
    const TempFolder temp("zarvel-start");
    const std::string dir = temp.folder();
    fs::create_directory(dir + "kleid");
    std::ofstream(dir + "kleid/liste.txt") << "x";

    EXPECT_EQ(startFileNameText(dir + "kleid"), dir + "kleid/liste.txt");
    EXPECT_EQ(startFileNameText(dir + "kleid/"), dir + "kleid/liste.txt");
    EXPECT_EQ(startFileNameText(dir + "kleid/liste.txt"), dir + "kleid/liste.txt");
    // A path that names nothing is kept for Load to report.
    EXPECT_EQ(startFileNameText(dir + "gone/liste.txt"), dir + "gone/liste.txt");

    // The working folder belongs to the whole process, so it is put back for later tests; EXPECT
    // goes on after a mismatch, so that still happens.
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    EXPECT_EQ(startFileNameText("kleid"), dir + "kleid/liste.txt");
    fs::current_path(before);
}
