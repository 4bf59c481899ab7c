/*
 * Fits rectangles onto pages of a limited size while cells known from a previous layout keep their
 * places. A Page lists its free space; find proposes a spot without changing anything, and occupy
 * takes it. placeCells first occupies the kept places, then adds the new cells from the tallest
 * down, trying to put a whole group on one page before splitting it. Page sizes are read off at
 * the end from what is in use, and packing from nothing is the same process with an empty previous
 * layout.
 */
#include "sheet/StableLayout.h"

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <stdexcept>

namespace zarvel::sheet {

long long Layout::area() const
{
    // The products are made in long long as well, since an int already overflows at 46341 x 46341.
    long long sum = 0;
    for (const PageSize& page : pages)
        sum += (long long)page.width * page.height;
    return sum;
}

namespace {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // The right and bottom edges are exclusive: x 0 and width 10 give 10, the first column
    // outside.
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    // Equal rectangles contain each other, which occupy has to allow for when it drops duplicates.
    bool contains(const Rect& other) const
    {
        return other.x >= x && other.y >= y && other.right() <= right() && other.bottom() <= bottom();
    }
    // Rectangles that only share an edge do not intersect, so cells can lie directly side by side.
    bool intersects(const Rect& other) const
    {
        return other.x < right() && other.right() > x && other.y < bottom() && other.bottom() > y;
    }
};

// The free space of one page of at most maxWidth x maxHeight, as maximal free rectangles of
// the whole largest page; `used` is the bounding size of what is placed.
class Page {
public:
    Page(int maxWidth, int maxHeight) : m_free{{0, 0, maxWidth, maxHeight}} {}

    void occupy(const Rect& placed)
    {
        // The free rectangles the cell does not touch stay, maximal among themselves; those
        // it touches are split into the pieces around it. Only a piece can lie inside another
        // rectangle, or hold one of those that stayed, so only those pairs are compared.
        std::vector<Rect> kept;
        std::vector<Rect> pieces;
        kept.reserve(m_free.size());
        for (const Rect& free : m_free) {
            if (!free.intersects(placed)) {
                kept.push_back(free);
                continue;
            }
            // Each piece runs the full height or width of the free rectangle, so pieces overlap. A
            // 40 x 30 cell in the corner of a free 100 x 100 leaves 60 x 100 to its right and 100
            // x 70 below, and both cover the far corner.
            if (placed.x > free.x)
                pieces.push_back({free.x, free.y, placed.x - free.x, free.height});
            if (placed.right() < free.right())
                pieces.push_back({placed.right(), free.y, free.right() - placed.right(), free.height});
            if (placed.y > free.y)
                pieces.push_back({free.x, free.y, free.width, placed.y - free.y});
            if (placed.bottom() < free.bottom())
                pieces.push_back({free.x, placed.bottom(), free.width, free.bottom() - placed.bottom()});
        }
        std::vector<Rect> maximal;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            bool inside = false;
            // Of two equal pieces only the first stays: j < i lets the later one be dropped but
            // not the earlier. Without it each would count as inside the other and that space
            // would be lost.
            for (std::size_t j = 0; j < pieces.size() && !inside; ++j)
                inside = i != j && pieces[j].contains(pieces[i]) && (!pieces[i].contains(pieces[j]) || j < i);
            for (std::size_t j = 0; j < kept.size() && !inside; ++j)
                inside = kept[j].contains(pieces[i]);
            if (!inside)
                maximal.push_back(pieces[i]);
        }
        m_free.clear();
        for (const Rect& free : kept)
            if (std::none_of(maximal.begin(), maximal.end(), [&](const Rect& piece) { return piece.contains(free); }))
                m_free.push_back(free);
        m_free.insert(m_free.end(), maximal.begin(), maximal.end());
        // The used size is measured from the page's origin, so a cell placed far out also counts
        // the empty space before it.
        m_usedWidth = std::max(m_usedWidth, placed.right());
        m_usedHeight = std::max(m_usedHeight, placed.bottom());
        ++m_cells;
    }

    // The best place for a cell: least growth of the page's used area first, then the
    // best short-side fit; false when it fits nowhere.
    bool find(int width, int height, Rect& place, long long& growth, int& shortSide) const
    {
        bool found = false;
        for (const Rect& free : m_free) {
            if (free.width < width || free.height < height)
                continue;
            // Only the top left corner of each free rectangle is tried, which keeps cells packed
            // towards the origin.
            const Rect candidate{free.x, free.y, width, height};
            // With 100 x 50 in use, a 40 x 30 cell at (0, 50) grows the area from 5000 to 8000,
            // but at (100, 0) only to 7000, so the second wins. Inside the used area the growth is
            // 0.
            const long long grown = (long long)std::max(m_usedWidth, candidate.right())
                                        * std::max(m_usedHeight, candidate.bottom())
                                    - (long long)m_usedWidth * m_usedHeight;
            // The smaller of the two leftovers: a 40 x 30 cell in a free 50 x 80 leaves 10 and 50,
            // so 10. Lower is a tighter fit.
            const int side = std::min(free.width - width, free.height - height);
            // The found test comes first, so the caller's growth and shortSide are not read before
            // they are set. On a full tie the earlier free rectangle stays.
            if (!found || grown < growth || (grown == growth && side < shortSide)) {
                found = true;
                place = candidate;
                growth = grown;
                shortSide = side;
            }
        }
        return found;
    }

