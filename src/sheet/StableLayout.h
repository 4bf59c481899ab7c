#pragma once

// Placing the cells of a texture atlas so that a game's saved references into it survive
// a change: cells of the previous layout keep their page and rectangle as long as their
// size is the same; new and resized cells go into the free space of the pages (a page may
// grow up to the largest size) or onto new pages. Nothing of an unchanged cell moves.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace zarvel::sheet {

struct CellRect {
    int page = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct PageSize {
    int width = 0;
    int height = 0;
};

// A layout: where each cell (by key) lies, and every page's size.
struct Layout {
    std::map<std::string, CellRect> cells;
    std::vector<PageSize> pages;
    long long area() const;
};

struct CellSize {
    std::string key;
    int width = 0;
    int height = 0;
    std::string group; // the animation the cell is a frame of; empty for none
};

// Places every cell (each at most maxWidth x maxHeight; larger ones are the caller's to
// refuse): those of `previous` with an unchanged size where they were, the others by
// best short-side fit into the free rectangles of the pages, growing a page to the right
// or downwards within the largest size where that is the better fit, else onto a new page.
// Pages left empty at the end are dropped; one emptied between others stays, 0 x 0, so
// that no page changes its number (the caller writes it as the smallest page).
// Cells are placed in the order of their height, then width (largest first), then key.
// The new and resized cells of one group (an animation) go to one page where they can: the
// free space of the page holding most of the group's other cells, else the page where all
// of them fit with the least growth, else a new page; only a group larger than a page is
// spread cell by cell. Groups are placed in the order of their tallest cell.
Layout placeCells(const std::vector<CellSize>& cells, const Layout& previous, int maxWidth, int maxHeight);

// placeCells without a previous layout: the tightest this packer makes.
Layout packCells(const std::vector<CellSize>& cells, int maxWidth, int maxHeight);

} // namespace zarvel::sheet
