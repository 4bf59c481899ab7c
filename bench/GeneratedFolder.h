#pragma once

#include "cli/Check.h"
#include "cli/OutputRecord.h"
#include "cli/RenderRun.h"
#include "core/bmp/Bitmap.h"
#include "core/bmp/Bmp.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads a file the plainest way, with one fread into `buffer`: the floor the benchmarks
// compare file-reading work against. Returns the bytes read.
inline std::size_t readPlain(const std::string& path, std::vector<char>& buffer)
{
    std::size_t total = 0;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        total = std::fread(buffer.data(), 1, buffer.size(), file);
        std::fclose(file);
    }
    return total;
}

constexpr int kFrames = 1000;

// Removes what a render whose first output is `primaryOutput` keeps for the next one (the
// record of its outputs and the build cache beside it), so that the next render composes
// and writes everything, as a first run does.
inline void forgetEarlierRender(const std::string& primaryOutput)
{
    const std::filesystem::path record = zarvel::cli::recordPathFor(primaryOutput);
    std::filesystem::remove(record);
    std::filesystem::remove_all(record.parent_path() / ".zarvel-cache");
}

// A full render: what runRender does on a first run, timed, every earlier run's record and
// cache removed untimed before it. Fails the benchmark and returns false when the render
// fails or takes an item from the cache.
inline bool timeFullRender(benchmark::State& state, const zarvel::cli::RenderOptions& options)
{
    state.PauseTiming();
    forgetEarlierRender(!options.sheetPath.empty() ? options.sheetPath : options.gifPath);
    state.ResumeTiming();
    std::ostringstream errors;
    zarvel::cli::RenderSummary summary;
    if (zarvel::cli::runRender(options, errors, {}, &summary) != 0) {
        state.SkipWithError(errors.str().c_str());
        return false;
    }
    if (summary.composed != summary.items) {
        state.SkipWithError("the render took items from the build cache");
        return false;
    }
    return true;
}

// Whether check finds no error in an item folder of `frames` frames against the puppies in
// `puppiesFolder`: a benchmark's set-up fails otherwise, so that no benchmark times frames
// that fail (or are placed at 0 for want of their keys).
inline bool checksWithoutErrors(const std::string& itemFolder, const std::string& puppiesFolder, int frames)
{
    const zarvel::cli::CheckReport report = zarvel::cli::checkItemFolder(itemFolder, puppiesFolder);
    return report.frames == frames && report.errors() == 0;
}

using zarvel::core::Bitmap;
using zarvel::core::PixelFormat;

// The program folder with puppy_f/ and items/, 1,000 frames each (or `frames`). Writing
// 2,000 files takes seconds, so the folder is kept in the temporary folder and reused by
// later runs.
struct GeneratedFolder {
    int frames;
    std::string root;

    explicit GeneratedFolder(int frameCount = kFrames)
        : frames(frameCount)
        , root((std::filesystem::temp_directory_path() / ("zarvel-bench-animation-" + std::to_string(frameCount)))
                   .string()
               + "/")
    {
        if (std::filesystem::exists(root + "complete"))
            return;
        PixelFormat format;
        format.bitsPerPixel = 8;
        format.palette = {0x000000, 0xFFFFFF, 0x406080, 0x2040C0, 0x30A050, 0x808080};
        for (const char* folder : {"puppy_f/", "items/"}) {
            std::filesystem::create_directories(root + folder);
            std::ofstream list(root + folder + std::string("liste.txt"), std::ios::binary);
            const bool puppy = folder[0] == 'p';
            for (int k = 0; k < frames; ++k) {
                Bitmap bitmap(puppy ? 50 : 40, puppy ? 60 : 48, format);
                bitmap.fillRect(0, 0, bitmap.width(), bitmap.height(), 0xFFFFFF);
                bitmap.fillRect(4, 4, bitmap.width() - 4, bitmap.height() - 4, puppy ? 0x808080 : 0x000000);
                bitmap.fillRect(6, 6 + k % 8, bitmap.width() - 6, bitmap.height() - 6, puppy ? 0x406080 : 0x2040C0);
                const std::string name = "frame_" + std::to_string(k);
                zarvel::core::writeBmpFile(bitmap, root + folder + name + ".bmp");
                list << "frame:" << k << "\r\nCenterX: " << (puppy ? 25 : 20) << "\r\nCenterY: " << (puppy ? 0 : 8)
                     << "\r\n";
            }
        }
        std::ofstream(root + "complete") << "";
    }
};

// The generated folder with a male variant too (the female frames again), for the
// programs that compose both.
struct GeneratedFolderBothVariants : GeneratedFolder {
    explicit GeneratedFolderBothVariants(int frameCount = kFrames) : GeneratedFolder(frameCount)
    {
        if (std::filesystem::exists(root + "complete_m"))
            return;
        std::filesystem::create_directories(root + "puppy_m");
        for (const auto& entry : std::filesystem::directory_iterator(root + "puppy_f"))
            std::filesystem::copy_file(entry.path(), root + "puppy_m/" + entry.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
        std::ofstream(root + "complete_m") << "";
    }
};

} // namespace
