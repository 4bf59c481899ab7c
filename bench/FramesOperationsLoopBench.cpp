// The editor's event loop during an operation on every frame of the generated folder, with
// the Frames view shown: a move of all selected frames, a copy of the edited frame's item, a
// fit to the puppy, a colour replaced and the edited frame's changes applied (planned,
// previewed, then written on the key), each followed by its undo. For each, the longest
// single pass of the main thread's event loop from the click that starts it until every
// picture of the Frames view is shown again (how long an event may have to wait), and the
// wall times of the operation and of its undo.
#include "GeneratedFolder.h"
#include "QtBenchMain.h"

#include "ui/Dialogs.h"
#include "ui/FramesCanvas.h"
#include "ui/BackgroundJob.h"
#include "ui/FramesView.h"
#include "ui/Unit1.h"
#include "ui/controls/ColorSwatch.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/FilenameEdit.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/SpeedButton.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

using zarvel::ui::FramesView;
using zarvel::ui::TForm1;

// Dialogs that never block: a failure or a report is kept for the benchmark to tell.
struct QuietDialogs : zarvel::ui::Dialogs {
    QString failure;
    void showError(QWidget*, const QString& text) override { failure = text; }
    void showReport(QWidget*, const QString&, const QString&) override {}
};

// The first `frames` frames of the generated folder, both puppies, copied into a temporary
// folder that the operations write to (the generated one stays as it is for other programs).
struct OperationsFolder {
    QTemporaryDir dir;
    std::string root = dir.path().toStdString() + "/";

    explicit OperationsFolder(int frames)
    {
        const GeneratedFolderBothVariants generated;
        for (const char* folder : {"items/", "puppy_f/", "puppy_m/"}) {
            std::filesystem::create_directories(root + folder);
            for (int k = 0; k < frames; ++k) {
                const std::string name = "frame_" + std::to_string(k) + ".bmp";
                std::filesystem::copy_file(generated.root + folder + name, root + folder + name);
            }
            // Each frame's block is its key line and two anchor lines.
            std::ifstream in(generated.root + folder + "liste.txt", std::ios::binary);
            std::ofstream out(root + folder + "liste.txt", std::ios::binary);
            std::string line;
            for (int lines = 0; lines < 3 * frames && std::getline(in, line); ++lines)
                out << line << '\n';
        }
    }
};

// This thread's processor time in ms, which other programs on a loaded machine do not
// inflate as they do the wall time.
double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// What one run of the event loop saw: its longest pass in wall time and in the main
// thread's processor time, its wall time, and the time until the worker ended.
struct LoopRun {
    double longestPassMs = 0;
    double longestPassCpuMs = 0;
    double wallMs = 0;
    double workMs = 0;
};

// A timer of 1 ms runs through the event loop from `start` (run in a pass of its own, as a
// click runs) until the operation's work ended and every picture of the view is shown again;
// the longest gap between two of its ticks bounds the longest pass from above.
LoopRun runOperation(TForm1& form, const std::function<void()>& start, const std::function<void()>& confirm = {})
{
    FramesView& view = *form.Frames;
    const auto settled = [&] { return !form.FramesWork->isRunning() && view.pendingPictures() == 0; };
    QEventLoop loop;
    QElapsedTimer clock;
    LoopRun run;
    qint64 lastTick = 0;
    double lastTickCpu = threadMs();
    qint64 workEnded = -1;
    qint64 settledSince = -1;
    bool started = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        run.longestPassMs = std::max(run.longestPassMs, double(now - lastTick) / 1e6);
        lastTick = now;
        const double cpu = threadMs();
        run.longestPassCpuMs = std::max(run.longestPassCpuMs, cpu - lastTickCpu);
        lastTickCpu = cpu;
        if (!started)
            return;
        // A preview waits for its key: pressed as soon as it shows.
        if (confirm && form.isApplyPreviewShown() && !form.FramesWork->isRunning()) {
            confirm();
            return;
        }
        if (workEnded < 0 && !form.FramesWork->isRunning())
            workEnded = now;
        if (!settled()) {
            settledSince = -1;
            return;
        }
        if (settledSince < 0)
            settledSince = now;
        // Some more passes, for the file watcher's late news of the written files.
        if (now - settledSince > 30'000'000)
            loop.quit();
    });
    QTimer::singleShot(0, &loop, [&] {
        start();
        started = true;
    });
    clock.start();
    ticker.start();
    loop.exec();
    run.wallMs = double(settledSince) / 1e6;
    run.workMs = double(workEnded) / 1e6;
    return run;
}

// The editor on `frames` frames with the Frames view shown, every picture in, the first
// frame edited and every frame selected.
struct OpenEditor {
    OperationsFolder folder;
    QuietDialogs dialogs;
    TForm1 form{folder.root + "zarvel", dialogs};

