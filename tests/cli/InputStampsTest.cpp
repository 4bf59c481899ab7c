// The build cache's stamps of the input files: a file whose stamp is the recorded one is not
// read again, any other state of it is, and so is every file when the store is torn.
#include "cli/InputStamps.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using zarvel::cli::InputStamps;

namespace {

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Writes over the file's bytes without truncating it or making a new file.
void writeInPlace(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
    ::close(fd);
}

timespec modified(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mtim;
}

void setModified(const std::string& path, timespec when)
{
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

} // namespace

TEST(InputStamps, AFileIsReadAgainUnlessItsStampIsTheRecordedOne)
{
    const struct {
        const char* name;
        bool writtenJustNow; // when first hashed
        std::function<void(const std::string& file, const std::string& store)> change;
        bool recordedHash; // the second run takes the recorded hash (the file is not read)
    } cases[] = {
        {"its bytes changed in place, size and time kept", false,
         [](const std::string& file, const std::string&) {
             const timespec before = modified(file);
             writeInPlace(file, "two");
             setModified(file, before);
         },
         true},
        {"another file put in its place, size and time kept", false,
         [](const std::string& file, const std::string&) {
             const timespec before = modified(file);
             writeFile(file + ".new", "two");
             setModified(file + ".new", before);
             ASSERT_EQ(::rename((file + ".new").c_str(), file.c_str()), 0);
         },
         false},
        {"written again at the same size", false,
         [](const std::string& file, const std::string&) { writeInPlace(file, "two"); }, false},
        {"written within the same tick as when it was hashed", true,
         [](const std::string& file, const std::string&) {
             const timespec before = modified(file);
             writeInPlace(file, "two");
             setModified(file, before);
         },
         false},
        {"the store torn", false,
         [](const std::string& file, const std::string& store) {
             const timespec before = modified(file);
             writeInPlace(file, "two");
             setModified(file, before);
             struct stat info {};
             ::stat(store.c_str(), &info);
             ASSERT_EQ(::truncate(store.c_str(), info.st_size - 1), 0);
         },
         false},
        {"the store changed within", false,
         [](const std::string& file, const std::string& store) {
             const timespec before = modified(file);
             writeInPlace(file, "two");
             setModified(file, before);
             // The first digit of the recorded hash: after the store's first line, the
             // path's length and the path, the hash's length.
             std::fstream bytes(store, std::ios::in | std::ios::out | std::ios::binary);
             bytes.seekp(std::streamoff(std::string("zarvel-stamps-1\n").size() + 8 + file.size() + 8));
             bytes.put('#');
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir("zarvel-input-stamps");
        const std::string file = dir.folder() + "walk_1.bmp";
        const std::string store = dir.folder() + "cache/inputs.stamps";
        writeFile(file, "one");
        if (!c.writtenJustNow)
            setModified(file, {std::time(nullptr) - 3600, 123456789});
        std::string first;
        {
            InputStamps stamps(store);
            first = stamps.hashOf(file);
            EXPECT_EQ(stamps.hashOf(file), first);
            stamps.save({});
        }
        c.change(file, store);
        InputStamps again(store);
        const std::string second = again.hashOf(file);
        if (c.recordedHash)
            EXPECT_EQ(second, first);
        else
            EXPECT_EQ(second, zarvel::cli::contentOf(file));
        EXPECT_NE(zarvel::cli::contentOf(file), first);
    }
}
