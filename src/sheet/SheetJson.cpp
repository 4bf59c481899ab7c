/*
 * Turns rendered sheet pages into the key names and JSON text that a game engine loads. atlasNames
 * goes over all the pages first and settles each frame key and animation name; sheetJson then
 * writes one page at a time from those names, so a key reads the same in each page's JSON. The two
 * are joined by indices into names.frames, which the animations, the page test and the frame tags
 * share. The names hold pointers to the pages' frames, so the pages must stay alive and unmoved,
 * and both calls need the same pages and options.
 */
#include "sheet/SheetJson.h"

#include "sheet/Json.h"
#include "core/frame/Composition.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace zarvel::sheet {

std::string frameName(const std::string& file)
{
    const std::size_t n = file.size();
    // Setting bit 0x20 lowers an ASCII letter, so "walk_3.BMP" gives "walk_3" too. The length must
    // be over 4, so a file called just ".bmp" keeps its name and does not become empty.
    if (n > 4 && file[n - 4] == '.' && (file[n - 3] | 0x20) == 'b' && (file[n - 2] | 0x20) == 'm'
        && (file[n - 1] | 0x20) == 'p')
        return file.substr(0, n - 4);
    return file;
}

std::string animationKey(const SheetFrame& frame, const SheetLayout& options)
{
    // No slash is added after the prefix, so it has to bring its own: "hat/" + "f" + "/" + "walk".
    // frame.variant is an index into options.variants and is not range-checked here.
    return frame.prefix + std::string(1, core::variantLetter(options.variants[std::size_t(frame.variant)])) + "/"
        + animationOf(frame.name);
}

int delayOf(const SheetLayout& options, const std::string& animation)
{
    // Looked up by the bare animation name, without prefix or variant letter: an entry for "walk"
    // sets the delay of "f/walk" and "hat/f/walk" alike.
    const auto found = options.animationDelays.find(animation);
    return found == options.animationDelays.end() ? options.delayMs : found->second;
}

namespace {

// The animation a frame belongs to: its name up to the last '_' ("walk_3" is of "walk").
std::string animationName(const std::string& frame)
{
    // An underscore in first place does not count, as cutting there would leave an empty name:
    // "_3" stays "_3". What follows the last underscore need not be a number, so "walk_left" is of
    // "walk".
    const std::size_t underscore = frame.rfind('_');
    return underscore == std::string::npos || underscore == 0 ? frame : frame.substr(0, underscore);
}

// Names that must stay apart: each name as printed, or, where two print alike, its
// alternative; " (2)", " (3)", ... is added to what still meets an earlier one.
std::vector<std::string> distinctNames(const std::vector<std::string>& names, const std::vector<std::string>& alternatives)
{
    // Counted by printed form, because two names of different bytes can print the same and would
    // then be one key to whoever reads the JSON.
    std::map<std::string, int> uses;
    for (const std::string& name : names)
        ++uses[jsonString(name)];
    std::vector<std::string> distinct;
    std::set<std::string> taken; // as printed
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Every holder of a shared name takes its alternative, the first one included, so none of
        // them keeps the ambiguous name.
        const std::string chosen = uses[jsonString(names[i])] > 1 ? alternatives[i] : names[i];
        std::string name = chosen;
        // Three equal choices "a" become "a", "a (2)" and "a (3)". The test is against all names
        // given so far, so an unshared name can also get a number when an earlier alternative
        // already took it.
        for (int k = 2; !taken.insert(jsonString(name)).second; ++k)
            name = chosen + " (" + std::to_string(k) + ")";
        distinct.push_back(name);
    }
    return distinct;
}

// An object of the fields in order, made without the nested lists that nlohmann's
// initializer lists make and convert (thousands of frames each hold several).
nlohmann::ordered_json objectOf(std::initializer_list<std::pair<const char*, nlohmann::ordered_json>> fields)
{
    nlohmann::ordered_json object(nlohmann::ordered_json::value_t::object);
    // Appending to the underlying list skips the search for an equal key, so the caller has to
    // pass field names that differ.
    auto& list = object.get_ref<nlohmann::ordered_json::object_t&>();
    list.reserve(fields.size());
    for (const auto& [name, value] : fields)
        list.emplace_back(name, value);
    return object;
}

nlohmann::ordered_json rectangle(int x, int y, int w, int h)
{
    return objectOf({{"x", x}, {"y", y}, {"w", w}, {"h", h}});
}

} // namespace

std::string animationOf(const std::string& fileName)
{
    return animationName(frameName(fileName));
}