    explicit OpenEditor(int frames) : folder(frames)
    {
        form.FilenameEdit1->setText(QString::fromStdString(folder.root + "items/liste.txt"));
        form.Button1->click();
        form.show();
        form.ListBox1->setItemIndex(0);
        form.ListBox1->onClick();
        form.BtnFrames->click();
        QCoreApplication::processEvents();
        while (form.Frames->pendingPictures() > 0)
            QCoreApplication::processEvents();
        form.Frames->canvas()->selectAll();
    }
};

enum Operation { kMove, kCopy, kFit, kRecolour, kApply };

void startOperation(TForm1& form, Operation operation)
{
    form.handle([&] {
        switch (operation) {
        case kMove:
            form.moveSelectedFrames(1, 0, true);
            break;
        case kCopy:
            form.copyItemToSelectedFrames();
            break;
        case kFit:
            form.fitSelectedFramesToPuppy();
            break;
        case kRecolour:
            form.replaceColourInSelectedFrames(0x2040C0, 0x406080); // the inner colour by one of the table
            break;
        case kApply:
            form.applyChangesToSelectedFrames(false);
            break;
        }
    });
}

void BM_OperationAndUndo(benchmark::State& state, Operation operation)
{
    const int frames = int(state.range(0));
    OpenEditor editor(frames);
    TForm1& form = editor.form;
    form.Panel1->setColor(0x406080); // in the items' colour table
    if (operation == kApply) {
        // A stripe across the edited item, not saved: the changes applied.
        form.ColorDialog1.Color = 0x406080;
        form.sbDraw->click();
        form.DrawGrid1GestureStart();
        form.DrawGrid1MouseDown(Qt::LeftButton, Qt::NoModifier, 0, 0);
        for (int col = 0; col < form.ImageItem->picture().width(); ++col)
            form.DrawGrid1SelectCell(col, 2);
    }
    const std::function<void()> confirm = [&form] { form.handle([&form] { form.confirmApplyPreview(); }); };
    LoopRun operationWorst;
    LoopRun undoWorst;
    double operationMs = 0;
    double undoMs = 0;
    double workMs = 0;
    double undoWorkMs = 0;
    for (auto _ : state) {
        const LoopRun done =
            runOperation(form, [&] { startOperation(form, operation); }, operation == kApply ? confirm : nullptr);
        if (form.ImageList1.filesToUndo() == nullptr || !editor.dialogs.failure.isEmpty()) {
            state.SkipWithError(("the operation wrote nothing: " + editor.dialogs.failure.toStdString()).c_str());
            return;
        }
        const LoopRun undone = runOperation(form, [&] { form.handle([&] { form.sbundoClick(); }); });
        if (form.ImageList1.filesToUndo() != nullptr || form.ImageList1.filesToRedo() == nullptr
            || !editor.dialogs.failure.isEmpty()) {
            state.SkipWithError(("the undo wrote nothing back: " + editor.dialogs.failure.toStdString()).c_str());
            return;
        }
        operationWorst.longestPassMs = std::max(operationWorst.longestPassMs, done.longestPassMs);
        undoWorst.longestPassMs = std::max(undoWorst.longestPassMs, undone.longestPassMs);
        operationWorst.longestPassCpuMs = std::max(operationWorst.longestPassCpuMs, done.longestPassCpuMs);
        undoWorst.longestPassCpuMs = std::max(undoWorst.longestPassCpuMs, undone.longestPassCpuMs);
        operationMs += done.wallMs;
        undoMs += undone.wallMs;
        workMs += done.workMs;
        undoWorkMs += undone.workMs;
    }
    const double runs = double(state.iterations());
    state.counters["frames"] = frames;
    state.counters["max_pass_ms"] = operationWorst.longestPassMs;
    state.counters["undo_max_pass_ms"] = undoWorst.longestPassMs;
    state.counters["max_pass_cpu_ms"] = operationWorst.longestPassCpuMs;
    state.counters["undo_max_pass_cpu_ms"] = undoWorst.longestPassCpuMs;
    state.counters["operation_ms"] = operationMs / runs;
    state.counters["undo_ms"] = undoMs / runs;
    state.counters["undo_ratio"] = undoMs / operationMs;
    // Until the worker ended (the files written); the rest is the view following them.
    state.counters["operation_work_ms"] = workMs / runs;
    state.counters["undo_work_ms"] = undoWorkMs / runs;
}

// The smallest size is the smoke run's.
void sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("frames")->Arg(20)->Arg(kFrames)->Unit(benchmark::kMillisecond)->Iterations(3);
}
BENCHMARK_CAPTURE(BM_OperationAndUndo, move, kMove)->Apply(sizes);
BENCHMARK_CAPTURE(BM_OperationAndUndo, copy, kCopy)->Apply(sizes);
BENCHMARK_CAPTURE(BM_OperationAndUndo, fit, kFit)->Apply(sizes);
BENCHMARK_CAPTURE(BM_OperationAndUndo, recolour, kRecolour)->Apply(sizes);
BENCHMARK_CAPTURE(BM_OperationAndUndo, apply, kApply)->Apply(sizes);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
