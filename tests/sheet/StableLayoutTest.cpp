#include "sheet/StableLayout.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace zarvel::sheet;

namespace {

// Cells of `items` items, `frames` frames each, keyed "itemN/fK", sized by a fixed seed.
std::vector<CellSize> cellsOf(int firstItem, int items, int frames, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> side(6, 40);
    std::vector<CellSize> cells;
    for (int i = firstItem; i < firstItem + items; ++i)
        for (int f = 0; f < frames; ++f)
            cells.push_back({"item" + std::to_string(i) + "/f" + std::to_string(f), side(random), side(random), {}});
    return cells;
}

// Every cell inside its page, inside the largest size, and no two overlapping.
void expectSound(const Layout& layout, const std::vector<CellSize>& cells, int maxSide)
{
    ASSERT_EQ(layout.cells.size(), cells.size());
    for (const PageSize& page : layout.pages) {
        EXPECT_LE(page.width, maxSide);
        EXPECT_LE(page.height, maxSide);
    }
    std::vector<std::pair<std::string, CellRect>> placed(layout.cells.begin(), layout.cells.end());
    for (const CellSize& cell : cells) {
        const CellRect& rect = layout.cells.at(cell.key);
        EXPECT_EQ(rect.width, cell.width);
        EXPECT_EQ(rect.height, cell.height);
        ASSERT_GE(rect.page, 0);
        ASSERT_LT(std::size_t(rect.page), layout.pages.size());
        EXPECT_LE(rect.x + rect.width, layout.pages[std::size_t(rect.page)].width);
        EXPECT_LE(rect.y + rect.height, layout.pages[std::size_t(rect.page)].height);
    }
    for (std::size_t i = 0; i < placed.size(); ++i)
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            const CellRect& a = placed[i].second;
            const CellRect& b = placed[j].second;
            const bool overlap = a.page == b.page && a.x < b.x + b.width && b.x < a.x + a.width
                                 && a.y < b.y + b.height && b.y < a.y + a.height;
            EXPECT_FALSE(overlap) << placed[i].first << " and " << placed[j].first;
        }
}

// The cells of every item but `except` have the same rectangles in both layouts.
void expectUnmoved(const Layout& before, const Layout& after, const std::string& exceptPrefix)
{
    for (const auto& [key, rect] : before.cells) {
        if (key.rfind(exceptPrefix, 0) == 0)
            continue;
        ASSERT_TRUE(after.cells.count(key)) << key;
        const CellRect& now = after.cells.at(key);
        EXPECT_TRUE(now.page == rect.page && now.x == rect.x && now.y == rect.y) << key;
    }
}

} // namespace

TEST(StableLayout, PackedCellsAreSound)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        const std::vector<CellSize> cells = cellsOf(0, 20, 13, seed);
        expectSound(packCells(cells, 256, 256), cells, 256);
    }
}

TEST(StableLayout, AddingChangingOrRemovingAnItemMovesNoOtherCell)
{
    const std::vector<CellSize> cells = cellsOf(0, 30, 13, 7);
    const Layout first = packCells(cells, 512, 512);

    std::vector<CellSize> added = cells;
    const std::vector<CellSize> hat = cellsOf(30, 1, 13, 99);
    added.insert(added.end(), hat.begin(), hat.end());
    const Layout withHat = placeCells(added, first, 512, 512);
    expectSound(withHat, added, 512);
    expectUnmoved(first, withHat, "item30/");

    std::vector<CellSize> changed = cells;
    for (CellSize& cell : changed)
        if (cell.key.rfind("item4/", 0) == 0)
            cell.height += 9; // a taller revision of item 4
    const Layout withTaller = placeCells(changed, first, 512, 512);
    expectSound(withTaller, changed, 512);
    expectUnmoved(first, withTaller, "item4/");

    std::vector<CellSize> removed;
    for (const CellSize& cell : cells)
        if (cell.key.rfind("item9/", 0) != 0)
            removed.push_back(cell);
    const Layout without = placeCells(removed, first, 512, 512);
    expectSound(without, removed, 512);
    expectUnmoved(first, without, "item9/");
    EXPECT_FALSE(without.cells.count("item9/f0"));
}

