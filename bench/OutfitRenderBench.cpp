// render --outfit of a 4-item outfit (--layer outfit: the dressed figure, both variants,
// with its JSON) against rendering the four items' layers (--layer item of the same pack
// with --outfit), and against those and the figure's layer (the five renders it replaces),
// each from an empty output folder, in a grid of whole cells and trimmed into an atlas, on
// one worker thread and on four. bench/outfit_ratios.sh prints the ratios of one run (target: at most
// 1.2x).
#include "cli/RenderRun.h"
#include "core/bmp/Bitmap.h"
#include "core/bmp/Bmp.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string kProgramFolder = std::string(ZARVEL_BINARY_DIR) + "/";

// A pack of four copies of the sample item, each moved a few pixels so they overlap in
// part and marked in a colour of its own (no two items share a picture, as in a real
// pack), and one outfit of them all (one behind the figure). Kept in the temporary folder.
const std::string& outfitPack()
{
    static const std::string root = [] {
        const std::string folder = (fs::temp_directory_path() / "zarvel-bench-outfit-pack-2").string() + "/";
        if (fs::exists(folder + "complete"))
            return folder;
        fs::remove_all(folder);
        int k = 0;
        for (const char* item : {"cape", "coat", "scarf", "hat"}) {
            const std::string to = folder + item + "/";
            fs::create_directories(to);
            fs::copy(kProgramFolder + "tep_kleider/kleid/", to, fs::copy_options::recursive);
            std::ifstream in(to + "liste.txt", std::ios::binary);
            std::string list{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            for (std::size_t at = 0; (at = list.find("CenterX: ", at)) != std::string::npos;) {
                at += 9;
                const std::size_t end = list.find('\r', at);
                list.replace(at, end - at, std::to_string(std::stoi(list.substr(at, end - at)) + 5 * k));
            }
            std::ofstream(to + "liste.txt", std::ios::binary) << list;
            for (const auto& entry : fs::directory_iterator(to)) {
                if (entry.path().extension() != ".bmp")
                    continue;
                zarvel::core::Bitmap bitmap = zarvel::core::readBmpFile(entry.path().string());
                bitmap.fillRect(0, 0, 3 + k, 2, zarvel::core::TColor(0x203040 + 0x301008 * unsigned(k)));
                zarvel::core::writeBmpFile(bitmap, entry.path().string());
            }
            ++k;
        }
        std::ofstream(folder + "zarvel-pack.toml") << "figure = \"" << kProgramFolder << "\"\n"
                                                   << "[outfits.winter]\n"
                                                      "items = [\"cape\", \"coat\", \"scarf\", \"hat\"]\n"
                                                      "behind = [\"cape\"]\n";
        std::ofstream(folder + "complete") << "";
        return folder;
    }();
    return root;
}

zarvel::cli::RenderOptions options(zarvel::core::Layer layer, const std::string& out, bool trim, int jobs)
{
    zarvel::cli::RenderOptions o;
    o.itemFolders = {outfitPack()};
    o.itemFolder = outfitPack();
    o.puppiesFolder = kProgramFolder;
    o.variants = {zarvel::core::Variant::Female, zarvel::core::Variant::Male};
    o.sheetPath = out + "atlas.png";
    o.jsonPath = out + "atlas.json";
    o.transparent = true;
    o.trim = trim;
    o.layer = layer;
    o.outfit = "winter";
    o.jobs = jobs;
    return o;
}

// Renders `layer` from an empty output folder at every iteration; with `withFigure`, the
// figure's layer too (of one item, keyed "figure/"), into a folder of its own.
void renderFresh(zarvel::core::Layer layer, const char* name, benchmark::State& state, bool withFigure = false)
{
    const bool trim = state.range(0) != 0;
    const int jobs = int(state.range(1));
    const std::string out = outfitPack() + name + std::to_string(trim) + "-" + std::to_string(jobs) + "/";
    zarvel::cli::RenderOptions figure = options(zarvel::core::Layer::Puppy, out + "figure/", trim, jobs);
    figure.itemFolders = {outfitPack() + "cape/"};
    figure.itemFolder = figure.itemFolders.front();
    figure.prefix = "figure";
    figure.outfit.clear();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        std::ostringstream errors;
        if (zarvel::cli::runRender(options(layer, out, trim, jobs), errors) != 0
            || (withFigure && zarvel::cli::runRender(figure, errors) != 0)) {
            state.SkipWithError(errors.str().c_str());
            return;
        }
    }
}

void BM_RenderOutfitLayer(benchmark::State& state)
{
    renderFresh(zarvel::core::Layer::Outfit, "out-outfit-", state);
}
BENCHMARK(BM_RenderOutfitLayer)->ArgNames({"trim", "jobs"})->ArgsProduct({{0, 1}, {1, 4}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderItemLayers(benchmark::State& state)
{
    renderFresh(zarvel::core::Layer::Item, "out-items-", state);
}
BENCHMARK(BM_RenderItemLayers)->ArgNames({"trim", "jobs"})->ArgsProduct({{0, 1}, {1, 4}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The four items' layers and the figure's: the five renders the outfit's layer replaces.
void BM_RenderItemAndFigureLayers(benchmark::State& state)
{
    renderFresh(zarvel::core::Layer::Item, "out-five-", state, true);
}
BENCHMARK(BM_RenderItemAndFigureLayers)->ArgNames({"trim", "jobs"})->ArgsProduct({{0, 1}, {1, 4}})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
