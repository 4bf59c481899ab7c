#pragma once

#include "core/files/ProtectedFiles.h"
#include "core/files/StagingJournal.h"

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zarvel::core {

// The temporary file is made without a name where the file system allows it (it then gets
// its name only once complete), else with a name from the start. `NamedOnly` takes the
// second way even where the first would work, so that tests reach it on any machine.
enum class TemporaryFile { UnnamedWherePossible, NamedOnly };

// The content of a file in parts, written one after the other: a writer that changes a few
// bytes of a long file hands over the stretches that stay as they are, without first
// putting the whole content together in memory.
using FileParts = std::vector<std::string_view>;

// Several files replaced together, all or nothing. Every writer of the program's files goes
// through here, naming what it must never write (ProtectedFiles): stage() refuses a path
// that leads to protected artwork (failures::artworkNotWritten), and the set is dropped.
// stage() writes each file's new content to
// a temporary file beside its target (links resolved: a link stays a link and the file it
// names is replaced; the replaced file's permissions kept); it fails at once with the
// editor's texts ("Cannot create file "%s". %s", "Stream write error") and then nothing of
// the set is changed. commit() first checks that every target can still be replaced (its
// folder writable, a sticky folder's file ours, the target not turned into a folder) and
// that every temporary's content is durable (the first few are flushed as they are staged,
// the rest by one flush of each file system), then renames the temporaries over their
// targets, keeping each replaced file's old content
// until the last rename succeeded; when a rename fails, the targets already replaced get
// their old content back and files that did not exist are removed, and the failure is
// thrown. What is not committed is removed when the object goes.
//
// A failing stage() drops the whole set (its temporaries are removed; commit() then does
// nothing). Staging a target again replaces its earlier content in the set. Temporary
// files are named "." + target name + ".tmp<process>-<number>"; those of runs that were
// killed are removed by the next staging of the same target (each folder is read once for
// a set, so that staging many files into one folder stays linear), except the files a
// journal names.
//
// Across a crash the set stays all or nothing: commit() journals it before its first rename
// and removes the journal after its last (StagingJournal.h); the first staging into a folder
// puts a set interrupted there right before anything else (recovered()).
class StagedFiles {
public:
    explicit StagedFiles(const ProtectedFiles& protection,
                         TemporaryFile temporary = TemporaryFile::UnnamedWherePossible);
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    void stage(const std::string& path, std::string_view bytes);
    void stage(const std::string& path, const FileParts& parts);
    // What stage() does before it writes anything: refuses a path that leads to protected
    // artwork (and drops the set), and puts right a set interrupted in the path's folder.
    // A writer that compares its content with the file there first (to leave a file that
    // holds it already as it is) compares with the file as the set before left it.
    void prepare(const std::string& path);
    bool empty() const;
    void commit();

    // Called once the whole set is staged, just before the first rename (what a plan read is
    // compared with what is on disk then); a failure it throws drops the set, so that
    // nothing is written, and is passed on.
    using Precondition = std::function<void()>;
    void setPrecondition(Precondition precondition);

    // Test seam: called before each rename with its index (0-based) and target; a non-zero
    // errno it returns makes that rename fail with that error.
    using RenameHook = std::function<int(std::size_t index, const std::string& target)>;
    void setRenameHook(RenameHook hook);

    // What stage() found interrupted in the folders it staged into, and put right before
    // writing there (StagingJournal.h: "An interrupted write of N files in FOLDER was
    // undone"), in order.
    const std::vector<std::string>& recovered() const;

private:
    struct Staged {
        std::string path;      // as given
        std::string target;    // the file replaced: the path with its links resolved
        std::string temporary; // the new content, beside the target
        std::string backup;    // while committing: the old content, beside the target
        bool existed = false;  // while committing: the target existed before its rename
        bool flushed = false;  // the temporary's content is durable already
    };
    // A folder staged into: the names in it, read once, that may be temporary files, and
    // those a journal of a run still going names (never leftovers).
    struct Folder {
        std::vector<std::string> temporaryNames;
        std::set<std::string> kept;
    };
    Folder enterFolder(const std::string& folder); // puts interrupted sets there right first
    std::vector<JournalEntry> journalEntries() const;
    void discard();
    void checkPrecondition(); // drops the set when the precondition fails
    [[noreturn]] void fail(std::string path, int err); // drops the set, then throws

    ArtworkGuard m_guard;
    TemporaryFile m_temporary;
    RenameHook m_renameHook;
    Precondition m_precondition;
    std::vector<Staged> m_staged;
    std::map<std::string, Folder> m_folders;
    std::vector<std::string> m_recovered;
};

// Replaces (or creates) the file at `path` with the bytes, safely: a StagedFiles of one
// file. The target must be writable ("Cannot create file "%s". %s" with the system's reason
// for a read-only file or folder, a missing folder, a folder as target); a failure while
// writing ("Stream write error") leaves the old file intact, and no temporary file is left
// behind. Item bitmaps and anchor lists are written this way, alone or (with StagedFiles)
// together with others; the session log is not (it is written in place at start-up).
void writeFileSafely(const std::string& path, std::string_view bytes, const ProtectedFiles& protection,
                     TemporaryFile temporary = TemporaryFile::UnnamedWherePossible);
void writeFileSafely(const std::string& path, const FileParts& parts, const ProtectedFiles& protection,
                     TemporaryFile temporary = TemporaryFile::UnnamedWherePossible);

} // namespace zarvel::core