TEST(StableLayout, CellsThatFitNowhereOpenAPageAndNoPageChangesItsNumber)
{
    const std::vector<CellSize> big = {{"a", 60, 60, {}}, {"b", 60, 60, {}}, {"c", 60, 60, {}}};
    const Layout three = packCells(big, 64, 64);
    ASSERT_EQ(three.pages.size(), 3u);
    // The middle page emptied stays, without pixels; the last one emptied goes.
    const Layout kept = placeCells({{"a", 60, 60, {}}, {"c", 60, 60, {}}}, three, 64, 64);
    ASSERT_EQ(kept.pages.size(), 3u);
    const int emptied = three.cells.at("b").page;
    EXPECT_EQ(kept.pages[std::size_t(emptied)].width, 0);
    EXPECT_EQ(kept.cells.at("a").page, three.cells.at("a").page);
    EXPECT_EQ(kept.cells.at("c").page, three.cells.at("c").page);
    const std::string last = three.cells.at("a").page == 2 ? "a" : three.cells.at("b").page == 2 ? "b" : "c";
    std::vector<CellSize> twoFirst;
    for (const CellSize& cell : big)
        if (cell.key != last)
            twoFirst.push_back(cell);
    EXPECT_EQ(placeCells(twoFirst, three, 64, 64).pages.size(), 2u);
    EXPECT_THROW(packCells({{"huge", 65, 10, {}}}, 64, 64), std::invalid_argument);
}

// The new cells of an animation go to one page, as a fresh packing keeps them: into the
// page holding its other frames, else a page where all of them fit, else a new page; one
// larger than a page is spread. Pages of 64 x 64: page 0 holds `first` (its bottom free),
// page 1 is full but for a 30 x 30 hole, which a lone cell would take for no growth.
TEST(StableLayout, AnAnimationsNewCellsStayTogetherOnOnePage)
{
    const struct {
        const char* name;
        CellSize first;                  // on page 0 at (0, 0), of the group "walk"
        std::vector<CellSize> added;     // placed anew
        std::vector<int> expectedPages;  // of each added cell; -1: any, but sound
    } cases[] = {
        {"beside the animation's other frames", {"walk/1", 30, 30, "walk"}, {{"walk/2", 30, 30, "walk"}}, {0}},
        {"on the one page where the whole animation fits", {"walk/1", 60, 30, "walk"},
         {{"sit/1", 30, 30, "sit"}, {"sit/2", 30, 30, "sit"}}, {0, 0}},
        {"on a new page when no page holds it whole", {"walk/1", 64, 40, "walk"},
         {{"sit/1", 30, 30, "sit"}, {"sit/2", 30, 30, "sit"}}, {2, 2}},
        {"spread when larger than a page", {"walk/1", 64, 40, "walk"},
         {{"run/1", 40, 40, "run"}, {"run/2", 40, 40, "run"}, {"run/3", 40, 40, "run"}}, {-1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layout previous;
        previous.pages = {{c.first.width, c.first.height}, {64, 64}};
        previous.cells[c.first.key] = {0, 0, 0, c.first.width, c.first.height};
        previous.cells["tall"] = {1, 0, 0, 30, 64};
        previous.cells["square"] = {1, 30, 0, 30, 30};
        previous.cells["below"] = {1, 30, 60, 34, 4};
        std::vector<CellSize> cells{c.first, {"tall", 30, 64, "other"}, {"square", 30, 30, "other"},
                                    {"below", 34, 4, "other"}};
        cells.insert(cells.end(), c.added.begin(), c.added.end());
        const Layout layout = placeCells(cells, previous, 64, 64);
        expectSound(layout, cells, 64);
        expectUnmoved(previous, layout, "-");
        std::set<int> pages;
        for (std::size_t k = 0; k < c.added.size(); ++k) {
            pages.insert(layout.cells.at(c.added[k].key).page);
            if (c.expectedPages[k] >= 0) {
                EXPECT_EQ(layout.cells.at(c.added[k].key).page, c.expectedPages[k]) << c.added[k].key;
            }
        }
        if (c.expectedPages[0] < 0) {
            EXPECT_GT(pages.size(), 1u);
        }
    }
}
