/*
 * Runs FolderWatch on a real temporary folder while a second thread writes into it, and compares
 * the paths that wait() hands back. The folder must be added before the writer starts, since the
 * test expects both writes to be told. A folder that cannot be added is reported through the
 * return value and the error text.
 */
#include "core/files/FolderWatch.h"
#include "core/files/SafeFile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace zarvel::core;
using namespace std::chrono_literals;

TEST(FolderWatch, ASafeWriteIsOneChangeOfItsFileAndNothingElseIsTold)
{
    TempFolder dir("zarvel-watch");
    const std::string folder = dir.folder();
    FolderWatch watch;
    std::string error;
    ASSERT_TRUE(watch.add(folder, error)) << error;
    EXPECT_TRUE(watch.wait(20ms).empty());

    // The delay lets the main thread reach wait() first, so the writes normally arrive while it is
    // waiting.
    std::thread writer([&] {
        std::this_thread::sleep_for(30ms);
        writeFileSafely(folder + "walk_1.bmp", "new bytes", ProtectedFiles());
        writeFileSafely(folder + "liste.txt", "walk:1\r\n", ProtectedFiles());
    });
    // Gathered until both files were told (a loaded machine may part the two writes).
    std::vector<std::string> changed;
    // At most 50 rounds of 100 ms, about five seconds, so a lost change ends in a failed
    // comparison rather than a hang.
    for (int round = 0; round < 50 && changed.size() < 2; ++round)
        for (const std::string& path : watch.wait(100ms))
            if (std::find(changed.begin(), changed.end(), path) == changed.end())
                changed.push_back(path);
    writer.join();
    // Paths are added here without the duplicate check, so a late second report of either file
    // makes the list too long and fails the test.
    for (const std::string& path : watch.wait(50ms))
        changed.push_back(path);
    // The order in which the two files are told is not part of the test.
    std::sort(changed.begin(), changed.end());
    // The temporary files of the safe write ('.' names) are not told.
    EXPECT_EQ(changed, (std::vector<std::string>{folder + "liste.txt", folder + "walk_1.bmp"}));

    std::remove((folder + "walk_1.bmp").c_str());
    // A removal is told by the same full path as a write.
    EXPECT_EQ(watch.wait(5000ms), (std::vector<std::string>{folder + "walk_1.bmp"}));
}

TEST(FolderWatch, AFolderThatCannotBeWatchedSaysWhy)
{
    FolderWatch watch;
    std::string error;
    EXPECT_FALSE(watch.add("/nonexistent-zarvel-folder/", error));
    EXPECT_EQ(error, "No such file or directory");
}
