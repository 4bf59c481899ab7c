// Full repaints of the magnified grid as the editor shows it (425 x 449 widget, cells
// decided from an item bitmap), next to the limit: one nearest-neighbour scaled
// QPainter::drawImage over the same viewport area with the same pitch.

#include "QtBenchMain.h"

#include "core/bmp/Bitmap.h"
#include "ui/controls/DrawGrid.h"

#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QWidget>

#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

#include <cstdlib>

using zarvel::core::Bitmap;
using zarvel::core::TColor;
using zarvel::ui::DrawGrid;

namespace {

constexpr int kWidth = 425;
constexpr int kHeight = 449;

// Sprite-like content: colour runs with white (empty) gaps between them.
Bitmap makeItem(int side)
{
    Bitmap item(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if ((x / 7 + y / 5) % 3 != 0)
                item.setPixel(x, y, zarvel::core::rgb(std::uint8_t(x * 3), std::uint8_t(y * 5),
                                                      std::uint8_t((x ^ y) & 0xF0)));
    return item;
}

// The grid as the editor sets it up: cell size `zoom`, lines on at zoom 5, the cell
// colour read from the item wherever its pixel is not white (unless `decide` is false:
// then the grid's own work alone is measured, every cell in the background colour).
void setUpGrid(DrawGrid& grid, const Bitmap& item, int zoom, bool decide = true)
{
    grid.resize(kWidth, kHeight);
    grid.setColCount(item.width());
    grid.setRowCount(item.height());
    grid.setDefaultColWidth(zoom);
    grid.setDefaultRowHeight(zoom);
    grid.setGridLines(zoom >= 5 && zoom < 20);
    if (decide) {
        grid.onDrawCell = [&item, pixels = std::vector<TColor>(std::size_t(item.width()))](
                              int row, int col, int count, TColor* fills, bool* changed, bool* marked) mutable {
            count = std::min(count, item.width() - col);
            item.readSpan(row, col, count, pixels.data());
            for (int i = 0; i < count; ++i) {
                const TColor pixel = pixels[std::size_t(i)];
                if (pixel != zarvel::core::clWhite) {
                    fills[i] = pixel;
                    changed[i] = true;
                    marked[i] = pixel == zarvel::core::clBlack;
                }
            }
        };
    }
    grid.show();
    QApplication::processEvents();
}

void BM_GridRepaint(benchmark::State& state)
{
    const Bitmap item = makeItem(int(state.range(0)));
    DrawGrid grid;
    setUpGrid(grid, item, int(state.range(1)));
    for (auto _ : state)
        grid.repaintNow();
    state.counters["cols"] = grid.visibleColCount();
    state.counters["rows"] = grid.visibleRowCount();
}

void BM_GridRepaintOwnWork(benchmark::State& state)
{
    const Bitmap item = makeItem(int(state.range(0)));
    DrawGrid grid;
    setUpGrid(grid, item, int(state.range(1)), false);
    for (auto _ : state)
        grid.repaintNow();
}

// Paints one small image scaled over its whole area, nothing else.
class ScaledImageView : public QWidget {
public:
    QImage image;
    int pitch = 1;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(QRect(0, 0, image.width() * pitch, image.height() * pitch), image);
    }
};

void BM_ScaledImageLimit(benchmark::State& state)
{
    const int zoom = int(state.range(1));
    // The same viewport as the grid's.
    const Bitmap item = makeItem(int(state.range(0)));
    DrawGrid grid;
    setUpGrid(grid, item, zoom);
    const QSize area = grid.viewport()->size();
    const int pitch = zoom + (grid.gridLines() ? 1 : 0);

    ScaledImageView view;
    view.setAttribute(Qt::WA_OpaquePaintEvent);
    view.pitch = pitch;
    view.image = QImage((area.width() + pitch - 1) / pitch, (area.height() + pitch - 1) / pitch,
                        QImage::Format_RGB32);
    for (int y = 0; y < view.image.height(); ++y)
        for (int x = 0; x < view.image.width(); ++x)
            view.image.setPixel(x, y, qRgb(x * 3, y * 5, (x ^ y) & 0xF0));
    view.resize(area);
    view.show();
    QApplication::processEvents();
    for (auto _ : state)
        view.repaint();
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int side : {64, 400})
        for (int zoom : {2, 5, 20})
            b->Args({side, zoom});
    b->ArgNames({"cells", "zoom"});
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_GridRepaint)->Apply(sizes);
BENCHMARK(BM_GridRepaintOwnWork)->Apply(sizes);
BENCHMARK(BM_ScaledImageLimit)->Apply(sizes);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    return runQtBenchmarks(argc, argv);
}
