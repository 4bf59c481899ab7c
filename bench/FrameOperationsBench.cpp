// Each frame operation on the 1,000 frames of the generated folder (planned and written all
// or nothing), next to reading and safely writing (writeFileSafely) the files it changes:
// move (the list), recolour (every bitmap), copy item (every other bitmap), fit (the list;
// also next to reading every file it reads, since it reads two thousand bitmaps to write
// one list). Each run works on its own copy of the items, so the shared folder stays as
// generated; each iteration changes the files again (back and forth).
#include "GeneratedFolder.h"

#include "core/files/FileBytes.h"
#include "core/bmp/Bmp.h"
#include "core/files/Failure.h"
#include "core/operations/FrameApply.h"
#include "core/operations/FrameOperations.h"
#include "core/files/PTools.h"
#include "core/files/SafeFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace zarvel::core;

// A fresh copy of the generated items beside the puppies.
struct OperationFolder {
    GeneratedFolder generated;
    std::string items = generated.root + "ops-items/";
    std::vector<std::string> rows;

    OperationFolder()
    {
        std::filesystem::remove_all(items);
        std::filesystem::copy(generated.root + "items", items);
        std::vector<std::string> files;
        FindFiles(items, "*.bmp", files);
        for (const std::string& file : files)
            rows.push_back(namePart(file));
    }
    ~OperationFolder() { std::filesystem::remove_all(items); }

    FrameSelection selection() const { return {items, generated.root, rows}; }
};

// What the peer does for a set of files: read each, then replace each safely with its bytes.
void readAndWriteSafely(const std::vector<std::string>& paths)
{
    std::vector<FileBytes> contents;
    contents.reserve(paths.size());
    for (const std::string& path : paths)
        contents.push_back(readRegularFile(path, failures::cannotOpenFile));
    for (std::size_t k = 0; k < paths.size(); ++k)
        writeFileSafely(paths[k], contents[k].view(), ProtectedFiles());
}

void commitOrFail(benchmark::State& state, const FramePlan& plan)
{
    if (!plan.canCommit() || plan.files.empty()) {
        state.SkipWithError(plan.canCommit() ? "nothing to write" : plan.problems.front().c_str());
        return;
    }
    commitPlan(plan);
}

void BM_Move(benchmark::State& state)
{
    OperationFolder folder;
    int step = 1;
    for (auto _ : state) {
        commitOrFail(state, planMove(folder.selection(), step, 0));
        step = -step;
    }
}
BENCHMARK(BM_Move)->Unit(benchmark::kMillisecond);

void BM_MovePeer(benchmark::State& state)
{
    OperationFolder folder;
    for (auto _ : state)
        readAndWriteSafely({folder.items + "liste.txt"});
}
BENCHMARK(BM_MovePeer)->Unit(benchmark::kMillisecond);

void BM_Recolour(benchmark::State& state)
{
    OperationFolder folder;
    TColor from = 0x2040C0;
    TColor to = 0x30A050;
    for (auto _ : state) {
        commitOrFail(state, planRecolour(folder.selection(), from, to));
        std::swap(from, to);
    }
}
BENCHMARK(BM_Recolour)->Unit(benchmark::kMillisecond);

// Copies frame_0's and frame_1's items in turn into every other frame: the two sources are
// left out of the rows, so that each copy changes every target (a source among the targets
// would take the other's pixels, and copying it back would change nothing).
void BM_CopyItem(benchmark::State& state)
{
    OperationFolder folder;
    FrameSelection selection = folder.selection();
    const std::vector<std::string> sources = {"frame_0.bmp", "frame_1.bmp"};
    selection.rows.erase(std::remove_if(selection.rows.begin(), selection.rows.end(),
                                        [&](const std::string& row) {
                                            return std::find(sources.begin(), sources.end(), row) != sources.end();
                                        }),
                         selection.rows.end());
    std::size_t source = 0;
    for (auto _ : state) {
        commitOrFail(state, planCopy(selection, {sources[source]}).plan);
        source = 1 - source;
    }
}
BENCHMARK(BM_CopyItem)->Unit(benchmark::kMillisecond);

// Recolour and copy change every item bitmap (copy all but its two sources, which is two
// files fewer: within the noise).
void BM_BitmapsPeer(benchmark::State& state)
{
    OperationFolder folder;
    std::vector<std::string> paths;
    for (const std::string& row : folder.rows)
        paths.push_back(folder.items + row);
    for (auto _ : state)
        readAndWriteSafely(paths);
}
BENCHMARK(BM_BitmapsPeer)->Unit(benchmark::kMillisecond);

// Applies a stripe across frame_0's item (not written to it) to every other frame, in two
// colours by turns so that each iteration changes every target; next to BM_BitmapsPeer.
void BM_ApplyChanges(benchmark::State& state)
{
    OperationFolder folder;
    FrameSelection selection = folder.selection();
    selection.rows.erase(std::remove(selection.rows.begin(), selection.rows.end(), "frame_0.bmp"), selection.rows.end());
    Bitmap stripes[2] = {readBmpFile(folder.items + "frame_0.bmp"), readBmpFile(folder.items + "frame_0.bmp")};
    const TColor colours[2] = {0x2040C0, 0x30A050};
    for (int k = 0; k < 2; ++k)
        stripes[k].fillRect(0, 2, stripes[k].width(), 4, colours[k]);
    int turn = 0;
    for (auto _ : state) {
        ApplyRequest request;
        request.source = "frame_0.bmp";
        request.edited = stripes[turn];
        commitOrFail(state, planApply(selection, request));
        turn = 1 - turn;
    }
}
BENCHMARK(BM_ApplyChanges)->Unit(benchmark::kMillisecond);

void BM_Fit(benchmark::State& state)
{
    OperationFolder folder;
    int source = 0;
    for (auto _ : state) {
        commitOrFail(state, planFit(folder.selection(), {"frame_" + std::to_string(source) + ".bmp"}));
        source = 1 - source;
    }
}
BENCHMARK(BM_Fit)->Unit(benchmark::kMillisecond);

// Fit reads every item bitmap, every puppy bitmap and both lists, and writes the list.
void BM_FitReadPeer(benchmark::State& state)
{
    OperationFolder folder;
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        for (const std::string& row : folder.rows) {
            benchmark::DoNotOptimize(readPlain(folder.items + row, buffer));
            benchmark::DoNotOptimize(readPlain(folder.generated.root + "puppy_f/" + row, buffer));
        }
        benchmark::DoNotOptimize(readPlain(folder.generated.root + "puppy_f/liste.txt", buffer));
        readAndWriteSafely({folder.items + "liste.txt"});
    }
}
BENCHMARK(BM_FitReadPeer)->Unit(benchmark::kMillisecond);

// The editor's undo of an operation: every file it wrote compared with what it wrote (another
// program may have changed one since), then written back, against the operation itself
// (BM_CopyItem, and the operation and its undo as one iteration here): the undo is to cost
// at most what the operation cost.
void BM_CopyItemUndo(benchmark::State& state)
{
    OperationFolder folder;
    for (auto _ : state) {
        state.PauseTiming();
        const FramePlan plan = planCopy(folder.selection(), {"frame_0.bmp"}).plan;
        commitOrFail(state, plan);
        const FramePlan undo = undoPlan(plan);
        state.ResumeTiming();
        if (!filesChangedOnDisk(undo).empty()) {
            state.SkipWithError("a file changed under the benchmark");
            break;
        }
        commitPlan(undo);
    }
}
BENCHMARK(BM_CopyItemUndo)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
