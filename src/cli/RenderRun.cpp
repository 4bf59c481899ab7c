#include "cli/RenderRun.h"

#include "sheet/AnimationGifs.h"
#include "cli/BuildCache.h"
#include "cli/EngineFiles.h"
#include "sheet/Atlas.h"
#include "cli/RenderItems.h"
#include "sheet/GifWriter.h"
#include "cli/HelpText.h"
#include "sheet/Json.h"
#include "cli/OutOfMemory.h"
#include "cli/JsonLayout.h"
#include "cli/OutputFiles.h"
#include "cli/PageOutputs.h"
#include "sheet/PngEncoder.h"
#include "cli/Progress.h"
#include "cli/RenderPack.h"
#include "sheet/SheetJson.h"
#include "sheet/StableAtlas.h"
#include "core/files/PTools.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace zarvel::cli {

namespace {

std::string folderOfVariant(const RenderOptions& options, core::Variant variant)
{
    return core::puppyFolderOf(options.puppiesFolder, variant);
}

// The animations that lost frames, each with the frames it kept: "f/walk (7 of 8 frames)".
std::string shortAnimations(const RenderedSheet& sheet, const RenderOptions& options)
{
    std::vector<std::string> names; // in sheet order
    std::map<std::string, std::pair<int, int>> counts; // composed, all
    for (const SheetFrame& frame : sheet.frames) {
        const std::string name = sheet::animationKey(frame, options);
        auto& count = counts[name];
        if (count.second++ == 0)
            names.push_back(name);
        count.first += frame.composed ? 1 : 0;
    }
    std::string text;
    for (const std::string& name : names) {
        const auto& count = counts[name];
        if (count.first < count.second)
            text += (text.empty() ? "" : ", ") + core::escapeControls(name) + " (" + std::to_string(count.first) + " of "
                + std::to_string(count.second) + " frames)";
    }
    return text;
}

// The puppy's anchor point in the frame's cell: the middle of its bottom edge, as the
// composition places it; the middle of the base line when the puppy cannot be read (a
} // namespace

std::string programLines(const std::string& messages)
{
    std::string lines;
    for (std::size_t start = 0; start < messages.size();) {
        const std::size_t end = messages.find('\n', start);
        const std::size_t next = end == std::string::npos ? messages.size() : end + 1;
        lines += std::string(help::kProgram) + ": " + messages.substr(start, next - start);
        start = next;
    }
    return lines;
}

namespace {

// The PNG file of a sheet, from the build cache when a run before encoded these pixels;
// false (and a message) when it cannot be encoded.
bool encodePng(const QImage& image, const std::string& path, std::string& png, std::ostream& errors, int jobs,
               const BuildCache& cache)
{
    try {
        if (std::optional<std::string> stored = cache.loadPage(image)) {
            png = std::move(*stored);
            return true;
        }
        png = duringStep("writing the sheet as PNG", [&] { return sheet::encodePng(image, jobs); });
        cache.storePage(image, png);
        return true;
    } catch (const std::runtime_error& failure) {
        if (dynamic_cast<const OutOfMemory*>(&failure))
            throw;
        errors << help::kProgram << ": cannot write " << path << ": " << failure.what() << "\n";
        return false;
    }
}

// A --delay NAME=MS that names no animation of the items is most likely mistyped.
void warnUnknownDelays(const std::vector<RenderedSheet>& items, const RenderOptions& options, std::ostream& errors)
{
    std::set<std::string> names;
    for (const RenderedSheet& item : items) {
        for (const SheetFrame& frame : item.frames)
            names.insert(sheet::animationOf(frame.name));
    }
    for (const auto& delay : options.animationDelays) {
        if (names.count(delay.first) == 0)
            errors << help::kProgram << ": warning: --delay " << delay.first << "=" << delay.second
                   << " names no animation of the rendered frames\n";
    }
}

} // namespace

