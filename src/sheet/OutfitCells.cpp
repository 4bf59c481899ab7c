/*
 * Works out which frames a dressed figure is drawn from and which files that reads, then composes
 * the cells and gathers what went less than perfectly. outfitRows and outfitInputs need only the
 * options, and take the frame names from the same core::figureFrameNames call. Each
 * OutfitCells::compose adds to m_lacking and m_nearest, and warn prints what they hold, so it
 * belongs after the last compose.
 */
#include "sheet/OutfitCells.h"

#include "core/check/Finding.h"
#include "core/files/Failure.h"
#include "core/files/PTools.h"
#include "core/frame/Variant.h"
#include "core/operations/FrameOperations.h"

#include <algorithm>
#include <set>

namespace zarvel::sheet {

namespace {

std::string nameList(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + core::escapeControls(name);
    return text;
}

} // namespace

ItemRows outfitRows(const SheetLayout& options)
{
    ItemRows rows;
    rows.files = core::figureFrameNames(core::WithBackslash(options.puppiesFolder));
    const int count = int(rows.files.size());
    if (count == 0)
        throw std::runtime_error("no bitmaps (*.bmp) in the figure's folders '"
                                 + core::puppyFolderOf(options.puppiesFolder, core::Variant::Female) + "' and '"
                                 + core::puppyFolderOf(options.puppiesFolder, core::Variant::Male) + "'");
    rows.first = options.firstRow;
    // A lastRow of 0 means up to the last frame: with 40 frames, firstRow 5 and lastRow 0 give
    // rows 5..40.
    rows.last = options.lastRow == 0 ? count : options.lastRow;
    // The first row needs its own test: with lastRow 0 the last row is within range by itself,
    // while a firstRow of 41 would still be past 40 frames.
    if (rows.first > count || rows.last > count)
        throw LayoutFailure("rows " + std::to_string(rows.first) + ".." + std::to_string(rows.last)
                                       + " of the figure's " + std::to_string(count) + " frames");
    return rows;
}

std::vector<std::string> outfitInputs(const SheetLayout& options)
{
    std::vector<std::string> inputs;
    std::set<std::string> folders;
    for (const core::DressedItem& item : options.dressed) {
        const std::string folder = core::WithBackslash(item.folder);
        // Several items may come from one folder; its files are listed once, at the first item
        // that uses it.
        if (!folders.insert(folder).second)
            continue;
        inputs.push_back(folder + "liste.txt");
        for (const std::string& name : core::bitmapNamesIn(folder))
            inputs.push_back(folder + name);
    }
    const std::vector<std::string> frames = core::figureFrameNames(core::WithBackslash(options.puppiesFolder));
    for (const core::Variant variant : options.variants) {
        const std::string puppies = core::puppyFolderOf(options.puppiesFolder, variant);
        inputs.push_back(puppies + "liste.txt");
        for (const std::string& name : frames)
            inputs.push_back(puppies + name);
    }
    return inputs;
}

// Keeps a reference to `options`, which must outlive this object. m_lacking gets one slot for each
// dressed item, so the item numbers compose reports can index it directly.
OutfitCells::OutfitCells(const SheetLayout& options)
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
        // A file name comes back when another variant of the frame is composed; the search keeps
        // it from being named twice in the warning.
        if (std::find(frames.begin(), frames.end(), fileName) == frames.end())
            frames.push_back(fileName);
    }
    // Under strictColours the first such colour ends the frame, before anything is added to
    // m_nearest; the lacking items are already noted by then.
    if (!done.nearest.empty() && m_options.strictColours) {
        const auto& [item, pair] = done.nearest.front();
        throw core::Failure("the colour table of " + m_options.dressedNames[item] + " cannot hold "
                            + core::hexColorText(pair.first) + " of its colourway (--strict)");
    }
    // The key is the item with the wanted colour and the one used instead, so frames sharing all
    // three gather under one warning.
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
            errors << "warning: the outfit " << core::escapeControls(m_options.outfit) << ": "
                   << core::escapeControls(m_options.dressedNames[i]) << " has no frame "
                   << nameList(m_lacking[i]) << "; drawn without it\n";
    // The map is sorted by item, then by colours, so the order of these lines does not depend on
    // the order the frames were composed in.
    for (const auto& [key, frames] : m_nearest)
        errors << "warning: the outfit " << core::escapeControls(m_options.outfit) << ": "
               << core::escapeControls(m_options.dressedNames[key.first]) << ": " << core::hexColorText(key.second.first)
               << " is no colour of the table of " << nameList(frames) << "; drawn as its nearest entry "
               << core::hexColorText(key.second.second) << "\n";
}

} // namespace zarvel::sheet
