// Painting of the grid: cells, lines, background, the current cell and its focus.
#include "ui/controls/DrawGrid.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPoint>
#include <QRect>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using zarvel::core::TColor;
using zarvel::ui::DrawGrid;

namespace {

// A row callback made of a decision for each single cell.
auto cellByCell(std::function<bool(int col, int row, TColor& fill)> decide)
{
    return [decide](int row, int col, int count, TColor* fills, bool* changed, bool*) {
        for (int i = 0; i < count; ++i)
            changed[i] = decide(col + i, row, fills[i]);
    };
}

// The colour a grabbed pixel must have for a 0x00BBGGRR colour.
QRgb expectedRgb(TColor c)
{
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// With grid lines on, every column and row lies one pitch (cell plus line) after the one
// before it, far from the first as near it: a press at a cell's centre selects that cell,
// and the current cell's outline is drawn around it. Positions are worked out here.
TEST(DrawGridLines, PressAndOutlineUseThePitchAtEveryCell)
{
    struct Case {
        int zoom, left, top, col, row;
    };
    const Case cases[] = {
        {5, 0, 0, 30, 20},
        {5, 0, 0, 1, 1},
        {9, 12, 7, 30, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "zoom " << c.zoom << " cell " << c.col << "," << c.row);
        DrawGrid grid;
        grid.resize(260, 200);
        grid.show();
        grid.setColCount(60);
        grid.setRowCount(50);
        grid.setDefaultColWidth(c.zoom);
        grid.setDefaultRowHeight(c.zoom);
        grid.setGridLines(true);
        grid.horizontalScrollBar()->setValue(c.left);
        grid.verticalScrollBar()->setValue(c.top);
        ASSERT_EQ(grid.leftCol(), c.left);
        ASSERT_EQ(grid.topRow(), c.top);
        const int pitch = c.zoom + 1;
        const int x0 = (c.col - c.left) * pitch; // the cell's first pixel column and row
        const int y0 = (c.row - c.top) * pitch;
        ASSERT_LT(x0 + pitch, grid.viewport()->width());
        ASSERT_LT(y0 + pitch, grid.viewport()->height());

        std::vector<QPoint> selected;
        grid.onSelectCell = [&](int col, int row) {
            selected.emplace_back(col, row);
            return true;
        };
        const QPoint centre(x0 + c.zoom / 2, y0 + c.zoom / 2);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(centre), grid.viewport()->mapToGlobal(QPointF(centre)),
                              Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(grid.viewport(), &event);
        }
        EXPECT_EQ(selected, std::vector<QPoint>{QPoint(c.col, c.row)});
        ASSERT_EQ(grid.col(), c.col);
        ASSERT_EQ(grid.row(), c.row);

        // Cells white, the current one black inside, its outline red.
        grid.onDrawCell = cellByCell([&](int col, int row, TColor& fill) {
            fill = col == c.col && row == c.row ? 0x000000 : 0xFFFFFF;
            return true;
        });
        const QImage image = grid.viewport()->grab().toImage();
        const QColor red(255, 0, 0);
        const QColor white(255, 255, 255);
        const int midX = x0 + c.zoom / 2;
        const int midY = y0 + c.zoom / 2;
        // The outline covers the lines around the cell and the cell's edge pixels.
        for (const QPoint p : {QPoint(x0 - 1, midY), QPoint(x0 + 1, midY), QPoint(x0 + c.zoom, midY),
                               QPoint(midX, y0 - 1), QPoint(midX, y0 + c.zoom)})
            EXPECT_EQ(image.pixelColor(p), red) << "at " << p.x() << "," << p.y();
        // Just outside it the neighbouring cells are untouched.
        for (const QPoint p : {QPoint(x0 - 2, midY), QPoint(x0 + c.zoom + 1, midY),
                               QPoint(midX, y0 - 2), QPoint(midX, y0 + c.zoom + 1)})
            EXPECT_EQ(image.pixelColor(p), white) << "at " << p.x() << "," << p.y();
    }
}

TEST(DrawGridRender, StartsAsFourByFourWhiteCellsOfFive)
{
    DrawGrid grid;
    EXPECT_EQ(grid.colCount(), 4);
    EXPECT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.defaultColWidth(), 5);
    EXPECT_EQ(grid.defaultRowHeight(), 5);
    EXPECT_FALSE(grid.gridLines());
    EXPECT_EQ(grid.color(), 0xFFFFFFu);
    EXPECT_EQ(grid.focusPolicy(), Qt::StrongFocus);
}

