// zarvel-cli on the 1,000-frame generated folder: render --variant both --sheet (PNG
// written; a full run each time, without the record and build cache of the run before),
// against bench/pillow_sheet_peer.py doing the same; check, against only reading the files
// it reads. bench/cli_ratios.sh runs both and prints the ratios.
#include "GeneratedFolder.h"
#include "QtBenchMain.h"

#include "cli/Check.h"
#include "cli/RenderRun.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace {

void BM_RenderBothSheet1000(benchmark::State& state)
{
    static GeneratedFolderBothVariants folder;
    zarvel::cli::RenderOptions options;
    options.itemFolder = folder.root + "items/";
    options.puppiesFolder = folder.root;
    options.variants = {zarvel::core::Variant::Female, zarvel::core::Variant::Male};
    options.sheetPath = folder.root + "cli-sheet.png";
    for (auto _ : state) {
        if (!timeFullRender(state, options))
            return;
    }
    state.counters["frames"] = 2.0 * kFrames;
}
BENCHMARK(BM_RenderBothSheet1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Check1000(benchmark::State& state)
{
    static GeneratedFolderBothVariants folder;
    for (auto _ : state) {
        const zarvel::cli::CheckReport report = zarvel::cli::checkItemFolder(folder.root + "items/", folder.root);
        if (report.frames != kFrames || report.errors() != 0) {
            state.SkipWithError("the check did not take 1,000 sound frames");
            return;
        }
        benchmark::DoNotOptimize(report.findings.size());
    }
}
BENCHMARK(BM_Check1000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor of check: reading every file it reads once (three anchor lists, the item's and
// both puppies' bitmaps of every frame), the plainest way.
void BM_ReadCheckedFiles1000(benchmark::State& state)
{
    static GeneratedFolderBothVariants folder;
    std::vector<char> buffer(1 << 20);
    const auto readAll = [&buffer](const std::string& path) { benchmark::DoNotOptimize(readPlain(path, buffer)); };
    for (auto _ : state) {
        for (const char* sub : {"items/", "puppy_f/", "puppy_m/"})
            readAll(folder.root + sub + "liste.txt");
        for (int k = 0; k < kFrames; ++k) {
            const std::string name = "frame_" + std::to_string(k) + ".bmp";
            for (const char* sub : {"items/", "puppy_f/", "puppy_m/"})
                readAll(folder.root + sub + name);
        }
    }
}
BENCHMARK(BM_ReadCheckedFiles1000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
