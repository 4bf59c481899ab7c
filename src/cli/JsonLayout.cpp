/*
 * Recovers where each picture lay in the sheet written last time, so that unchanged pictures can
 * keep their places. The page pictures and rectangles come from the sheet JSON or, when that
 * cannot be read, from the Phaser multiatlas. Cells are then matched to the old rectangles by
 * their pixels, not by name. Whenever the old files cannot be used the result is an empty layout,
 * with a note on the error stream if a file was readable but did not fit.
 */
#include "cli/JsonLayout.h"

#include "cli/HelpText.h"
#include "cli/OutputFiles.h"
#include "cli/PageNames.h"
#include "sheet/StableAtlas.h"
#include "core/check/Finding.h"
#include "core/files/ContentHash.h"
#include "core/files/Failure.h"
#include "core/files/FileBytes.h"
#include "core/files/PTools.h"
#include "sheet/Json.h"

#include <QImage>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <set>

namespace zarvel::cli {

namespace {

// A frame of the previous file: its page and its rectangle (without extrusion).
struct PreviousFrame {
    // Index into PreviousAtlas::pictures.
    int page = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A page's picture is added before its frames, even when it has none, so that a frame's page is a
// valid index.
struct PreviousAtlas {
    std::vector<std::string> pictures; // each page's picture file
    std::vector<PreviousFrame> frames;
};

// With exceptions off, the parser returns a discarded value for broken JSON, which is no object. A
// missing file, broken JSON and a top-level array therefore all give nullopt.
std::optional<nlohmann::json> readJson(const std::string& path)
{
    try {
        nlohmann::json json
            = nlohmann::json::parse(core::readRegularFile(path, core::failures::cannotOpenFile).view(), nullptr, false);
        if (json.is_object())
            return json;
    } catch (const core::Failure&) {
    }
    return std::nullopt;
}

// The file `url` names, when it names `plain` (relative to the folder of `from`) or a name
// of its content (PageNames.h); empty otherwise.
std::string namedFile(const std::string& url, const std::string& plain, const std::string& from)
{
    // For the plain name "a.png", the url "a.png" gives the plain path, and "a.0123abcd.png" gives
    // the path tagged with "0123abcd".
    const std::string plainUrl = sheet::urlPath(relativePath(plain, from));
    if (url == plainUrl)
        return plain;
    const std::size_t dot = plainUrl.rfind('.');
    const std::size_t slash = plainUrl.rfind('/');
    // A dot before the last slash belongs to a folder: "v1.2/sheet" has no extension, so its stem
    // is the whole text.
    const std::size_t stem = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? plainUrl.size() : dot;
    const std::string before = plainUrl.substr(0, stem);
    const std::string after = plainUrl.substr(stem);
    // The 9 is a dot and the shortest tag of 8 digits. This length test must come first: it keeps
    // the start and the end from overlapping and the subtraction below from wrapping round.
    if (url.size() < before.size() + after.size() + 9 || url.compare(0, before.size(), before) != 0
        || url.compare(url.size() - after.size(), after.size(), after) != 0 || url[before.size()] != '.')
        return {};
    // For "a.0123abcd.png", with "a" before and ".png" after, this takes 14 - 4 - 1 - 1 = 8
    // characters from position 2.
    const std::string tag = url.substr(before.size() + 1, url.size() - after.size() - before.size() - 1);
    if ((tag.size() != 8 && tag.size() != 16) || tag.find_first_not_of("0123456789abcdef") != std::string::npos)
        return {};
    return taggedPath(plain, tag);
}

bool readFrame(const nlohmann::json& frame, int page, PreviousAtlas& atlas)
{
    const auto rect = frame.find("frame");
    if (rect == frame.end() || !rect->is_object())
        return false;
    // A missing or non-integer value becomes -1, which the test below refuses together with real
    // negatives. A position of 0 is valid, a width or height of 0 is not.
    const auto whole = [&](const char* name) {
        const auto value = rect->find(name);
        return value != rect->end() && value->is_number_integer() ? value->get<int>() : -1;
    };
    const PreviousFrame read{page, whole("x"), whole("y"), whole("w"), whole("h")};
    if (read.x < 0 || read.y < 0 || read.width <= 0 || read.height <= 0)
        return false;
    atlas.frames.push_back(read);
    return true;
}

// The pages and frames of the sheet JSON at options.jsonPath; nullopt, with `why` set, when
// it is no file of this program for this sheet.
std::optional<PreviousAtlas> fromSheetJson(const RenderOptions& options, std::string& why)
{
    // Here `why` stays empty, which tells the caller that there was nothing to read, so it may try
    // the multiatlas without a note.
    const std::optional<nlohmann::json> first = readJson(options.jsonPath);
    if (!first)
        return std::nullopt;
    const nlohmann::json meta = first->value("meta", nlohmann::json::object());
    if (meta.value("app", "") != help::kProgram) {
        why = "it was not written by " + std::string(help::kProgram);
        return std::nullopt;
    }
    std::vector<std::string> related;
    if (meta.contains("related_multi_packs") && meta["related_multi_packs"].is_array())
        for (const nlohmann::json& name : meta["related_multi_packs"])
            related.push_back(name.is_string() ? name.get<std::string>() : std::string());
    // The first JSON lists the others but not itself: two related names make three pages, and page
    // p is related[p - 1].
    const int count = int(related.size()) + 1;
    PreviousAtlas atlas;
    for (int p = 0; p < count; ++p) {
        std::string jsonPath = options.jsonPath;
        std::optional<nlohmann::json> page = first;
        if (p > 0) {
            const std::string plain = sheet::pagePath(options.jsonPath, p, count);
            jsonPath = namedFile(related[std::size_t(p - 1)], plain, options.jsonPath);
            page = jsonPath.empty() ? std::nullopt : readJson(jsonPath);
            if (!page) {
                why = "its page " + std::to_string(p) + " is not the JSON of page " + std::to_string(p) + " of this sheet";
                return std::nullopt;
            }
        }
        const nlohmann::json pageMeta = page->value("meta", nlohmann::json::object());
        // The picture is named relative to the JSON of its own page, which may carry a tag, so
        // that path is passed and not options.jsonPath.
        const std::string picture
            = namedFile(pageMeta.value("image", ""), sheet::pagePath(options.sheetPath, p, count), jsonPath);
        if (picture.empty()) {
            why = "its page " + std::to_string(p) + " names another picture than page " + std::to_string(p) + " of "
                  + options.sheetPath;
            return std::nullopt;
        }
        atlas.pictures.push_back(picture);
        if (!page->contains("frames") || !(*page)["frames"].is_object())
            continue;
        for (const auto& [key, frame] : (*page)["frames"].items())
            if (!frame.is_object() || !readFrame(frame, p, atlas)) {
                why = "its frame '" + key + "' has no rectangle";
                return std::nullopt;
            }
    }
    return atlas;
}

// The same of the Phaser multiatlas at options.phaserPath.
std::optional<PreviousAtlas> fromMultiatlas(const RenderOptions& options, std::string& why)
{
    // Here one file describes all pages: texture p is page p, and its frames are an array instead
    // of an object keyed by name.
    const std::optional<nlohmann::json> json = readJson(options.phaserPath);
    if (!json)
        return std::nullopt;
    if (!json->contains("meta") || !(*json)["meta"].is_object() || (*json)["meta"].value("app", "") != help::kProgram
        || !json->contains("textures") || !(*json)["textures"].is_array()) {
        why = "it was not written by " + std::string(help::kProgram);
        return std::nullopt;
    }
    const nlohmann::json& textures = (*json)["textures"];
    const int count = int(textures.size());
    PreviousAtlas atlas;
    for (int p = 0; p < count; ++p) {
        const nlohmann::json& texture = textures[std::size_t(p)];
        const std::string picture = texture.is_object() ? namedFile(texture.value("image", ""),
                                                                    sheet::pagePath(options.sheetPath, p, count), options.phaserPath)
                                                        : std::string();
        if (picture.empty()) {
            why = "its texture " + std::to_string(p) + " names another picture than page " + std::to_string(p) + " of "
                  + options.sheetPath;
            return std::nullopt;
        }
        atlas.pictures.push_back(picture);
        if (texture.contains("frames") && texture["frames"].is_array())
            for (const nlohmann::json& frame : texture["frames"])
                if (!frame.is_object() || !readFrame(frame, p, atlas)) {
                    why = "a frame of its texture " + std::to_string(p) + " has no rectangle";
                    return std::nullopt;
                }
    }
    return atlas;
}

// The key of a picture's pixels with every transparent pixel alike (a page's transparent
// pixels carry the colour bled into them).
std::string pixelsKey(const QImage& image)
{
    // Four bytes a pixel. The size goes before the hash, so that a 2x8 and a 4x4 picture with the
    // same bytes get different keys.
    std::string bytes;
    bytes.reserve(std::size_t(image.width()) * std::size_t(image.height()) * 4);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // 0x00FF8040 counts as 0, like any other pixel of alpha 0. Reading the rows as QRgb
            // needs a 32-bit image with plain alpha, so callers convert to Format_ARGB32 first.
            const QRgb pixel = qAlpha(line[x]) == 0 ? 0 : line[x];
            bytes.append(reinterpret_cast<const char*>(&pixel), sizeof pixel);
        }
    }
    return std::to_string(image.width()) + "x" + std::to_string(image.height()) + "-" + core::contentHash(bytes);
}

} // namespace

