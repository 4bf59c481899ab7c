// Building a pack: render --trim of a generated pack on 1 to 8 worker threads, a run with
// nothing changed and one with one item changed against the full build and against
// rendering that item alone, and the page area of the stable atlas against a fresh packing.
// bench/pack_build_ratios.sh prints the ratios of one run.
#include "cli/RenderRun.h"
#include "core/bmp/Bitmap.h"
#include "core/bmp/Bmp.h"
#include "core/operations/FramePlan.h"
#include "core/operations/Refit.h"
#include "sheet/StableLayout.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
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
        : root((fs::temp_directory_path() / ("zarvel-bench-build-pack-" + std::to_string(count))).string() + "/"), items(count)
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
// changes of one item each (its 13 frames resized, some removed, some added); with
// `animations`, each item's frames are three animations, placed together as the atlas does.
void BM_StableLayoutArea(benchmark::State& state)
{
    const int items = int(state.range(0));
    const int steps = int(state.range(1));
    const bool animations = state.range(2) != 0;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> side(16, 72);
    std::vector<zarvel::sheet::CellSize> cells;
    for (int i = 0; i < items; ++i)
        for (int f = 0; f < 13; ++f)
            cells.push_back({"i" + std::to_string(i) + "/" + std::to_string(f), side(random), side(random),
                             animations ? "i" + std::to_string(i) + "/a" + std::to_string(f / 5) : std::string()});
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
// (600 items after 20 changes with animations, 1.020x when measured, takes some 16 s: left out.)
BENCHMARK(BM_StableLayoutArea)
    ->ArgsProduct({{60, 600}, {1, 20}, {0}})
    ->Args({60, 1, 1})
    ->Args({60, 20, 1})
    ->Args({600, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The sample figure twice, before and after: walk_3 of both variants moved 2 right and 1 up
// (its anchors), for the refit of a pack.
struct MovedFigure {
    std::string before = (fs::temp_directory_path() / "zarvel-bench-figure-before").string() + "/";
    std::string after = (fs::temp_directory_path() / "zarvel-bench-figure-after").string() + "/";

    MovedFigure()
    {
        for (const std::string* figure : {&before, &after})
            for (const char* variant : {"puppy_f", "puppy_m"}) {
                fs::create_directories(*figure + variant);
                fs::copy(kProgramFolder + variant, *figure + variant,
                         fs::copy_options::recursive | fs::copy_options::overwrite_existing);
            }
        for (const char* variant : {"puppy_f/", "puppy_m/"}) {
            std::ifstream in(after + variant + "liste.txt", std::ios::binary);
            std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::size_t key = list.find("walk:3");
            const std::size_t x = list.find("CenterX: ", key) + 9;
            const std::size_t y = list.find("CenterY: ", key) + 9;
            const int cy = std::stoi(list.substr(y, list.find('\r', y) - y));
            list.replace(y, list.find('\r', y) - y, std::to_string(cy + 1));
            const int cx = std::stoi(list.substr(x, list.find('\r', x) - x));
            list.replace(x, list.find('\r', x) - x, std::to_string(cx - 2));
            std::ofstream(after + variant + "liste.txt", std::ios::binary) << list;
        }
    }
};

std::vector<std::string> itemFolders(const GeneratedPack& generated)
{
    std::vector<std::string> folders;
    for (int k = 0; k < generated.items; ++k)
        folders.push_back(generated.item(k));
    return folders;
}

// The refit of every item of a pack after one frame of the figure moved: planned (every
// list read, the moved ones made) and written to temporary files beside the lists.
void BM_RefitPack(benchmark::State& state)
{
    const GeneratedPack& generated = pack(int(state.range(0)));
    static const MovedFigure figure;
    const zarvel::core::RefitRequest request{figure.before, figure.after, itemFolders(generated), std::nullopt};
    for (auto _ : state) {
        const zarvel::core::RefitPlan refit = zarvel::core::planRefit(request);
        if (refit.itemsMoved != std::size_t(generated.items)) {
            state.SkipWithError("the refit does not move every item");
            return;
        }
        for (const zarvel::core::PlannedFile& file : refit.plan.files)
            std::ofstream(file.path + ".bench", std::ios::binary) << *file.newBytes;
    }
}
BENCHMARK(BM_RefitPack)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: reading the files the refit reads (every item's list and bitmap names, the
// figure's lists and bitmaps before and after) and writing the lists it changes.
void BM_RefitPackFilesAlone(benchmark::State& state)
{
    const GeneratedPack& generated = pack(int(state.range(0)));
    static const MovedFigure figure;
    std::vector<char> buffer(1 << 20);
    const auto read = [&](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        in.read(buffer.data(), std::streamsize(buffer.size()));
        return std::size_t(in.gcount());
    };
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const std::string* folder : {&figure.before, &figure.after})
            for (const char* variant : {"puppy_f/", "puppy_m/"})
                for (const auto& entry : fs::directory_iterator(*folder + variant))
                    bytes += read(entry.path().string());
        for (int k = 0; k < generated.items; ++k) {
            for (const auto& entry : fs::directory_iterator(generated.item(k)))
                benchmark::DoNotOptimize(entry.path().filename().string());
            const std::size_t size = read(generated.item(k) + "liste.txt");
            bytes += size;
            std::ofstream(generated.item(k) + "liste.txt.bench", std::ios::binary).write(buffer.data(), std::streamsize(size));
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_RefitPackFilesAlone)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv); // the PNG writer's plug-ins
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
