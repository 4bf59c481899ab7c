// zarvel-cli export and import of the 1,000-frame generated item folder, next to their
// peer: reading each file and writing the other format with Qt's image codecs (BMP in, PNG
// out for export; PNG in, BMP out for import). Import of PNG files the bitmaps already show
// writes no bitmap; "Changed" imports files that each differ in one pixel, so every bitmap
// is written.

#include "GeneratedFolder.h"

#include "cli/PngTransfer.h"
#include "core/files/PTools.h"

#include <QImage>
#include <QImageWriter>
#include <QString>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

namespace {

const GeneratedFolder& folder()
{
    static const GeneratedFolder generated;
    return generated;
}

std::string scratch(const char* name)
{
    const std::string path = (std::filesystem::temp_directory_path() / name).string() + "/";
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

std::vector<std::string> filesOf(const std::string& dir, const char* mask)
{
    std::vector<std::string> files;
    zarvel::core::FindFiles(dir, mask, files);
    return files;
}

void BM_Export1000(benchmark::State& state)
{
    const std::string out = scratch("zarvel-bench-export");
    zarvel::cli::ExportOptions options;
    options.itemFolder = folder().root + "items/";
    options.outFolder = out;
    options.force = true;
    std::ostringstream said;
    for (auto _ : state)
        benchmark::DoNotOptimize(zarvel::cli::runExport(options, said, said));
}
BENCHMARK(BM_Export1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QtBmpToPng1000(benchmark::State& state)
{
    const std::string out = scratch("zarvel-bench-qt-png");
    const std::vector<std::string> files = filesOf(folder().root + "items/", "*.bmp");
    for (auto _ : state) {
        for (const std::string& file : files) {
            const QImage image(QString::fromStdString(file));
            // The compression export uses.
            QImageWriter writer(QString::fromStdString(out + zarvel::core::namePart(file) + ".png"), "png");
            writer.setCompression(1);
            writer.write(image);
        }
    }
}
BENCHMARK(BM_QtBmpToPng1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The exported PNG files, once; with `changed`, each with one pixel of another colour.
std::vector<std::string> pngs(bool changed)
{
    const std::string out = scratch(changed ? "zarvel-bench-pngs-changed" : "zarvel-bench-pngs");
    zarvel::cli::ExportOptions options;
    options.itemFolder = folder().root + "items/";
    options.outFolder = out;
    std::ostringstream said;
    zarvel::cli::runExport(options, said, said);
    std::vector<std::string> files = filesOf(out, "*.png");
    if (changed) {
        for (const std::string& file : files) {
            QImage image(QString::fromStdString(file));
            image = image.convertToFormat(QImage::Format_ARGB32);
            image.setPixel(10, 10, qRgba(0x30, 0xA0, 0x50, 255));
            image.save(QString::fromStdString(file));
        }
    }
    return files;
}

void importBench(benchmark::State& state, bool changed)
{
    const std::vector<std::string> files = pngs(changed);
    const std::string item = scratch("zarvel-bench-import");
    for (const std::string& file : filesOf(folder().root + "items/", "*.bmp"))
        std::filesystem::copy(file, item + zarvel::core::namePart(file));
    zarvel::cli::ImportOptions options;
    options.itemFolder = item;
    options.files = files;
    std::ostringstream said;
    for (auto _ : state) {
        state.PauseTiming();
        if (changed) // the bitmaps as they were, so that every run writes them
            for (const std::string& file : filesOf(folder().root + "items/", "*.bmp"))
                std::filesystem::copy(file, item + zarvel::core::namePart(file),
                                      std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
        benchmark::DoNotOptimize(zarvel::cli::runImport(options, said, said));
    }
}

void BM_Import1000(benchmark::State& state) { importBench(state, false); }
BENCHMARK(BM_Import1000)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_Import1000Changed(benchmark::State& state) { importBench(state, true); }
BENCHMARK(BM_Import1000Changed)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QtPngToBmp1000(benchmark::State& state)
{
    const std::vector<std::string> files = pngs(false);
    const std::string out = scratch("zarvel-bench-qt-bmp");
    for (auto _ : state) {
        for (const std::string& file : files) {
            const QImage image(QString::fromStdString(file));
            image.save(QString::fromStdString(out + zarvel::core::namePart(file) + ".bmp"), "bmp");
        }
    }
}
BENCHMARK(BM_QtPngToBmp1000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