    int usedWidth() const { return m_usedWidth; }
    int usedHeight() const { return m_usedHeight; }
    int cells() const { return m_cells; }

private:
    // These may overlap one another, so their areas do not add up to the free space.
    std::vector<Rect> m_free;
    int m_usedWidth = 0;
    int m_usedHeight = 0;
    // Zero marks a page as empty when placeCells trims the pages at the end.
    int m_cells = 0;
};

} // namespace

Layout placeCells(const std::vector<CellSize>& cells, const Layout& previous, int maxWidth, int maxHeight)
{
    // One page is made for each previous page, even if nothing on it is kept, so the page numbers
    // in the previous layout stay valid as indices.
    std::vector<Page> pages;
    for (std::size_t i = 0; i < previous.pages.size(); ++i)
        pages.emplace_back(maxWidth, maxHeight);
    Layout layout;
    std::vector<const CellSize*> toPlace;
    for (const CellSize& cell : cells) {
        // After this check each cell is known to fit an empty page, which placeOne relies on when
        // it opens a new one at (0, 0).
        if (cell.width > maxWidth || cell.height > maxHeight || cell.width <= 0 || cell.height <= 0)
            throw std::invalid_argument("a cell of " + std::to_string(cell.width) + " x " + std::to_string(cell.height)
                                        + " cannot be placed");
        // A cell is kept only if its size is unchanged and its old place still lies within the
        // page limits; otherwise it is placed like a new one. All kept places are taken in this
        // loop, before any new cell could claim them.
        const auto was = previous.cells.find(cell.key);
        if (was != previous.cells.end() && was->second.width == cell.width && was->second.height == cell.height
            && was->second.page >= 0 && std::size_t(was->second.page) < pages.size()
            && was->second.x + cell.width <= maxWidth && was->second.y + cell.height <= maxHeight) {
            pages[std::size_t(was->second.page)].occupy({was->second.x, was->second.y, cell.width, cell.height});
            layout.cells[cell.key] = was->second;
        } else {
            toPlace.push_back(&cell);
        }
    }
    // The key settles ties, so with distinct keys the result does not depend on the order in which
    // the cells came in.
    const auto byHeight = [](const CellSize* a, const CellSize* b) {
        if (a->height != b->height)
            return a->height > b->height;
        if (a->width != b->width)
            return a->width > b->width;
        return a->key < b->key;
    };
    std::sort(toPlace.begin(), toPlace.end(), byHeight);
    // Cells of a group to place together; the others (no group) each alone, in turn.
    std::map<std::string, std::vector<const CellSize*>> groups;
    std::vector<std::vector<const CellSize*>> units;
    for (const CellSize* cell : toPlace) {
        if (cell->group.empty())
            units.push_back({cell});
        else
            groups[cell->group].push_back(cell);
    }
    for (auto& [name, members] : groups)
        units.push_back(std::move(members)); // each sorted by height already
    // A unit is ranked by its first cell, its tallest: a group of heights 40 and 10 goes before a
    // single cell of 30.
    std::sort(units.begin(), units.end(), [&](const auto& a, const auto& b) { return byHeight(a.front(), b.front()); });
    // The pages holding each group's kept cells, with how many.
    std::map<std::string, std::map<int, int>> keptPages;
    // This has to run before any new cell is placed, while layout.cells still holds the kept ones
    // alone.
    for (const CellSize& cell : cells) {
        const auto placed = layout.cells.find(cell.key);
        if (!cell.group.empty() && placed != layout.cells.end())
            ++keptPages[cell.group][placed->second.page];
    }

    const auto placeOne = [&](const CellSize* cell) {
        int bestPage = -1;
        Rect bestPlace;
        long long bestGrowth = LLONG_MAX;
        int bestSide = INT_MAX;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            Rect place;
            long long growth = 0;
            int side = 0;
            // Pages are compared by the same two measures as spots within a page, and a tie goes
            // to the lower page number.
            if (pages[p].find(cell->width, cell->height, place, growth, side)
                && (growth < bestGrowth || (growth == bestGrowth && side < bestSide))) {
                bestPage = int(p);
                bestPlace = place;
                bestGrowth = growth;
                bestSide = side;
            }
        }
        // A page is added only when no existing one has room, however much the used area had to
        // grow.
        if (bestPage < 0) {
            pages.emplace_back(maxWidth, maxHeight);
            bestPage = int(pages.size() - 1);
            bestPlace = {0, 0, cell->width, cell->height};
        }
        pages[std::size_t(bestPage)].occupy(bestPlace);
        layout.cells[cell->key] = {bestPage, bestPlace.x, bestPlace.y, cell->width, cell->height};
    };
    // The group's cells placed on a copy of the page, one after the other; false when one
    // does not fit.
    const auto tryOn = [&](const Page& original, const std::vector<const CellSize*>& unit, std::vector<Rect>& places,
                           long long& growth, Page& result) {
        // A failed try can leave places partly filled, and callers pass the same vector again, so
        // it is emptied first.
        places.clear();
        {
            // Most pages cannot take the largest cell: known without a copy of the page.
            Rect place;
            long long grown = 0;
            int side = 0;
            if (!original.find(unit.front()->width, unit.front()->height, place, grown, side))
                return false;
        }
        // The group is placed on a copy, so a try that fails halfway leaves the real page as it
        // was.
        Page page = original;
        const long long before = (long long)page.usedWidth() * page.usedHeight();
        for (const CellSize* cell : unit) {
            Rect place;
            long long grown = 0;
            int side = 0;
            if (!page.find(cell->width, cell->height, place, grown, side))
                return false;
            page.occupy(place);
            places.push_back(place);
        }
        growth = (long long)page.usedWidth() * page.usedHeight() - before;
        result = std::move(page);
        return true;
    };
    for (const std::vector<const CellSize*>& unit : units) {
        if (unit.front()->group.empty()) {
            placeOne(unit.front());
            continue;
        }
        // Where the group's other cells are (most of them first), then every page, then a new one.
        std::vector<int> holding;
        if (const auto kept = keptPages.find(unit.front()->group); kept != keptPages.end()) {
            for (const auto& [page, count] : kept->second)
                holding.push_back(page);
            std::stable_sort(holding.begin(), holding.end(),
                             [&](int a, int b) { return kept->second.at(a) > kept->second.at(b); });
        }
        int chosen = -1;
        std::vector<Rect> places;
        Page filled(maxWidth, maxHeight);
        // The first page that takes the whole group wins, whatever its growth: being with the kept
        // cells counts for more than area.
        for (int page : holding) {
            long long growth = 0;
            if (tryOn(pages[std::size_t(page)], unit, places, growth, filled)) {
                chosen = page;
                break;
            }
        }
        if (chosen < 0) {
            long long bestGrowth = LLONG_MAX;
            for (std::size_t p = 0; p < pages.size(); ++p) {
                std::vector<Rect> trial;
                long long growth = 0;
                Page result(maxWidth, maxHeight);
                // Places and page are taken over only from a try that beats the best so far, so
                // chosen, places and filled always describe the same page.
                if (tryOn(pages[p], unit, trial, growth, result) && growth < bestGrowth) {
                    bestGrowth = growth;
                    chosen = int(p);
                    places = std::move(trial);
                    filled = std::move(result);
                }
            }
        }
        if (chosen < 0) {
            long long growth = 0;
            // Tried on a temporary page first; the real one is added only if the group fits, so no
            // empty page is left behind.
            if (tryOn(Page(maxWidth, maxHeight), unit, places, growth, filled)) {
                pages.emplace_back(maxWidth, maxHeight);
                chosen = int(pages.size() - 1);
            }
        }
        if (chosen < 0) { // larger than a page: cell by cell
            for (const CellSize* cell : unit)
                placeOne(cell);
            continue;
        }
        // The filled copy replaces the page, bringing its new free space and used size with it.
        // Its places are in the order of the unit's cells, so places[k] belongs to unit[k].
        pages[std::size_t(chosen)] = std::move(filled);
        for (std::size_t k = 0; k < unit.size(); ++k)
            layout.cells[unit[k]->key] = {chosen, places[k].x, places[k].y, unit[k]->width, unit[k]->height};
    }
    // Empty pages at the end go; one emptied between others stays (0 x 0), so that no
    // later page changes its number.
    std::size_t count = pages.size();
    while (count > 0 && pages[count - 1].cells() == 0)
        --count;
    // The sizes cover only the cells placed in this run, so a page that lost its outer cells gets
    // smaller.
    for (std::size_t p = 0; p < count; ++p)
        layout.pages.push_back({pages[p].usedWidth(), pages[p].usedHeight()});
    return layout;
}

// Without previous pages nothing is kept, and the first cell or group placed opens page 0. An
// empty list gives a layout with no pages.
Layout packCells(const std::vector<CellSize>& cells, int maxWidth, int maxHeight)
{
    return placeCells(cells, Layout{}, maxWidth, maxHeight);
}

} // namespace zarvel::sheet
