#pragma once

// The names the staging of files gives what it leaves beside its targets while it runs, and
// which of them this process holds: temporary files ("." + target name + ".tmp<process>-<n>",
// also the backups of replaced files) and journals (".zarvel-journal-<process>-<n>"). A file
// of a process that no longer runs, and that this process does not hold, is a leftover.

#include <string>

namespace zarvel::core::staging {

// The folder part of a path: up to its last '/', or "." for a bare name.
std::string folderOf(const std::string& path);

// The files this process holds right now: no set of it may take them for leftovers.
void hold(const std::string& path);
bool isHeld(const std::string& path);
void release(const std::string& path);
// Removes a file this process holds and lets go of its name; nothing for an empty name.
void removeHeld(std::string& path);

// Whether the process that made a staging file no longer runs (this process counts as gone
// for files it does not hold: they are of an earlier process with its number).
bool processGone(long pid, const std::string& path);

// A temporary file's process, or 0 when the folder entry is not one; with `prefix`, only
// temporaries of one target ("." + its name + ".tmp").
long processOfTemporary(const std::string& entry, const std::string& prefix = {});

// A journal's name for this process, unique in it, and the process of a journal's folder
// entry (0 when it is not one).
std::string journalName();
long processOfJournal(const std::string& entry);

} // namespace zarvel::core::staging
