#pragma once

// The names of a run's pages, chosen so that a reader never loads pages of two runs.
//
// A game loads an entry (the sheet JSON of the first page, a Phaser multiatlas, a Godot
// SpriteFrames resource) and then the files it names: the pages' pictures and the JSONs of
// the other pages. The run renames every page into place first and the entries last, and a
// page never replaces, with other bytes, a file that an entry in place names or that the
// record still keeps for the run before: the entries name each picture by its content
// (NAME.png is named NAME.<hash>.png), a page JSON takes a name of its set's content when
// its plain one is taken, and the old files stay until the next run removes them
// (OutputFiles, the record's "kept" list). So whatever entry a reader loaded, the files it
// names hold that entry's run until a whole further run has been made.

#include "cli/OutputRecord.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvel::cli {

class PageNames {
public:
    // The files of the previous record (its own and those it keeps), whose record is at
    // `recordPath`; no record: every name is free.
    PageNames(const std::optional<OutputRecord>& previous, const std::string& recordPath);

    // The name of its own content for a page of these bytes: `plain` with ".<hash>" before
    // its extension (8 digits of the bytes' hash, 16 in the rare case a file of the previous
    // record has those 8 with other bytes). The same bytes always get the same name, so a
    // file at such a name never changes while an entry names it.
    std::string contentPathFor(const std::string& plain, std::string_view bytes) const;
    // Whether `path` may be written with bytes of this hash: no file of the previous record
    // has that path with another hash.
    bool free(const std::string& path, const std::string& hash) const;

    // The JSONs of the pages after the first, which name each other: `plain` when every one
    // of them is free for the texts `textsFor(plain)` gives, else each one's plain path with
    // ".<hash>" of all those texts before its extension (one name for the set of pages).
    // `textsFor` gives the texts of the JSONs for a choice of their paths.
    using PageTexts = std::function<std::vector<std::string>(const std::vector<std::string>& paths)>;
    std::vector<std::string> pageJsonPaths(const std::vector<std::string>& plain, const PageTexts& textsFor) const;

private:
    std::string m_recordPath;
    std::map<std::string, std::string> m_taken; // relative path -> hash
};

// `path` with ".TAG" put before the extension of its name ("a/atlas-1.png" -> "a/atlas-1.TAG.png").
std::string taggedPath(const std::string& path, const std::string& tag);

} // namespace zarvel::cli
