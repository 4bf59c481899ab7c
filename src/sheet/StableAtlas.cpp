/*
 * Packs cells into pages so that unchanged pictures stay where the run before put them.
 * stablePages keys each cell by its picture, lets placeCells fit the keys around the previous
 * layout, and draws the result. layoutJson and layoutFromJson carry the layout from run to run,
 * and layoutOfPages makes one from pages packed in another way. A layout's rectangles are larger
 * than the pictures, as they include the extrusion and padding, and stablePages and layoutOfPages
 * must add the same amount or nothing would match in the next run.
 */
#include "sheet/StableAtlas.h"

#include "sheet/SheetJson.h"
#include "core/files/ContentHash.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace zarvel::sheet {

namespace {

// Gives 512 for 300, 256 for 256, and 1 for anything below 2. The value must not exceed 2^30, or
// the doubling would overflow.
int powerOfTwoAtLeast(int value)
{
    int side = 1;
    while (side < value)
        side *= 2;
    return side;
}

} // namespace

std::string cellKey(const AtlasCell& cell)
{
    const QImage& image = cell.image;
    std::string bytes;
    bytes.reserve(std::size_t(image.width()) * std::size_t(image.height()) * 4);
    // Each line is read as width * 4 bytes, so the image must have four bytes per pixel. Going
    // line by line leaves out any bytes a line holds after its pixels.
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), std::size_t(image.width()) * 4);
    // The size is part of the key because the bytes alone do not show the shape: 2 x 8 and 4 x 4
    // pixels of one colour are the same 64 bytes.
    return std::to_string(image.width()) + "x" + std::to_string(image.height()) + "-" + core::contentHash(bytes);
}

std::vector<RenderedSheet> stablePages(const std::vector<AtlasCell>& cells, const Layout& previous,
                                       const SheetLayout& options, Layout& layout)
{
    const int side = pageSideLimit(options);
    const int grow = 2 * options.extrude + options.padding; // a rectangle holds its extrusion and the padding after it
    std::vector<std::string> keys;
    std::vector<CellSize> sizes;
    std::map<std::string, bool> seen;
    for (const AtlasCell& cell : cells) {
        keys.push_back(cellKey(cell));
        const int w = cell.image.width() + 2 * options.extrude;
        const int h = cell.image.height() + 2 * options.extrude;
        if (w > side || h > side)
            throw LayoutFailure("a frame is " + std::to_string(w) + " x " + std::to_string(h)
                                + " pixels, more than a page of --max-size " + std::to_string(options.maxSize)
                                + " holds");
        // A repeated picture is placed once, but its key was already added above, so keys still
        // has one entry per cell.
        if (!seen.emplace(keys.back(), true).second)
            continue;
        // A picture several frames show goes with the animation of the first of them.
        sizes.push_back({keys.back(), cell.image.width() + grow, cell.image.height() + grow, animationKey(cell.frame, options)});
    }
    // The area is wider by one padding, because a rectangle carries padding that may hang over the
    // page's edge. With a side of 256 and padding 2, a picture 256 wide is a rectangle of 258 and
    // still fits.
    layout = placeCells(sizes, previous, side + options.padding, side + options.padding);
    std::vector<CellPlace> places;
    // Goes through the keys in cell order, so places[i] belongs to cells[i] and cells of one
    // picture get the same place.
    for (const std::string& key : keys) {
        const CellRect& rect = layout.cells.at(key);
        places.push_back({rect.page, rect.x, rect.y});
    }
    std::vector<QSize> pageSizes;
    // An emptied page of 0 x 0 is drawn as at least 1 x 1 and not skipped, so that page numbers
    // still match. The padding comes off before rounding to a power of two: 258 with padding 2
    // gives 256, not 512.
    for (const PageSize& page : layout.pages) {
        // No padding is needed after the last rectangle of a row or column.
        int w = std::max(1, std::min(page.width, page.width - options.padding));
        int h = std::max(1, std::min(page.height, page.height - options.padding));
        if (options.powerOfTwo) {
            w = powerOfTwoAtLeast(w);
            h = powerOfTwoAtLeast(h);
        }
        pageSizes.emplace_back(w, h);
    }
    return drawPlacedPages(cells, places, pageSizes, options);
}

