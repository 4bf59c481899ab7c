/*
 * Builds the JSON text of one sprite-sheet page by appending to a single string. sheetJson first
 * gathers pointers to the composed frames; a frame's position in that list is the index that its
 * key, its animation and its tags share. animationsOf groups those positions under the names
 * animationKey makes. Frame keys and animation names pass through distinctLiterals once and are
 * then reused as finished literals, so a frame key in "animations" matches the one in "frames",
 * and a tag carries its animation's printed name.
 */
#include "cli/SheetJson.h"

#include "cli/HelpText.h"
#include "cli/Json.h"
#include "core/Composition.h"

#include <map>
#include <set>
#include <unordered_map>

namespace zarvel::cli {

std::string frameName(const std::string& file)
{
    // `| 0x20` folds the letters to lower case, so "walk_3.BMP" gives "walk_3". The size must
    // exceed 4, so a file called just ".bmp" keeps its whole name instead of getting an empty one.
    const std::size_t n = file.size();
    if (n > 4 && file[n - 4] == '.' && (file[n - 3] | 0x20) == 'b' && (file[n - 2] | 0x20) == 'm'
        && (file[n - 1] | 0x20) == 'p')
        return file.substr(0, n - 4);
    return file;
}

std::string animationKey(const SheetFrame& frame, const RenderOptions& options)
{
    // The index is not checked here: `options` must be the ones the sheet was rendered with, or at
    // least hold as many variants.
    return frame.prefix + std::string(1, options.variants[std::size_t(frame.variant)]) + "/" + animationOf(frame.name);
}

int delayOf(const RenderOptions& options, const std::string& animation)
{
    // The lookup uses the bare animation name, without prefix or variant, so one entry for "walk"
    // sets the delay of "walk" in every variant; an animation without an entry gets the general
    // delay.
    const auto found = options.animationDelays.find(animation);
    return found == options.animationDelays.end() ? options.delayMs : found->second;
}

namespace {

// The animation a frame belongs to: its name up to the last '_' ("walk_3" is of "walk").
std::string animationName(const std::string& frame)
{
    // A name that starts with its only '_' stays whole: "_3" is its own animation, since cutting
    // there would leave an empty name.
    const std::size_t underscore = frame.rfind('_');
    return underscore == std::string::npos || underscore == 0 ? frame : frame.substr(0, underscore);
}

// JSON string literals of names that must stay apart: each name as printed, or, where two
// print alike, its alternative; a number is added to what still meets an earlier literal.
std::vector<std::string> distinctLiterals(const std::vector<std::string>& names, const std::vector<std::string>& alternatives)
{
    // The result runs parallel to `names`, and `alternatives` must too: callers use the same index
    // for all three.
    std::vector<std::string> literals;
    std::map<std::string, int> uses;
    // All literals are counted before any is replaced, so both names of a clashing pair change to
    // their alternative, not just the second one.
    for (const std::string& name : names)
        ++uses[literals.emplace_back(jsonString(name))];
    std::set<std::string> taken;
    for (std::size_t i = 0; i < literals.size(); ++i) {
        const std::string literal = uses[literals[i]] > 1 ? jsonString(alternatives[i]) : literals[i];
        // A replaced literal can still equal an earlier one. Each try starts again from `literal`
        // without its closing quote, so the numbers do not pile up: "a" becomes "a (2)", then "a
        // (3)", until the set accepts it.
        literals[i] = literal;
        for (int k = 2; !taken.insert(literals[i]).second; ++k)
            literals[i] = literal.substr(0, literal.size() - 1) + " (" + std::to_string(k) + ")\"";
    }
    return literals;
}

struct Animation {
    std::string name; // "VARIANT/NAME" in the file's bytes
    std::vector<int> frames; // indices into the composed frames, in row order
};

std::vector<Animation> animationsOf(const std::vector<const SheetFrame*>& shown, const RenderOptions& options)
{
    // Animations come out in the order their first frames appear; the map only finds their place
    // in the vector, and its own order never shows.
    std::vector<Animation> animations;
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::string name = animationKey(*shown[i], options);
        // emplace stores the position a new animation is about to get and leaves an existing entry
        // alone, so `found.first->second` is the right position in both cases.
        const auto found = index.emplace(name, animations.size());
        if (found.second)
            animations.push_back({name, {}});
        animations[found.first->second].frames.push_back(int(i));
    }
    return animations;
}

std::string rectangle(int x, int y, int w, int h)
{
    return "{\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) + ", \"w\": " + std::to_string(w)
        + ", \"h\": " + std::to_string(h) + "}";
}

} // namespace

std::string animationOf(const std::string& fileName)
{
    return animationName(frameName(fileName));
}

