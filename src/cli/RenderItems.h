#pragma once

// The items of a render: every item folder given and each of its colourways, composed on
// worker threads (or taken from the build cache) in the items' order.

#include "cli/Options.h"
#include "cli/RenderRun.h"
#include "sheet/Atlas.h"

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace zarvel::cli {

using sheet::AtlasCell;

// The item folders a render composes: every one given (the one of `options.itemFolder`
// when none are listed).
std::vector<std::string> itemFoldersOf(const RenderOptions& options);

// An item as rendered: its folder, drawn in its own colours or in one of its colourways.
struct RenderUnit {
    std::string folder;
    std::string prefix;    // what its keys and animation names start with, or empty
    std::string colourway; // empty: the item's own colours
    core::ColourMap colours;
};

// Every item folder in order, each followed by its colourways (RenderOptions::colourways).
// The keys start with the item's name ("hat/": its folder's name, or its path in a pack)
// when several are rendered, "hat@red/" for a colourway; with one item, "P/" with
// --prefix P ("P@red/" for a colourway), else nothing.
std::vector<RenderUnit> renderUnits(const RenderOptions& options);

class BuildCache;

// The options one unit of `units` is rendered with (its folder, colours and sheet).
RenderOptions unitOptions(const RenderOptions& options, const RenderUnit& unit, std::size_t units, bool withCells);

// What renderItems took from the build cache and what it composed afresh. Keys given in
// `inOrder` beforehand (unitKeys) are used as they are.
struct CacheUse {
    std::set<std::string> keys;       // every unit's key
    std::vector<std::string> inOrder; // the same, in the units' order
    std::size_t composed = 0;   // units composed afresh
    // With cells and `keepImages`: the units whose sheet image was left in the cache rather
    // than kept (their RenderedSheet's image is null; BuildCache::load gives it back).
    std::vector<char> imageInCache;
};

// Renders every item folder into a sheet of its own (renderSheet), each frame carrying
// its item's key prefix. With `cells`, each composed frame is cut into it (cutCell) from
// its preview, and without `keepImages` no sheet image is made. With a `cache`, a unit
// whose key (BuildCache.h) is there is taken from it, the others composed and stored.
std::vector<RenderedSheet> renderItems(const RenderOptions& options, std::ostream& errors,
                                       std::vector<AtlasCell>* cells = nullptr, bool keepImages = true,
                                       const BuildCache* cache = nullptr, CacheUse* use = nullptr);

// The build-cache key of every unit, in order, worked out on the worker threads: what
// renderItems with a cache uses (`withCells`: it is given cells). With `cache`, the input
// files' hashes are kept in it by their stamps, and files unchanged since are not read.
std::vector<std::string> unitKeys(const RenderOptions& options, bool withCells, bool keepImages,
                                  const BuildCache* cache = nullptr);

} // namespace zarvel::cli
