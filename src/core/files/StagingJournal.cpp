/*
 * Records a set of file replacements on disk before its renames begin, and settles such a set
 * later when the process that wrote it is gone. StagingJournal::write() puts the same full list
 * into each folder that holds a target, and remove() or leave() ends the journal once the renames
 * are over. recoverInterruptedWrites() goes the other way: it finds journals by name, parses them
 * with JournalReader, checks that they name only their own process's files, and lets putRight()
 * finish or undo the set before rewriteJournals() drops or shortens the journals. An flock on the
 * journal being handled keeps two runs from working through that same file at once.
 */
#include "core/files/StagingJournal.h"

#include "core/files/Failure.h"
#include "core/files/FileBytes.h"
#include "core/check/Finding.h"
#include "core/files/PTools.h"
#include "core/files/StagingNames.h"

#include <cerrno>
#include <cstdlib>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvel::core {

using namespace staging;

namespace {

constexpr const char* kHeader = "zarvel staging journal 1\n";

// The length goes first, so a name may hold spaces, colons or line breaks and still be read back
// exactly: "/a b" becomes "4:/a b".
void appendName(std::string& text, const std::string& name)
{
    text += std::to_string(name.size()) + ":" + name;
}

// One line per entry: the existed flag, then target, temporary and backup. A target /d/a that
// existed gives "1 4:/d/a 12:/d/.a.tmp7-1 12:/d/.a.tmp7-2"; an absent backup is written as "0:".
// The closing "end" line is what tells a whole journal from one cut short, so it must stay last.
std::string journalText(const std::vector<JournalEntry>& entries)
{
    std::string text = kHeader;
    text += "files " + std::to_string(entries.size()) + "\n";
    for (const JournalEntry& entry : entries) {
        text += entry.existed ? "1 " : "0 ";
        appendName(text, entry.target);
        text += ' ';
        appendName(text, entry.temporary);
        text += ' ';
        appendName(text, entry.backup);
        text += '\n';
    }
    return text + "end\n";
}

// Reads the journal's text: its entries as far as they are whole, and whether it is complete.
class JournalReader {
public:
    explicit JournalReader(const std::string& text) : m_text(text) {}

    // Entries parsed before a failure stay in `entries` although the result is false; the recovery
    // relies on that to learn which files a cut-short journal names.
    bool read(std::vector<JournalEntry>& entries)
    {
        if (!literal(kHeader) || !literal("files "))
            return false;
        const std::optional<std::size_t> count = number('\n');
        if (!count)
            return false;
        // Nothing is reserved from the count, so a wrong, huge number costs no memory: the loop
        // stops at the first entry that does not parse.
        for (std::size_t k = 0; k < *count; ++k) {
            JournalEntry entry;
            if (literal("1 "))
                entry.existed = true;
            else if (!literal("0 "))
                return false;
            if (!name(entry.target, ' ') || !name(entry.temporary, ' ') || !name(entry.backup, '\n'))
                return false;
            entries.push_back(std::move(entry));
        }
        // Bytes after the end line make the journal incomplete as well.
        return literal("end\n") && m_at == m_text.size();
    }

private:
    bool literal(const std::string& text)
    {
        if (m_text.compare(m_at, text.size(), text) != 0)
            return false;
        m_at += text.size();
        return true;
    }
    // Reads digits up to `end` and steps past it: "12:" with ':' gives 12. At least one digit is
    // required. After a failure the position may already have moved, which is harmless because the
    // callers then give up the whole read.
    std::optional<std::size_t> number(char end)
    {
        std::size_t value = 0;
        const std::size_t start = m_at;
        // At most 18 digits are taken, so the value stays below 10^18 and cannot overflow a 64-bit
        // size_t; a longer number then fails on the missing end character.
        while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9' && m_at - start < 18)
            value = value * 10 + std::size_t(m_text[m_at++] - '0');
        if (m_at == start || m_at >= m_text.size() || m_text[m_at] != end)
            return std::nullopt;
        ++m_at;
        return value;
    }
    bool name(std::string& out, char end)
    {
        const std::optional<std::size_t> length = number(':');
        // Room is needed for the name and the character after it: a length of 4 needs 5 bytes
        // left. The size is tested first, so the index that follows stays inside the text.
        if (!length || m_text.size() - m_at < *length + 1 || m_text[m_at + *length] != end)
            return false;
        out = m_text.substr(m_at, *length);
        m_at += *length + 1;
        return true;
    }

