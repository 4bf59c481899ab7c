/*
 * Describes rendered sheet pages in the formats that game engines load: Phaser's multiatlas JSON
 * and Godot's SpriteFrames text for versions 3 and 4. addEngineOutputs lists the requested paths,
 * and stageEngineFiles builds the texts and stages them. Both writers draw on the same AtlasNames,
 * whose animations refer to frames by index in names.frames and whose frames refer to pages by
 * number. The pages, their image paths and these names must therefore come in the same order.
 */
#include "cli/EngineFiles.h"

#include "cli/HelpText.h"
#include "sheet/Atlas.h"
#include "sheet/Json.h"
#include "cli/OutOfMemory.h"
#include "cli/OutputFiles.h"
#include "core/frame/Composition.h"

#include <cstdio>
#include <map>
#include <tuple>

namespace zarvel::cli {

using sheet::printJson;
using sheet::urlPath;

namespace {

// Keeps what follows the last space, without the final character: "NAME X.Y\n" gives "X.Y". With
// no space, rfind gives npos, the + 1 wraps to 0 and the whole text is kept. The part kept must
// not be empty, as pop_back needs a character.
std::string version()
{
    std::string text = help::version().substr(help::version().rfind(' ') + 1);
    text.pop_back(); // the line end
    return text;
}

nlohmann::ordered_json rectangle(int x, int y, int w, int h)
{
    return {{"x", x}, {"y", y}, {"w", w}, {"h", h}};
}

// A Godot string literal: quotes and backslashes escaped, the rest as it is (UTF-8).
std::string godotString(const std::string& text)
{
    std::string out = "\"";
    // Going byte by byte is enough for UTF-8, since no byte of a longer character equals a quote
    // or a backslash. The text a"b\c becomes "a\"b\\c".
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// A float as Godot writes one: "4.0", "6.66667".
std::string godotFloat(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    std::string out = text;
    // %.6g drops trailing zeros and a bare point, so 4 prints as "4" and needs ".0" to read as a
    // float. A text with an exponent, such as "1e+06", already does and stays.
    if (out.find_first_of(".e") == std::string::npos)
        out += ".0";
    return out;
}

} // namespace

std::string phaserMultiatlas(const std::vector<RenderedSheet>& pages, const sheet::AtlasNames& names,
                             const RenderOptions& options, const std::vector<std::string>& imageUrls)
{
    // The size of an untrimmed cell in scaled pixels. It stands in for frames without a size of
    // their own and is what the pivots are divided by.
    const int w = core::kPreviewWidth * options.scale;
    const int h = core::kPreviewHeight * options.scale;
    nlohmann::ordered_json json;
    // ordered_json keeps its keys in a vector, so adding a key can move the values already there.
    // This reference must not be used once "animations" is added below.
    nlohmann::ordered_json& textures = json["textures"] = nlohmann::ordered_json::array();
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const RenderedSheet& page = pages[p];
        nlohmann::ordered_json texture;
        texture["image"] = imageUrls[p];
        texture["format"] = page.image.hasAlphaChannel() ? "RGBA8888" : "RGB888";
        texture["size"] = {{"w", page.image.width()}, {"h", page.image.height()}};
        texture["scale"] = 1;
        // The last key added to `texture`, so the reference holds until the texture is moved into
        // the list.
        nlohmann::ordered_json& frames = texture["frames"] = nlohmann::ordered_json::array();
        // Each page goes through all the names and picks its own, which keeps the order of
        // names.frames within a page.
        for (const sheet::AtlasNames::Frame& named : names.frames) {
            if (named.page != int(p))
                continue;
            const SheetFrame& frame = *named.frame;
            const int fw = frame.width > 0 ? frame.width : w;
            const int fh = frame.height > 0 ? frame.height : h;
            // The cell, the place in it and the rectangle on the page are in pixels, but the pivot
            // is a fraction of the whole cell, also for a trimmed frame: pivotX 161 in a cell 322
            // wide gives 0.5. The cast to double keeps the division from cutting that to 0.
            frames.push_back({
                {"filename", named.key},
                {"rotated", false},
                {"trimmed", options.trim},
                {"sourceSize", {{"w", w}, {"h", h}}},
                {"spriteSourceSize", rectangle(frame.sourceX, frame.sourceY, fw, fh)},
                {"frame", rectangle(frame.x, frame.y, fw, fh)},
                {"pivot", {{"x", double(frame.pivotX) / w}, {"y", double(frame.pivotY) / h}}},
                {"duration", sheet::delayOf(options, sheet::animationOf(frame.name))},
            });
        }
        textures.push_back(std::move(texture));
    }
    nlohmann::ordered_json& animations = json["animations"] = nlohmann::ordered_json::object();
    for (const sheet::AtlasNames::Animation& animation : names.animations) {
        // Phaser finds frames by their "filename", so the indices are turned into the same keys
        // written above.
        nlohmann::ordered_json& keys = animations[animation.name] = nlohmann::ordered_json::array();
        for (int i : animation.frames)
            keys.push_back(names.frames[std::size_t(i)].key);
    }
    json["meta"] = {{"app", help::kProgram}, {"version", version()}};
    // One texture a line block, one frame a line.
    return printJson(json, 3, {"textures", "frames"});
}

std::string godotSpriteFrames(const std::vector<RenderedSheet>& pages, const sheet::AtlasNames& names,
                              const RenderOptions& options, const std::vector<std::string>& imagePaths,
                              GodotVersion version)
{
    const bool four = version == GodotVersion::Four;
    const int w = core::kPreviewWidth * options.scale;
    const int h = core::kPreviewHeight * options.scale;
    // Ids count from 1: page 0 is ExtResource("1_page") in Godot 4 and ExtResource( 1 ) in Godot
    // 3. They must match the ids in the [ext_resource] lines below.
    const auto extId = [&](std::size_t page) {
        return four ? "ExtResource(\"" + std::to_string(page + 1) + "_page\")" : "ExtResource( " + std::to_string(page + 1) + " )";
    };
    const auto subId = [&](int id) {
        return four ? "SubResource(\"AtlasTexture_" + std::to_string(id) + "\")" : "SubResource( " + std::to_string(id) + " )";
    };

    // One AtlasTexture for each rectangle of a page.
    std::map<std::tuple<int, int, int, int, int, int, int>, int> textureOf;
    // The texture id of each frame, shared ones included, kept by frame index for the animations
    // written later.
    std::vector<int> frameTexture(names.frames.size());
    std::string textures;
    for (std::size_t i = 0; i < names.frames.size(); ++i) {
        const SheetFrame& frame = *names.frames[i].frame;
        const int fw = frame.width > 0 ? frame.width : w;
        const int fh = frame.height > 0 ? frame.height : h;
        // The place in the cell is part of the key, because two frames with the same pixels but
        // different places need different margins.
        const auto key = std::make_tuple(names.frames[i].page, frame.x, frame.y, fw, fh, frame.sourceX, frame.sourceY);
        // The size is taken before the insertion, so ids run 1, 2, 3 without gaps. A known key
        // keeps its old id: rectangles A, B, A give 1, 2, 1, and only two sections are written.
        const auto found = textureOf.emplace(key, int(textureOf.size()) + 1);
        frameTexture[i] = found.first->second;
        if (!found.second)
            continue;
        const auto rect = [&](int x, int y, int rw, int rh) {
            const std::string sep = four ? ", " : ", ";
            return std::string(four ? "Rect2(" : "Rect2( ") + std::to_string(x) + sep + std::to_string(y) + sep
                + std::to_string(rw) + sep + std::to_string(rh) + (four ? ")" : " )");
        };
        textures += "[sub_resource type=\"AtlasTexture\" id="
            + (four ? "\"AtlasTexture_" + std::to_string(found.first->second) + "\"" : std::to_string(found.first->second))
            + "]\n";
        textures += "atlas = " + extId(std::size_t(names.frames[i].page)) + "\n";
        textures += "region = " + rect(frame.x, frame.y, fw, fh) + "\n";
        // Godot adds the margin's size to the region's and shifts the picture by its position,
        // which restores the cell: a 100 x 200 region at (30, 20) of a 322 x 242 cell gets the
        // margin 30, 20, 222, 42.
        if (fw != w || fh != h)
            textures += "margin = " + rect(frame.sourceX, frame.sourceY, w - fw, h - fh) + "\n";
        textures += "\n";
    }

    // load_steps counts the pages, the atlas textures and the resource itself: 2 pages with 10
    // textures give 13. This is why the sections are gathered in `textures` before the header is
    // written.
    std::string text = "[gd_resource type=\"SpriteFrames\" load_steps="
        + std::to_string(pages.size() + textureOf.size() + 1) + " format=" + (four ? "3" : "2") + "]\n\n";
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (four)
            text += "[ext_resource type=\"Texture2D\" path=" + godotString(imagePaths[p]) + " id=\"" + std::to_string(p + 1)
                + "_page\"]\n";
        else
            text += "[ext_resource path=" + godotString(imagePaths[p]) + " type=\"Texture\" id=" + std::to_string(p + 1)
                + "]\n";
    }
    // The textures follow the pages they refer to and precede the animations that use them, so
    // each id is defined before its use.
    text += "\n" + textures + "[resource]\nanimations = [";
    for (std::size_t a = 0; a < names.animations.size(); ++a) {
        const sheet::AtlasNames::Animation& animation = names.animations[a];
        // The first frame's delay sets the pace of the animation, so its list must not be empty
        // and the delay must not be 0, being a divisor twice below.
        const int delay = sheet::delayOf(options, sheet::animationOf(names.frames[std::size_t(animation.frames[0])].frame->name));
        text += std::string(a == 0 ? (four ? "{" : " {") : ", {") + "\n\"frames\": [";
        for (std::size_t k = 0; k < animation.frames.size(); ++k) {
            const int i = animation.frames[k];
            const SheetFrame& frame = *names.frames[std::size_t(i)].frame;
            // Godot 4 takes each frame's duration relative to the speed: a frame of 300 ms in an
            // animation paced at 150 ms gets 2.0. The Godot 3 form lists only the textures, so
            // such differences are lost there.
            if (four)
                text += std::string(k == 0 ? "{" : ", {") + "\n\"duration\": "
                    + godotFloat(double(sheet::delayOf(options, sheet::animationOf(frame.name))) / delay) + ",\n\"texture\": "
                    + subId(frameTexture[std::size_t(i)]) + "\n}";
            else
                text += std::string(k == 0 ? " " : ", ") + subId(frameTexture[std::size_t(i)]);
        }
        // The delay in milliseconds becomes frames a second: 250 gives 4.0 and 150 gives 6.66667.
        // The & makes the name a StringName, as Godot 4 writes it.
        text += std::string(four ? "]" : " ]") + ",\n\"loop\": true,\n\"name\": " + (four ? "&" : "")
            + godotString(animation.name) + ",\n\"speed\": " + godotFloat(1000.0 / delay) + "\n}";
    }
    text += four ? "]\n" : " ]\n";
    return text;
}

