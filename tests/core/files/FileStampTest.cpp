#include "core/files/FileStamp.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zarvel::core;
namespace fs = std::filesystem;

namespace {

class FileStampTest : public ::testing::Test {
protected:
    static void write(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // Sets the modification time back to a given second (and nanosecond).
    static void setModified(const std::string& path, long seconds, long nanoseconds = 0)
    {
        const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    TempFolder m_temp{"zarvel-stamp"};
    const std::string m_dir = m_temp.folder();
};

} // namespace

TEST_F(FileStampTest, ChangesOfSizeTimeOrIdentityAreSeenAndAGoneFileIsNot)
{
    const std::string file = m_dir + "walk_1.bmp";
    const struct {
        const char* what;
        void (*change)(const std::string& file);
        bool changed;
    } cases[] = {
        {"untouched", [](const std::string&) {}, false},
        {"read again", [](const std::string& f) { std::ifstream in(f); in.get(); }, false},
        {"same bytes, newer time", [](const std::string& f) { write(f, "BM 1234"); setModified(f, 2000000000); }, true},
        // A stamp cannot tell bytes rewritten in place at the same size within one tick
        // of the clock; here the time is set back by hand to show that limit.
        {"same size and time, other bytes", [](const std::string& f) { write(f, "BM 9999"); setModified(f, 1000000000); }, false},
        // Rewritten in place at the same size within the same second: the nanoseconds tell.
        {"same size and second, other nanosecond",
         [](const std::string& f) { write(f, "BM 9999"); setModified(f, 1000000000, 1); },
         true},
        {"longer, same time", [](const std::string& f) { write(f, "BM 12345"); setModified(f, 1000000000); }, true},
        {"replaced by rename, same size and time",
         [](const std::string& f) {
             write(f + ".new", "BM 1234");
             setModified(f + ".new", 1000000000);
             fs::rename(f + ".new", f);
         },
         true},
        {"deleted", [](const std::string& f) { fs::remove(f); }, false},
    };
    for (const auto& c : cases) {
        write(file, "BM 1234");
        setModified(file, 1000000000);
        const FileStamp stamp = fileStamp(file);
        ASSERT_TRUE(stamp.exists);
        c.change(file);
        EXPECT_EQ(changedOnDisk(stamp, file), c.changed) << c.what;
    }
    EXPECT_FALSE(fileStamp(m_dir + "none.bmp").exists);
    EXPECT_FALSE(fileStamp("").exists);
    EXPECT_EQ(fileStamp(m_dir + "none.bmp"), FileStamp{});
}