    // Only a reference: the text must outlive the reader. A temporary string is fine when read()
    // is called in the same expression.
    const std::string& m_text;
    // Never passes the end of the text; compare() in literal() would throw for a position beyond
    // it.
    std::size_t m_at = 0;
};

// lstat does not follow links, so a link counts as existing even when what it points to is gone.
bool exists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

// A rename, creation or removal is durable only once the folder holding the name is flushed. This
// is best effort: a folder that cannot be opened or flushed is not reported.
void syncFolderOf(const std::string& path)
{
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A set, so a folder with several targets gets one journal and one flush.
std::set<std::string> foldersOf(const std::vector<JournalEntry>& entries)
{
    std::set<std::string> folders;
    for (const JournalEntry& entry : entries)
        folders.insert(folderOf(entry.target));
    return folders;
}

// The names are collected and the folder closed before anything is handled, because recovery
// removes and renames files in that same folder while it goes through them.
std::vector<std::string> journalNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (processOfJournal(entry->d_name) != 0)
                names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
    }
    return names;
}

// The journal's text, read through `fd`.
std::string readAll(int fd)
{
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return text;
        text.append(buffer, std::size_t(n));
    }
}

// Whether every file the journal `name` names is one a set of its process made: a target in
// a folder that holds the journal too, its temporary and backup beside it under the names
// the staging gives them. Any other journal (copied from elsewhere, made up) is left alone
// with every file: a recovery touches only what a set of that process left.
bool namesItsOwnFiles(const std::vector<JournalEntry>& entries, const std::string& name)
{
    const long pid = processOfJournal(name);
    for (const JournalEntry& entry : entries) {
        const std::string folder = folderOf(entry.target);
        if (entry.target.empty() || entry.target[0] != '/' || !exists(folder + "/" + name))
            return false;
        const std::string prefix = "." + namePart(entry.target) + ".tmp";
        for (const std::string* file : {&entry.temporary, &entry.backup}) {
            // Only the backup may be empty; an empty temporary goes on to the checks below.
            if (file->empty() && file == &entry.backup)
                continue;
            if (folderOf(*file) != folder || processOfTemporary(namePart(*file), prefix) != pid)
                return false;
        }
    }
    return true;
}

