// Replacing a file on disk safely: the new content is written completely beside the old
// file and only then takes its name, and no temporary file outlives a save.

#include "core/SafeFile.h"

#include "core/Failure.h"
#include "core/FileBytes.h"
#include "core/PTools.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvel::core {

namespace {

bool hasNoWriteBit(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// The folder part of a path: up to its last '/', or "." for a bare name.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The file a path finally names, following symbolic links, so that the link stays a link.
std::string resolveLinks(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return path;
    return resolved;
}

// Temporary files of a target are named "." + its name + ".tmp<process>-<number>".
std::string temporaryPrefix(const std::string& target) { return "." + namePart(target) + ".tmp"; }

std::string temporaryName(const std::string& folder, const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    return folder + "/" + temporaryPrefix(target) + std::to_string(::getpid()) + "-"
        + std::to_string(counter.fetch_add(1));
}

// The process that made a temporary file of the target, or 0 when the name is not one.
long processOfTemporary(const std::string& entry, const std::string& prefix)
{
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0)
        return 0;
    const char* text = entry.c_str() + prefix.size();
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    if (end == text || *end != '-' || pid <= 0)
        return 0;
    const char* number = end + 1;
    std::strtoul(number, &end, 10);
    return (end == number || *end != '\0') ? 0 : pid;
}

// Removes what earlier saves of the target left behind when they were killed: temporary files
// of this process (no save of it is under way) and of processes that no longer run.
void removeStaleTemporaries(const std::string& folder, const std::string& target)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const std::string prefix = temporaryPrefix(target);
    while (const dirent* entry = ::readdir(dir)) {
        const long pid = processOfTemporary(entry->d_name, prefix);
        if (pid == 0)
            continue;
        const bool gone = pid == ::getpid() || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
        const std::string path = folder + "/" + entry->d_name;
        struct stat st {};
        if (gone && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}

// Writes the content, gives it the replaced file's owner and permissions, and flushes it.
bool fill(int fd, const FileParts& parts, bool exists, const struct stat& targetStat)
{
    bool ok = true;
    for (std::size_t i = 0; ok && i < parts.size(); ++i)
        ok = writeAll(fd, parts[i].data(), parts[i].size());
    if (ok && exists) {
        if (::fchown(fd, targetStat.st_uid, targetStat.st_gid) != 0) {
            // Not the owner's to give away: the new file keeps ours.
        }
        ok = ::fchmod(fd, targetStat.st_mode & 07777) == 0;
    }
    return ok && ::fsync(fd) == 0;
}

void replaceTarget(const std::string& temporary, const std::string& target, const std::string& path,
                   const std::string& folder)
{
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temporary.c_str());
        throw failures::cannotCreateFile(path, err);
    }
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd); // make the rename itself durable; the data is already safe
        ::close(folderFd);
    }
}

enum class Outcome { Done, Unsupported };

// The content in a file without a name in the folder, given a name only once complete and
// renamed over the target at once: a save killed before that leaves nothing behind.
Outcome writeUnnamed(const FileParts& parts, const std::string& target, const std::string& path,
                     const std::string& folder, bool exists, const struct stat& targetStat)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return Outcome::Unsupported; // the named way meets and reports any real obstacle
    if (!fill(fd, parts, exists, targetStat)) {
        ::close(fd);
        throw failures::streamWriteError();
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::string temporary;
    for (int attempt = 0;; ++attempt) {
        temporary = temporaryName(folder, target);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0)
            break;
        if (errno != EEXIST || attempt >= 100) {
            ::close(fd);
            return Outcome::Unsupported; // no /proc, for one
        }
    }
    if (::close(fd) != 0) {
        ::unlink(temporary.c_str());
        throw failures::streamWriteError();
    }
    replaceTarget(temporary, target, path, folder);
    return Outcome::Done;
}

// The content in a named temporary file beside the target, renamed over it once complete.
void writeNamed(const FileParts& parts, const std::string& target, const std::string& path,
                const std::string& folder, bool exists, const struct stat& targetStat)
{
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = temporaryName(folder, target);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt >= 100))
            throw failures::cannotCreateFile(path, errno);
    }
    bool ok = fill(fd, parts, exists, targetStat);
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(temporary.c_str());
        throw failures::streamWriteError();
    }
    replaceTarget(temporary, target, path, folder);
}

} // namespace

void writeFileSafely(const std::string& path, std::string_view bytes, TemporaryFile temporary)
{
    writeFileSafely(path, FileParts{bytes}, temporary);
}

void writeFileSafely(const std::string& path, const FileParts& parts, TemporaryFile temporary)
{
    if (path.empty() || path.back() == '/')
        throw failures::cannotCreateFile(path, path.empty() ? ENOENT : EISDIR);
    const std::string target = resolveLinks(path);
    const std::string folder = folderOf(target);

    // May the target be written? Privileged users pass access(), so a file or folder with
    // no write permission bit at all counts as read-only too.
    struct stat folderStat {};
    if (::stat(folder.c_str(), &folderStat) != 0)
        throw failures::cannotCreateFile(path, errno);
    if (!S_ISDIR(folderStat.st_mode))
        throw failures::cannotCreateFile(path, ENOTDIR);
    struct stat targetStat {};
    const bool exists = ::stat(target.c_str(), &targetStat) == 0;
    if (exists) {
        if (S_ISDIR(targetStat.st_mode))
            throw failures::cannotCreateFile(path, EISDIR);
        if (::access(target.c_str(), W_OK) != 0)
            throw failures::cannotCreateFile(path, errno);
        if (hasNoWriteBit(targetStat))
            throw failures::cannotCreateFile(path, EACCES);
    } else if (errno != ENOENT) {
        throw failures::cannotCreateFile(path, errno);
    }
    if (::access(folder.c_str(), W_OK) != 0)
        throw failures::cannotCreateFile(path, errno);
    if (hasNoWriteBit(folderStat))
        throw failures::cannotCreateFile(path, EACCES);

    removeStaleTemporaries(folder, target);
    if (temporary == TemporaryFile::UnnamedWherePossible
        && writeUnnamed(parts, target, path, folder, exists, targetStat) == Outcome::Done)
        return;
    writeNamed(parts, target, path, folder, exists, targetStat);
}

} // namespace zarvel::core
