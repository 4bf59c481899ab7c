// Anchor lists and bitmaps are read only from regular files: a FIFO, socket or device
// fails at once instead of blocking or reading without end.
#include "core/anchors/AnchorList.h"
#include "core/bmp/Bmp.h"
#include "core/files/Failure.h"

#include "TempFolder.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace zarvel::core;
namespace fs = std::filesystem;

namespace {

std::string failureOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "(no failure)";
}

// Frees a reader blocked on the FIFO: a writer that comes and goes ends a blocked open,
// and then a read.
void freeReaders(const std::string& fifo)
{
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}

class NonRegularFile : public ::testing::Test {
protected:
    // Both readers on `path`: as a bitmap, and as the anchor list of a folder whose
    // liste.txt is a link to it.
    void expectRefused(const std::string& path, const std::string& reason, const std::function<void()>& rescue)
    {
        const std::string listFolder = m_folder + "list/";
        fs::create_directory(listFolder);
        fs::create_symlink(path, listFolder + "liste.txt");
        Watchdog watchdog(rescue);
        const std::string asBitmap = failureOf([&] { readBmpFile(path); });
        const std::string asList = failureOf([&] { ReadCenterX(listFolder, "a_1.bmp"); });
        EXPECT_FALSE(watchdog.disarm()) << "a reader blocked on " << path;
        EXPECT_EQ(asBitmap, "Cannot open file \"" + path + "\". " + reason);
        EXPECT_EQ(asList, "Cannot open file \"" + listFolder + "liste.txt\". " + reason);
        fs::remove_all(listFolder);
    }

    TempFolder m_dir{"zarvel-special"};
    const std::string m_folder = m_dir.folder();
};

} // namespace

TEST_F(NonRegularFile, FifoWithoutWriterFailsAtOnce)
{
    const std::string fifo = m_folder + "a_1.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    expectRefused(fifo, "Operation not supported", [&] { freeReaders(fifo); });
}

TEST_F(NonRegularFile, FifoWithAnIdleWriterFailsAtOnce)
{
    const std::string fifo = m_folder + "a_1.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<int> writer = ::open(fifo.c_str(), O_RDWR); // open, but writes nothing
    ASSERT_GE(writer, 0);
    const auto closeWriter = [&] {
        if (const int fd = writer.exchange(-1); fd >= 0)
            ::close(fd);
    };
    expectRefused(fifo, "Operation not supported", [&] {
        closeWriter();
        freeReaders(fifo);
    });
    closeWriter();
}

TEST_F(NonRegularFile, SocketAndDevicesFail)
{
    const std::string socketPath = m_folder + "s.bmp";
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    expectRefused(socketPath, "No such device or address", [] {});
    ::close(server);

    // /dev/zero never ends; /dev/null would read as an empty file.
    for (const std::string device : {"/dev/zero", "/dev/null"})
        expectRefused(device, "Operation not supported", [] {});
}
