/*
 * Turns a pack's TOML file into a PackFile, answers lookups on it and lists the pack's item
 * folders on disk. readPackFile parses the text and passes each top-level key to the reader of its
 * section; the readers fill one shared PackFile. A value of the wrong kind throws through failAt,
 * which needs the pack's path to be set, while warnAt records a key to be passed over. The outfits
 * are held against the pack's items only after every section is read, because that check depends
 * on the `items` globs. The glob expansion and the walk of the whole pack both accept a folder
 * through isItemFolder.
 */
#include "core/pack/PackFile.h"

#include "core/files/Failure.h"
#include "core/files/FileBytes.h"
#include "core/files/PTools.h"
#include "core/frame/Variant.h"

#include <toml++/toml.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include <fnmatch.h>
#include <glob.h>
#include <sys/stat.h>

namespace zarvel::core {

namespace {

// The failure of a value: the file, the place and what is wrong.
[[noreturn]] void failAt(const PackFile& pack, const toml::source_region& where, const std::string& what)
{
    // toml++ counts lines and columns from 1, so the place can be printed as it is.
    throw Failure(pack.path + ":" + std::to_string(where.begin.line) + ":" + std::to_string(where.begin.column) + ": "
                  + what);
}

// Does not throw: the reader that calls it goes on with the next key. The message leaves the path
// out, as the pack carries it already.
void warnAt(PackFile& pack, const toml::source_region& where, const std::string& what)
{
    pack.warnings.push_back({static_cast<long long>(where.begin.line), static_cast<long long>(where.begin.column), what});
}

// A table's entries in the order the file gives them (a table iterates by key).
std::vector<std::pair<const toml::key*, const toml::node*>> inFileOrder(const toml::table& table)
{
    // The pairs point into the table, so the table must outlive them and stay unchanged while they
    // are used.
    std::vector<std::pair<const toml::key*, const toml::node*>> entries;
    for (const auto& [key, node] : table)
        entries.emplace_back(&key, &node);
    // Keys on one line, as in an inline table, are told apart by their column: { b = 1, a = 2 }
    // gives b, then a. This order decides which of several wrong values is reported first.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const toml::source_position& x = a.first->source().begin;
        const toml::source_position& y = b.first->source().begin;
        return x.line != y.line ? x.line < y.line : x.column < y.column;
    });
    return entries;
}

