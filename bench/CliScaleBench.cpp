// How check and render --trim grow with the frames of an item folder: the generated folder
// of 1,000 frames against one of 10,000, both variants. Their work grows ten times, and so
// should their time; bench/cli_scale_ratios.sh runs both sizes and prints the ratios.
#include "GeneratedFolder.h"
#include "QtBenchMain.h"

#include "cli/Check.h"
#include "cli/RenderRun.h"

#include <map>
#include <memory>
#include <sstream>

namespace {

// One generated folder for each size, made at its first use and kept for the other
// benchmarks of that size. Its set-up fails when check finds an error in it (its items'
// pure black, which the editor shows as empty, is meant and only warned about): timing
// frames that fail would time the failures.
const GeneratedFolderBothVariants* checkedFolder(benchmark::State& state)
{
    static std::map<int, std::unique_ptr<GeneratedFolderBothVariants>> folders;
    const int frames = int(state.range(0));
    auto& folder = folders[frames];
    if (!folder)
        folder = std::make_unique<GeneratedFolderBothVariants>(frames);
    if (!checksWithoutErrors(folder->root + "items/", folder->root, frames)) {
        state.SkipWithError("the generated folder does not check clean");
        return nullptr;
    }
    return folder.get();
}

void BM_Check(benchmark::State& state)
{
    const GeneratedFolderBothVariants* folder = checkedFolder(state);
    if (!folder)
        return;
    for (auto _ : state) {
        const zarvel::cli::CheckReport report = zarvel::cli::checkItemFolder(folder->root + "items/", folder->root);
        benchmark::DoNotOptimize(report.findings.size());
    }
    state.counters["frames"] = double(folder->frames);
}
BENCHMARK(BM_Check)->ArgName("frames")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// render --variant both --background transparent --trim --sheet --json: composed, trimmed,
// packed into pages of at most 4096 pixels each way, written; a full run each time (no
// record nor build cache of the run before).
void BM_RenderTrim(benchmark::State& state)
{
    const GeneratedFolderBothVariants* folder = checkedFolder(state);
    if (!folder)
        return;
    zarvel::cli::RenderOptions options;
    options.itemFolder = folder->root + "items/";
    options.itemFolders = {options.itemFolder};
    options.puppiesFolder = folder->root;
    options.variants = {zarvel::core::Variant::Female, zarvel::core::Variant::Male};
    options.transparent = true;
    options.trim = true;
    options.sheetPath = folder->root + "cli-trimmed.png";
    options.jsonPath = folder->root + "cli-trimmed.json";
    for (auto _ : state) {
        if (!timeFullRender(state, options))
            return;
    }
    state.counters["frames"] = 2.0 * folder->frames;
}
BENCHMARK(BM_RenderTrim)->ArgName("frames")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
