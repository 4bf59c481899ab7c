// Switching to an item of the bundled sample (LoadItem), next to only reading the same
// two BMP files and two anchor lists from disk. Both from a warm file cache.
#include "QtBenchMain.h"

#include "ui/Dialogs.h"
#include "ui/Unit1.h"
#include "ui/controls/FilenameEdit.h"
#include "ui/controls/ListBox.h"

#include <QFile>
#include <QPushButton>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string kProgram = std::string(ZARVEL_BINARY_DIR) + "/zarvel";
const std::string kItems = std::string(ZARVEL_BINARY_DIR) + "/tep_kleider/kleid/";
const std::string kPuppies = std::string(ZARVEL_BINARY_DIR) + "/puppy_f/";

// The bytes of a file, read the plainest way: open, size, one read, close.
std::vector<char> readAll(const std::string& path)
{
    std::vector<char> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        std::fseek(file, 0, SEEK_END);
        bytes.resize(static_cast<std::size_t>(std::ftell(file)));
        std::fseek(file, 0, SEEK_SET);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);
    }
    return bytes;
}

void BM_LoadItem(benchmark::State& state)
{
    zarvel::ui::Dialogs dialogs;
    zarvel::ui::TForm1 form(kProgram, dialogs);
    form.show();
    form.FilenameEdit1->setText(QString::fromStdString(kItems + "liste.txt"));
    form.Button1->click();
    const int rows = form.ListBox1->rowCount();
    if (rows == 0) {
        state.SkipWithError("the bundled sample is missing; build the project first");
        return;
    }
    int row = 0;
    for (auto _ : state) {
        form.LoadItem(row);
        row = (row + 1) % rows;
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_LoadItem)->Unit(benchmark::kMicrosecond);

void BM_ReadFilesOnly(benchmark::State& state)
{
    std::vector<std::string> names;
    for (int i = 1; i <= 8; ++i)
        names.push_back("walk_" + std::to_string(i) + ".bmp");
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& name = names[i++ % names.size()];
        benchmark::DoNotOptimize(readAll(kItems + name));
        benchmark::DoNotOptimize(readAll(kPuppies + name));
        benchmark::DoNotOptimize(readAll(kItems + "liste.txt"));
        benchmark::DoNotOptimize(readAll(kPuppies + "liste.txt"));
    }
}
BENCHMARK(BM_ReadFilesOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