// Puts the set right (see the header); `left` gets the files that could not be, in the
// state a later recovery puts right again.
RecoveredWrite putRight(const std::vector<JournalEntry>& entries, const std::string& folder,
                        std::vector<JournalEntry>& left)
{
    RecoveredWrite done;
    done.files = entries.size();
    done.folder = folder;
    std::vector<bool> renamed(entries.size());
    bool allRenamed = true;
    bool canGoBack = true;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // A missing temporary is taken as a rename that was done. Going back needs the backup of
        // each renamed target that existed before; if one is missing, the old content is gone and
        // the set can only go forward.
        renamed[i] = !exists(entries[i].temporary);
        allRenamed = allRenamed && renamed[i];
        if (renamed[i] && entries[i].existed && !exists(entries[i].backup))
            canGoBack = false;
    }
    // With three entries of which only the first was renamed and its backup is there, the set is
    // undone: the temporaries of the third and second are removed, then the first's backup is
    // renamed over its target.
    done.completed = allRenamed || !canGoBack;
    if (done.completed) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!renamed[i] && ::rename(entries[i].temporary.c_str(), entries[i].target.c_str()) != 0) {
                done.notPutBack.push_back(entries[i].target);
                left.push_back(entries[i]);
            }
        }
    } else {
        for (std::size_t i = entries.size(); i-- > 0;) {
            const JournalEntry& entry = entries[i];
            bool ok = true;
            // Three ways to undo: a file not yet renamed loses its temporary, a replaced one gets
            // its backup back, a newly created one is removed. ENOENT counts as success for the
            // removals, since the file being gone is the aim.
            if (!renamed[i])
                ok = ::unlink(entry.temporary.c_str()) == 0 || errno == ENOENT;
            else if (entry.existed)
                ok = ::rename(entry.backup.c_str(), entry.target.c_str()) == 0;
            else
                ok = ::unlink(entry.target.c_str()) == 0 || errno == ENOENT;
            if (!ok) {
                done.notPutBack.push_back(entry.target);
                left.push_back(entry);
            }
        }
    }
    // The folders are flushed before the backups go, so that old content is not dropped while the
    // renames may still be lost. The added "/." makes folderOf() give the folder itself.
    for (const std::string& changed : foldersOf(entries))
        syncFolderOf(changed + "/.");
    for (const JournalEntry& entry : entries) {
        bool kept = false;
        for (const JournalEntry& other : left)
            kept = kept || other.backup == entry.backup;
        // A backup that was renamed back no longer exists under this name, so the call then does
        // nothing. Backups of entries in `left` stay for a later recovery.
        if (!entry.backup.empty() && !kept)
            ::unlink(entry.backup.c_str());
    }
    return done;
}

// Writes the journal's text at `path` and makes it durable, name and all; false with errno
// set on failure.
bool writeJournal(const std::string& path, const std::string& text, int flags)
{
    // The caller's flags choose the case: O_CREAT with O_EXCL makes a new journal and refuses an
    // existing name, O_TRUNC rewrites one that must be there already.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, 0600);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    const int err = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        syncFolderOf(path); // the journal's name is durable before any rename
    // close() and the folder flush may change errno, so the value saved before them is put back
    // for the caller.
    errno = ok ? 0 : err;
    return ok;
}

// The journals of the set named `name` in every folder it has files in, now holding only
// `left` (removed when it is empty).
void rewriteJournals(const std::vector<JournalEntry>& entries, const std::string& name,
                     const std::vector<JournalEntry>& left)
{
    for (const std::string& folder : foldersOf(entries)) {
        const std::string path = folder + "/" + name;
        // A journal that cannot be rewritten is removed, like one with nothing left to name.
        if (left.empty() || !writeJournal(path, journalText(left), O_TRUNC))
            ::unlink(path.c_str());
        syncFolderOf(path);
    }
}

} // namespace

// Must return before the first rename. Each folder gets the complete list, not just its own files,
// so the whole set is known from any one of them. When a folder fails, the journals already
// written are removed and the failure is thrown.
void StagingJournal::write(const std::vector<JournalEntry>& entries)
{
    const std::string text = journalText(entries);
    m_name = journalName();
    m_entries = entries;
    for (const std::string& folder : foldersOf(entries)) {
        const std::string path = folder + "/" + m_name;
        hold(path);
        m_paths.push_back(path);
        if (!writeJournal(path, text, O_CREAT | O_EXCL)) {
            const int err = errno;
            struct stat st {};
            // Tells a journal created here but not fully written from a name that could not be
            // created or belonged to another file. Only the first stays in m_paths for remove() to
            // delete; with EEXIST the file there is not this set's and must not be touched.
            const bool made = ::lstat(path.c_str(), &st) == 0 && err != EEXIST;
            if (!made) {
                m_paths.pop_back();
                release(path);
            }
            remove();
            throw made ? failures::streamWriteError() : failures::cannotCreateFile(path, err);
        }
    }
}

// Each journal is unlinked and its folder flushed before the path is released. The list is then
// empty, so a second call does nothing.
void StagingJournal::remove()
{
    for (std::string& path : m_paths) {
        ::unlink(path.c_str());
        syncFolderOf(path);
        release(path);
    }
    m_paths.clear();
}

