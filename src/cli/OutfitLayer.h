#pragma once

// `render --outfit NAME --layer outfit`: the figure dressed in a whole outfit, one cell a
// frame and variant, through the same sheet, atlas, GIF and engine outputs as an item.

#include "cli/Atlas.h"
#include "cli/ItemRows.h"
#include "cli/Options.h"
#include "core/frame/OutfitSheet.h"
#include "core/pack/PackFile.h"

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zarvel::cli {

// The items of an outfit as it wears them: each item's folder in the pack, the colours of
// its colourway and its behind flag, in the outfit's order. Fails with UsageError of
// `command` for a colourway the pack does not define.
std::vector<core::DressedItem> dressedItems(const std::string& command, const core::PackFile& pack,
                                            const core::PackOutfit& outfit);

// The render options of --layer outfit for the outfit `options.outfit` of `pack`: the item
// folders become the outfit's (each once, for the inputs and the watch), the dressed items
// and their names are set, and no outfit goes into the JSON's meta (the keys name no item).
// Fails with UsageError when the outfit is missing or the options split the items (--shard).
RenderOptions withOutfitLayer(const RenderOptions& options, const core::PackFile& pack);

// The one unit of --layer outfit: keyed by the outfit's name ("winter/f/walk_1"), or by
// --prefix when given.
RenderUnit outfitUnit(const RenderOptions& options);

// The rows of --layer outfit: the figure's frames (both puppies' bitmaps, in natural order),
// the chosen rows of them, as listItemRows picks an item's. Fails as listItemRows does.
ItemRows outfitRows(const RenderOptions& options);

// The files --layer outfit reads: every dressed item's list and bitmaps, and the puppies'
// lists and bitmaps of the figure's frames. Reads no file.
std::vector<std::string> outfitInputs(const RenderOptions& options);

// The cells of --layer outfit, composed one frame at a time, with what the items lacked
// and the colours their tables could not hold kept for the warnings at the end.
class OutfitCells {
public:
    explicit OutfitCells(const RenderOptions& options);

    // Composes a frame of a variant into `preview` (OutfitSheet::compose); `reading` names
    // the file that failed after a failure. With --strict a colour an item's table cannot
    // hold fails the frame (core::Failure).
    void compose(core::Bitmap& preview, const std::string& fileName, core::Variant variant, core::TColor back,
                 std::string* reading);

    // Warns on `errors` of each item that lacked frames (drawn without it) and of each
    // colour a table could not hold, naming the frames.
    void warn(std::ostream& errors) const;

private:
    const RenderOptions& m_options;
    core::OutfitSheet m_sheet;
    std::vector<std::vector<std::string>> m_lacking; // by item, the frames it has not
    std::map<std::pair<std::size_t, std::pair<core::TColor, core::TColor>>, std::vector<std::string>> m_nearest;
};

} // namespace zarvel::cli
