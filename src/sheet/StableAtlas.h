#pragma once

// Packed pages that keep a game's references: with the layout of the run before, every cell
// whose picture did not change keeps its page and rectangle, and only new or changed ones
// are placed, into free space or onto a new page (placeCells). Cells are known by
// their picture (its size and pixels), so that frames showing one picture share one cell.

#include "sheet/Atlas.h"
#include "sheet/SheetLayout.h"
#include "sheet/StableLayout.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace zarvel::sheet {

// The key of a cell's picture: its size and the hash of its pixels.
std::string cellKey(const AtlasCell& cell);

// The pages of the cells with the previous layout kept (cells of an unchanged picture where
// they were), `layout` set to the layout drawn; the new pictures of an animation go to one
// page where they can (sheet::placeCells, grouped by animationKey). Fails with LayoutFailure for a cell larger than
// a page, as packPages does.
std::vector<RenderedSheet> stablePages(const std::vector<AtlasCell>& cells, const Layout& previous,
                                       const SheetLayout& options, Layout& layout);

// The layout of pages however they were packed, for the next run (each page's frames'
// `order` naming their cell).
Layout layoutOfPages(const std::vector<RenderedSheet>& pages, const std::vector<AtlasCell>& cells,
                            const SheetLayout& options);

// The layout as the outputs' record holds it, with the options that shape pages (largest
// size, padding, extrusion, powers of two), and back: an empty layout for what is none, or
// for one made with other such options (a page shape asked for anew is packed afresh).
nlohmann::json layoutJson(const Layout& layout, const SheetLayout& options);
Layout layoutFromJson(const nlohmann::json& json, const SheetLayout& options);

// Whether the previous layout keeps any of the cells' pictures (else there is nothing to
// keep in place, and the pages are packed afresh).
bool keepsAnyCell(const Layout& previous, const std::vector<AtlasCell>& cells);

} // namespace zarvel::sheet
