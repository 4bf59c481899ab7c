// check of a generated pack of 600 items x 13 frames: one process on 1, 2, 4 and 8 worker
// threads (in-process, the output written to memory); against reading every file the check
// reads; against today's CI loop, 15 processes of the one-folder check at a time; and the
// peak memory of a pack's check process for 600 and for 1,800 items (the same peak means the
// memory is bounded by the items in flight, not by the pack). bench/pack_ratios.sh prints
// the ratios.
#include "cli/Check.h"
#include "cli/Options.h"
#include "core/files/PTools.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kFramesPerItem = 13;

// The pack: figure/ (the sample puppies with a 13th frame, sit_5) and `items` copies of the
// sample coat with its sit_5. Kept in the temporary folder and reused by later runs.
struct GeneratedPack {
    std::string root;

    explicit GeneratedPack(int items)
        : root((fs::temp_directory_path() / ("zarvel-bench-pack-" + std::to_string(items))).string() + "/")
    {
        if (fs::exists(root + "complete"))
            return;
        fs::remove_all(root);
        const std::string binary = ZARVEL_BINARY_DIR "/";
        for (const char* variant : {"puppy_f", "puppy_m"}) {
            fs::create_directories(root + "figure");
            fs::copy(binary + variant, root + "figure/" + variant, fs::copy_options::recursive);
            fs::copy_file(root + "figure/" + variant + "/sit_4.bmp", root + "figure/" + variant + "/sit_5.bmp");
            appendBlock(root + "figure/" + variant + "/liste.txt", "sit:4", "sit:5");
        }
        std::FILE* pack = std::fopen((root + "zarvel-pack.toml").c_str(), "wb");
        std::fputs("figure = \"figure\"\n", pack);
        std::fclose(pack);
        const std::string model = root + "model/";
        fs::copy(binary + "tep_kleider/kleid", model, fs::copy_options::recursive);
        fs::copy_file(model + "sit_4.bmp", model + "sit_5.bmp");
        appendBlock(model + "liste.txt", "sit:4", "sit:5");
        fs::create_directories(root + "items");
        for (int i = 0; i < items; ++i)
            fs::copy(model, root + "items/coat_" + std::to_string(i), fs::copy_options::recursive);
        fs::remove_all(model);
        std::fclose(std::fopen((root + "complete").c_str(), "wb"));
    }

    // Appends a block for `key` with the values of `like`'s block.
    static void appendBlock(const std::string& list, const std::string& like, const std::string& key)
    {
        std::string text;
        if (std::FILE* in = std::fopen(list.c_str(), "rb")) {
            char buffer[4096];
            for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
                text.append(buffer, got);
            std::fclose(in);
        }
        const std::size_t at = text.find(like + "\r\n");
        std::size_t end = at;
        for (int line = 0; line < 3; ++line)
            end = text.find('\n', end) + 1;
        std::string block = text.substr(at, end - at);
        block.replace(0, like.size(), key);
        if (!text.empty() && text.back() != '\n')
            text += "\r\n";
        text += block;
        std::FILE* out = std::fopen(list.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }

    std::vector<std::string> itemFolders() const
    {
        std::vector<std::string> folders;
        for (const auto& entry : fs::directory_iterator(root + "items"))
            folders.push_back(entry.path().string() + "/");
        return folders;
    }
};

GeneratedPack& pack600()
{
    static GeneratedPack pack(600);
    return pack;
}

void BM_PackCheck(benchmark::State& state)
{
    GeneratedPack& pack = pack600();
    zarvel::cli::CheckOptions options;
    options.paths = {pack.root};
    options.jobs = int(state.range(0));
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        if (zarvel::cli::runCheck(options, "", out, err) != 0 || out.str().find("600 items, 7,800 frames checked: 0 errors") != 0) {
            state.SkipWithError(("the check did not pass 600 sound items: " + out.str().substr(0, 300)).c_str());
            return;
        }
    }
    state.counters["jobs"] = double(state.range(0));
    state.counters["frames"] = 600.0 * kFramesPerItem;
}
BENCHMARK(BM_PackCheck)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The floor: every file the check reads, read once the plainest way (each item's list and
// bitmaps, and the figure's lists and bitmaps that each item's check reads again).
void BM_ReadPackFiles(benchmark::State& state)
{
    GeneratedPack& pack = pack600();
    const std::vector<std::string> items = pack.itemFolders();
    std::vector<std::string> names;
    zarvel::core::FindFiles(pack.root + "figure/puppy_f/", "*.bmp", names);
    for (std::string& name : names)
        name = zarvel::core::namePart(name);
    std::vector<char> buffer(1 << 20);
    const auto read = [&](const std::string& path) {
        if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
            benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), file));
            std::fclose(file);
        }
    };
    for (auto _ : state) {
        for (const std::string& item : items) {
            for (const std::string& folder : {item, pack.root + "figure/puppy_f/", pack.root + "figure/puppy_m/"}) {
                read(folder + "liste.txt");
                for (const std::string& name : names)
                    read(folder + name);
            }
        }
    }
}
BENCHMARK(BM_ReadPackFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Runs zarvel-cli with the arguments; returns the process, or 0.
pid_t spawnCli(std::vector<std::string> args)
{
    static const std::string cli = ZARVEL_BINARY_DIR "/zarvel-cli";
    args.insert(args.begin(), cli);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? 0 : pid;
}

// Today's CI loop: one process of the one-folder check per item, 15 at a time.
void BM_Processes15OneFolderEach(benchmark::State& state)
{
    GeneratedPack& pack = pack600();
    const std::vector<std::string> items = pack.itemFolders();
    const std::string puppies = pack.root + "figure/";
    for (auto _ : state) {
        std::size_t next = 0;
        int running = 0;
        bool failed = false;
        while (next < items.size() || running > 0) {
            while (running < 15 && next < items.size()) {
                if (spawnCli({"check", items[next++], "--puppies", puppies}) == 0)
                    failed = true;
                else
                    ++running;
            }
            int status = 0;
            if (::wait(&status) > 0) {
                --running;
                failed = failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
            }
        }
        if (failed) {
            state.SkipWithError("a one-folder check failed");
            return;
        }
    }
}
BENCHMARK(BM_Processes15OneFolderEach)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The peak resident memory of one pack check process on 4 threads, for 600 and 1,800 items.
void BM_PackCheckPeakMemory(benchmark::State& state)
{
    static GeneratedPack pack1800(1800);
    GeneratedPack& pack = state.range(0) == 600 ? pack600() : pack1800;
    long peakKb = 0;
    for (auto _ : state) {
        const pid_t pid = spawnCli({"check", pack.root, "--jobs", "4"});
        int status = 0;
        struct rusage usage {};
        if (pid == 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the pack check failed");
            return;
        }
        peakKb = std::max(peakKb, usage.ru_maxrss);
    }
    state.counters["items"] = double(state.range(0));
    state.counters["peak_rss_kb"] = double(peakKb);
}
BENCHMARK(BM_PackCheckPeakMemory)->Arg(600)->Arg(1800)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