// stat follows links, so a link to a regular file counts as one. A path that cannot be examined
// gives false, not a failure.
bool isRegularFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Whether a glob leaves the pack: an absolute one, or one with a ".." segment.
bool leavesPack(const std::string& pattern)
{
    // An empty pattern is refused with the absolute ones, which also makes reading pattern[0]
    // valid.
    if (pattern.empty() || pattern[0] == '/')
        return true;
    std::size_t start = 0;
    // Tests whole segments, so "a/../b" is caught at its second one while "a/..b" passes. At the
    // last segment find gives npos, which min turns into the length; start then lands one past it
    // and ends the loop.
    while (start <= pattern.size()) {
        const std::size_t end = std::min(pattern.find('/', start), pattern.size());
        if (pattern.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Takes one glob or a list of them and appends to pack.items without clearing it. readColourways
// relies on this appending to pick out the globs it has just read.
void readItems(PackFile& pack, const toml::node& node)
{
    const auto addPattern = [&](const toml::node& entry) {
        const auto* text = entry.as_string();
        if (!text)
            failAt(pack, entry.source(), "\"items\" holds folder globs as strings");
        const std::string pattern = text->get();
        if (leavesPack(pattern))
            failAt(pack, entry.source(), "the item glob \"" + pattern + "\" must stay inside the pack (relative, no \"..\")");
        pack.items.push_back(pattern);
    };
    if (const auto* list = node.as_array()) {
        for (const toml::node& entry : *list)
            addPattern(entry);
    } else {
        addPattern(node);
    }
}

// Both bounds are allowed, and a float such as 100.0 is refused. As no delay below 50 gets
// through, 0 stays free to mean "no default" in PackFile::defaultDelay.
int readDelay(const PackFile& pack, const toml::node& node)
{
    const auto* value = node.as_integer();
    if (!value || value->get() < 50 || value->get() > 500)
        failAt(pack, node.source(), "a delay is a whole number of milliseconds from 50 to 500");
    return static_cast<int>(value->get());
}

void readDelays(PackFile& pack, const toml::table& delays)
{
    for (const auto& [keyOf, nodeOf] : inFileOrder(delays)) {
        const toml::key& key = *keyOf;
        const toml::node& node = *nodeOf;
        // "default" is a reserved key here, so an animation of that name cannot be given a delay
        // of its own.
        if (key.str() == "default")
            pack.defaultDelay = readDelay(pack, node);
        else
            pack.delays[std::string(key.str())] = readDelay(pack, node);
    }
}

void readCheck(PackFile& pack, const toml::table& check)
{
    for (const auto& [keyOf, nodeOf] : inFileOrder(check)) {
        const toml::key& key = *keyOf;
        const toml::node& node = *nodeOf;
        const std::string name(key.str());
        // "strict" and "hidden-share" are settings, not rule ids, so they must be taken before the
        // rule lookup below, which would warn about a name it does not know.
        if (name == "strict") {
            const auto* value = node.as_boolean();
            if (!value)
                failAt(pack, node.source(), "\"strict\" is true or false");
            pack.strict = value->get();
            continue;
        }
        if (name == "hidden-share") {
            // value<double> also converts whole numbers, so 0 and 1 may be written without a
            // decimal point.
            const std::optional<double> value = node.value<double>();
            if (!value || *value < 0 || *value > 1)
                failAt(pack, node.source(), "\"hidden-share\" is a number from 0 to 1");
            pack.hiddenShare = *value;
            continue;
        }
        // The level of an unknown rule is not looked at: even a value of the wrong kind gives just
        // the warning.
        if (!findCheckRule(name)) {
            warnAt(pack, key.source(), "unknown rule \"" + name + "\" in [check] (zarvel-cli check --rules lists them)");
            continue;
        }
        // Success and level are reported separately, because "ignore" is a valid text that leaves
        // the level empty. An empty level alone must not be taken for an error.
        std::optional<Severity> level;
        const auto* text = node.as_string();
        if (!text || !parseRuleLevel(text->get(), level))
            failAt(pack, node.source(), "the level of \"" + name + "\" is \"error\", \"warning\", \"note\" or \"ignore\"");
        pack.rules.emplace_back(name, level);
    }
}

// Plain ASCII ranges keep the answer independent of the locale. The set has no '@', the sign that
// parts folder and colourway in an outfit's item.
bool isColourwayName(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

void readColourways(PackFile& pack, const toml::node& node)
{
    const auto* ways = node.as_table();
    if (!ways)
        failAt(pack, node.source(), "[colourways] holds a table for each colourway: [colourways.NAME]");
    for (const auto& [keyOf, nodeOf] : inFileOrder(*ways)) {
        const std::string name(keyOf->str());
        const auto* table = nodeOf->as_table();
        if (!table)
            failAt(pack, nodeOf->source(), "[colourways." + name + "] is a table of \"RRGGBB\" = \"RRGGBB\"");
        if (!isColourwayName(name))
            failAt(pack, keyOf->source(), "the colourway name \"" + name
                                              + "\" may hold letters, digits, '-' and '_' only (it names keys and files)");
        PackColourway way;
        way.name = name;
        way.line = static_cast<long long>(keyOf->source().begin.line);
        for (const auto& [colourOf, valueOf] : inFileOrder(*table)) {
            const std::string from(colourOf->str());
            if (from == "items") {
                // readItems can only append to pack.items, so the colourway's globs are read
                // there, copied out and cut off again. With 2 globs in the pack and 3 here, the
                // list grows to 5, entries 2 to 4 go to the colourway, and it shrinks back to 2.
                // Without the cut they would become items of the pack, and an empty list would no
                // longer mean "every folder".
                const std::size_t before = pack.items.size();
                readItems(pack, *valueOf); // the same globs as the pack's own items
                way.items.assign(pack.items.begin() + std::ptrdiff_t(before), pack.items.end());
                pack.items.resize(before);
                continue;
            }
            TColor fromColour = 0;
            TColor toColour = 0;
            const auto* text = valueOf->as_string();
            // Each key other than "items" has to be a colour, so a misspelt key fails here instead
            // of giving a warning.
            if (!parseHexColor(from, fromColour))
                failAt(pack, colourOf->source(), "\"" + from + "\" is no colour: a colourway maps \"RRGGBB\" = \"RRGGBB\"");
            if (!text || !parseHexColor(text->get(), toColour))
                failAt(pack, valueOf->source(), "the colour \"" + from + "\" maps to a colour \"RRGGBB\"");
            if (fromColour == clWhite)
                failAt(pack, colourOf->source(), "FFFFFF is the items' empty space: a colourway cannot map it");
            // TOML itself refuses a key given twice, so this catches two different spellings that
            // parse to the same colour.
            if (std::any_of(way.colours.begin(), way.colours.end(), [&](const auto& pair) { return pair.first == fromColour; }))
                failAt(pack, colourOf->source(), "the colour \"" + from + "\" is mapped twice");
            way.colours.emplace_back(fromColour, toColour);
        }
        pack.colourways.push_back(std::move(way));
    }
}

// A folder that cannot be opened gives an empty range and so counts as having no bitmap. The type
// is tested as well as the name, so a directory called "x.bmp" does not count.
bool hasBitmap(const std::filesystem::path& folder)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (matchesMask(entry.path().filename().string(), "*.bmp") && entry.is_regular_file(error))
            return true;
    }
    return false;
}

// The folder must end in '/', since the file name is appended directly. The list is tested first,
// so the contents of a folder without one are never read.
bool isItemFolder(const std::string& folder)
{
    return isRegularFile(folder + "liste.txt") && hasBitmap(folder);
}

// The text with glob's special characters escaped, so that it matches itself only.
std::string globEscaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // A pack folder "/p/a[1]/" becomes "/p/a\[1\]/". Unescaped, glob would read the brackets
        // as a set and look for "/p/a1/".
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// The names of a list of strings; fails naming `what` when the node is not one.
std::vector<std::pair<std::string, const toml::node*>> stringsOf(const PackFile& pack, const toml::node& node,
                                                                 const std::string& what)
{
    const auto* list = node.as_array();
    if (!list)
        failAt(pack, node.source(), what + " is a list of item folders, as strings");
    // Each string is kept with its node, so that a caller that rejects it later can report the
    // place of that entry and not of the whole list. An empty list is accepted.
    std::vector<std::pair<std::string, const toml::node*>> names;
    for (const toml::node& entry : *list) {
        const auto* text = entry.as_string();
        if (!text || text->get().empty())
            failAt(pack, entry.source(), what + " is a list of item folders, as strings");
        names.emplace_back(text->get(), &entry);
    }
    return names;
}

// [outfits.NAME]: items = [...] in draw order ("folder" or "folder@colourway"), behind = [...]
// naming some of them.
void readOutfits(PackFile& pack, const toml::table& outfits)
{
    for (const auto& [keyOf, nodeOf] : inFileOrder(outfits)) {
        const std::string name(keyOf->str());
        const auto* table = nodeOf->as_table();
        if (!table)
            failAt(pack, nodeOf->source(), "the outfit \"" + name + "\" is a table, [outfits." + name + "]");
        PackOutfit outfit;
        outfit.name = name;
        outfit.line = keyOf->source().begin.line;
        outfit.column = keyOf->source().begin.column;
        // Only remembered while the keys are read: `behind` may stand above `items` in the file,
        // and its names can be matched only once the items are known.
        const toml::node* behindNode = nullptr;
        for (const auto& [entryKey, entry] : inFileOrder(*table)) {
            const std::string field(entryKey->str());
            if (field == "items") {
                for (const auto& [text, at] : stringsOf(pack, *entry, "\"items\" of an outfit")) {
                    OutfitItem item;
                    // The last '@' is the separator, so a folder name may hold one itself:
                    // "a@b@night" is the folder "a@b" in the colourway "night".
                    const std::size_t sign = text.rfind('@');
                    item.item = sign == std::string::npos ? text : text.substr(0, sign);
                    item.colourway = sign == std::string::npos ? std::string() : text.substr(sign + 1);
                    // PackFile::itemFolder adds the final '/' itself, so "coats/red/" is stored as
                    // "coats/red".
                    while (item.item.size() > 1 && item.item.back() == '/')
                        item.item.pop_back();
                    // A sign with nothing after it, as in "coats/red@", is refused; own colours
                    // are asked for by leaving the '@' out.
                    if (item.item.empty() || leavesPack(item.item) || (sign != std::string::npos && item.colourway.empty()))
                        failAt(pack, at->source(), "\"" + text + "\" is not an item folder of the pack");
                    outfit.items.push_back(item);
                }
            } else if (field == "behind") {
                behindNode = entry;
            } else {
                warnAt(pack, entryKey->source(), "unknown key \"" + field + "\" in the outfit \"" + name + "\"");
            }
        }
        if (behindNode) {
            for (const auto& [text, at] : stringsOf(pack, *behindNode, "\"behind\" of an outfit")) {
                bool found = false;
                // There is no break, because one name may mark several items: "coats/red" marks
                // that folder in every colourway the outfit lists, "coats/red@night" only that
                // one.
                for (OutfitItem& item : outfit.items)
                    if (item.item == text || item.item + "@" + item.colourway == text) {
                        item.behind = true;
                        found = true;
                    }
                if (!found)
                    failAt(pack, at->source(), "\"" + text + "\" is behind the figure in the outfit \"" + name
                                                   + "\" but not one of its items");
            }
        }
        pack.outfits.push_back(std::move(outfit));
    }
}

// Declared early for checkOutfitItems and defined at the end of the file. Both unnamed namespace
// blocks are the same namespace, so the declaration and the definition belong together and must
// keep the same signature.
std::vector<std::string> packItemFoldersOf(const PackFile& pack);

// Every outfit's items are items of the pack.
void checkOutfitItems(const PackFile& pack, const toml::table& root)
{
    // Compared by their canonical paths: the listing shortens "./coats/red/" to "coats/red/".
    const auto canonical = [](const std::string& folder) {
        std::error_code error;
        return std::filesystem::weakly_canonical(folder, error).string();
    };
    // With `items` globs the pack's items are their (cheap) expansion. Without, the listing
    // walks the whole pack, which every reading of the file would then pay (the editor reads
    // it at each frame switch while an outfit is shown): an item is there a folder with a
    // liste.txt and bitmaps below no hidden folder and no puppy folder.
    std::set<std::string> known;
    // The set is filled once, before the outfits are gone through, so the globs are not expanded
    // again for each item.
    if (!pack.items.empty()) {
        for (const std::string& folder : packItemFoldersOf(pack))
            known.insert(canonical(folder));
    }
    const auto isPackItem = [&](const OutfitItem& item) {
        if (!pack.items.empty())
            return known.count(canonical(pack.itemFolder(item))) != 0;
        // Repeats the walk's name rules on the item's own path, segment by segment:
        // "coats/.old/red" is refused at ".old", though the folder may hold a list and bitmaps.
        std::size_t start = 0;
        while (start < item.item.size()) {
            const std::size_t end = std::min(item.item.find('/', start), item.item.size());
            const std::string segment = item.item.substr(start, end - start);
            if ((!segment.empty() && segment[0] == '.') || segment == "puppy_f" || segment == "puppy_m")
                return false;
            start = end + 1;
        }
        return isItemFolder(pack.itemFolder(item));
    };
    for (const PackOutfit& outfit : pack.outfits) {
        // OutfitItem keeps no position, so the place for the message is looked up in the parsed
        // tree. readOutfits stores one item for each list entry, in order, so index i means the
        // same entry in both.
        const toml::table* table = root["outfits"][outfit.name].as_table();
        const toml::array* items = table ? (*table)["items"].as_array() : nullptr;
        for (std::size_t i = 0; i < outfit.items.size(); ++i) {
            if (isPackItem(outfit.items[i]))
                continue;
            const toml::source_region where = items && i < items->size() ? (*items)[i].source() : table->source();
            failAt(pack, where, "the outfit \"" + outfit.name + "\" names \"" + outfit.items[i].item
                                    + "\", which is not an item folder of the pack");
        }
    }
}

} // namespace

CheckPolicy PackFile::policy() const
{
    CheckPolicy policy;
    // A rule set to "ignore" is passed on with an empty level; it is not left out.
    for (const auto& [rule, level] : rules)
        policy.set(rule, level);
    policy.setStrict(strict);
    return policy;
}

int PackFile::delayOf(const std::string& animation, int fallback) const
{
    if (const auto found = delays.find(animation); found != delays.end())
        return found->second;
    // With walk = 120 and default = 200, "walk" gives 120 and "sit" gives 200. Without a default,
    // "sit" gives the caller's fallback.
    return defaultDelay > 0 ? defaultDelay : fallback;
}

std::vector<const PackColourway*> PackFile::colourwaysOf(const std::string& itemFolder) const
{
    std::string relative = WithBackslash(itemFolder);
    // The prefix is compared as text: for the pack "/p/", "/p/coats/red/" becomes "coats/red/". A
    // path that does not start with the pack's folder is kept whole, which suits a pack in "./",
    // whose items are already listed as "coats/red/".
    if (relative.compare(0, folder.size(), folder) == 0)
        relative = relative.substr(folder.size());
    while (!relative.empty() && relative.back() == '/')
        relative.pop_back();
    std::vector<const PackColourway*> ways;
    for (const PackColourway& way : colourways) {
        const bool matches = way.items.empty() || std::any_of(way.items.begin(), way.items.end(), [&](const std::string& glob) {
            std::string pattern = glob;
            while (!pattern.empty() && pattern.back() == '/')
                pattern.pop_back();
            return ::fnmatch(pattern.c_str(), relative.c_str(), FNM_PATHNAME) == 0;
        });
        // The result points into `colourways`, so it holds only while this PackFile lives and that
        // list is unchanged.
        if (matches)
            ways.push_back(&way);
    }
    return ways;
}

std::optional<std::string> findPackFolder(const std::string& folder)
{
    // The climb ends only at "/" or an empty path, so it has to start from an absolute one.
    std::string current = absolutePath(folder.empty() ? std::string(".") : folder);
    while (!current.empty() && current.back() == '/' && current.size() > 1)
        current.pop_back();
    for (;;) {
        const std::string withSeparator = WithBackslash(current);
        if (isRegularFile(withSeparator + kPackFileName))
            return withSeparator;
        // Tested after the look for the file, so that a pack in the root folder itself is still
        // found.
        if (current == "/" || current.empty())
            return std::nullopt;
        const std::size_t slash = current.find_last_of('/');
        // From "/home/a" the climb goes to "/home" and then to "/". In that last step the slash is
        // at 0, and a plain substr would give an empty string instead of the root.
        current = slash == 0 ? "/" : current.substr(0, slash);
    }
}

PackFile readPackFile(const std::string& packFolder)
{
    PackFile pack;
    pack.folder = WithBackslash(packFolder);
    // Set before anything can fail, as failAt starts its message with this path.
    pack.path = pack.folder + kPackFileName;
    const FileBytes bytes = readRegularFile(pack.path, &failures::cannotOpenFile);
    toml::table root;
    try {
        root = toml::parse(bytes.view(), pack.path);
    } catch (const toml::parse_error& error) {
        // A syntax error is turned into the same Failure, with the same "PATH:LINE:COLUMN" form,
        // as a wrong value, so callers have one kind to handle.
        failAt(pack, error.source(), std::string(error.description()));
    }
    for (const auto& [keyOf, nodeOf] : inFileOrder(root)) {
        const toml::key& key = *keyOf;
        const toml::node& node = *nodeOf;
        const std::string name(key.str());
        if (name == "figure") {
            const auto* text = node.as_string();
            if (!text || text->get().empty())
                failAt(pack, node.source(), "\"figure\" is the folder holding puppy_f/ and puppy_m/, as a string");
            const std::string figure = text->get();
            // A relative figure is taken from the pack's folder, not the current one, so the
            // result does not depend on where the program is started.
            pack.figure = WithBackslash(figure[0] == '/' ? figure : pack.folder + figure);
        } else if (name == "items") {
            readItems(pack, node);
        } else if (name == "delays" || name == "check") {
            const auto* table = node.as_table();
            if (!table)
                failAt(pack, node.source(), "[" + name + "] is a table");
            if (name == "delays")
                readDelays(pack, *table);
            else
                readCheck(pack, *table);
        } else if (name == "outfits") {
            const auto* table = node.as_table();
            if (!table)
                failAt(pack, node.source(), "[outfits] holds one table per outfit, [outfits.NAME]");
            readOutfits(pack, *table);
        } else if (name == "colourways") {
            readColourways(pack, node);
        } else {
            warnAt(pack, key.source(), "unknown key \"" + name + "\"");
        }
    }
    // Must follow the loop: [outfits] may be read before `items`, and checkOutfitItems would then
    // take the pack for one without globs. A pack without outfits skips the disk access this
    // costs.
    if (!pack.outfits.empty())
        checkOutfitItems(pack, root);
    return pack;
}

std::vector<std::pair<const PackOutfit*, std::size_t>> PackFile::outfitsOf(const std::string& itemFolder) const
{
    std::vector<std::pair<const PackOutfit*, std::size_t>> found;
    for (const PackOutfit& outfit : outfits) {
        for (std::size_t i = 0; i < outfit.items.size(); ++i) {
            std::error_code error;
            // equivalent asks the file system whether both paths are the same folder, so links and
            // "./" make no difference; a folder that does not exist sets `error` and counts as no
            // match. `this->` is needed because the parameter hides the method of the same name.
            if (std::filesystem::equivalent(this->itemFolder(outfit.items[i]), itemFolder, error)) {
                found.emplace_back(&outfit, i);
                // An outfit is given once, with the item's first place, even when it holds the
                // folder again in another colourway.
                break;
            }
        }
    }
    return found;
}

// The pointer leads into `outfits` and ends with this PackFile or with a change to that list.
const PackOutfit* PackFile::outfit(const std::string& name) const
{
    for (const PackOutfit& outfit : outfits)
        if (outfit.name == name)
            return &outfit;
    return nullptr;
}

std::string figureFolderFor(const std::string& folder, const std::string& programFolder)
{
    const std::optional<std::string> packFolder = findPackFolder(folder);
    if (!packFolder)
        return programFolder;
    // The whole file is read for this one value, so a mistake in any section, even in an outfit,
    // fails here too.
    const PackFile pack = readPackFile(*packFolder);
    return pack.figure.empty() ? programFolder : pack.figure;
}

std::vector<std::string> packItemFolders(const PackFile& pack)
{
    return packItemFoldersOf(pack);
}

namespace {

std::vector<std::string> packItemFoldersOf(const PackFile& pack)
{
    namespace fs = std::filesystem;
    std::set<std::string> folders;
    if (!pack.items.empty()) {
        for (const std::string& pattern : pack.items) {
            glob_t found{};
            // Only the pack's folder is escaped; the pattern must keep its wildcards. GLOB_MARK
            // ends directories in '/', which the test below uses to drop plain files. Sorting is
            // left out as it is done at the end. A pattern that matches nothing adds nothing and
            // is no failure.
            if (::glob((globEscaped(pack.folder) + pattern).c_str(), GLOB_MARK | GLOB_NOSORT, nullptr, &found) == 0) {
                for (std::size_t i = 0; i < found.gl_pathc; ++i) {
                    const std::string path = found.gl_pathv[i];
                    if (!path.empty() && path.back() == '/' && isItemFolder(path))
                        folders.insert(path);
                }
            }
            ::globfree(&found);
        }
    } else {
        std::error_code error;
        const auto figureFolder = [&](const std::string& variant) {
            // Resolved through links, to be comparable with the canonical paths built in the walk.
            // An empty path stands for a pack that names no figure.
            return pack.figure.empty() ? fs::path() : fs::weakly_canonical(pack.figure + variant, error);
        };
        const std::string femaleName = variantFolderName(Variant::Female);
        const std::string maleName = variantFolderName(Variant::Male);
        const fs::path female = figureFolder(femaleName);
        const fs::path male = figureFolder(maleName);
        // The walk visits only what lies below the pack's folder, so the folder itself is tested
        // here.
        if (isItemFolder(pack.folder))
            folders.insert(pack.folder);
        // The walk follows no link, so a folder's canonical path is the pack's followed by
        // the folder's names below it: resolved once, not for every folder.
        std::string topName = pack.folder;
        // std::filesystem sees an empty last element after a final slash, so it is cut to give
        // lexically_relative a plain base path. A lone "/" is kept.
        while (topName.size() > 1 && topName.back() == '/')
            topName.pop_back();
        const fs::path top(topName);
        const fs::path canonicalTop = fs::weakly_canonical(top, error);
        // The constructor and increment set `error` anew, so one left by an earlier call does not
        // stop the walk. An error in stepping ends it, and the folders found up to then are kept.
        for (auto it = fs::recursive_directory_iterator(pack.folder, error); !error && it != fs::recursive_directory_iterator();
             it.increment(error)) {
            // is_directory follows links, so a link to a folder passes it and needs the second
            // test to be left out.
            if (!it->is_directory(error) || it->is_symlink(error))
                continue;
            const std::string name = it->path().filename().string();
            // With the pack "/p" being a link to "/data/p", the entry "/p/coats/red" becomes
            // "/data/p/coats/red" without asking the file system.
            const fs::path canonical = canonicalTop / it->path().lexically_relative(top);
            // The names rule out puppy folders anywhere in the pack. The canonical comparison adds
            // folders of another name that the figure's puppy_f or puppy_m links to.
            if (name.empty() || name[0] == '.' || name == femaleName || name == maleName
                || (!female.empty() && (canonical == female || canonical == male))) {
                // `continue` alone would skip this folder but still descend into it, and item
                // folders below it would be listed.
                it.disable_recursion_pending();
                continue;
            }
            const std::string folder = WithBackslash(it->path().string());
            if (isItemFolder(folder))
                folders.insert(folder);
        }
    }
    std::vector<std::string> sorted;
    // This must agree with the spelling PackFile::itemFolder gives. The size test keeps "./"
    // itself, an item in the pack's own folder, from becoming an empty string.
    for (const std::string& folder : folders) // "./coats/red/" is "coats/red/"
        sorted.push_back(folder.rfind("./", 0) == 0 && folder.size() > 2 ? folder.substr(2) : folder);
    // The set's order is plain text order, where "red10" comes before "red2", so the list is
    // sorted again in natural order, after the shortening.
    std::sort(sorted.begin(), sorted.end(), naturalLess);
    return sorted;
}

} // namespace

} // namespace zarvel::core