// An empty path means the output was not asked for. stageEngineFiles makes the same test, so a new
// format has to be added in both.
void addEngineOutputs(const RenderOptions& options, std::vector<Output>& outputs)
{
    if (!options.phaserPath.empty())
        outputs.push_back({"--phaser-multiatlas", options.phaserPath});
    if (!options.godot3Path.empty())
        outputs.push_back({"--godot3", options.godot3Path});
    if (!options.godot4Path.empty())
        outputs.push_back({"--godot4", options.godot4Path});
}

bool stageEngineFiles(const std::vector<RenderedSheet>& pages, const sheet::AtlasNames& names, const RenderOptions& options,
                      OutputFiles& files, const std::vector<std::string>& pagePaths)
{
    const int count = int(pages.size());
    // Names the page images as seen from the engine file `from`. A page without an entry in
    // `pagePaths` takes its path from the sheet path. Phaser's paths go through urlPath, Godot's
    // stay plain.
    const auto pathsFrom = [&](const std::string& from, bool url) {
        std::vector<std::string> paths;
        for (int p = 0; p < count; ++p) {
            const std::string page = std::size_t(p) < pagePaths.size() ? pagePaths[std::size_t(p)]
                                                                       : sheet::pagePath(options.sheetPath, p, count);
            const std::string relative = relativePath(page, from);
            paths.push_back(url ? urlPath(relative) : relative);
        }
        return paths;
    };
    // All texts are built before the first is staged, so an exception in a writer leaves none of
    // them staged.
    std::vector<std::pair<std::string, std::string>> written;
    if (!options.phaserPath.empty())
        written.emplace_back(options.phaserPath, duringStep("writing the Phaser multiatlas", [&] {
                                 return phaserMultiatlas(pages, names, options, pathsFrom(options.phaserPath, true));
                             }));
    const std::pair<const std::string*, GodotVersion> godot[] = {{&options.godot3Path, GodotVersion::Three},
                                                                {&options.godot4Path, GodotVersion::Four}};
    for (const auto& [path, version] : godot) {
        if (!path->empty())
            written.emplace_back(*path, duringStep("writing the Godot SpriteFrames", [&] {
                                     return godotSpriteFrames(pages, names, options, pathsFrom(*path, false), version);
                                 }));
    }
    // Stops at the first file that cannot be staged; those staged before it are not withdrawn
    // here.
    for (const auto& [path, text] : written) {
        if (!files.stage(path, text.data(), text.size(), OutputFiles::Kind::Entry))
            return false;
    }
    return true;
}

} // namespace zarvel::cli
