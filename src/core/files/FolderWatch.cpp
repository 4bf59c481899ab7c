/*
 * Turns inotify events into a list of changed paths. add() ties a watch descriptor to its folder
 * in m_folders; wait() polls the one inotify descriptor and lets readEvents() drain it, which
 * looks up each event's folder in that map. Without an inotify descriptor add() fails and wait()
 * returns an empty list at once.
 */
#include "core/files/FolderWatch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace zarvel::core {

FolderWatch::FolderWatch()
    : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
}

FolderWatch::~FolderWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FolderWatch::add(const std::string& folder, std::string& error)
{
    if (m_fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const int wd = inotify_add_watch(m_fd, folder.c_str(),
                                     IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE
                                         | IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB);
    if (wd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // inotify gives the same descriptor for a folder it already watches, so adding a folder again
    // only replaces the text its paths begin with.
    m_folders[wd] = folder;
    return true;
}

namespace {

// The name the kernel tells for a file made without a name ("#" and its inode number).
bool isUnnamedFile(const std::string& name)
{
    return name.size() > 1 && name[0] == '#'
           && std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

void FolderWatch::readEvents(std::vector<std::string>& changed)
{
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        // The descriptor is non-blocking: once the queue is drained read() fails with EAGAIN,
        // which ends the loop instead of blocking.
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got <= 0)
            return;
        for (char* p = buffer; p < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            // Records vary in length, as `len` counts the name with its padding. The step comes
            // before the `continue`s below, which would otherwise meet the same record forever.
            p += sizeof(inotify_event) + event->len;
            const auto folder = m_folders.find(event->wd);
            if (folder == m_folders.end())
                continue;
            std::string path = folder->second;
            if (event->len > 0) {
                const std::string name(event->name);
                if (name.empty() || name[0] == '.' || isUnnamedFile(name))
                    continue;
                path += name;
            }
            if (std::find(changed.begin(), changed.end(), path) == changed.end())
                changed.push_back(path);
        }
    }
}

// `timeout` bounds only the wait for the first path. The settling time starts anew after each
// batch: with 30 ms, events 20 ms apart keep the call gathering until a gap of 30 ms.
std::vector<std::string> FolderWatch::wait(std::chrono::milliseconds timeout, std::chrono::milliseconds settle)
{
    std::vector<std::string> changed;
    if (m_fd < 0)
        return changed;
    pollfd ready{m_fd, POLLIN, 0};
    auto left = timeout;
    const auto start = std::chrono::steady_clock::now();
    while (changed.empty()) {
        const int got = ::poll(&ready, 1, int(std::max<long long>(left.count(), 0)));
        if (got < 0 && errno == EINTR)
            return changed;
        if (got <= 0)
            return changed;
        readEvents(changed);
        // A batch may hold nothing but names that are left out, so the loop polls again with the
        // rest of the time: 400 ms of 1000 after 600 have passed.
        left = timeout - std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (changed.empty() && left.count() <= 0)
            return changed;
    }
    // What follows within the settling time belongs to the same change.
    while (::poll(&ready, 1, int(settle.count())) > 0)
        readEvents(changed);
    return changed;
}

} // namespace zarvel::core
