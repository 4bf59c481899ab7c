// Saving a move into a 100,000-line anchor list (writeCenters: read afresh, the new bytes,
// temporary file, flush to storage, rename) against reading that list once (ReadCenter of
// the same frame), in a folder on disk (/tmp/zarvel-bench-anchors/) and in one in memory
// (/dev/shm/zarvel-bench-anchors/, where the flush costs nothing); and the new bytes alone,
// computed in memory; and, for comparison, the same bytes saved without the writer. The
// frame's block stands in the middle of the list.
#include "core/anchors/AnchorList.h"
#include "core/anchors/AnchorListWrite.h"
#include "core/files/SafeFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

constexpr int kLines = 100000;
const std::string kFrame = "walk_16666.bmp"; // the block of line 49,998

std::string listText()
{
    std::string text;
    for (int block = 0; block < kLines / 3; ++block) {
        text += "walk:" + std::to_string(block) + "\r\nCenterX: " + std::to_string(block % 97) + "\r\nCenterY: "
            + std::to_string(-(block % 31)) + "\r\n";
    }
    return text + "# end\r\n";
}

// The folder with a fresh list, made once per run.
const std::string& prepared(const std::string& folder)
{
    static std::set<std::string> made;
    if (made.insert(folder).second) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "liste.txt", std::ios::binary | std::ios::trunc) << listText();
    }
    return folder;
}

void BM_ReadList(benchmark::State& state, const std::string& folder)
{
    const std::string& dir = prepared(folder);
    for (auto _ : state)
        benchmark::DoNotOptimize(zarvel::core::ReadCenterX(dir, kFrame));
}
BENCHMARK_CAPTURE(BM_ReadList, disk, std::string("/tmp/zarvel-bench-anchors/"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReadList, memory, std::string("/dev/shm/zarvel-bench-anchors/"))->Unit(benchmark::kMicrosecond);

void BM_SaveMove(benchmark::State& state, const std::string& folder)
{
    const std::string& dir = prepared(folder);
    int x = 0;
    for (auto _ : state) {
        ++x; // each save writes other digits, one more at every power of ten
        zarvel::core::writeCenters(dir, kFrame, {x, -x}, zarvel::core::ProtectedFiles());
    }
    if (zarvel::core::ReadCenterX(dir, kFrame) != x)
        state.SkipWithError("the list does not read back to the value saved");
}
BENCHMARK_CAPTURE(BM_SaveMove, disk, std::string("/tmp/zarvel-bench-anchors/"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SaveMove, memory, std::string("/dev/shm/zarvel-bench-anchors/"))->Unit(benchmark::kMicrosecond);

// What any save of a list this long costs without the writer: the same bytes replaced
// through writeFileSafely (temporary file, flush, rename), and, for the floor of a rewrite,
// written over a copy in place with no flush at all (not a safe save).
void BM_SafeWriteOnly(benchmark::State& state, const std::string& folder)
{
    const std::string path = prepared(folder) + "copy.txt";
    const std::string text = listText();
    for (auto _ : state)
        zarvel::core::writeFileSafely(path, text, zarvel::core::ProtectedFiles());
}
BENCHMARK_CAPTURE(BM_SafeWriteOnly, disk, std::string("/tmp/zarvel-bench-anchors/"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SafeWriteOnly, memory, std::string("/dev/shm/zarvel-bench-anchors/"))
    ->Unit(benchmark::kMicrosecond);

void BM_PlainWriteOnly(benchmark::State& state, const std::string& folder)
{
    const std::string path = prepared(folder) + "copy.txt";
    const std::string text = listText();
    for (auto _ : state)
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}
BENCHMARK_CAPTURE(BM_PlainWriteOnly, disk, std::string("/tmp/zarvel-bench-anchors/"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlainWriteOnly, memory, std::string("/dev/shm/zarvel-bench-anchors/"))
    ->Unit(benchmark::kMicrosecond);

void BM_NewBytesOnly(benchmark::State& state)
{
    const std::string text = listText();
    int x = 0;
    for (auto _ : state) {
        ++x;
        benchmark::DoNotOptimize(zarvel::core::anchorListWithCenters(std::string_view(text), kFrame, {x, -x}));
    }
}
BENCHMARK(BM_NewBytesOnly)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
