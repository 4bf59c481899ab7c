/*
 * Turns the render options as given into options that name concrete item folders, which
 * renderItems and renderUnits can then walk without knowing about packs. Folders are resolved
 * first, then cut down to one shard, and the outfits and colourways are worked out last, from the
 * folders that remain. Choices that cannot be met end in a UsageError, so no partly resolved
 * options are returned.
 */
#include "cli/RenderPack.h"

#include "cli/OutfitLayer.h"
#include "cli/PackItems.h"
#include "core/files/Failure.h"
#include "core/check/ItemsCheck.h"
#include "core/files/PTools.h"

#include <algorithm>
#include <set>

namespace zarvel::cli {

RenderOptions withPackItems(const RenderOptions& options, std::ostream& errors)
{
    RenderOptions resolved = options;
    std::vector<std::string> given = options.itemFolders;
    // The single folder counts only when the list is empty; with both set, the list wins.
    if (given.empty() && !options.itemFolder.empty())
        given.push_back(options.itemFolder);
    // One folder holding a pack file stands for its whole pack; two or more are taken as plain
    // items.
    const bool wholePack = given.empty() || (given.size() == 1 && holdsPackFile(given[0]));
    const PackItems target = resolvePackItems("render", given, options.puppiesGiven ? options.puppiesFolder : "",
                                              options.puppiesFolder, errors);
    resolved.puppiesFolder = target.figure;
    if (options.layer == core::Layer::Outfit) {
        if (!target.pack)
            throw UsageError("render", "no outfit '" + options.outfit + "' in a pack file: --layer outfit needs a pack");
        // The outfit layer leaves here, so the sharding, outfit and colourway steps below do not
        // apply to it.
        return withOutfitLayer(resolved, *target.pack);
    }
    if (wholePack) {
        resolved.itemFolders = target.items;
        resolved.itemNames.clear();
        const std::string base = core::WithBackslash(core::absolutePath(target.pack->folder));
        for (const std::string& folder : target.items) {
            std::string name = core::WithBackslash(core::absolutePath(folder));
            // Cuts the pack's folder off the front: with base "/p/", "/p/hats/red/" becomes
            // "hats/red/", and the loop below leaves "hats/red". A folder outside the pack goes by
            // its folder name.
            name = name.compare(0, base.size(), base) == 0 ? name.substr(base.size()) : folderName(folder);
            while (!name.empty() && name.back() == '/')
                name.pop_back();
            resolved.itemNames[folder] = name.empty() ? folderName(folder) : name;
        }
        if (resolved.itemFolders.empty())
            throw UsageError("render", "the pack " + target.pack->folder + " has no item folders");
    } else {
        resolved.itemFolders = given;
    }
    if (options.shardCount > 1) {
        std::vector<std::string> part;
        for (const std::string& folder : resolved.itemFolders) {
            // The shard is chosen by name, not by position in the list.
            const auto named = resolved.itemNames.find(folder);
            const std::string name = named != resolved.itemNames.end() ? named->second : folderName(folder);
            if (core::inShard(core::WithBackslash(name), options.shardPart, options.shardCount))
                part.push_back(folder);
        }
        resolved.itemFolders = std::move(part);
        if (resolved.itemFolders.empty())
            throw UsageError("render", "part " + std::to_string(options.shardPart) + " of "
                                           + std::to_string(options.shardCount) + " holds no item");
    }
    // The list cannot be empty here: an empty pack and an empty shard have thrown, and an empty
    // `given` counts as a whole pack.
    resolved.itemFolder = resolved.itemFolders.front();
    resolved.outfits.clear();
    if (!options.outfit.empty() && (!target.pack || !target.pack->outfit(options.outfit)))
        throw UsageError("render", "no outfit '" + options.outfit + "' in "
                                       + (target.pack ? target.pack->path : std::string("a pack file")));
    if (target.pack && wholePack) {
        // An outfit goes into the JSON when every item of it is rendered here (a whole pack,
        // or a part of one, whose keys start with the items' paths in the pack).
        std::set<std::string> rendered;
        // Both sides of the comparison are made absolute in the same form, so different spellings
        // of a folder still match.
        for (const std::string& folder : resolved.itemFolders)
            rendered.insert(core::WithBackslash(core::absolutePath(folder)));
        for (const core::PackOutfit& outfit : target.pack->outfits) {
            if (!options.outfit.empty() && outfit.name != options.outfit)
                continue;
            const bool whole = std::all_of(outfit.items.begin(), outfit.items.end(), [&](const core::OutfitItem& item) {
                return rendered.count(core::WithBackslash(core::absolutePath(target.pack->itemFolder(item)))) != 0;
            });
            // An outfit split between shards is dropped silently, unless it was asked for by name.
            if (whole)
                resolved.outfits.push_back(outfit);
            else if (!options.outfit.empty())
                throw UsageError("render", "the outfit '" + outfit.name + "' has items this render leaves out");
        }
    }
    resolved.colourways.clear();
    if (target.pack) {
        for (const std::string& folder : resolved.itemFolders) {
            std::vector<core::PackColourway> ways;
            for (const core::PackColourway* way : target.pack->colourwaysOf(folder))
                ways.push_back(*way);
            // Keyed by the same string as in itemFolders, because renderUnits looks it up by that;
            // a folder with no entry gets one unit, one with two colourways three.
            if (!ways.empty())
                resolved.colourways[folder] = std::move(ways);
        }
    }
    return resolved;
}

} // namespace zarvel::cli