AtlasNames atlasNames(const std::vector<RenderedSheet>& pages, const SheetLayout& options)
{
    AtlasNames names;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        for (const SheetFrame& frame : pages[p].frames) {
            // A frame that was not composed gets no entry, and so no index, key or place in an
            // animation.
            if (frame.composed)
                names.frames.push_back({int(p), &frame, {}});
        }
    }
    std::vector<std::string> keys;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < names.frames.size(); ++i) {
        const SheetFrame& frame = *names.frames[i].frame;
        const std::string variant
            = frame.prefix + std::string(1, core::variantLetter(options.variants[std::size_t(frame.variant)])) + "/";
        // The number runs on over pages and prefixes and does not restart: if the hat's first
        // frame is the fifth of all, its key is "hat/4".
        keys.push_back(options.frameNames == FrameNames::Index ? frame.prefix + std::to_string(i)
                                                               : variant + frameName(frame.name));
        // The alternative keeps the extension, which is what tells "walk_1.bmp" from "walk_1.BMP"
        // after both were cut to "walk_1".
        files.push_back(variant + spelledBytes(frame.name));
    }
    keys = distinctNames(keys, files);
    for (std::size_t i = 0; i < names.frames.size(); ++i)
        names.frames[i].key = keys[i];

    // Row order: the order of the frames among all of the atlas's.
    std::vector<int> inRowOrder(names.frames.size());
    for (std::size_t i = 0; i < inRowOrder.size(); ++i)
        inRowOrder[i] = int(i);
    // Indices are sorted and names.frames is left alone, since its order gave the keys their
    // numbers. Frames of equal order stay in page order because the sort is stable.
    std::stable_sort(inRowOrder.begin(), inRowOrder.end(), [&](int a, int b) {
        return names.frames[std::size_t(a)].frame->order < names.frames[std::size_t(b)].frame->order;
    });
    std::unordered_map<std::string, std::size_t> index;
    for (int i : inRowOrder) {
        const std::string name = animationKey(*names.frames[std::size_t(i)].frame, options);
        // The position offered is used only if the name is new; otherwise emplace returns the
        // position of the existing animation, and the frame joins that one.
        const auto found = index.emplace(name, names.animations.size());
        if (found.second)
            names.animations.push_back({name, {}});
        names.animations[found.first->second].frames.push_back(i);
    }
    // Animations in the order of their first frame in the pages, as the frames are listed.
    std::stable_sort(names.animations.begin(), names.animations.end(),
                     [](const AtlasNames::Animation& a, const AtlasNames::Animation& b) {
                         // The lists are in row order, so the first entry need not be the smallest
                         // index: {5, 2} sorts as 2. No list is empty, as an animation is made
                         // together with its first frame.
                         return *std::min_element(a.frames.begin(), a.frames.end())
                             < *std::min_element(b.frames.begin(), b.frames.end());
                     });
    std::vector<std::string> animationNames;
    std::vector<std::string> spelledNames;
    for (const AtlasNames::Animation& animation : names.animations) {
        animationNames.push_back(animation.name);
        spelledNames.push_back(spelledBytes(animation.name));
    }
    // Names are changed only now, after grouping and sorting, so that a changed name can neither
    // split an animation nor move it.
    animationNames = distinctNames(animationNames, spelledNames);
    for (std::size_t a = 0; a < names.animations.size(); ++a)
        names.animations[a].name = animationNames[a];
    return names;
}

