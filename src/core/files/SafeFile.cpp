// Replacing files on disk safely: the new content is written completely beside the old
// file and only then takes its name; several files take their names together or not at
// all, also across a crash (StagingJournal.h); and no temporary file outlives a save.

#include "core/files/SafeFile.h"

#include "core/files/Failure.h"
#include "core/files/FileBytes.h"
#include "core/files/PTools.h"
#include "core/files/StagingJournal.h"
#include "core/files/StagingNames.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvel::core {

using namespace staging;

namespace {

bool hasNoWriteBit(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// Temporary files of a target are named "." + its name + ".tmp<process>-<number>".
std::string temporaryPrefix(const std::string& target) { return "." + namePart(target) + ".tmp"; }

// A name for a new temporary file of the target, held by this process from now on.
std::string temporaryName(const std::string& folder, const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    std::string name = folder + "/" + temporaryPrefix(target) + std::to_string(::getpid()) + "-"
        + std::to_string(counter.fetch_add(1));
    hold(name);
    return name;
}

// The names in a folder that may be temporary files ("." + name + ".tmp...").
std::vector<std::string> temporaryNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.' && std::strstr(entry->d_name, ".tmp") != nullptr)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

// Removes what earlier saves of the target left behind when they were killed: temporary files
// of this process that it no longer holds and of processes that no longer run, among the
// folder's `names` (temporaryNamesIn), except those a journal still names (`kept`).
void removeStaleTemporaries(const std::string& folder, const std::string& target, const std::vector<std::string>& names,
                            const std::set<std::string>& kept)
{
    const std::string prefix = temporaryPrefix(target);
    for (const std::string& name : names) {
        const long pid = processOfTemporary(name, prefix);
        if (pid == 0 || kept.count(name) != 0)
            continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (processGone(pid, path) && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(path.c_str());
    }
}

// Where a path's new content goes, once it is known that it may be written there.
struct Place {
    std::string target; // the path with its links resolved
    std::string folder;
    bool exists = false;
    struct stat targetStat {};
};

// Fails with "Cannot create file" when the path may not be written. Privileged users pass
// access(), so a file or folder with no write permission bit at all counts as read-only too.
Place placeOf(const std::string& path)
{
    if (path.empty() || path.back() == '/')
        throw failures::cannotCreateFile(path, path.empty() ? ENOENT : EISDIR);
    Place place;
    place.target = resolveLinks(path, BrokenLink::KeepPath);
    place.folder = folderOf(place.target);

    struct stat folderStat {};
    if (::stat(place.folder.c_str(), &folderStat) != 0)
        throw failures::cannotCreateFile(path, errno);
    if (!S_ISDIR(folderStat.st_mode))
        throw failures::cannotCreateFile(path, ENOTDIR);
    place.exists = ::stat(place.target.c_str(), &place.targetStat) == 0;
    if (place.exists) {
        if (S_ISDIR(place.targetStat.st_mode))
            throw failures::cannotCreateFile(path, EISDIR);
        if (::access(place.target.c_str(), W_OK) != 0)
            throw failures::cannotCreateFile(path, errno);
        if (hasNoWriteBit(place.targetStat))
            throw failures::cannotCreateFile(path, EACCES);
    } else if (errno != ENOENT) {
        throw failures::cannotCreateFile(path, errno);
    }
    if (::access(place.folder.c_str(), W_OK) != 0)
        throw failures::cannotCreateFile(path, errno);
    if (hasNoWriteBit(folderStat))
        throw failures::cannotCreateFile(path, EACCES);
    return place;
}

// The error number that would keep the target from being replaced right now, or 0: its
// folder gone or no longer writable, the target turned into a folder, or, in a sticky
// folder, a target that is neither ours nor in a folder of ours (root may replace it).
int obstacleTo(const std::string& target)
{
    const std::string folder = folderOf(target);
    struct stat folderStat {};
    if (::stat(folder.c_str(), &folderStat) != 0)
        return errno;
    if (!S_ISDIR(folderStat.st_mode))
        return ENOTDIR;
    if (::access(folder.c_str(), W_OK) != 0)
        return errno;
    if (hasNoWriteBit(folderStat))
        return EACCES;
    struct stat targetStat {};
    if (::lstat(target.c_str(), &targetStat) != 0)
        return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(targetStat.st_mode))
        return EISDIR;
    const uid_t self = ::geteuid();
    if ((folderStat.st_mode & S_ISVTX) != 0 && self != 0 && targetStat.st_uid != self && folderStat.st_uid != self)
        return EPERM;
    return 0;
}

// Writes the content and gives it the replaced file's owner and permissions. With `flush`
// the content is made durable at once (fsync); else only its writeback is started, and the
// set makes it durable with the others before its first rename (flushFileSystems).
bool fill(int fd, const FileParts& parts, const Place& place, bool flush)
{
    bool ok = true;
    for (std::size_t i = 0; ok && i < parts.size(); ++i)
        ok = writeAll(fd, parts[i].data(), parts[i].size());
    if (ok && place.exists) {
        if (::fchown(fd, place.targetStat.st_uid, place.targetStat.st_gid) != 0) {
            // Not the owner's to give away: the new file keeps ours.
        }
        ok = ::fchmod(fd, place.targetStat.st_mode & 07777) == 0;
    }
    if (ok && !flush)
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); // only a head start: errors come with the flush
    return ok && (!flush || ::fsync(fd) == 0);
}

// The first files of a set are flushed one by one as they are written (before an unnamed
// one gets its name: a save killed while flushing leaves nothing behind); the files of a
// set beyond these are flushed together before the renames, by one flush of each file system
// holding them, which costs about what one file's flush costs.
constexpr std::size_t kFilesFlushedOneByOne = 4;

// Makes the content of the temporary files durable, so that no rename can ever put a file
// in place whose content a crash could still lose; false with errno set on failure.
bool flushFileSystems(const std::vector<std::string>& temporaries)
{
    std::set<dev_t> flushed;
    for (const std::string& temporary : temporaries) {
        struct stat st {};
        if (::lstat(temporary.c_str(), &st) != 0)
            return false;
        if (!flushed.insert(st.st_dev).second)
            continue;
        const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return false;
        const bool ok = ::syncfs(fd) == 0;
        const int err = errno;
        ::close(fd);
        errno = err;
        if (!ok)
            return false;
    }
    return true;
}

// The content in a file without a name in the folder, given its temporary name only once
// complete: a run killed while writing leaves nothing behind. Empty when the file system
// cannot do this (the named way then meets and reports any real obstacle).
std::string writeUnnamed(const FileParts& parts, const Place& place, bool flush)
{
    const int fd = ::open(place.folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return {};
    if (!fill(fd, parts, place, flush)) {
        ::close(fd);
        throw failures::streamWriteError();
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::string temporary;
    for (int attempt = 0;; ++attempt) {
        temporary = temporaryName(place.folder, place.target);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0)
            break;
        const int err = errno;
        release(temporary);
        if (err != EEXIST || attempt >= 100) {
            ::close(fd);
            return {}; // no /proc, for one
        }
    }
    if (::close(fd) != 0) {
        removeHeld(temporary);
        throw failures::streamWriteError();
    }
    return temporary;
}

// The content in a named temporary file beside the target.
std::string writeNamed(const FileParts& parts, const Place& place, const std::string& path, bool flush)
{
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = temporaryName(place.folder, place.target);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int err = errno;
            release(temporary);
            if (err != EEXIST || attempt >= 100)
                throw failures::cannotCreateFile(path, err);
        }
    }
    bool ok = fill(fd, parts, place, flush);
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        removeHeld(temporary);
        throw failures::streamWriteError();
    }
    return temporary;
}