std::string sheetJson(const RenderedSheet& sheet, const RenderOptions& options, const std::string& imageUrl,
                      const SheetPage& page)
{
    const int w = core::kPreviewWidth * options.scale;
    const int h = core::kPreviewHeight * options.scale;
    // Failed frames drop out here, so all later indices count composed frames only. The pointers
    // refer into `sheet.frames`, which must not change while they are in use.
    std::vector<const SheetFrame*> shown;
    for (const SheetFrame& frame : sheet.frames) {
        if (frame.composed)
            shown.push_back(&frame);
    }

    std::vector<std::string> names;
    std::vector<std::string> files;
    // `names` holds the wanted keys and `files` the fallbacks with the extension kept: "a.bmp" and
    // "a.BMP" of variant f would both print as "f/a", so the whole file names tell them apart.
    // Index keys go on from the page's first index: with firstIndex 12 the third frame is "14".
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::string variant
            = shown[i]->prefix + std::string(1, options.variants[std::size_t(shown[i]->variant)]) + "/";
        names.push_back(options.frameNames == FrameNames::Index ? std::to_string(page.firstIndex + int(i))
                                                                : variant + frameName(shown[i]->name));
        files.push_back(variant + spelledBytes(shown[i]->name));
    }
    const std::vector<std::string> keys = distinctLiterals(names, files);

    std::string json = "{\n  \"frames\": {";
    const std::string size = "\"w\": " + std::to_string(w) + ", \"h\": " + std::to_string(h);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        json += i == 0 ? "\n    " : ",\n    ";
        const SheetFrame& frame = *shown[i];
        // A width or height of 0 stands for the whole cell, so an untrimmed frame gets the full
        // scaled size. "sourceSize" is the full cell in either case, which lets a reader put a
        // trimmed frame back in place.
        const int fw = frame.width > 0 ? frame.width : w;
        const int fh = frame.height > 0 ? frame.height : h;
        // "trimmed" repeats the option for every frame, even one whose rectangle fills its cell.
        json += keys[i] + ": {\"frame\": " + rectangle(frame.x, frame.y, fw, fh) + ", \"rotated\": false, \"trimmed\": "
            + (options.trim ? "true" : "false") + ", \"spriteSourceSize\": "
            + rectangle(frame.sourceX, frame.sourceY, fw, fh) + ", \"sourceSize\": {" + size + "}, \"duration\": "
            + std::to_string(delayOf(options, animationOf(frame.name))) + "}";
    }

    const std::vector<Animation> animations = animationsOf(shown, options);
    std::vector<std::string> animationNames;
    std::vector<std::string> spelledNames;
    for (const Animation& animation : animations) {
        animationNames.push_back(animation.name);
        spelledNames.push_back(spelledBytes(animation.name));
    }
    const std::vector<std::string> animationKeys = distinctLiterals(animationNames, spelledNames);
    json += "\n  },\n  \"animations\": {";
    for (std::size_t a = 0; a < animations.size(); ++a) {
        json += std::string(a == 0 ? "\n    " : ",\n    ") + animationKeys[a] + ": [";
        for (std::size_t k = 0; k < animations[a].frames.size(); ++k)
            json += (k == 0 ? "" : ", ") + keys[std::size_t(animations[a].frames[k])];
        json += "]";
    }

    // Takes the last word of the version text. Without a space rfind gives npos, and npos + 1
    // wraps to 0, so the whole text is kept.
    std::string version = help::version().substr(help::version().rfind(' ') + 1);
    version.pop_back(); // the line end
    // Pixel format and size are read from the image itself, so the sheet must have been rendered
    // with its image.
    json += "\n  },\n  \"meta\": {\n    \"app\": \"" + std::string(help::kProgram) + "\",\n    \"version\": \"" + version
        + "\",\n    \"image\": " + jsonString(imageUrl) + ",\n    \"format\": \""
        + (sheet.image.hasAlphaChannel() ? "RGBA8888" : "RGB888") + "\",\n    \"size\": {\"w\": "
        + std::to_string(sheet.image.width()) + ", \"h\": " + std::to_string(sheet.image.height())
        + "},\n    \"scale\": \"1\",\n";
    // The entry ends in a comma because "frameTags" follows in every case.
    if (!page.related.empty()) {
        json += "    \"related_multi_packs\": [";
        for (std::size_t k = 0; k < page.related.size(); ++k)
            json += (k == 0 ? "" : ", ") + jsonString(page.related[k]);
        json += "],\n";
    }
    json += "    \"frameTags\": [";
    // One tag for each run of an animation's frames that lie together (all of them, unless
    // the row order puts another animation's frames between).
    bool firstTag = true;
    // Positions 0, 1, 2, 5, 6 of one animation give two tags of the same name, 0 to 2 and 5 to 6.
    // With a firstIndex of 10 they are written as 10 to 12 and 15 to 16, so tag numbers run on
    // across the pages.
    for (std::size_t a = 0; a < animations.size(); ++a) {
        const std::vector<int>& frames = animations[a].frames;
        for (std::size_t from = 0; from < frames.size();) {
            std::size_t to = from;
            while (to + 1 < frames.size() && frames[to + 1] == frames[to] + 1)
                ++to;
            json += std::string(firstTag ? "\n      " : ",\n      ") + "{\"name\": " + animationKeys[a]
                + ", \"from\": " + std::to_string(page.firstIndex + frames[from])
                + ", \"to\": " + std::to_string(page.firstIndex + frames[to])
                + ", \"direction\": \"forward\"}";
            firstTag = false;
            from = to + 1;
        }
    }
    // With no composed frame there is no tag, and the bracket closes on its own line as an empty
    // list.
    json += firstTag ? "]\n  }\n}\n" : "\n    ]\n  }\n}\n";
    return json;
}

} // namespace zarvel::cli
