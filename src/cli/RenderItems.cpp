#include "cli/RenderItems.h"

#include "cli/BuildCache.h"
#include "cli/OutfitLayer.h"
#include "cli/Progress.h"
#include "cli/RenderRun.h"
#include "sheet/AnimationGifs.h"
#include "core/frame/Composition.h"
#include "core/files/OrderedWork.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <thread>

namespace zarvel::cli {

std::vector<std::string> itemFoldersOf(const RenderOptions& options)
{
    return options.itemFolders.empty() ? std::vector<std::string>{options.itemFolder} : options.itemFolders;
}

std::vector<RenderUnit> renderUnits(const RenderOptions& options)
{
    if (options.layer == core::Layer::Outfit)
        return {outfitUnit(options)};
    const std::vector<std::string> folders = itemFoldersOf(options);
    std::size_t count = 0;
    for (const std::string& folder : folders) {
        const auto ways = options.colourways.find(folder);
        count += 1 + (ways == options.colourways.end() ? 0 : ways->second.size());
    }
    std::vector<RenderUnit> units;
    for (const std::string& folder : folders) {
        const auto named = options.itemNames.find(folder);
        const std::string name = named != options.itemNames.end() ? named->second : folderName(folder);
        const std::string base = folders.size() > 1 ? name : !options.prefix.empty() ? options.prefix : count > 1 ? name : "";
        units.push_back({folder, base.empty() ? std::string() : base + "/", {}, {}});
        if (const auto ways = options.colourways.find(folder); ways != options.colourways.end())
            for (const core::PackColourway& way : ways->second)
                units.push_back({folder, base + "@" + way.name + "/", way.name, way.colours});
    }
    return units;
}

std::vector<RenderedSheet> renderItems(const RenderOptions& options, std::ostream& errors,
                                       std::vector<AtlasCell>* cells, bool keepImages, const BuildCache* cache,
                                       CacheUse* use)
{
    // Each item is composed on a worker thread, with its messages and cells of its own;
    // they are handed over in the items' order, so the outputs do not depend on the jobs.
    struct Composed {
        ComposedUnit unit;
        std::string key;
        bool fresh = false;
        bool inCache = false; // stored, or loaded: the cache holds it as it is
        bool leftInCache = false; // its sheet image dropped: the cache holds it
    };
    // The sheets of packed items serve the GIF of them all alone: those the cache holds are
    // dropped as soon as they are composed or loaded, and read again for the GIF one at a
    // time, so that memory grows neither with the pack nor with the items in flight.
    const auto leaveInCache = [&](Composed& composed) {
        if (cells && keepImages && composed.inCache && use && !composed.unit.sheet.image.isNull()) {
            composed.unit.sheet.image = QImage();
            composed.leftInCache = true;
        }
    };
    const std::vector<RenderUnit> units = renderUnits(options);
    const int jobs = options.jobs > 0 ? options.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
    const bool given = use && use->inOrder.size() == units.size();
    if (use && !given) {
        use->keys.clear();
        use->inOrder.clear();
    }
    if (use)
        use->imageInCache.clear();
    std::vector<RenderedSheet> sheets;
    sheets.reserve(units.size());
    core::runInOrder<Composed>(
        units.size(), jobs,
        [&](std::size_t index) {
            const RenderUnit& unit = units[index];
            const RenderOptions one = unitOptions(options, unit, units.size(), cells != nullptr);
            // The animations' GIFs are encoded here, from the sheet, which goes when only they
            // needed it: memory holds the items in flight, not the pack.
            const bool withImage = keepImages || !cells || !options.gifFolder.empty();
            Composed composed;
            if (cache) {
                composed.key = given ? use->inOrder[index] : unitKey(one, unit, cells != nullptr, withImage);
                if (cache->load(composed.key, composed.unit)) {
                    composed.inCache = true;
                    leaveInCache(composed);
                    return composed;
                }
            }
            composed.fresh = true;
            FrameSink sink;
            if (cells) {
                sink = [&](const core::Bitmap& preview, const SheetFrame& frame) {
                    composed.unit.cells.push_back(sheet::cutCell(preview, frame, options));
                    composed.unit.cells.back().frame.prefix = unit.prefix;
                };
            }
            std::ostringstream messages;
            composed.unit.sheet = sheet::renderSheet(one, messages, sink, withImage, progressBar("render"));
            for (SheetFrame& frame : composed.unit.sheet.frames)
                frame.prefix = unit.prefix;
            if (!options.gifFolder.empty()) {
                sheet::encodeAnimationGifs(composed.unit.sheet, one, messages, progressBar("gif"));
                if (cells && !keepImages)
                    composed.unit.sheet.image = QImage();
            }
            composed.unit.errors = programLines(messages.str());
            if (cache)
                composed.inCache = cache->store(composed.key, composed.unit);
            leaveInCache(composed);
            return composed;
        },
        [&](std::size_t, Composed&& composed) {
            errors << composed.unit.errors;
            if (cells)
                std::move(composed.unit.cells.begin(), composed.unit.cells.end(), std::back_inserter(*cells));
            if (use)
                use->imageInCache.push_back(composed.leftInCache ? 1 : 0);
            sheets.push_back(std::move(composed.unit.sheet));
            if (use) {
                if (!given) {
                    use->keys.insert(composed.key);
                    use->inOrder.push_back(composed.key);
                }
                use->composed += composed.fresh ? 1 : 0;
            }
        });
    return sheets;
}

RenderOptions unitOptions(const RenderOptions& options, const RenderUnit& unit, std::size_t units, bool withCells)
{
    RenderOptions one = options;
    one.itemFolder = unit.folder;
    one.colours = unit.colours;
    one.colourway = unit.colourway;
    one.warnSheetSize = units == 1 && !withCells; // else the sheet written is another
    one.pivots = !options.jsonPath.empty() || !options.phaserPath.empty(); // the files that name them
    if (withCells && options.columns == 0)       // the sheet serves the GIFs alone: rows a texture wide
        one.columns = std::max(1, kTextureLimit / (core::kPreviewWidth * options.scale));
    return one;
}

std::vector<std::string> unitKeys(const RenderOptions& options, bool withCells, bool keepImages,
                                  const BuildCache* cache)
{
    const std::vector<RenderUnit> units = renderUnits(options);
    const int jobs = options.jobs > 0 ? options.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::string> keys;
    FileHashes hashes(cache ? cache->stampsPath() : std::string());
    core::runInOrder<std::string>(
        units.size(), jobs,
        [&](std::size_t index) {
            return unitKey(unitOptions(options, units[index], units.size(), withCells), units[index], withCells,
                           keepImages || !withCells, &hashes);
        },
        [&](std::size_t, std::string&& key) { keys.push_back(std::move(key)); });
    if (cache)
        hashes.stamps().save(cache->protection());
    return keys;
}

} // namespace zarvel::cli