// Copies the regular file at `from` into the new file `to` with its permissions (and owner
// where allowed), flushed; false with errno set on failure.
bool copyFile(const std::string& from, const std::string& to)
{
    struct stat st {};
    const int in = openRegularFile(from, st);
    if (in < 0) {
        // A backup is refused for a file that is no regular file as an invalid argument.
        if (errno == EISDIR || errno == ENOTSUP)
            errno = EINVAL;
        return false;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool ok = out >= 0;
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = writeAll(out, buffer, std::size_t(n));
    }
    if (ok && ::fchown(out, st.st_uid, st.st_gid) != 0) {
        // Not the owner's to give away: the copy keeps ours.
    }
    ok = ok && ::fchmod(out, st.st_mode & 07777) == 0 && ::fsync(out) == 0;
    const int err = errno;
    ::close(in);
    if (out >= 0 && ::close(out) != 0 && ok)
        return false;
    errno = err;
    return ok;
}

// Keeps the old content of an existing target under a temporary name beside it: a second
// name for the same file, or, where the system refuses the link, a copy. Empty with errno
// set when neither can be made.
std::string backupOf(const std::string& target)
{
    std::string backup;
    for (int attempt = 0; backup.empty(); ++attempt) {
        backup = temporaryName(folderOf(target), target);
        if (::link(target.c_str(), backup.c_str()) == 0)
            return backup;
        const int linkError = errno;
        if (linkError != EEXIST && copyFile(target, backup))
            return backup;
        const int err = linkError == EEXIST ? linkError : errno;
        if (linkError != EEXIST)
            ::unlink(backup.c_str());
        release(backup);
        backup.clear();
        if (err != EEXIST || attempt >= 100) {
            errno = err;
            return {};
        }
    }
    return backup;
}

