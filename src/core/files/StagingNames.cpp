/*
 * Ties each staging file to the process that wrote it through the file's name, and keeps the set
 * of paths this process is using. The parsers pull a process number out of a folder entry and give
 * 0 for an entry of another form; processGone then takes that number with the path. The set is
 * shared between threads and read or changed under heldMutex. Paths are compared as plain text, so
 * release has to get the same spelling that hold was given.
 */
#include "core/files/StagingNames.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include <unistd.h>

namespace zarvel::core::staging {

namespace {

std::mutex heldMutex;
std::set<std::string>& heldFiles()
{
    static std::set<std::string> held;
    return held;
}

constexpr const char* kJournalPrefix = ".zarvel-journal-";

// "<process>-<number>" ending the text at `text`: the process, or 0.
long processAndNumber(const char* text)
{
    // "412-7" gives 412; "412-" and "412-7x" give 0, since digits must follow the dash and end the
    // text.
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    if (end == text || *end != '-' || pid <= 0)
        return 0;
    const char* number = end + 1;
    std::strtoul(number, &end, 10);
    return (end == number || *end != '\0') ? 0 : pid;
}

} // namespace

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

void hold(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(heldMutex);
    heldFiles().insert(path);
}

bool isHeld(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(heldMutex);
    return heldFiles().count(path) != 0;
}

void release(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(heldMutex);
    heldFiles().erase(path);
}

void removeHeld(std::string& path)
{
    if (path.empty())
        return;
    ::unlink(path.c_str());
    // Let go after the unlink: while the file may still exist, isHeld keeps reporting it.
    release(path);
    path.clear();
}

bool processGone(long pid, const std::string& path)
{
    // Signalling ourselves would always succeed, so for our own number the held set decides.
    if (pid == ::getpid())
        return !isHeld(path);
    // Signal 0 delivers nothing and just tests for the process. Failing with EPERM means it exists
    // under another user, so ESRCH alone counts as gone.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

long processOfTemporary(const std::string& entry, const std::string& prefix)
{
    if (!prefix.empty()) {
        if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0)
            return 0;
        return processAndNumber(entry.c_str() + prefix.size());
    }
    // The last ".tmp" counts, as a target's own name may hold one: ".a.tmp.tmp412-7" gives 412. A
    // position below 2 would leave no target name after the dot.
    const std::size_t tmp = entry.rfind(".tmp");
    if (entry.empty() || entry[0] != '.' || tmp == std::string::npos || tmp < 2)
        return 0;
    return processAndNumber(entry.c_str() + tmp + 4);
}

std::string journalName()
{
    static std::atomic<unsigned> counter{0};
    return kJournalPrefix + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

long processOfJournal(const std::string& entry)
{
    const std::size_t length = std::strlen(kJournalPrefix);
    if (entry.compare(0, length, kJournalPrefix) != 0)
        return 0;
    return processAndNumber(entry.c_str() + length);
}

} // namespace zarvel::core::staging
