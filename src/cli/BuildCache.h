#pragma once

// The build cache beside a render's outputs (".zarvel-cache/" in the folder of the outputs'
// record): every item (or colourway of one) as composed, keyed by the content of every file
// it was composed from and every option that shapes it, so that a run recomposes only the
// items whose files or options changed. What the cache holds is the program's own; a file
// of it that cannot be read is composed afresh.

#include "cli/RenderItems.h"
#include "core/files/ProtectedFiles.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace zarvel::cli {

struct CacheUse;

// An item as composed: its sheet (or its frames alone), its cut cells, its messages.
struct ComposedUnit {
    RenderedSheet sheet;
    std::vector<AtlasCell> cells;
    std::string errors;
};

// The key of a unit: the content of its anchor list and bitmaps, of the figure's lists and
// the bitmaps of the same names, and of each option that shapes its composition.
// `hashes`, when given, keeps the hash of each file read for the other units of the run
// (the figure's files are read once, not once per item); it may be shared between threads.
class FileHashes;
std::string unitKey(const RenderOptions& options, const RenderUnit& unit, bool withCells, bool withImage,
                    FileHashes* hashes = nullptr);

// The content hashes of the files a run read, by path, shared by its worker threads.
class FileHashes {
public:
    std::string of(const std::string& path);

private:
    std::mutex m_mutex;
    std::map<std::string, std::string> m_hashes;
};

// The key of a whole run: its units' keys in order and every option that shapes its
// outputs beyond the units (the outputs by their places beside the record).
std::string runKeyOf(const RenderOptions& options, const CacheUse& use, const std::string& recordPath);

class BuildCache {
public:
    BuildCache(std::string folder, core::ProtectedFiles protection)
        : m_folder(std::move(folder))
        , m_protection(std::move(protection))
    {
    }

    // The unit of `key` as stored; false when the cache has none (or it cannot be read).
    bool load(const std::string& key, ComposedUnit& unit) const;
    // Stores a unit (a failure to is no failure of the run: the next run composes it again).
    void store(const std::string& key, const ComposedUnit& unit) const;
    // Removes the cache's entries other than `keys`.
    void keepOnly(const std::set<std::string>& keys) const;

    const std::string& folder() const { return m_folder; }

private:
    std::string m_folder; // ends in '/'
    core::ProtectedFiles m_protection; // what no entry may be written over
};

} // namespace zarvel::cli