void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // make the renames themselves durable; the data is already safe
        ::close(fd);
    }
}

} // namespace

StagedFiles::StagedFiles(const ProtectedFiles& protection, TemporaryFile temporary)
    : m_guard(protection)
    , m_temporary(temporary)
{
}

StagedFiles::~StagedFiles() { discard(); }

void StagedFiles::discard()
{
    for (Staged& staged : m_staged) {
        removeHeld(staged.temporary);
        removeHeld(staged.backup);
    }
    m_staged.clear();
}

void StagedFiles::fail(std::string path, int err)
{
    discard();
    throw failures::cannotCreateFile(path, err);
}

bool StagedFiles::empty() const { return m_staged.empty(); }

void StagedFiles::setRenameHook(RenameHook hook) { m_renameHook = std::move(hook); }

void StagedFiles::setPrecondition(Precondition precondition) { m_precondition = std::move(precondition); }

void StagedFiles::checkPrecondition()
{
    if (!m_precondition)
        return;
    try {
        m_precondition();
    } catch (...) {
        discard();
        throw;
    }
}

void StagedFiles::stage(const std::string& path, std::string_view bytes) { stage(path, FileParts{bytes}); }

void StagedFiles::stage(const std::string& path, const FileParts& parts)
{
    try {
        m_guard.refuse(path);
        const Place place = placeOf(path);
        auto folder = m_folders.find(place.folder);
        if (folder == m_folders.end())
            folder = m_folders.emplace(place.folder, enterFolder(place.folder)).first;
        removeStaleTemporaries(place.folder, place.target, folder->second.temporaryNames, folder->second.kept);
        const bool flush = m_staged.size() < kFilesFlushedOneByOne;
        std::string temporary;
        if (m_temporary == TemporaryFile::UnnamedWherePossible)
            temporary = writeUnnamed(parts, place, flush);
        if (temporary.empty())
            temporary = writeNamed(parts, place, path, flush);
        for (Staged& staged : m_staged) {
            if (staged.target == place.target) {
                removeHeld(staged.temporary);
                staged.temporary = temporary;
                staged.flushed = flush;
                return;
            }
        }
        m_staged.push_back({path, place.target, temporary, {}, false, flush});
    } catch (...) {
        discard();
        throw;
    }
}

void StagedFiles::prepare(const std::string& path)
{
    try {
        m_guard.refuse(path);
        const Place place = placeOf(path);
        if (m_folders.find(place.folder) == m_folders.end())
            m_folders.emplace(place.folder, enterFolder(place.folder));
    } catch (...) {
        discard();
        throw;
    }
}

