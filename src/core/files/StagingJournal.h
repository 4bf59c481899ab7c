#pragma once

// The journal that makes a set of staged files atomic across a crash (StagedFiles).
//
// Before the first rename of a set, once every temporary file's content is durable, the set
// writes a journal into each folder it replaces files in, the same one in each: every
// target, its temporary file and its backup (the old content, a second name of the old
// file), flushed with its folder. After the last rename, once the renames are durable, the
// journals go, then the backups. A run killed in between leaves the journals: the next run
// that stages into one of those folders, the editor opening it, or a command of zarvel-cli
// on it finds one and puts the whole set right before anything else:
// - every file already renamed: the set is completed (the backups go);
// - else, back to the old content: each renamed target gets its backup back (a target that
//   did not exist goes), each temporary not yet renamed goes;
// - where a backup is missing (so the old content is gone), forward instead, when every
//   temporary not yet renamed is still there: they are renamed into place.
// Its report: "An interrupted write of N files in FOLDER was undone" (or "... was
// completed"). Journals of a process that still runs are left alone, and no file a journal
// names is ever removed as a leftover. A journal is followed only where every file it names
// is one its process's set made (each target in a folder holding the journal, its
// temporary and backup beside it under the staging's names); any other is left alone.
//
// The journal is named ".zarvel-journal-<process>-<number>". File names are bytes (not
// UTF-8, or holding line ends), so every name is written with its length in front:
//   zarvel staging journal 1\n
//   files COUNT\n
//   then for each file: EXISTED LENGTH:TARGET LENGTH:TEMPORARY LENGTH:BACKUP\n
//   end\n
// with EXISTED 1 or 0 (whether the target existed before), paths absolute, an empty backup
// for a file that had none. A journal without its "end" line was cut short while being
// written: no rename had begun, so its set is only cleaned away.

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace zarvel::core {

// One file of a set: the file replaced, its new content and its old content beside it.
struct JournalEntry {
    std::string target;
    std::string temporary;
    std::string backup; // empty: none (a file that did not exist, or the set's last)
    bool existed = false;
};

// The journals of one set while its renames run.
class StagingJournal {
public:
    StagingJournal() = default;
    StagingJournal(const StagingJournal&) = delete;
    StagingJournal& operator=(const StagingJournal&) = delete;

    // Writes and flushes the journal into the folder of every target; fails with "Cannot
    // create file "%s". %s" or "Stream write error", and then no journal is left.
    void write(const std::vector<JournalEntry>& entries);
    // Removes the journals: the set is complete, or put back in full.
    void remove();
    // Leaves the journals for a later recovery, naming only `left`: the files of a set this
    // process could not put back, in the state a recovery puts right.
    void leave(const std::vector<JournalEntry>& left);

private:
    std::string m_name;
    std::vector<JournalEntry> m_entries;
    std::vector<std::string> m_paths;
};

// What was found interrupted in a folder and done about it.
struct RecoveredWrite {
    std::size_t files = 0;
    std::string folder;                 // as given, ending in the separator
    bool completed = false;             // rolled forward rather than back
    std::vector<std::string> notPutBack; // targets that could not be put right
    // "An interrupted write of N files in FOLDER was undone" (or "was completed"), naming
    // the files that could not be put right.
    std::string message() const;
};

struct FolderRecovery {
    std::vector<RecoveredWrite> recovered;
    // Folder entries that journals still there name (of a run still going): no leftovers.
    std::set<std::string> kept;
};

// Puts right every interrupted set whose journal is in the folder (see above). Never fails.
FolderRecovery recoverInterruptedWrites(const std::string& folder);

// What the staging left in a folder that is not put right by a recovery: journals of runs
// still going (or that could not be put right), and temporary files of runs that were
// killed before their renames began. Names, in folder order.
struct StagingLeftovers {
    std::vector<std::string> journals;
    std::vector<std::string> temporaries;
};
StagingLeftovers stagingLeftoversIn(const std::string& folder);

} // namespace zarvel::core