// Every pixel of the viewport, against the layout worked out independently: cells in
// the colours the owner gives, lines, and the background beyond the last column/row.
TEST(DrawGridRender, EveryPixelShowsItsCellLineOrBackground)
{
    struct Case {
        int cols, rows, zoom;
        bool lines;
        int left, top;
        TColor background, line;
    };
    const Case cases[] = {
        {30, 25, 2, false, 0, 0, 0xFFFFFF, 0},          // all shown, background beyond
        {100, 90, 3, true, 7, 5, 0xFFFFFF, 0xC0C0C0},   // scrolled
        {100, 90, 5, true, 3, 9, 0xC0C0C0, 0x808080},   // grey lines on silver
        {9, 40, 20, true, 0, 30, 0x123456, 0xC0C0C0},   // large cells, few columns
        {200, 200, 7, false, 150, 170, 0x00FF00, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "zoom " << c.zoom << " lines " << c.lines);
        DrawGrid grid;
        grid.resize(230, 190);
        grid.show();
        grid.setColCount(c.cols);
        grid.setRowCount(c.rows);
        grid.setDefaultColWidth(c.zoom);
        grid.setDefaultRowHeight(c.zoom);
        grid.setGridLines(c.lines);
        grid.setColor(c.background);
        grid.horizontalScrollBar()->setValue(c.left);
        grid.verticalScrollBar()->setValue(c.top);
        ASSERT_EQ(grid.leftCol(), c.left);
        ASSERT_EQ(grid.topRow(), c.top);
        auto cellColor = [](int col, int row) {
            return TColor(col * 5 % 256) | TColor(row * 7 % 256) << 8 | TColor(0x80) << 16;
        };
        // The current cell (0, 0) has its own test.
        const QRect currentArea = grid.cellRect(0, 0).adjusted(-1, -1, 1, 1);
        grid.onDrawCell = cellByCell([&](int col, int row, TColor& fill) {
            if (col != 0 || row != 0) {
                EXPECT_EQ(fill, c.background);
            }
            if ((col + row) % 3 == 0)
                return false;
            fill = cellColor(col, row);
            return true;
        });
        const QImage image = grid.viewport()->grab().toImage();
        const int pitch = c.zoom + (c.lines ? 1 : 0);
        int wrong = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int col = c.left + x / pitch;
                const int row = c.top + y / pitch;
                TColor want;
                if (currentArea.contains(x, y))
                    continue;
                if (col >= c.cols || row >= c.rows)
                    want = c.background;
                else if (x % pitch == c.zoom || y % pitch == c.zoom)
                    want = c.line;
                else
                    want = (col + row) % 3 == 0 ? c.background : cellColor(col, row);
                if ((image.pixel(x, y) & 0xFFFFFF) != (expectedRgb(want) & 0xFFFFFF) &&
                    wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// The current cell's 3-pixel outline and its inside, by what the owner made of its fill;
// the fixed colours also pin red to the low byte of a colour.
TEST(DrawGridRender, CurrentCellOutlineFollowsTheFill)
{
    struct Case {
        bool change;
        TColor fill;
        QColor outline;
    };
    DrawGrid probe;
    const Case cases[] = {
        {true, 0x000000, QColor(255, 0, 0)},    // black: pure red
        {true, 0xFF0000, QColor(255, 0, 255)},  // blue: magenta
        {true, 0x00FF00, QColor(255, 255, 0)},  // green: yellow
        {false, probe.highlightColor(), QColor(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.fill << " changed " << c.change);
        DrawGrid grid;
        grid.resize(120, 120);
        grid.show();
        grid.setDefaultColWidth(10);
        grid.setDefaultRowHeight(10);
        grid.setGridLines(true);
        grid.setCurrentCell(1, 1);
        TColor prepared = 0;
        grid.onDrawCell = cellByCell([&](int col, int row, TColor& fill) {
            if (col != 1 || row != 1)
                return false;
            prepared = fill;
            if (c.change)
                fill = c.fill;
            return c.change;
        });
        const QImage image = grid.viewport()->grab().toImage();
        EXPECT_EQ(prepared, grid.highlightColor());
        const QRect r = grid.cellRect(1, 1);
        const int midY = r.center().y();
        // One pixel outside the cell (on the lines around it) and one inside its edge;
        // the edge pixel itself may carry the focus rectangle.
        EXPECT_EQ(image.pixelColor(r.left() - 1, midY), c.outline);
        EXPECT_EQ(image.pixelColor(r.left() + 1, midY), c.outline);
        EXPECT_EQ(image.pixelColor(r.right() + 1, midY), c.outline);
        EXPECT_EQ(image.pixelColor(r.center().x(), r.top() - 1), c.outline);
        EXPECT_EQ(image.pixelColor(r.center().x(), r.bottom() + 1), c.outline);
        EXPECT_EQ(image.pixelColor(r.center()).rgb() & 0xFFFFFF,
                  expectedRgb(c.fill) & 0xFFFFFF);
        // Two pixels outside, the neighbours are untouched.
        EXPECT_EQ(image.pixelColor(r.left() - 2, midY), QColor(255, 255, 255));
    }
}

// With the focus, the current cell's edge carries a dotted rectangle that inverts the
// outline beneath it; without, the edge is plain outline.
TEST(DrawGridRender, FocusRectangleDotsTheCurrentCellsEdge)
{
    DrawGrid grid;
    grid.resize(120, 120);
    grid.setDefaultColWidth(10);
    grid.setDefaultRowHeight(10);
    grid.setCurrentCell(1, 1);
    grid.onDrawCell = cellByCell([](int, int, TColor& fill) {
        fill = 0x000000; // outline pure red
        return true;
    });
    grid.show();
    grid.activateWindow();
    grid.setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(grid.hasFocus());
    const QRect r = grid.cellRect(1, 1);
    auto edge = [&] {
        const QImage image = grid.viewport()->grab().toImage();
        std::string dots;
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, r.top());
            dots += c == QColor(255, 0, 0) ? 'o' : c == QColor(0, 255, 255) ? 'i' : '?';
        }
        return dots;
    };
    const std::string focused = edge();
    EXPECT_TRUE(focused == "ioioioioio" || focused == "oioioioioi") << focused;
    grid.clearFocus();
    EXPECT_EQ(edge(), "oooooooooo");
}

// A marked cell carries a dot of the opposite colour, a third of the cell in its middle,
// at every zoom, with or without lines, also on the current cell; other cells none.
TEST(DrawGridRender, MarkedCellsCarryADotOfTheOppositeColour)
{
    for (const int zoom : {2, 5, 11, 20}) {
        for (const bool lines : {false, true}) {
            SCOPED_TRACE(std::to_string(zoom) + (lines ? " with lines" : ""));
            DrawGrid grid;
            grid.resize(140, 140);
            grid.setColCount(4);
            grid.setRowCount(3);
            grid.setDefaultColWidth(zoom);
            grid.setDefaultRowHeight(zoom);
            grid.setGridLines(lines);
            grid.setCurrentCell(0, 1); // a marked cell
            const auto fillOf = [](int col, int) { return col == 3 ? TColor(0x3060A0) : TColor(0x000000); };
            const auto isMarked = [](int col, int row) { return (col + row) % 2 == 1 || col == 3; };
            grid.onDrawCell = [&](int row, int col, int count, TColor* fills, bool* changed, bool* marked) {
                for (int i = 0; i < count; ++i) {
                    fills[i] = fillOf(col + i, row);
                    changed[i] = true;
                    marked[i] = isMarked(col + i, row);
                }
            };
            grid.show();
            const QImage image = grid.viewport()->grab().toImage();
            const int dot = std::max(1, (zoom + 1) / 3);
            for (int row = 0; row < 3; ++row) {
                for (int col = 0; col < 4; ++col) {
                    // The current cell's outline reaches a pixel into its neighbours.
                    if (col <= 1 && row <= 2 && (col != 0 || row != 1))
                        continue;
                    const QRect cell = grid.cellRect(col, row);
                    const QRgb opposite = expectedRgb(fillOf(col, row) ^ 0xFFFFFF);
                    int dotPixels = 0;
                    for (int y = cell.top(); y <= cell.bottom(); ++y)
                        for (int x = cell.left(); x <= cell.right(); ++x)
                            dotPixels += image.pixel(x, y) == opposite;
                    EXPECT_EQ(dotPixels, isMarked(col, row) ? dot * dot : 0) << col << "," << row;
                    if (isMarked(col, row)) {
                        const QPoint middle = cell.topLeft() + QPoint((zoom - dot) / 2, (zoom - dot) / 2);
                        EXPECT_EQ(image.pixel(middle), opposite) << col << "," << row;
                    }
                }
            }
        }
    }
}

} // namespace
