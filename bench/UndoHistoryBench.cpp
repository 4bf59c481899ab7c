// The undo history on a 16384 x 16384 8-bit item: 50 strokes of the 5-pixel pen, each a
// drag over 100 cells recorded cell by cell, then 50 undos and 50 redos. Reported: the bytes
// the history holds and the heap it grew by, the mean and slowest stroke, undo and redo; and
// one long diagonal stroke. The peer is the former snapshot of a press, a copy of the whole item.
#include "core/bmp/Bitmap.h"
#include "core/editing/PenTool.h"
#include "core/editing/UndoHistory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <malloc.h>

namespace {

using zarvel::core::Bitmap;
using zarvel::core::UndoHistory;

constexpr int kSize = 16384;
constexpr int kStrokes = 50;
constexpr int kCells = 100;

Bitmap& largeItem()
{
    static Bitmap item = [] {
        zarvel::core::PixelFormat format;
        format.bitsPerPixel = 8;
        for (int i = 0; i < 256; ++i)
            format.palette.push_back(zarvel::core::TColor(i * 0x010101));
        Bitmap bitmap(kSize, kSize, format);
        bitmap.fillRect(0, 0, kSize, kSize, 0xFFFFFF);
        return bitmap;
    }();
    return item;
}

// This thread's processor time: what a loaded machine's other programs do not inflate.
double threadMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

void BM_FiftyStrokesAndUndosOnLargeItem(benchmark::State& state)
{
    Bitmap& item = largeItem();
    double slowestStroke = 0;
    double slowestUndo = 0;
    double slowestRedo = 0;
    double strokeTotal = 0;
    double undoTotal = 0;
    double redoTotal = 0;
    std::size_t held = 0;
    std::size_t heap = 0;
    for (auto _ : state) {
        UndoHistory history;
        history.reset(item.width(), item.height());
        history.add(item);
        const std::size_t heapBefore = mallinfo2().uordblks;
        for (int stroke = 0; stroke < kStrokes; ++stroke) {
            const double start = threadMicroseconds();
            history.beginGesture();
            // Drags in eight directions from points spread over the item.
            const int dx = (stroke % 3) - 1;
            const int dy = ((stroke / 3) % 3) - 1;
            int col = 200 + (stroke * 2711) % (kSize - 400);
            int row = 200 + (stroke * 1637) % (kSize - 400);
            for (int cell = 0; cell < kCells; ++cell, col += dx, row += (dx == 0 && dy == 0) ? 1 : dy) {
                history.record(item, col - 2, row - 2, col + 2, row + 2);
                zarvel::core::paintPen(item, col, row, 5, stroke % 2 ? 0x000000 : 0x808080);
            }
            const double took = threadMicroseconds() - start;
            slowestStroke = std::max(slowestStroke, took);
            strokeTotal += took;
        }
        held = history.storedBytes();
        heap = mallinfo2().uordblks - heapBefore;
        while (!history.isEmpty()) {
            const double start = threadMicroseconds();
            history.undoInto(item);
            const double took = threadMicroseconds() - start;
            slowestUndo = std::max(slowestUndo, took);
            undoTotal += took;
        }
        while (history.canRedo()) {
            const double start = threadMicroseconds();
            history.redoInto(item);
            const double took = threadMicroseconds() - start;
            slowestRedo = std::max(slowestRedo, took);
            redoTotal += took;
        }
        // The next run starts from the unpainted item.
        while (!history.isEmpty())
            history.undoInto(item);
    }
    state.counters["history_bytes"] = double(held);
    state.counters["heap_growth_bytes"] = double(heap);
    const double runs = double(state.iterations()) * kStrokes;
    // Processor time of this thread per stroke, undo and redo.
    state.counters["mean_stroke_us"] = strokeTotal / runs;
    state.counters["mean_undo_us"] = undoTotal / runs;
    state.counters["mean_redo_us"] = redoTotal / runs;
    state.counters["slowest_stroke_us"] = slowestStroke;
    state.counters["slowest_undo_us"] = slowestUndo;
    state.counters["slowest_redo_us"] = slowestRedo;
}
BENCHMARK(BM_FiftyStrokesAndUndosOnLargeItem)->Unit(benchmark::kMillisecond);

// One long diagonal drag of the 5-pixel pen, recorded cell by cell: the gesture's rectangle
// grows with every cell, to 2003 x 2003 pixels.
void BM_LongDiagonalStrokeOnLargeItem(benchmark::State& state)
{
    constexpr int kLongCells = 2000;
    Bitmap& item = largeItem();
    for (auto _ : state) {
        UndoHistory history;
        history.reset(item.width(), item.height());
        history.add(item);
        history.beginGesture();
        for (int cell = 0; cell < kLongCells; ++cell) {
            const int at = 300 + cell;
            history.record(item, at - 2, at - 2, at + 2, at + 2);
            zarvel::core::paintPen(item, at, at, 5, 0x000000);
        }
        state.counters["history_bytes"] = double(history.storedBytes());
        history.undoInto(item);
    }
}
BENCHMARK(BM_LongDiagonalStrokeOnLargeItem)->Unit(benchmark::kMillisecond);

// The peer: what each press cost before, a copy of the whole item.
void BM_WholeItemCopyPerPress(benchmark::State& state)
{
    const Bitmap& item = largeItem();
    for (auto _ : state) {
        Bitmap copy = item;
        benchmark::DoNotOptimize(copy.bits());
    }
    state.counters["bytes_per_press"] = double(item.stride()) * item.height();
}
BENCHMARK(BM_WholeItemCopyPerPress)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
