// Building an animation of 1,000 frames from a generated item folder of 1,000 sprite-size
// frames (with 1,000-block anchor lists), through the range dialog's OK: total time and
// the memory the build takes at its peak, against the raw size of the frames.
#include "GeneratedFolder.h"
#include "QtBenchMain.h"

#include "core/bmp/Bitmap.h"
#include "core/bmp/Bmp.h"
#include "ui/Dialogs.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/controls/FilenameEdit.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/SpeedButton.h"

#include <QPushButton>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Confirms the range dialog with the whole list.
struct WholeRange : zarvel::ui::Dialogs {
    int execModal(QDialog& dialog) override
    {
        auto& range = dynamic_cast<zarvel::ui::TForm2&>(dialog);
        range.ListBox1->setItemIndex(0);
        range.ListBox2->setItemIndex(range.ListBox2->rowCount() - 1);
        return zarvel::ui::TForm2::mrOk;
    }
    void showError(QWidget*, const QString& text) override { errors << text; }
    QStringList errors;
};

long statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}

void BM_BuildAnimation1000(benchmark::State& state)
{
    static GeneratedFolder folder;
    WholeRange dialogs;
    zarvel::ui::TForm1 form(folder.root + "zarvel", dialogs);
    form.show();
    form.FilenameEdit1->setText(QString::fromStdString(folder.root + "items/liste.txt"));
    form.Button1->click();

    const long before = statusKiB("VmRSS:");
    long peak = 0;
    for (auto _ : state) {
        form.SpeedButton4->click();
        peak = std::max(peak, statusKiB("VmHWM:"));
    }
    if (!dialogs.errors.isEmpty() || form.ImageList2.count() != kFrames) {
        state.SkipWithError("the build did not take 1,000 frames");
        return;
    }
    const double raw = double(kFrames) * 161 * 121 * 4;
    state.counters["frames"] = double(form.ImageList2.count());
    state.counters["peak_MiB"] = double(peak - before) / 1024.0;
    state.counters["peak_over_raw"] = double(peak - before) * 1024.0 / raw;
}
BENCHMARK(BM_BuildAnimation1000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor: only reading the files that the 1,000 switches read (two bitmaps and four
// anchor lists each), the plainest way.
void BM_ReadFilesOnly1000(benchmark::State& state)
{
    static GeneratedFolder folder;
    std::vector<char> buffer(1 << 20);
    const auto readAll = [&buffer](const std::string& path) { benchmark::DoNotOptimize(readPlain(path, buffer)); };
    for (auto _ : state) {
        for (int k = 0; k < kFrames; ++k) {
            const std::string name = "frame_" + std::to_string(k) + ".bmp";
            for (int list = 0; list < 2; ++list) {
                readAll(folder.root + "items/liste.txt");
                readAll(folder.root + "puppy_f/liste.txt");
            }
            readAll(folder.root + "puppy_f/" + name);
            readAll(folder.root + "items/" + name);
        }
    }
}
BENCHMARK(BM_ReadFilesOnly1000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
