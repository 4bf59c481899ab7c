#pragma once

#include "sheet/Render.h"
#include "sheet/SheetLayout.h"

#include <QImage>

#include <string>
#include <vector>

namespace zarvel::sheet {

// A composed frame cut out of its preview, 32 bits per pixel (as the sheet holds it,
// enlarged by the scale): its whole cell, or with trimming the bounds of its pixels of
// non-zero alpha (one transparent pixel for a frame with none); `frame` says where the cut
// lies in the cell.
struct AtlasCell {
    SheetFrame frame;
    QImage image;
};

AtlasCell cutCell(const core::Bitmap& preview, const SheetFrame& frame, const SheetLayout& options);

// Packs the cells into pages of at most `options.maxSize` pixels each way (with
// `powerOfTwo`, sides that are powers of two), `padding` empty pixels apart, each frame's
// edge repeated `extrude` pixels outward. The frames of one animation share a page whenever
// they fit on one; no more pages are used than the packer needs. Identical images (same
// size and pixels) are stored once per page and every frame showing one points to it.
// Each page is as small as the packer makes it; its frames keep the order of the cells,
// and each frame's `order` is its cell's index. Fails with LayoutFailure naming a frame that
// does not fit on a page by itself.
std::vector<RenderedSheet> packPages(std::vector<AtlasCell> cells, const SheetLayout& options);

// Where a cell lies on the pages: its rectangle's top-left corner (its extrusion included).
struct CellPlace {
    int page = 0;
    int x = 0;
    int y = 0;
};

// Draws every cell onto the pages at its place (each cell drawn with its edge extruded
// `options.extrude` pixels, alpha bled as packPages does), `sizes` being the pages' sizes;
// each page's frames keep the order of the cells, `order` their cell's index.
std::vector<RenderedSheet> drawPlacedPages(const std::vector<AtlasCell>& cells, const std::vector<CellPlace>& places,
                                           const std::vector<QSize>& sizes, const SheetLayout& options);

// The sheets of the items in one grid: an item's own sheet, or several one below another.
std::vector<RenderedSheet> stackSheets(const std::vector<RenderedSheet>& items, const SheetLayout& options);

// The largest side of a page: `maxSize`, or with `powerOfTwo` the largest power of two
// within it.
int pageSideLimit(const SheetLayout& options);

// The path of page `page` of `pages`: `path` itself for the first (the entry an engine
// loads, which names the others), "NAME-1.png", "NAME-2.png", ... for "NAME.png" after it.
std::string pagePath(const std::string& path, int page, int pages);

} // namespace zarvel::sheet
