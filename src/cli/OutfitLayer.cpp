/*
 * Resolves an outfit of a pack into render options that draw all its items together as one figure.
 * withOutfitLayer looks the outfit up, refuses what cannot be drawn, and has dressedItems pair
 * each item with its folder, colours and behind flag. It returns a changed copy, and outfitUnit
 * takes the unit's folder and key from such options.
 */
#include "cli/OutfitLayer.h"

#include "cli/HelpText.h"
#include "core/files/Failure.h"
#include "core/files/PTools.h"
#include "core/check/Finding.h"
#include "core/frame/Variant.h"
#include "core/operations/FrameOperations.h"

#include <algorithm>
#include <set>

namespace zarvel::cli {

namespace {

std::string itemName(const core::OutfitItem& item)
{
    return item.colourway.empty() ? item.item : item.item + "@" + item.colourway;
}

} // namespace

std::vector<core::DressedItem> dressedItems(const std::string& command, const core::PackFile& pack,
                                            const core::PackOutfit& outfit)
{
    std::vector<core::DressedItem> items;
    for (const core::OutfitItem& item : outfit.items) {
        core::DressedItem dressed;
        dressed.folder = pack.itemFolder(item);
        dressed.behind = item.behind;
        if (!item.colourway.empty()) {
            const auto way = std::find_if(pack.colourways.begin(), pack.colourways.end(),
                                          [&](const core::PackColourway& c) { return c.name == item.colourway; });
            // Stops at the first unknown colourway, before way is dereferenced. An item that names
            // no colourway skips the lookup and leaves dressed.colours as constructed.
            if (way == pack.colourways.end())
                throw UsageError(command, "the outfit '" + outfit.name + "' wears '" + itemName(item) + "', but "
                                              + pack.path + " has no colourway '" + item.colourway + "'");
            dressed.colours = way->colours;
        }
        items.push_back(std::move(dressed));
    }
    return items;
}

RenderOptions withOutfitLayer(const RenderOptions& options, const core::PackFile& pack)
{
    const core::PackOutfit* outfit = pack.outfit(options.outfit);
    if (!outfit)
        throw UsageError("render", "no outfit '" + options.outfit + "' in " + pack.path);
    // An outfit without items is refused here because front() below needs at least one folder.
    if (outfit->items.empty())
        throw UsageError("render", "the outfit '" + outfit->name + "' has no items to draw");
    if (options.shardCount > 1)
        throw UsageError("render", "--layer outfit draws one outfit: --shard has no items to split");
    RenderOptions resolved = options;
    resolved.dressed = dressedItems("render", pack, *outfit);
    resolved.dressedNames.clear();
    resolved.itemFolders.clear();
    // dressedItems gives one entry per outfit item in the same order, so index i means the same
    // item in both lists.
    for (std::size_t i = 0; i < outfit->items.size(); ++i) {
        resolved.dressedNames.push_back(itemName(outfit->items[i]));
        const std::string& folder = resolved.dressed[i].folder;
        // Keeps the order of first wear: items in folders A, B, A give three dressed items but the
        // folders A, B.
        if (std::find(resolved.itemFolders.begin(), resolved.itemFolders.end(), folder) == resolved.itemFolders.end())
            resolved.itemFolders.push_back(folder);
    }
    resolved.itemFolder = resolved.itemFolders.front();
    resolved.itemNames.clear();
    resolved.colourways.clear();
    resolved.outfits.clear();
    return resolved;
}

RenderUnit outfitUnit(const RenderOptions& options)
{
    // A prefix replaces the outfit's name in the key: outfit "winter" gives "winter/", and with
    // prefix "w" it gives "w/".
    const std::string name = options.prefix.empty() ? options.outfit : options.prefix;
    return {options.itemFolders.empty() ? options.itemFolder : options.itemFolders.front(), name + "/", {}, {}};
}

} // namespace zarvel::cli
