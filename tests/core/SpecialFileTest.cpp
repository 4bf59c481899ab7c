// Anchor lists and bitmaps are read only from regular files: a FIFO, socket or device
// fails at once instead of blocking or reading without end.
#include "core/AnchorList.h"
#include "core/Bmp.h"
#include "core/Failure.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace zarvel::core;
namespace fs = std::filesystem;

namespace {

// Runs `rescue` when not disarmed within ten seconds, so that a reader that blocks ends
// the test with a failure instead of hanging it.
class Watchdog {
public:
    explicit Watchdog(std::function<void()> rescue)
        : m_thread([this, rescue = std::move(rescue)] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::seconds(10), [this] { return m_disarmed; })) {
                  m_fired = true;
                  rescue();
              }
          })
    {
    }
    ~Watchdog() { disarm(); }
    // True when the rescue had to run.
    bool disarm()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_disarmed = true;
        }
        m_done.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_disarmed = false;
    bool m_fired = false;
    std::thread m_thread;
};

std::string failureOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "(no failure)";
}

class SpecialFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "zarvel-special-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern + "/";
    }
    void TearDown() override { fs::remove_all(m_folder); }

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

    std::string m_folder;
};

} // namespace

TEST_F(SpecialFile, FifoWithoutWriterFailsAtOnce)
{
    const std::string fifo = m_folder + "a_1.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A reader blocked in open() is released by a writer that comes and goes.
    expectRefused(fifo, "Operation not supported", [&] {
        for (int i = 0; i < 1000; ++i) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
}

TEST_F(SpecialFile, FifoWithAnIdleWriterFailsAtOnce)
{
    const std::string fifo = m_folder + "a_1.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR); // open, but writes nothing
    ASSERT_GE(writer, 0);
    expectRefused(fifo, "Operation not supported", [&] { ::close(writer); });
    ::close(writer);
}

TEST_F(SpecialFile, SocketAndDevicesFail)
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
