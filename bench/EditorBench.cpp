// One dab of the draw tool on a 400 x 400 item: from the grid's select-cell to the
// repainted grid and preview, at the start zoom and at zoom 20. Fifty strokes (drags over
// twenty cells with the 5-pixel pen) and fifty undos on a 16384 x 16384 item: the time of
// each event with its repaint, of each stroke and undo, and what the undo history grows by.
#include "QtBenchMain.h"

#include "core/bmp/Bitmap.h"
#include "core/bmp/Bmp.h"
#include "ui/Dialogs.h"
#include "ui/Unit1.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/FilenameEdit.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/SpeedButton.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace {

// A program folder whose puppy_f/ and items/ each list one frame "big" at centerX; the
// caller writes the two bitmaps.
void writeOneFrameLists(const std::string& root, int centerX)
{
    for (const char* folder : {"puppy_f/", "items/"}) {
        std::filesystem::create_directories(root + folder);
        std::ofstream(root + folder + std::string("liste.txt")) << "big\r\nCenterX: " << centerX << "\r\nCenterY: 0\r\n";
    }
}

// Shows the editor, loads the item list in root's items/ and its first frame.
void loadFirstFrame(zarvel::ui::TForm1& form, const std::string& root)
{
    form.show();
    form.FilenameEdit1->setText(QString::fromStdString(root + "items/liste.txt"));
    form.Button1->click();
    form.LoadItem(0);
}

void BM_DabOn400x400Item(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString() + "/";
    writeOneFrameLists(root, 200);
    zarvel::core::PixelFormat format;
    format.bitsPerPixel = 8;
    format.palette = {0x000000, 0xFFFFFF, 0x406080, 0x2040C0};
    zarvel::core::Bitmap item(400, 400, format);
    item.fillRect(0, 0, 400, 400, 0xFFFFFF);
    item.fillRect(50, 50, 350, 350, 0x2040C0);
    zarvel::core::writeBmpFile(item, root + "items/big.bmp");
    zarvel::core::writeBmpFile(item, root + "puppy_f/big.bmp");

    zarvel::ui::Dialogs dialogs;
    zarvel::ui::TForm1 form(root + "zarvel", dialogs);
    loadFirstFrame(form, root);
    while (form.DrawGrid1->defaultColWidth() < state.range(0))
        form.sbzoomin->click();
    form.sbDraw->click();
    int cell = 0;
    for (auto _ : state) {
        form.DrawGrid1->onSelectCell(cell % 60, cell % 50);
        ++cell;
    }
}
BENCHMARK(BM_DabOn400x400Item)->Arg(5)->Arg(20)->Unit(benchmark::kMicrosecond);

// A run-length 8-bit file of 64 bytes that declares a 16384 x 16384 item, all white.
void writeLargeItem(const std::string& path)
{
    std::vector<std::uint8_t> file(64, 0);
    const auto put32 = [&file](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + std::size_t(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, 64);
    put32(10, 62);
    put32(14, 40);
    put32(18, 16384);
    put32(22, 16384);
    file[26] = 1;
    file[28] = 8;
    file[30] = 1; // BI_RLE8
    put32(34, 2);
    put32(46, 2);
    put32(54, 0x00FFFFFF); // entry 0, which the skipped pixels take: white
    put32(58, 0x00000000);
    file[63] = 1; // end of bitmap
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

void BM_FiftyStrokesAndUndosOn16384Item(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString() + "/";
    writeOneFrameLists(root, 80);
    writeLargeItem(root + "items/big.bmp");
    zarvel::core::writeBmpFile(zarvel::core::Bitmap(160, 120, 0x808080), root + "puppy_f/big.bmp");

    zarvel::ui::Dialogs dialogs;
    zarvel::ui::TForm1 form(root + "zarvel", dialogs);
    loadFirstFrame(form, root);
    QCoreApplication::processEvents();
    form.sbPen3->click(); // width 5
    form.sbDraw->click();
    QWidget* viewport = form.DrawGrid1->viewport();
    const auto mouse = [&](QEvent::Type type, int col, int row) {
        const QPoint pos = form.DrawGrid1->cellRect(col, row).center();
        QMouseEvent event(type, pos, viewport->mapToGlobal(pos), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    };
    // Wall time, and this thread's processor time, which other programs on a loaded machine
    // do not inflate.
    using Clock = std::chrono::steady_clock;
    const auto threadMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    struct Times {
        double wall = 0, cpu = 0, slowestWall = 0, slowestCpu = 0;
        int count = 0;
        void add(double w, double c)
        {
            wall += w;
            cpu += c;
            slowestWall = std::max(slowestWall, w);
            slowestCpu = std::max(slowestCpu, c);
            ++count;
        }
    };
    Times events; // each press, move and release with its repaint
    Times strokes;
    Times undos;
    const auto timed = [&](Times& times, const auto& action) {
        const auto wall = Clock::now();
        const double cpu = threadMs();
        action();
        QCoreApplication::processEvents();
        times.add(std::chrono::duration<double, std::milli>(Clock::now() - wall).count(), threadMs() - cpu);
    };
    double historyGrowth = 0;
    for (auto _ : state) {
        const double historyBefore = double(form.ImageList1.storedBytes());
        for (int stroke = 0; stroke < 50; ++stroke) {
            // Twenty cells in one of three directions, from points spread over the view.
            int col = 10 + (stroke * 7) % 40;
            int row = 10 + (stroke * 11) % 40;
            const int dx = stroke % 3 - 1;
            timed(strokes, [&] {
                timed(events, [&] { mouse(QEvent::MouseButtonPress, col, row); });
                for (int cell = 0; cell < 20; ++cell, col += dx, ++row)
                    timed(events, [&] { mouse(QEvent::MouseMove, col, row); });
                timed(events, [&] { mouse(QEvent::MouseButtonRelease, col, row); });
            });
        }
        historyGrowth = double(form.ImageList1.storedBytes()) - historyBefore;
        for (int undo = 0; undo < 50; ++undo)
            timed(undos, [&] { form.sbundo->click(); });
    }
    state.counters["history_growth_bytes"] = historyGrowth;
    state.counters["event_mean_ms"] = events.wall / events.count;
    state.counters["event_slowest_ms"] = events.slowestWall;
    state.counters["event_mean_cpu_ms"] = events.cpu / events.count;
    state.counters["event_slowest_cpu_ms"] = events.slowestCpu;
    state.counters["stroke_mean_ms"] = strokes.wall / strokes.count;
    state.counters["stroke_mean_cpu_ms"] = strokes.cpu / strokes.count;
    state.counters["undo_mean_ms"] = undos.wall / undos.count;
    state.counters["undo_slowest_ms"] = undos.slowestWall;
    state.counters["undo_slowest_cpu_ms"] = undos.slowestCpu;
}
BENCHMARK(BM_FiftyStrokesAndUndosOn16384Item)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
