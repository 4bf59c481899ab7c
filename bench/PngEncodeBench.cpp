// Encoding the PNG of a sheet: the program's encoder (palette or filtered rows, zlib's
// highest level, a palette tried unfiltered and filtered; on one thread and on eight) against the writer it replaced
// (Qt's PNG writer at zlib level 1). Sheets of the bundled sample item, both variants,
// transparent, at scale 1 and 3, and a frame-sized image of many colours.
#include <benchmark/benchmark.h>

#include "sheet/PngEncoder.h"
#include "cli/RenderRun.h"

#include <QBuffer>
#include <QImageWriter>

#include <sstream>

namespace {

QImage sampleSheet(int scale)
{
    zarvel::cli::RenderOptions options;
    options.itemFolder = std::string(ZARVEL_BINARY_DIR) + "/tep_kleider/kleid/";
    options.puppiesFolder = std::string(ZARVEL_BINARY_DIR) + "/";
    options.variants = {zarvel::core::Variant::Female, zarvel::core::Variant::Male};
    options.transparent = true;
    options.scale = scale;
    std::ostringstream errors;
    return zarvel::sheet::renderSheet(options, errors).image;
}

QImage manyColours()
{
    QImage image(322, 121, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (x / 40 + y / 30) % 3 == 0 ? 0u : qRgb(x * 255 / 322, y * 2, (x + 2 * y) & 0xFF));
    return image;
}

QImage imageOf(int which)
{
    return which == 0 ? sampleSheet(1) : which == 1 ? sampleSheet(3) : manyColours();
}

void BM_PngEncoder(benchmark::State& state)
{
    const QImage image = imageOf(int(state.range(0)));
    std::size_t size = 0;
    for (auto _ : state)
        size = zarvel::sheet::encodePng(image, int(state.range(1))).size();
    state.counters["bytes"] = double(size);
}
// On 1 and on 8 threads (the same bytes).
BENCHMARK(BM_PngEncoder)->ArgsProduct({{0, 1, 2}, {1, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QtPngLevel1(benchmark::State& state)
{
    const QImage image = imageOf(int(state.range(0)));
    std::size_t size = 0;
    for (auto _ : state) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setQuality(80);
        writer.write(image);
        size = std::size_t(png.size());
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_QtPngLevel1)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