Layout layoutOfPages(const std::vector<RenderedSheet>& pages, const std::vector<AtlasCell>& cells,
                            const SheetLayout& options)
{
    Layout layout;
    const int grow = 2 * options.extrude + options.padding;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        // This is the image's size, where stablePages records the used size with padding. The
        // difference does not affect placement, as placeCells reads only the number of previous
        // pages.
        layout.pages.push_back({pages[p].image.width(), pages[p].image.height()});
        for (const SheetFrame& frame : pages[p].frames) {
            if (frame.order < 0 || std::size_t(frame.order) >= cells.size())
                continue;
            const AtlasCell& cell = cells[std::size_t(frame.order)];
            // frame.x is the picture's corner and the rectangle starts before it: at 11 with an
            // extrusion of 1 it starts at 10. When several frames show one picture, emplace keeps
            // the first.
            layout.cells.emplace(cellKey(cell), CellRect{int(p), frame.x - options.extrude, frame.y - options.extrude,
                                                                cell.image.width() + grow, cell.image.height() + grow});
        }
    }
    return layout;
}

namespace {

// Compared as text in layoutFromJson, so a change to any of these four options drops the stored
// layout. For example "4096 2 1 1".
std::string pageShape(const SheetLayout& options)
{
    return std::to_string(options.maxSize) + " " + std::to_string(options.padding) + " "
           + std::to_string(options.extrude) + " " + (options.powerOfTwo ? "2" : "1");
}

} // namespace

bool keepsAnyCell(const Layout& previous, const std::vector<AtlasCell>& cells)
{
    return std::any_of(cells.begin(), cells.end(),
                       [&](const AtlasCell& cell) { return previous.cells.count(cellKey(cell)) > 0; });
}

nlohmann::json layoutJson(const Layout& layout, const SheetLayout& options)
{
    nlohmann::json json;
    json["pageShape"] = pageShape(options);
    json["pages"] = nlohmann::json::array();
    for (const PageSize& page : layout.pages)
        json["pages"].push_back({page.width, page.height});
    json["cells"] = nlohmann::json::object();
    for (const auto& [key, rect] : layout.cells)
        json["cells"][key] = {rect.page, rect.x, rect.y, rect.width, rect.height};
    return json;
}

Layout layoutFromJson(const nlohmann::json& json, const SheetLayout& options)
{
    Layout layout;
    if (!json.is_object() || !json.contains("pages") || !json.contains("cells") || !json["pages"].is_array()
        || !json["cells"].is_object() || json.value("pageShape", "") != pageShape(options))
        return layout;
    // Anything but a whole number becomes -1, which the range checks below then refuse.
    const auto whole = [](const nlohmann::json& value) { return value.is_number_integer() ? value.get<int>() : -1; };
    for (const nlohmann::json& page : json["pages"]) {
        // A size of 0 is accepted for a page, unlike for a cell, as an emptied page is stored as 0
        // x 0 to hold its number. One bad entry discards the whole layout.
        if (!page.is_array() || page.size() != 2 || whole(page[0]) < 0 || whole(page[1]) < 0)
            return {};
        layout.pages.push_back({whole(page[0]), whole(page[1])});
    }
    for (const auto& [key, rect] : json["cells"].items()) {
        if (!rect.is_array() || rect.size() != 5)
            return {};
        const CellRect cell{whole(rect[0]), whole(rect[1]), whole(rect[2]), whole(rect[3]), whole(rect[4])};
        if (cell.page < 0 || std::size_t(cell.page) >= layout.pages.size() || cell.x < 0 || cell.y < 0 || cell.width <= 0
            || cell.height <= 0)
            return {};
        layout.cells[key] = cell;
    }
    return layout;
}

} // namespace zarvel::sheet
