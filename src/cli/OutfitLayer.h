#pragma once

// `render --outfit NAME --layer outfit`: the figure dressed in a whole outfit, one cell a
// frame and variant, through the same sheet, atlas, GIF and engine outputs as an item.

#include "cli/Options.h"
#include "cli/RenderItems.h"
#include "core/frame/OutfitSheet.h"
#include "core/pack/PackFile.h"

#include <string>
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

} // namespace zarvel::cli
