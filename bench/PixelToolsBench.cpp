// Fill of a whole 4096 x 4096 item's area next to one pass over its pixels (the colour
// replacement, which reads and writes every pixel once), on the usual 8-bit storage and
// on 32 bits.

#include "core/bmp/Bitmap.h"
#include "core/editing/PixelTools.h"

#include <benchmark/benchmark.h>

using namespace zarvel::core;

namespace {

constexpr int kSide = 4096;

Bitmap makeItem(int bitsPerPixel)
{
    PixelFormat format;
    format.bitsPerPixel = bitsPerPixel;
    if (bitsPerPixel == 8)
        format.palette = {clWhite, clRed, clBlue};
    Bitmap item(kSide, kSide, format);
    item.fillRect(0, 0, kSide, kSide, clWhite);
    // A few closed shapes the fill runs round, as a sprite's outline would make it.
    for (int i = 0; i < 16; ++i) {
        const int x = 100 + 240 * i;
        item.fillRect(x, 200, x + 120, 201, clBlue);
        item.fillRect(x, 200, x + 1, 3900, clBlue);
    }
    return item;
}

void BM_Fill(benchmark::State& state)
{
    Bitmap item = makeItem(static_cast<int>(state.range(0)));
    TColor colors[] = {clRed, clWhite};
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(floodFill(item, 0, 0, colors[i]));
        i ^= 1;
    }
}
BENCHMARK(BM_Fill)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_OnePass(benchmark::State& state)
{
    Bitmap item = makeItem(static_cast<int>(state.range(0)));
    TColor colors[] = {clRed, clWhite};
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(item.replaceColor(colors[i ^ 1], colors[i]));
        i ^= 1;
    }
}
BENCHMARK(BM_OnePass)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