std::string sheetJson(const std::vector<RenderedSheet>& pages, int page, const AtlasNames& names,
                      const SheetLayout& options, const std::string& imageUrl, const std::vector<std::string>& related)
{
    const RenderedSheet& sheet = pages[std::size_t(page)];
    const int w = core::kPreviewWidth * options.scale;
    const int h = core::kPreviewHeight * options.scale;
    nlohmann::ordered_json json;
    nlohmann::ordered_json& frames = json["frames"] = nlohmann::ordered_json::object();
    // The keys are distinct (distinctNames): each frame is appended, where a lookup would
    // pass over every frame before it.
    auto& frameList = frames.get_ref<nlohmann::ordered_json::object_t&>();
    // Filled while the frames are written, then read by both the animations and the frame tags
    // below.
    std::vector<bool> onPage(names.frames.size(), false);
    for (std::size_t i = 0; i < names.frames.size(); ++i) {
        if (names.frames[i].page != page)
            continue;
        onPage[i] = true;
        const SheetFrame& frame = *names.frames[i].frame;
        // A frame without a size of its own fills the whole cell.
        const int fw = frame.width > 0 ? frame.width : w;
        const int fh = frame.height > 0 ? frame.height : h;
        nlohmann::ordered_json entry(nlohmann::ordered_json::value_t::object);
        auto& fields = entry.get_ref<nlohmann::ordered_json::object_t&>();
        fields.reserve(7);
        fields.emplace_back("frame", rectangle(frame.x, frame.y, fw, fh));
        fields.emplace_back("rotated", false);
        fields.emplace_back("trimmed", options.trim);
        // At scale 2 a cell of 161 x 121 is 322 x 242. A 40 x 30 frame cut from (10, 20) in it
        // gets 10, 20, 40, 30 here, while sourceSize stays 322 x 242.
        fields.emplace_back("spriteSourceSize", rectangle(frame.sourceX, frame.sourceY, fw, fh));
        fields.emplace_back("sourceSize", objectOf({{"w", w}, {"h", h}}));
        fields.emplace_back("duration", delayOf(options, animationOf(frame.name)));
        // The pivot is divided by the scaled cell size, so it has to be in scaled pixels: 161 of
        // 322 gives 0.5. Without the cast the integer division would drop the fraction.
        fields.emplace_back("pivot", objectOf({{"x", double(frame.pivotX) / w}, {"y", double(frame.pivotY) / h}}));
        frameList.emplace_back(names.frames[i].key, std::move(entry));
    }

    // An ordered_json object keeps its members in a vector, so adding a key to json can move the
    // others: the frames reference above must not be used from here on.
    nlohmann::ordered_json& animations = json["animations"] = nlohmann::ordered_json::object();
    std::vector<const AtlasNames::Animation*> shown;
    for (const AtlasNames::Animation& animation : names.animations) {
        if (std::none_of(animation.frames.begin(), animation.frames.end(), [&](int i) { return onPage[std::size_t(i)]; }))
            continue;
        shown.push_back(&animation);
        nlohmann::ordered_json& keys = animations[animation.name] = nlohmann::ordered_json::array();
        for (int i : animation.frames)
            keys.push_back(names.frames[std::size_t(i)].key);
    }

    nlohmann::ordered_json& meta = json["meta"];
    meta["app"] = options.app;
    meta["version"] = ZARVEL_VERSION;
    meta["image"] = imageUrl;
    const bool alpha = sheet.image.hasAlphaChannel();
    meta["format"] = alpha ? "RGBA8888" : "RGB888";
    if (alpha)
        meta["alpha"] = "straight";
    meta["size"] = {{"w", sheet.image.width()}, {"h", sheet.image.height()}};
    meta["scale"] = "1";
    if (!related.empty())
        meta["related_multi_packs"] = related;
    // The pack's outfits: each item by the name its keys start with, in the outfit's order,
    // and whether it is drawn behind the figure; a game draws the behind items, the figure,
    // then the others, in this order.
    if (!options.outfits.empty()) {
        nlohmann::ordered_json& outfits = meta["outfits"] = nlohmann::ordered_json::array();
        for (const core::PackOutfit& outfit : options.outfits) {
            nlohmann::ordered_json entry;
            entry["name"] = outfit.name;
            nlohmann::ordered_json& items = entry["items"] = nlohmann::ordered_json::array();
            for (const core::OutfitItem& item : outfit.items) {
                nlohmann::ordered_json one;
                one["item"] = item.colourway.empty() ? item.item : item.item + "@" + item.colourway;
                one["behind"] = item.behind;
                items.push_back(std::move(one));
            }
            outfits.push_back(std::move(entry));
        }
    }
    // One tag for each run of an animation's frames on this page that lie together (all of
    // them, unless the row order puts another animation's frames between).
    nlohmann::ordered_json& tags = meta["frameTags"] = nlohmann::ordered_json::array();
    for (const AtlasNames::Animation* animation : shown) {
        std::vector<int> here;
        for (int i : animation->frames) {
            if (onPage[std::size_t(i)])
                here.push_back(i);
        }
        // Indices 4, 5, 6, 9 give two tags, 4 to 6 and 9 to 9. Only a step of exactly +1 continues
        // a run, so 5 followed by 4 also makes two.
        for (std::size_t from = 0; from < here.size();) {
            std::size_t to = from;
            while (to + 1 < here.size() && here[to + 1] == here[to] + 1)
                ++to;
            tags.push_back({{"name", animation->name}, {"from", here[from]}, {"to", here[to]}, {"direction", "forward"}});
            from = to + 1;
        }
    }
    return printJson(json, 2, {"frameTags"});
}

} // namespace zarvel::sheet