int runRender(const RenderOptions& given, std::ostream& errors, core::StagedFiles::RenameHook renameHook,
              RenderSummary* summary)
{
    const RenderOptions options = withPackItems(given, errors);
    RenderSummary unused;
    RenderSummary& done = summary ? *summary : unused;
    done = RenderSummary();
    done.inputFolders = {folderOfVariant(options, core::Variant::Female), folderOfVariant(options, core::Variant::Male)};
    for (const std::string& folder : itemFoldersOf(options))
        done.inputFolders.push_back(core::WithBackslash(folder));
    std::vector<Output> outputs;
    if (!options.sheetPath.empty())
        outputs.push_back({"--sheet", options.sheetPath});
    if (!options.jsonPath.empty())
        outputs.push_back({"--json", options.jsonPath});
    if (!options.gifPath.empty())
        outputs.push_back({"--gif", options.gifPath});
    addEngineOutputs(options, outputs);
    std::vector<std::string> inputs;
    std::vector<std::string> artwork{folderOfVariant(options, core::Variant::Female),
                                     folderOfVariant(options, core::Variant::Male)};
    for (const std::string& folder : itemFoldersOf(options)) {
        sheet::SheetLayout item = options; // the layout alone: not the pack's lists of items
        item.itemFolder = folder;
        const std::vector<std::string> read = sheet::renderInputs(item);
        inputs.insert(inputs.end(), read.begin(), read.end());
        artwork.push_back(core::WithBackslash(folder));
    }
    // The record of the outputs, beside the first of them.
    const std::string recordPath = recordPathFor(!options.sheetPath.empty() ? options.sheetPath
                                                 : !options.gifPath.empty() ? options.gifPath
                                                                            : options.gifFolder);
    outputs.push_back({"the record of the outputs", recordPath});
    checkOutputs("render", outputs, inputs, artwork, options.jobs);

    // No output, nor an entry of the build cache, lands on the figure's or the items' artwork.
    core::ProtectedFiles protection = core::ProtectedFiles::puppiesOf(options.puppiesFolder);
    for (std::size_t k = 2; k < artwork.size(); ++k)
        protection.add(artwork[k], core::ArtworkOwner::Item);

    std::vector<AtlasCell> cells;
    // Items whose files and options did not change come from the build cache beside the record.
    const BuildCache cache(core::folderPart(recordPath) + ".zarvel-cache/", protection);
    CacheUse use;
    use.inOrder = unitKeys(options, options.packs(), !options.gifPath.empty(), &cache);
    use.keys.insert(use.inOrder.begin(), use.inOrder.end());
    // Nothing changed since the run before, whose outputs are all as it wrote them: nothing
    // is composed or written. (Its layout is the one this run would keep, every cell being
    // unchanged.)
    const std::optional<OutputRecord> previous = readOutputRecord(recordPath);
    const std::string runKey = runKeyOf(options, use, recordPath);
    // (Pages it kept for readers of the run before are removed by a run that writes.)
    if (previous && previous->runKey == runKey && previous->kept.empty() && recordedFilesIntact(*previous, recordPath)) {
        done.items = use.inOrder.size();
        cache.keepOnly(use.keys, false);
        return 0;
    }
    const std::vector<RenderedSheet> items = duringStep("composing the sheet", [&] {
        return usageOnLayoutFailure("render", [&] {
            return renderItems(options, errors, options.packs() ? &cells : nullptr, !options.gifPath.empty(), &cache,
                               &use);
        });
    });
    done.items = items.size();
    done.composed = use.composed;
    int failures = 0;
    std::size_t frames = 0;
    std::string shortOnes;
    for (const RenderedSheet& item : items) {
        failures += item.failures;
        frames += item.frames.size();
        const std::string more = item.failures > 0 ? shortAnimations(item, options) : std::string();
        shortOnes += (shortOnes.empty() || more.empty() ? "" : ", ") + more;
    }
    if (failures > 0 && !options.keepGoing) {
        errors << help::kProgram << ": " << failures << " of " << frames
               << " frames failed: no output was written (--keep-going writes the others)\n";
        return 1;
    }
    if (failures > 0)
        errors << help::kProgram << ": " << failures << " of " << frames
               << " frames failed and were left out; short animations: " << shortOnes << "\n";
    warnUnknownDelays(items, options, errors);
    // Packed pages keep the layout of the run before (by its record) unless --repack.
    sheet::Layout layout;
    if (options.packs() && !options.repack && previous)
        layout = sheet::layoutFromJson(previous->layout, options);
    // Without a record (a fresh checkout, a cleaned build folder), the previous JSON's.
    if (options.packs() && !options.repack && !previous)
        layout = layoutFromPreviousJson(cells, options, errors);
    std::vector<RenderedSheet> pages = duringStep("packing the frames", [&] {
        if (!options.packs())
            return sheet::stackSheets(items, options);
        if (!layout.cells.empty() && sheet::keepsAnyCell(layout, cells)) {
            sheet::Layout previous = std::move(layout);
            return usageOnLayoutFailure("render", [&] { return sheet::stablePages(cells, previous, options, layout); });
        }
        std::vector<RenderedSheet> packed
            = usageOnLayoutFailure("render", [&] { return sheet::packPages(cells, options); });
        layout = sheet::layoutOfPages(packed, cells, options);
        return packed;
    });
    cells.clear();
    const int pageCount = int(pages.size());
    // A page's tags count frames over all pages; by name, a page's keys do not count so.
    if (pageCount > 1 && !options.jsonPath.empty() && options.frameNames == FrameNames::Path)
        errors << help::kProgram << ": warning: the frame tags of the " << pageCount
               << " pages count frames by number while the keys are names: importers that play the tags "
                  "find no frames (--frame-names index keys them by number)\n";
    // Each item's animations were encoded as it was composed.
    std::vector<std::pair<std::string, const std::string*>> clips; // path, bytes
    for (const RenderedSheet& item : items) {
        if (item.gifsFailed)
            return 1;
        for (const auto& [name, bytes] : item.gifs)
            clips.emplace_back(sheet::clipPath(options.gifFolder, sheet::AnimationClip{name, nullptr, {}}), &bytes);
    }

    // The files of several pages and per-animation GIFs are known now: checked again, all
    // of them, before any is written.
    if (pageCount > 1 || !clips.empty()) {
        outputs.clear();
        for (int p = 0; p < pageCount && !options.sheetPath.empty(); ++p) {
            outputs.push_back({"--sheet", sheet::pagePath(options.sheetPath, p, pageCount)});
            if (!options.jsonPath.empty())
                outputs.push_back({"--json", sheet::pagePath(options.jsonPath, p, pageCount)});
        }
        if (!options.gifPath.empty())
            outputs.push_back({"--gif", options.gifPath});
        addEngineOutputs(options, outputs);
        for (const auto& clip : clips)
            outputs.push_back({"--gif-per-animation", clip.first});
        outputs.push_back({"the record of the outputs", recordPath});
        checkOutputs("render", outputs, inputs, artwork, options.jobs);
    }

    OutputFiles files(errors, protection);
    files.setRenameHook(std::move(renameHook));
    // The sheet of a single item was warned about with its layout's advice; a sheet of
    // several items, or a page, is warned about as written.
    if (!stagePages(pages, options, PageNames(previous, recordPath), items.size() > 1 || options.packs(),
                    [&](const QImage& image, const std::string& path, std::string& png) {
                        return encodePng(image, path, png, errors, options.jobs, cache);
                    },
                    files, errors))
        return 1;
    pages.clear();

    if (!options.gifPath.empty()) {
        // Every row of every item in turn, the variants side by side.
        std::vector<std::pair<const RenderedSheet*, int>> rows;
        std::vector<std::size_t> rowItems; // the index of each row's item
        std::vector<int> delays;
        for (const RenderedSheet& item : items) {
            for (int column : sheet::animatedColumns(item)) {
                rows.emplace_back(&item, column);
                rowItems.push_back(std::size_t(&item - items.data()));
                const auto frame = std::find_if(item.frames.begin(), item.frames.end(),
                                                [&](const SheetFrame& f) { return f.column == column; });
                delays.push_back(sheet::delayOf(options, sheet::animationOf(frame->name)));
            }
        }
        // A sheet left in the build cache is read again for its rows (the encoder asks for
        // the frames in turn, twice), one at a time.
        std::size_t loadedItem = items.size();
        ComposedUnit loaded;
        const auto sheetOfRow = [&](std::size_t k) -> const RenderedSheet& {
            const std::size_t item = rowItems[k];
            if (item >= use.imageInCache.size() || !use.imageInCache[item])
                return *rows[k].first;
            if (item != loadedItem) {
                loaded = ComposedUnit();
                if (!cache.load(use.inOrder[item], loaded))
                    throw std::runtime_error("cannot read the build cache's entry "
                                             + core::escapeControls(cache.folder() + use.inOrder[item] + ".unit")
                                             + " again; no output was written");
                loadedItem = item;
            }
            return loaded.sheet;
        };
        std::vector<unsigned char> gif;
        std::ostringstream messages;
        const bool encoded = sheet::encodeGifFile(
            int(rows.size()),
            [&](int k) {
                return sheet::animationFrame(sheetOfRow(std::size_t(k)), options, rows[std::size_t(k)].second);
            },
            delays, options, "GIF ", gif, messages, progressBar("gif"));
        errors << programLines(messages.str());
        if (!encoded || !files.stage(options.gifPath, reinterpret_cast<const char*>(gif.data()), gif.size()))
            return 1;
    }
    for (const auto& [path, bytes] : clips)
        if (!files.stage(path, bytes->data(), bytes->size()))
            return 1;
    if (!files.stageRecord(recordPath, options.packs() ? sheet::layoutJson(layout, options) : nlohmann::json(),
                           failures == 0 ? runKey : std::string()))
        return 1;
    if (!files.commit())
        return 1;
    done.written = true;
    cache.keepOnly(use.keys);
    return failures == 0 ? 0 : 1;
}

} // namespace zarvel::cli