StagedFiles::Folder StagedFiles::enterFolder(const std::string& folder)
{
    // A set interrupted there is put right before anything else is written there.
    FolderRecovery recovery = recoverInterruptedWrites(folder);
    for (const RecoveredWrite& done : recovery.recovered)
        m_recovered.push_back(done.message());
    return {temporaryNamesIn(folder), std::move(recovery.kept)};
}

const std::vector<std::string>& StagedFiles::recovered() const { return m_recovered; }

std::vector<JournalEntry> StagedFiles::journalEntries() const
{
    std::vector<JournalEntry> entries;
    entries.reserve(m_staged.size());
    for (const Staged& staged : m_staged)
        entries.push_back({absolutePath(staged.target), absolutePath(staged.temporary),
                           staged.backup.empty() ? std::string() : absolutePath(staged.backup), staged.existed});
    return entries;
}

void StagedFiles::commit()
{
    if (m_staged.empty())
        return;
    // Every target can be replaced, and each one replaced before the last keeps its old
    // content until the last rename succeeded.
    for (std::size_t i = 0; i < m_staged.size(); ++i) {
        Staged& staged = m_staged[i];
        if (const int err = obstacleTo(staged.target))
            fail(staged.path, err);
        struct stat st {};
        staged.existed = ::lstat(staged.target.c_str(), &st) == 0;
        if (staged.existed && i + 1 < m_staged.size()) {
            staged.backup = backupOf(staged.target);
            if (staged.backup.empty())
                fail(staged.path, errno);
        }
    }
    std::vector<std::string> unflushed;
    for (const Staged& staged : m_staged) {
        if (!staged.flushed)
            unflushed.push_back(staged.temporary);
    }
    if (!flushFileSystems(unflushed)) {
        discard();
        throw failures::streamWriteError();
    }
    checkPrecondition();
    // From the first rename to the last, a crash leaves the journal for the next run. A set
    // of one file needs none: its one rename is all or nothing by itself.
    StagingJournal journal;
    const std::vector<JournalEntry> entries = journalEntries();
    try {
        if (entries.size() > 1)
            journal.write(entries);
    } catch (...) {
        discard();
        throw;
    }

    for (std::size_t i = 0; i < m_staged.size(); ++i) {
        Staged& staged = m_staged[i];
        int err = m_renameHook ? m_renameHook(i, staged.path) : 0;
        if (err == 0 && ::rename(staged.temporary.c_str(), staged.target.c_str()) != 0)
            err = errno;
        if (err != 0) {
            // Back to the old content, the last replaced first.
            std::vector<JournalEntry> left;
            for (std::size_t k = i; k-- > 0;) {
                Staged& done = m_staged[k];
                if (!done.existed)
                    ::unlink(done.target.c_str());
                else if (::rename(done.backup.c_str(), done.target.c_str()) == 0)
                    release(done.backup);
                else
                    left.push_back(entries[k]); // its backup stays, for the journal's recovery
                done.backup.clear();
            }
            if (left.empty())
                journal.remove();
            else
                journal.leave(left);
            fail(staged.path, err);
        }
        release(staged.temporary);
        staged.temporary.clear();
    }

    // The renames durable, then the journal gone, then the old content.
    std::set<std::string> folders;
    for (Staged& staged : m_staged)
        folders.insert(folderOf(staged.target));
    for (const std::string& folder : folders)
        syncFolder(folder);
    journal.remove();
    for (Staged& staged : m_staged)
        removeHeld(staged.backup);
    m_staged.clear();
}

void writeFileSafely(const std::string& path, std::string_view bytes, const ProtectedFiles& protection,
                     TemporaryFile temporary)
{
    writeFileSafely(path, FileParts{bytes}, protection, temporary);
}

void writeFileSafely(const std::string& path, const FileParts& parts, const ProtectedFiles& protection,
                     TemporaryFile temporary)
{
    StagedFiles files(protection, temporary);
    files.stage(path, parts);
    files.commit();
}

} // namespace zarvel::core