sheet::Layout layoutFromPreviousJson(const std::vector<sheet::AtlasCell>& cells, const RenderOptions& options,
                                     std::ostream& errors)
{
    std::string why;
    std::string file = options.jsonPath;
    std::optional<PreviousAtlas> atlas;
    if (!options.jsonPath.empty())
        atlas = fromSheetJson(options, why);
    // The multiatlas is tried only when the sheet JSON was not asked for or could not be read. One
    // that was read but refused has set `why` and ends in the note instead.
    if (!atlas && why.empty() && !options.phaserPath.empty()) {
        file = options.phaserPath;
        atlas = fromMultiatlas(options, why);
    }
    const auto ignored = [&](const std::string& reason) {
        errors << help::kProgram << ": note: the layout of " << core::escapeControls(file)
               << " is not kept: " << core::escapeControls(reason) << "; the frames are packed afresh\n";
        return sheet::Layout();
    };
    if (!atlas)
        return why.empty() ? sheet::Layout() : ignored(why);

    // A cell takes the frame, the extrusion on both sides and the padding once, to the right and
    // below. With extrude 1 and padding 2 this is 4: a 10x20 frame at (1,1) becomes the cell (0,0)
    // of 14x24.
    const int grow = 2 * options.extrude + options.padding;
    // The padding of the last cell may hang over the page's edge. With a side of 1024 and padding
    // 2 a cell may end at 1026, its picture at 1024.
    const int limit = sheet::pageSideLimit(options) + options.padding;
    std::vector<QImage> pages;
    for (const std::string& picture : atlas->pictures) {
        QImage page(QString::fromStdString(picture));
        if (page.isNull())
            return ignored("its page " + picture + " cannot be read");
        pages.push_back(page.convertToFormat(QImage::Format_ARGB32));
    }
    // Each picture of the previous pages, by its pixels: the first rectangle showing it.
    std::map<std::string, const PreviousFrame*> byPixels;
    for (const PreviousFrame& frame : atlas->frames) {
        const QImage& page = pages[std::size_t(frame.page)];
        // Must come before the copy: QImage fills what lies outside with transparent pixels, which
        // would give a key for a picture the page never showed.
        if (frame.x + frame.width > page.width() || frame.y + frame.height > page.height())
            return ignored("a frame lies outside its page");
        byPixels.emplace(pixelsKey(page.copy(frame.x, frame.y, frame.width, frame.height)), &frame);
    }
    // Page sizes are those of the pictures themselves, not numbers from the JSON.
    sheet::Layout layout;
    for (const QImage& page : pages)
        layout.pages.push_back({page.width(), page.height()});
    std::vector<std::vector<sheet::CellRect>> taken(pages.size());
    std::set<const PreviousFrame*> used;
    for (const sheet::AtlasCell& cell : cells) {
        const std::string key = sheet::cellKey(cell);
        // Cells with the same key share one rectangle, so only the first needs a search.
        if (layout.cells.count(key))
            continue;
        const auto found = byPixels.find(pixelsKey(cell.image.convertToFormat(QImage::Format_ARGB32)));
        // A new or changed picture gets no entry in the layout; the cells already matched keep
        // theirs.
        if (found == byPixels.end())
            continue;
        if (!used.insert(found->second).second)
            continue; // shown by a cell of other bytes already (alike but for transparent pixels)
        const PreviousFrame& frame = *found->second;
        // Back from the bare frame to the whole cell: the corner moves out by the extrusion. A
        // frame at x 0 with extrude 1 gives -1 and is refused below, as there is no room for its
        // border.
        const sheet::CellRect rect{frame.page, frame.x - options.extrude, frame.y - options.extrude,
                                   frame.width + grow, frame.height + grow};
        if (rect.x < 0 || rect.y < 0 || rect.x + rect.width > limit || rect.y + rect.height > limit)
            return ignored("its rectangles do not fit pages of these options (--max-size, --padding, --extrude)");
        // Cells that only touch do not overlap: one of x 0 and width 14 and the next at x 14 pass,
        // since the padding is already inside each. Only rectangles still in use are compared, and
        // one clash gives up the whole layout.
        for (const sheet::CellRect& other : taken[std::size_t(rect.page)])
            if (rect.x < other.x + other.width && other.x < rect.x + rect.width && rect.y < other.y + other.height
                && other.y < rect.y + rect.height)
                return ignored("its rectangles are closer than --padding " + std::to_string(options.padding)
                               + " and --extrude " + std::to_string(options.extrude) + " keep them");
        taken[std::size_t(rect.page)].push_back(rect);
        layout.cells.emplace(key, rect);
    }
    return layout;
}

} // namespace zarvel::cli
