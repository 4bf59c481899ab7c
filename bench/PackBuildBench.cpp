// Building a pack: render --trim of a generated pack on 1 to 8 worker threads, a run with
// nothing changed and one with one item changed against the full build and against
// rendering that item alone, and the page area of the stable atlas against a fresh packing.
// bench/pack_build_ratios.sh prints the ratios of one run.
#include "cli/Render.h"
#include "core/Bitmap.h"
#include "core/Bmp.h"
#include "sheet/StableLayout.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::string kProgramFolder = std::string(ZARVEL_BINARY_DIR) + "/";

// A pack of `items` copies of the sample item, each with a mark of its own colour so that no
// two share a picture, on the sample figure. Kept in the temporary folder between runs.
struct GeneratedPack {
    std::string root;
    int items;

    explicit GeneratedPack(int count)
        : root((fs::temp_directory_path() / ("zarvel-bench-pack-" + std::to_string(count))).string() + "/"), items(count)
    {
        if (fs::exists(root + "complete"))
            return;
        fs::create_directories(root);
        std::ofstream(root + "zarvel-pack.toml") << "figure = \"" << kProgramFolder << "\"\n";
        for (int k = 0; k < count; ++k) {
            const std::string folder = item(k);
            fs::create_directories(folder);
            fs::copy(kProgramFolder + "tep_kleider/kleid/", folder,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
            mark(k, 0);
        }
        std::ofstream(root + "complete") << "";
    }

    std::string item(int k) const { return root + "items/i" + std::to_string(k) + "/"; }

    // Marks every frame of item k with its colour, `depth` pixels below the item.
    void mark(int k, int depth) const
    {
        const zarvel::core::TColor ink = zarvel::core::TColor(0x101010 + 0x030507 * unsigned(k % 40) + unsigned(k / 40));
        for (const auto& entry : fs::directory_iterator(item(k))) {
            if (entry.path().extension() != ".bmp")
                continue;
            const zarvel::core::Bitmap original = zarvel::core::readBmpFile(kProgramFolder + "tep_kleider/kleid/"
                                                                            + entry.path().filename().string());
            zarvel::core::Bitmap bitmap = zarvel::core::bitmapLike(original, original.width(), original.height() + depth + 2);
            bitmap.fillRect(0, 0, bitmap.width(), bitmap.height(), zarvel::core::clWhite);
            for (int y = 0; y < original.height(); ++y)
                for (int x = 0; x < original.width(); ++x)
                    bitmap.setPixel(x, y, original.pixel(x, y));
            bitmap.fillRect(0, bitmap.height() - 2, 2, bitmap.height(), ink);
            zarvel::core::writeBmpFile(bitmap, entry.path().string());
        }
    }
};

const GeneratedPack& pack(int items)
{
    static std::map<int, std::unique_ptr<GeneratedPack>> packs;
    auto& made = packs[items];
    if (!made)
        made = std::make_unique<GeneratedPack>(items);
    return *made;
}

zarvel::cli::RenderOptions trimmed(const std::string& path, const std::string& out, int jobs)
{
    zarvel::cli::RenderOptions options;
    options.itemFolders = {path};
    options.itemFolder = path;
    options.puppiesFolder = kProgramFolder;
    options.sheetPath = out + "atlas.png";
    options.jsonPath = out + "atlas.json";
    options.transparent = true;
    options.trim = true;
    options.jobs = jobs;
    return options;
}

bool render(const zarvel::cli::RenderOptions& options, benchmark::State& state)
{
    std::ostringstream errors;
    if (zarvel::cli::runRender(options, errors) == 0)
        return true;
    state.SkipWithError(errors.str().c_str());
    return false;
}

// A full build from an empty cache on `jobs` threads.
void BM_RenderPack(benchmark::State& state)
{
    const GeneratedPack& generated = pack(int(state.range(0)));
    const std::string out = generated.root + "out-full/";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        if (!render(trimmed(generated.root, out, int(state.range(1))), state))
            return;
    }
    state.counters["items"] = generated.items;
}
BENCHMARK(BM_RenderPack)->ArgsProduct({{60}, {1, 2, 4, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();

// A run with nothing changed since the one before.
void BM_RenderNoOp(benchmark::State& state)
{
    const GeneratedPack& generated = pack(int(state.range(0)));
    const std::string out = generated.root + "out-noop/";
    if (!render(trimmed(generated.root, out, 0), state))
        return;
    for (auto _ : state)
        if (!render(trimmed(generated.root, out, 0), state))
            return;
}
BENCHMARK(BM_RenderNoOp)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();

// A run after one item changed (its frames a pixel taller each time, so each run changes it).
void BM_RenderOneChanged(benchmark::State& state)
{
    const GeneratedPack& generated = pack(int(state.range(0)));
    const std::string out = generated.root + "out-one/";
    if (!render(trimmed(generated.root, out, 0), state))
        return;
    int depth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        generated.mark(7, ++depth % 20);
        state.ResumeTiming();
        if (!render(trimmed(generated.root, out, 0), state))
            return;
    }
    generated.mark(7, 0);
}
BENCHMARK(BM_RenderOneChanged)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();

// That item rendered alone, from an empty cache: the peer of the run above.
void BM_RenderOneItemAlone(benchmark::State& state)
{
    const GeneratedPack& generated = pack(int(state.range(0)));
    const std::string out = generated.root + "out-alone/";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        if (!render(trimmed(generated.item(7), out, 1), state))
            return;
    }
}
BENCHMARK(BM_RenderOneItemAlone)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();

// The stable layout's page area against a fresh packing of the same cells, after `steps`
// changes of one item each (its 13 frames resized, some removed, some added).
void BM_StableLayoutArea(benchmark::State& state)
{
    const int items = int(state.range(0));
    const int steps = int(state.range(1));
    std::mt19937 random(7);
    std::uniform_int_distribution<int> side(16, 72);
    std::vector<zarvel::sheet::CellSize> cells;
    for (int i = 0; i < items; ++i)
        for (int f = 0; f < 13; ++f)
            cells.push_back({"i" + std::to_string(i) + "/" + std::to_string(f), side(random), side(random)});
    double ratio = 0;
    for (auto _ : state) {
        std::vector<zarvel::sheet::CellSize> now = cells;
        zarvel::sheet::Layout layout = zarvel::sheet::packCells(now, 4096, 4096);
        for (int s = 0; s < steps; ++s) {
            const int item = int(random() % unsigned(items));
            for (zarvel::sheet::CellSize& cell : now)
                if (cell.key.rfind("i" + std::to_string(item) + "/", 0) == 0) {
                    cell.width = side(random);
                    cell.height = side(random);
                }
            layout = zarvel::sheet::placeCells(now, layout, 4096, 4096);
        }
        const zarvel::sheet::Layout fresh = zarvel::sheet::packCells(now, 4096, 4096);
        ratio = double(layout.area()) / double(fresh.area());
    }
    state.counters["area_ratio"] = ratio;
}
BENCHMARK(BM_StableLayoutArea)->ArgsProduct({{60, 600}, {1, 20}})->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv); // the PNG writer's plug-ins
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
