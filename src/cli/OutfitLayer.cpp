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

core::Variant variantOf(char letter)
{
    return letter == 'm' ? core::Variant::Male : core::Variant::Female;
}

std::string itemName(const core::OutfitItem& item)
{
    return item.colourway.empty() ? item.item : item.item + "@" + item.colourway;
}

std::string nameList(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + core::escapeControls(name);
    return text;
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
    if (outfit->items.empty())
        throw UsageError("render", "the outfit '" + outfit->name + "' has no items to draw");
    if (options.shardCount > 1)
        throw UsageError("render", "--layer outfit draws one outfit: --shard has no items to split");
    RenderOptions resolved = options;
    resolved.dressed = dressedItems("render", pack, *outfit);
    resolved.dressedNames.clear();
    resolved.itemFolders.clear();
    for (std::size_t i = 0; i < outfit->items.size(); ++i) {
        resolved.dressedNames.push_back(itemName(outfit->items[i]));
        const std::string& folder = resolved.dressed[i].folder;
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
    const std::string name = options.prefix.empty() ? options.outfit : options.prefix;
    return {options.itemFolders.empty() ? options.itemFolder : options.itemFolders.front(), name + "/", {}, {}};
}

ItemRows outfitRows(const RenderOptions& options)
{
    ItemRows rows;
    rows.files = core::figureFrameNames(core::WithBackslash(options.puppiesFolder));
    const int count = int(rows.files.size());
    if (count == 0)
        throw std::runtime_error("no bitmaps (*.bmp) in the figure's folders '"
                                 + core::puppyFolderOf(options.puppiesFolder, core::Variant::Female) + "' and '"
                                 + core::puppyFolderOf(options.puppiesFolder, core::Variant::Male) + "'");
    rows.first = options.firstRow;
    rows.last = options.lastRow == 0 ? count : options.lastRow;
    if (rows.first > count || rows.last > count)
        throw UsageError("render", "rows " + std::to_string(rows.first) + ".." + std::to_string(rows.last)
                                       + " of the figure's " + std::to_string(count) + " frames");
    return rows;
}

std::vector<std::string> outfitInputs(const RenderOptions& options)
{
    std::vector<std::string> inputs;
    std::set<std::string> folders;
    for (const core::DressedItem& item : options.dressed) {
        const std::string folder = core::WithBackslash(item.folder);
        if (!folders.insert(folder).second)
            continue;
        inputs.push_back(folder + "liste.txt");
        for (const std::string& name : core::bitmapNamesIn(folder))
            inputs.push_back(folder + name);
    }
    const std::vector<std::string> frames = core::figureFrameNames(core::WithBackslash(options.puppiesFolder));
    for (char variant : options.variants) {
        const std::string puppies = core::puppyFolderOf(options.puppiesFolder, variantOf(variant));
        inputs.push_back(puppies + "liste.txt");
        for (const std::string& name : frames)
            inputs.push_back(puppies + name);
    }
    return inputs;
}

OutfitCells::OutfitCells(const RenderOptions& options)
    : m_options(options)
    , m_sheet(options.dressed, options.puppiesFolder)
    , m_lacking(options.dressed.size())
{
}

void OutfitCells::compose(core::Bitmap& preview, const std::string& fileName, core::Variant variant, core::TColor back,
                          std::string* reading)
{
    core::DressedFrame done;
    m_sheet.compose(preview, fileName, variant, back, m_options.tint, done, reading);
    for (std::size_t item : done.lacking) {
        std::vector<std::string>& frames = m_lacking[item];
        if (std::find(frames.begin(), frames.end(), fileName) == frames.end())
            frames.push_back(fileName);
    }
    if (!done.nearest.empty() && m_options.strictColours) {
        const auto& [item, pair] = done.nearest.front();
        throw core::Failure("the colour table of " + m_options.dressedNames[item] + " cannot hold "
                            + core::hexColorText(pair.first) + " of its colourway (--strict)");
    }
    for (const auto& entry : done.nearest) {
        std::vector<std::string>& frames = m_nearest[entry];
        if (std::find(frames.begin(), frames.end(), fileName) == frames.end())
            frames.push_back(fileName);
    }
}

void OutfitCells::warn(std::ostream& errors) const
{
    for (std::size_t i = 0; i < m_lacking.size(); ++i)
        if (!m_lacking[i].empty())
            errors << help::kProgram << ": warning: the outfit " << core::escapeControls(m_options.outfit) << ": "
                   << core::escapeControls(m_options.dressedNames[i]) << " has no frame "
                   << nameList(m_lacking[i]) << "; drawn without it\n";
    for (const auto& [key, frames] : m_nearest)
        errors << help::kProgram << ": warning: the outfit " << core::escapeControls(m_options.outfit) << ": "
               << core::escapeControls(m_options.dressedNames[key.first]) << ": " << core::hexColorText(key.second.first)
               << " is no colour of the table of " << nameList(frames) << "; drawn as its nearest entry "
               << core::hexColorText(key.second.second) << "\n";
}

} // namespace zarvel::cli