// For a commit that could not settle some files: the journals stay, naming only those, and the
// paths are released so that a later recovery can take them up. An empty `left` removes the
// journals.
void StagingJournal::leave(const std::vector<JournalEntry>& left)
{
    rewriteJournals(m_entries, m_name, left);
    for (const std::string& path : m_paths)
        release(path);
    m_paths.clear();
}

// For two files undone in /d/ with one failure: An interrupted write of 2 files in /d/ was undone;
// these could not be put right: "/d/a".
std::string RecoveredWrite::message() const
{
    std::string text = "An interrupted write of " + countText(files, "file") + " in " + folder
                       + (completed ? " was completed" : " was undone");
    if (!notPutBack.empty()) {
        text += "; these could not be put right:";
        for (const std::string& path : notPutBack)
            text += " \"" + path + "\"";
    }
    return text;
}

FolderRecovery recoverInterruptedWrites(const std::string& folder)
{
    FolderRecovery result;
    const std::string shown = WithBackslash(absolutePath(folder));
    for (const std::string& name : journalNamesIn(folder)) {
        const std::string path = WithBackslash(folder) + name;
        // O_NOFOLLOW refuses a link under a journal's name, and O_NONBLOCK keeps the open from
        // hanging on a pipe.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue; // put right meanwhile by another run
        std::vector<JournalEntry> entries;
        struct stat st {};
        // A run still going, or another one putting it right now, keeps it.
        const bool ours = processGone(processOfJournal(name), path) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        // The other run may have removed the journal between the open and the lock; a link count
        // of zero shows that this descriptor refers to a deleted file.
        if (ours && ::fstat(fd, &st) == 0 && st.st_nlink == 0) {
            ::close(fd); // put right by another run while this one waited
            continue;
        }
        const bool complete = JournalReader(readAll(fd)).read(entries);
        if (!ours || !namesItsOwnFiles(entries, name)) {
            // The set is not to be touched, so its names in this folder are reported as kept,
            // including those from a journal only partly readable.
            for (const JournalEntry& entry : entries) {
                for (const std::string* file : {&entry.target, &entry.temporary, &entry.backup}) {
                    if (folderOf(*file) == folderOf(path))
                        result.kept.insert(namePart(*file));
                }
            }
            ::close(fd);
            continue;
        }
        if (!complete) {
            // Cut short while being written: no rename had begun; the temporaries of the
            // whole files it names go, the rest are leftovers of a process that is gone.
            for (const JournalEntry& entry : entries) {
                ::unlink(entry.temporary.c_str());
                if (!entry.backup.empty())
                    ::unlink(entry.backup.c_str());
            }
            ::unlink(path.c_str());
            ::close(fd);
            continue;
        }
        std::vector<JournalEntry> left;
        RecoveredWrite done = putRight(entries, shown, left);
        // Comes after putRight(), so the journals keep naming the files until these are settled.
        // The descriptor, and with it the lock, is closed only afterwards.
        rewriteJournals(entries, name, left);
        if (!left.empty()) {
            for (const JournalEntry& entry : left) {
                // Files still waiting for a later recovery must not be cleared away as leftovers
                // by the caller.
                for (const std::string* file : {&entry.temporary, &entry.backup}) {
                    if (folderOf(*file) == folderOf(path))
                        result.kept.insert(namePart(*file));
                }
            }
        }
        ::close(fd);
        result.recovered.push_back(std::move(done));
    }
    return result;
}

// Only lists, changes nothing. Journals are listed whether or not their process still runs;
// temporaries only when it is gone. A folder that cannot be opened gives empty lists.
StagingLeftovers stagingLeftoversIn(const std::string& folder)
{
    StagingLeftovers leftovers;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (processOfJournal(name) != 0)
                leftovers.journals.push_back(name);
            else if (const long pid = processOfTemporary(name); pid != 0 && processGone(pid, WithBackslash(folder) + name))
                leftovers.temporaries.push_back(name);
        }
        ::closedir(dir);
    }
    return leftovers;
}

} // namespace zarvel::core
