// Replacing a file on disk safely: the new content is written completely beside the old
// file and only then takes its name, and no temporary file outlives a save.

#include "core/SafeFile.h"

#include "core/Failure.h"
#include "core/FileBytes.h"
#include "core/PTools.h"

#include <algorithm>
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

namespace {

// A target checked for being written: the file a link names, its folder, and what it was.
struct CheckedTarget {
    std::string target;
    std::string folder;
    bool exists = false;
    struct stat targetStat {};
};

// May the target be written? Privileged users pass access(), so a file or folder with no
// write permission bit at all counts as read-only too.
CheckedTarget checkTarget(const std::string& path)
{
    if (path.empty() || path.back() == '/')
        throw failures::cannotCreateFile(path, path.empty() ? ENOENT : EISDIR);
    CheckedTarget checked;
    checked.target = resolveLinks(path);
    checked.folder = folderOf(checked.target);
    struct stat folderStat {};
    if (::stat(checked.folder.c_str(), &folderStat) != 0)
        throw failures::cannotCreateFile(path, errno);
    if (!S_ISDIR(folderStat.st_mode))
        throw failures::cannotCreateFile(path, ENOTDIR);
    checked.exists = ::stat(checked.target.c_str(), &checked.targetStat) == 0;
    if (checked.exists) {
        if (S_ISDIR(checked.targetStat.st_mode))
            throw failures::cannotCreateFile(path, EISDIR);
        if (::access(checked.target.c_str(), W_OK) != 0)
            throw failures::cannotCreateFile(path, errno);
        if (hasNoWriteBit(checked.targetStat))
            throw failures::cannotCreateFile(path, EACCES);
    } else if (errno != ENOENT) {
        throw failures::cannotCreateFile(path, errno);
    }
    if (::access(checked.folder.c_str(), W_OK) != 0)
        throw failures::cannotCreateFile(path, errno);
    if (hasNoWriteBit(folderStat))
        throw failures::cannotCreateFile(path, EACCES);
    return checked;
}

// A named temporary file beside the target holding the content, flushed; its name.
std::string writeTemporary(const FileParts& parts, const std::string& path, const CheckedTarget& checked)
{
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = temporaryName(checked.folder, checked.target);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt >= 100))
            throw failures::cannotCreateFile(path, errno);
    }
    bool ok = fill(fd, parts, checked.exists, checked.targetStat);
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(temporary.c_str());
        throw failures::streamWriteError();
    }
    return temporary;
}

void syncFolder(const std::string& folder)
{
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

} // namespace

void writeFileSafely(const std::string& path, const FileParts& parts, TemporaryFile temporary)
{
    const CheckedTarget checked = checkTarget(path);
    removeStaleTemporaries(checked.folder, checked.target);
    if (temporary == TemporaryFile::UnnamedWherePossible
        && writeUnnamed(parts, checked.target, path, checked.folder, checked.exists, checked.targetStat)
            == Outcome::Done)
        return;
    writeNamed(parts, checked.target, path, checked.folder, checked.exists, checked.targetStat);
}

struct StagedFiles::Entry {
    std::string path;      // as given
    std::string target;    // the file a link names
    std::string folder;
    std::string temporary; // the new content; empty once renamed
    std::string kept;      // a second name of the replaced file while the set is renamed
    bool existed = false;
};

StagedFiles::StagedFiles(TemporaryFile /*temporary*/) {}

StagedFiles::~StagedFiles()
{
    for (const Entry& entry : m_entries) {
        if (!entry.temporary.empty())
            ::unlink(entry.temporary.c_str());
    }
}

void StagedFiles::stage(const std::string& path, std::string_view bytes)
{
    stage(path, FileParts{bytes});
}

void StagedFiles::stage(const std::string& path, const FileParts& parts)
{
    const CheckedTarget checked = checkTarget(path);
    removeStaleTemporaries(checked.folder, checked.target);
    Entry entry;
    entry.path = path;
    entry.target = checked.target;
    entry.folder = checked.folder;
    entry.existed = checked.exists;
    entry.temporary = writeTemporary(parts, path, checked);
    m_entries.push_back(std::move(entry));
}

bool StagedFiles::empty() const
{
    return m_entries.empty();
}

void StagedFiles::setRenameHook(RenameHook hook)
{
    m_renameHook = std::move(hook);
}

void StagedFiles::commit()
{
    const auto dropKept = [this] {
        for (Entry& entry : m_entries) {
            if (!entry.kept.empty())
                ::unlink(entry.kept.c_str());
            entry.kept.clear();
        }
    };
    // Every target must still be replaceable, and every replaced file keeps a second name
    // until the last rename succeeded.
    for (Entry& entry : m_entries) {
        try {
            checkTarget(entry.path);
        } catch (...) {
            dropKept();
            throw;
        }
        if (!entry.existed)
            continue;
        for (int attempt = 0;; ++attempt) {
            entry.kept = temporaryName(entry.folder, entry.target);
            if (::link(entry.target.c_str(), entry.kept.c_str()) == 0)
                break;
            const int err = errno;
            entry.kept.clear();
            if (err != EEXIST || attempt >= 100) {
                dropKept();
                throw failures::cannotCreateFile(entry.path, err);
            }
        }
    }
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        int err = m_renameHook ? m_renameHook(i, entry.target) : 0;
        if (err == 0 && ::rename(entry.temporary.c_str(), entry.target.c_str()) != 0)
            err = errno;
        if (err != 0) {
            // The files already replaced get their old content back; new ones go.
            for (std::size_t j = i; j-- > 0;) {
                Entry& done = m_entries[j];
                if (done.existed) {
                    ::rename(done.kept.c_str(), done.target.c_str());
                    done.kept.clear();
                } else {
                    ::unlink(done.target.c_str());
                }
            }
            dropKept();
            throw failures::cannotCreateFile(entry.path, err);
        }
        entry.temporary.clear();
    }
    dropKept();
    std::vector<std::string> folders;
    for (const Entry& entry : m_entries) {
        if (std::find(folders.begin(), folders.end(), entry.folder) == folders.end()) {
            folders.push_back(entry.folder);
            syncFolder(entry.folder); // make the renames durable; the data is already safe
        }
    }
}

} // namespace zarvel::core
