#pragma once

#include "core/check/CheckRules.h"
#include "core/frame/Colourway.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zarvel::core {

// The name of a pack's file, in the pack's folder.
inline constexpr const char* kPackFileName = "zarvel-pack.toml";

// Something in a pack file that is read past, not refused: a key no version of the file
// knows, named with its place (1-based line and column).
struct PackWarning {
    long long line = 0;
    long long column = 0;
    std::string message;
};

// An item of an outfit: the item folder (its path below the pack, without the separator at
// the end), a colourway it is worn in ("" for its own colours), and whether it is drawn
// behind the figure.
struct OutfitItem {
    std::string item;
    std::string colourway;
    bool behind = false;
};

// Items worn together, in draw order: the behind items first (in this order), then the
// figure, then the others.
struct PackOutfit {
    std::string name;
    std::vector<OutfitItem> items;
    long long line = 0; // where the pack file names it
    long long column = 0;
};

// A colourway of the pack ([colourways.NAME]): a colour map ("2050C0" = "C02020", in the
// file's order) and, with `items = [globs]`, the items it applies to (default: every item).
struct PackColourway {
    std::string name; // letters, digits, '-' and '_'
    ColourMap colours;
    std::vector<std::string> items;
    long long line = 0; // of its table's header
};

// A pack: many item folders for one figure. Every value is optional, and one left out
// keeps the behaviour without a pack.
struct PackFile {
    std::string folder; // the pack's folder, ending in '/'
    std::string path;   // folder + kPackFileName
    // The folder holding puppy_f/ and puppy_m/, ending in '/'; empty: the program's folder.
    std::string figure;
    // The item folders as globs relative to the pack's folder ('*', '?', '[...]' within a
    // segment); empty: every folder below the pack with a liste.txt and bitmaps.
    std::vector<std::string> items;
    // Milliseconds per frame by animation name; `defaultDelay` for the others, 0 for none.
    std::map<std::string, int> delays;
    int defaultDelay = 0;
    // The [check] section: levels by rule id in the file's order ("ignore": no value), and
    // `strict = true`.
    std::vector<std::pair<std::string, std::optional<Severity>>> rules;
    bool strict = false;
    // `hidden-share` of [check]: how much of an item other items of an outfit may cover in a
    // frame before it counts as hidden (rule `hidden`), from 0 to 1.
    double hiddenShare = 0.5;
    // The [outfits.NAME] sections, in the file's order.
    std::vector<PackOutfit> outfits;
    std::vector<PackColourway> colourways; // in the file's order
    std::vector<PackWarning> warnings;

    // The policy of the [check] section.
    CheckPolicy policy() const;
    // The delay of an animation: its own, else the default, else `fallback`.
    int delayOf(const std::string& animation, int fallback) const;
    // The outfit of that name; null when the pack has none.
    const PackOutfit* outfit(const std::string& name) const;
    // The folder of an outfit's item, ending in '/', spelled as packItemFolders spells it
    // (a pack in the current folder gives "coats/red/", not "./coats/red/").
    std::string itemFolder(const OutfitItem& item) const { return (folder == "./" ? "" : folder) + item.item + "/"; }
    // The outfits that hold the item folder (however its path is spelled), in the file's
    // order, each with the item's place in it.
    std::vector<std::pair<const PackOutfit*, std::size_t>> outfitsOf(const std::string& itemFolder) const;
    // The colourways of an item folder of the pack, in the file's order: those whose
    // `items` globs match its path relative to the pack, and those without `items`.
    std::vector<const PackColourway*> colourwaysOf(const std::string& itemFolder) const;
};

// The folder of the nearest pack at or above `folder`, ending in '/': the first folder,
// going up to the root, that holds a zarvel-pack.toml (as a regular file, or a link to
// one). Relative folders are taken against the current folder. nullopt when there is none.
std::optional<std::string> findPackFolder(const std::string& folder);

// Reads the pack file of a pack folder. Fails (Failure) with "PATH:LINE:COLUMN: what" for a
// file that is not TOML or holds a value of the wrong kind, or an outfit naming an item the
// pack lacks, and with "Cannot open file ..." when it cannot be read; unknown keys are
// warnings.
PackFile readPackFile(const std::string& packFolder);

// The folder holding puppy_f/ and puppy_m/ for the items of a folder: the figure of the pack
// found from it (findPackFolder), else `programFolder`. Fails as readPackFile does for a pack
// file that cannot be read, so that nothing runs on a figure guessed.
std::string figureFolderFor(const std::string& folder, const std::string& programFolder);

// The item folders of a pack, each ending in '/', sorted in the item order (natural order of
// their paths): the `items` globs expanded to folders, else every folder below the pack with
// a liste.txt and a *.bmp file, the figure's folders and hidden folders left out.
std::vector<std::string> packItemFolders(const PackFile& pack);

} // namespace zarvel::core
