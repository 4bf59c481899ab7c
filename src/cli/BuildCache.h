#pragma once

// The build cache beside a render's outputs (".zarvel-cache/" in the folder of the outputs'
// record): every item (or colourway of one) as composed, keyed by the content of every file
// it was composed from and every option that shapes it, so that a run recomposes only the
// items whose files or options changed. What the cache holds is the program's own; a file
// of it that cannot be read, or whose check value does not match, is composed afresh
// (CacheFile.h: entries are written without a flush).

#include "cli/InputStamps.h"
#include "cli/RenderItems.h"
#include "core/files/ProtectedFiles.h"

#include <map>
#include <optional>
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

// The content hashes of the files a run read, by path, shared by its worker threads; with
// a store (InputStamps.h), those of files unchanged since the run before are not read.
class FileHashes {
public:
    FileHashes() = default;
    explicit FileHashes(const std::string& storePath) : m_stamps(storePath) {}
    std::string of(const std::string& path) { return m_stamps.hashOf(path); }
    InputStamps& stamps() { return m_stamps; }

private:
    InputStamps m_stamps;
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
    // Stores a unit (a failure to is no failure of the run: the next run composes it again);
    // false when it could not. Not flushed: an entry a crash loses or tears is composed again.
    bool store(const std::string& key, const ComposedUnit& unit) const;
    // The PNG file of a page whose pixels are those of `page`, as stored by storePage; none
    // when the cache has none. A page found or stored is kept by keepOnly.
    std::optional<std::string> loadPage(const QImage& page) const;
    void storePage(const QImage& page, const std::string& png) const;
    // Removes the cache's entries other than `keys` and, with `pages`, the pages other than
    // those found or stored since it was made (a run that wrote no page keeps them all).
    void keepOnly(const std::set<std::string>& keys, bool pages = true) const;

    const std::string& folder() const { return m_folder; }
    const core::ProtectedFiles& protection() const { return m_protection; }
    // Where the stamps of the inputs are kept (InputStamps.h).
    std::string stampsPath() const { return m_folder + "inputs.stamps"; }

private:
    std::string m_folder; // ends in '/'
    core::ProtectedFiles m_protection; // what no entry may be written over
    mutable std::set<std::string> m_pages; // the keys of the pages found or stored
};

} // namespace zarvel::cli
