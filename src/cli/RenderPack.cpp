#include "cli/RenderPack.h"

#include "cli/PackItems.h"
#include "core/files/Failure.h"
#include "core/check/ItemsCheck.h"
#include "core/files/PTools.h"

namespace zarvel::cli {

RenderOptions withPackItems(const RenderOptions& options, std::ostream& errors)
{
    RenderOptions resolved = options;
    std::vector<std::string> given = options.itemFolders;
    if (given.empty() && !options.itemFolder.empty())
        given.push_back(options.itemFolder);
    const bool wholePack = given.empty() || (given.size() == 1 && holdsPackFile(given[0]));
    const PackItems target = resolvePackItems("render", given, options.puppiesGiven ? options.puppiesFolder : "",
                                              options.puppiesFolder, errors);
    resolved.puppiesFolder = target.figure;
    if (wholePack) {
        resolved.itemFolders = target.items;
        resolved.itemNames.clear();
        const std::string base = core::WithBackslash(core::absolutePath(target.pack->folder));
        for (const std::string& folder : target.items) {
            std::string name = core::WithBackslash(core::absolutePath(folder));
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
    resolved.itemFolder = resolved.itemFolders.front();
    resolved.colourways.clear();
    if (target.pack) {
        for (const std::string& folder : resolved.itemFolders) {
            std::vector<core::PackColourway> ways;
            for (const core::PackColourway* way : target.pack->colourwaysOf(folder))
                ways.push_back(*way);
            if (!ways.empty())
                resolved.colourways[folder] = std::move(ways);
        }
    }
    return resolved;
}

} // namespace zarvel::cli
