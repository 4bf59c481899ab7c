#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zarvel::core {

// Replaces (or creates) the file at `path` with the bytes, safely: the target must be
// writable ("Cannot create file "%s". %s" with the system's reason for a read-only file or
// folder, a missing folder, a folder as target); the bytes go into a temporary file beside
// it, flushed and renamed over it, keeping the replaced file's permissions (and owner where
// allowed); a symbolic link stays a link and the file it names is replaced. A failure while
// writing ("Stream write error") leaves the old file intact, and no temporary file is left
// behind (temporaries of earlier saves that were killed are removed by the next one).
// Every file the program writes goes through here: item bitmaps and anchor lists.
//
// The temporary file is made without a name where the file system allows it (it then gets
// its name only once complete), else with a name from the start. `NamedOnly` takes the
// second way even where the first would work, so that tests reach it on any machine.
enum class TemporaryFile { UnnamedWherePossible, NamedOnly };
void writeFileSafely(const std::string& path, std::string_view bytes,
                     TemporaryFile temporary = TemporaryFile::UnnamedWherePossible);

// The same with the content in parts, written one after the other: a writer that changes a
// few bytes of a long file hands over the stretches that stay as they are, without first
// putting the whole content together in memory.
using FileParts = std::vector<std::string_view>;
void writeFileSafely(const std::string& path, const FileParts& parts,
                     TemporaryFile temporary = TemporaryFile::UnnamedWherePossible);

} // namespace zarvel::core
