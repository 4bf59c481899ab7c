/*
 * Finds the items of an outfit that are mostly hidden once the whole outfit is drawn on the
 * figure. Anchor lists and bitmap names are read once up front; then each frame is composed for
 * each puppy variant and its cover measured. What is hidden is gathered per item and frame over
 * both variants, and turned into findings at the end, so that the variants share one finding.
 */
#include "core/check/OutfitCheck.h"

#include "core/anchors/AnchorList.h"
#include "core/frame/Frame.h"
#include "core/frame/FrameSheet.h"
#include "core/frame/Outfit.h"
#include "core/files/PTools.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <optional>
#include <set>

namespace zarvel::core {

namespace {


// What covers an item in one frame, on the variants where it is hidden.
struct Hidden {
    std::vector<std::string> variants; // "f", "m"
    double share = 0;                  // the larger of the variants'
    std::set<std::string> by;          // the items over it, and "the figure"
};

// Rounds down, so 0.509 gives "50%" and a partly covered item is not told as 100%.
std::string percent(double share)
{
    return std::to_string(int(std::floor(share * 100.0))) + "%";
}

} // namespace

std::vector<Finding> checkOutfitCover(const PackFile& pack, const PackOutfit& outfit, const std::string& puppiesFolder)
{
    const double share = pack.hiddenShare;
    std::vector<Finding> findings;
    const std::string puppies = WithBackslash(puppiesFolder);
    const std::vector<std::string> frames = figureFrameNames(puppies);

    // Each item's list and bitmaps, read once.
    struct Item {
        std::string folder;
        std::optional<AnchorList> list;
        std::set<std::string> names;
    };
    std::vector<Item> items;
    for (const OutfitItem& entry : outfit.items) {
        Item item;
        item.folder = pack.itemFolder(entry);
        try {
            item.list = AnchorList::read(item.folder);
        } catch (const std::exception&) {
            // Left to the item's own check.
        }
        for (const std::string& name : bitmapNamesIn(item.folder))
            item.names.insert(name);
        items.push_back(std::move(item));
    }
    // Index 0 is the female's list, 1 the male's. A list that fails to read stays empty, and its
    // variant is skipped below.
    std::optional<AnchorList> puppyLists[kVariants];
    for (Variant variant : {Variant::Female, Variant::Male}) {
        try {
            puppyLists[variant == Variant::Female ? 0 : 1] = AnchorList::read(puppyFolderOf(puppies, variant));
        } catch (const std::exception&) {
        }
    }

    // By item, then frame (in the figure's order), what hides it.
    std::vector<std::map<std::size_t, Hidden>> hidden(items.size());
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const std::string& name = frames[f];
        for (Variant variant : {Variant::Female, Variant::Male}) {
            const std::optional<AnchorList>& puppyList = puppyLists[variant == Variant::Female ? 0 : 1];
            if (!puppyList)
                continue;
            const std::string puppyFolder = puppyFolderOf(puppies, variant);
            // Sized up front and not resized: `layers` and `figure` point into it until the cover
            // is computed.
            std::vector<PlacedFrame> placed(items.size());
            std::vector<OutfitLayer> layers(items.size());
            const PlacedFrame* figure = nullptr; // the puppy comes with every item's frame
            for (std::size_t i = 0; i < items.size(); ++i) {
                // Set before any skip: an item without this frame keeps its slot, so that layer
                // and cover indexes match `items`.
                layers[i].behind = outfit.items[i].behind;
                if (!items[i].list || !items[i].names.count(name))
                    continue;
                try {
                    placed[i] = readFrame(FrameAnchorReader(*items[i].list, *puppyList), items[i].folder, puppyFolder, name);
                    layers[i] = {&placed[i].item, placed[i].itemX, placed[i].itemY, outfit.items[i].behind};
                    // The first item that can be composed supplies the puppy and its place for the
                    // whole outfit.
                    if (!figure)
                        figure = &placed[i];
                } catch (const std::exception&) {
                }
            }
            if (!figure)
                continue; // no item of the outfit has this frame, or none can be composed
            const std::vector<LayerCover> covers = outfitCover(figure->puppy, figure->puppyX, figure->puppyY, layers);
            for (std::size_t i = 0; i < items.size(); ++i) {
                const LayerCover& cover = covers[i];
                // A share exactly at the limit passes: with a limit of 0.5, an item half covered
                // is not told.
                if (cover.pixels == 0 || cover.fraction() <= share)
                    continue;
                // The first variant creates the entry and the second adds to it: 0.6 on f and 0.8
                // on m give "f, m" and 80%, with the covering items of both joined.
                Hidden& entry = hidden[i][f];
                entry.variants.push_back(variant == Variant::Female ? "f" : "m");
                entry.share = std::max(entry.share, cover.fraction());
                // A negative index stands for the figure; others index the outfit's items.
                for (int by : cover.coveredBy)
                    entry.by.insert(by < 0 ? std::string("the figure") : outfit.items[std::size_t(by)].item);
            }
        }
    }
    // Findings come out by item in the outfit's order, then by frame.
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (const auto& [f, entry] : hidden[i]) {
            std::string variants;
            for (const std::string& v : entry.variants)
                variants += (variants.empty() ? "" : ", ") + v;
            std::string by;
            for (const std::string& name : entry.by)
                by += (by.empty() ? "" : ", ") + name;
            findings.push_back({items[i].folder + frames[f], 0, Severity::Warning,
                                "hidden in the outfit \"" + outfit.name + "\" (" + variants + "): " + percent(entry.share)
                                    + " of the item is under " + by,
                                "hidden"});
        }
    }
    return findings;
}

} // namespace zarvel::core
