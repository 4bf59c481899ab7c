// Switching from a small item to a 16384 x 16384 8-bit one (256 MB of storage) as a click
// on its row does, up to the window's first paint of it (preview, grid, item image):
// uncompressed (argument 0), and a run-length file of 2 MB that declares the same 2^28
// pixels (argument 1). Reported: the processor time of one switch with its paint, every
// thread of the process counted ("CPU"), of which "paint_cpu_s" the paint alone, and the
// peak memory the switch adds, as a ratio to the item's storage ("peak_per_storage"; the
// budget is 1.1 plus 50 MB, "peak_over_budget_MB" is how far the peak stays under it when
// negative).
#include "QtBenchMain.h"

#include "core/bmp/Bitmap.h"
#include "core/bmp/Bmp.h"
#include "ui/Dialogs.h"
#include "ui/Unit1.h"
#include "ui/controls/FilenameEdit.h"
#include "ui/controls/ListBox.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 16384;

// Resident and peak resident memory of this process, in bytes, from /proc/self/status.
std::int64_t statusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stoll(line.substr(key.size())) * 1024;
    return 0;
}

double processSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Restarts the peak resident count at the present resident size.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void writeItem(const std::string& path, int side)
{
    zarvel::core::PixelFormat format;
    format.bitsPerPixel = 8;
    for (int i = 0; i < 256; ++i)
        format.palette.push_back(zarvel::core::TColor(i * 0x010203) & 0xFFFFFF);
    format.palette[0] = zarvel::core::clBlack;
    format.palette[255] = zarvel::core::clWhite;
    zarvel::core::Bitmap item(side, side, format);
    item.fillRect(0, 0, side, side, zarvel::core::clWhite);
    for (int k = 0; k < 64; ++k)
        item.fillRect(k * side / 64, k * side / 128, k * side / 64 + side / 32, side - k * side / 128, format.palette[std::size_t(k * 3)]);
    zarvel::core::writeBmpFile(item, path);
}

// 2^28 pixels in runs of 255, a row of stripes each.
void writeRunLengthItem(const std::string& path, int side)
{
    std::vector<std::uint8_t> out(54 + 1024, 0);
    const auto put = [&](std::size_t at, std::uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
    out[0] = 'B';
    out[1] = 'M';
    put(10, 54 + 1024);
    put(14, 40);
    put(18, std::uint32_t(side));
    put(22, std::uint32_t(side));
    put(26, 1 | (8 << 16));
    put(30, 1);
    for (int i = 0; i < 256; ++i)
        put(54 + 4 * std::size_t(i), std::uint32_t(i * 0x010203) & 0xFFFFFF);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; x += 255) {
            out.push_back(std::uint8_t(std::min(255, side - x)));
            out.push_back(std::uint8_t((x / 255 + y / 64) & 0xFF));
        }
        out.push_back(0);
        out.push_back(y + 1 == side ? 1 : 0);
    }
    put(2, std::uint32_t(out.size()));
    put(34, std::uint32_t(out.size() - 54 - 1024));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

void BM_SwitchToLargeItem(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString() + "/";
    for (const char* folder : {"puppy_f/", "items/"}) {
        std::filesystem::create_directories(root + folder);
        std::ofstream(root + folder + std::string("liste.txt"))
            << "big\r\nCenterX: 20\r\nCenterY: 0\r\nsmall\r\nCenterX: 20\r\nCenterY: 0\r\n";
        writeItem(root + folder + "small.bmp", 40);
    }
    writeItem(root + "puppy_f/big.bmp", 40);
    if (state.range(0) == 0)
        writeItem(root + "items/big.bmp", kSide);
    else
        writeRunLengthItem(root + "items/big.bmp", kSide);
    const double storage = double(zarvel::core::Bitmap::strideFor(kSide, 8)) * kSide;

    zarvel::ui::Dialogs dialogs;
    zarvel::ui::TForm1 form(root + "zarvel", dialogs);
    form.show();
    form.FilenameEdit1->setText(QString::fromStdString(root + "items/liste.txt"));
    form.Button1->click();
    double worstPeak = 0;
    double paintSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        form.ListBox1->setItemIndex(1); // the small item
        form.ListBox1Click();
        form.repaint();
        QCoreApplication::processEvents();
        const std::int64_t before = statusBytes("VmRSS");
        resetPeak();
        state.ResumeTiming();
        form.ListBox1->setItemIndex(0);
        form.handle([&] { form.ListBox1Click(); });
        const double painted = processSeconds();
        form.repaint(); // every control, the preview, grid and item image among them
        QCoreApplication::processEvents();
        paintSeconds += processSeconds() - painted;
        state.PauseTiming();
        worstPeak = std::max(worstPeak, double(statusBytes("VmHWM") - before));
        state.ResumeTiming();
    }
    form.LoadItem(1);
    state.counters["storage_MB"] = storage / 1e6;
    state.counters["peak_MB"] = worstPeak / 1e6;
    state.counters["peak_per_storage"] = worstPeak / storage;
    state.counters["peak_over_budget_MB"] = (worstPeak - (1.1 * storage + 50e6)) / 1e6;
    state.counters["paint_cpu_s"] = paintSeconds / double(state.iterations());
}
BENCHMARK(BM_SwitchToLargeItem)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
