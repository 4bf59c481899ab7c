// A move key on the bundled sample's first frame (Alt+Right, then Alt+Left, as the window
// gets them from the platform: the shortcut and the key's release), from the key to the
// repainted preview, against one composition of that frame's preview. The first argument 1
// adds the Frames view, open, with the edited frame's two pictures; the second argument 1
// keeps the grid's show-through on (the start-up state), so that the grid is repainted
// too, 0 turns it off (the grid then has nothing to show of a move). Counters:
// the mean time of each and their ratio (the move's target is at most 2), in this thread's
// processor time, which other programs on a loaded machine do not inflate, and wall time;
// and the composition together with the painting of the preview it gives.
#include "QtBenchMain.h"

#include "core/frame/Composition.h"
#include "ui/Dialogs.h"
#include "ui/FramesView.h"
#include "ui/Unit1.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/SpeedButton.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <chrono>
#include <ctime>

// Qt's entry for a key press as the platform delivers it: the shortcut override to the
// focused widget, then the window's shortcuts (what QTest calls; it lives in Qt GUI).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false,
                                               ushort count = 1);

namespace {

using Clock = std::chrono::steady_clock;

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void BM_MoveKeyAgainstComposition(benchmark::State& state)
{
    zarvel::ui::Dialogs dialogs;
    zarvel::ui::TForm1 form(ZARVEL_BINARY_DIR "/zarvel", dialogs);
    form.show();
    form.Button1->click(); // the default file name names the sample item
    form.LoadItem(0);
    form.activateWindow();
    QCoreApplication::processEvents();
    if (!form.isActiveWindow()) {
        state.SkipWithError("the window is not active: shortcuts would not work");
        return;
    }
    if (state.range(1) == 0)
        form.sbShowPuppy->click();
    if (form.sbShowPuppy->isDown() != (state.range(1) == 1)) {
        state.SkipWithError("the show-through button did not follow");
        return;
    }
    if (state.range(0) == 1) {
        form.BtnFramesClick();
        while (form.Frames->pendingPictures() > 0)
            QCoreApplication::processEvents();
        form.activateWindow();
        QCoreApplication::processEvents();
    }
    form.DrawGrid1->setFocus();
    const zarvel::core::Bitmap& puppy = form.ImagePuppy->picture();
    const zarvel::core::Bitmap& item = form.ImageItem->picture();
    zarvel::core::Bitmap preview = form.Image1->picture();

    ulong time = 0;
    int moves = 0;
    double moveSeconds = 0;
    double composeSeconds = 0;
    double moveCpu = 0;
    double composeCpu = 0;
    double showCpu = 0;
    for (auto _ : state) {
        const int key = moves % 2 == 0 ? Qt::Key_Right : Qt::Key_Left;
        ++moves;
        time += 1000;
        const auto start = Clock::now();
        const double startCpu = threadSeconds();
        qt_sendShortcutOverrideEvent(form.DrawGrid1, time, key, Qt::AltModifier, QString(), false);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::AltModifier);
        release.setTimestamp(time + 50);
        QCoreApplication::sendEvent(form.DrawGrid1, &release);
        QCoreApplication::processEvents(); // the preview's pending repaint, and the Frames view's
        while (state.range(0) == 1 && form.Frames->pendingPictures() > 0)
            QCoreApplication::processEvents();
        const auto moved = Clock::now();
        const double movedCpu = threadSeconds();
        zarvel::core::composePreview(preview, form.BackColor, puppy, form.PuppyX, form.PuppyY, item, form.ItemX,
                                     form.ItemY);
        benchmark::DoNotOptimize(preview);
        const double composedCpu = threadSeconds();
        const auto composed = Clock::now();
        composeCpu += composedCpu - movedCpu;
        form.Image1->repaint(); // the composed preview put on screen
        showCpu += threadSeconds() - composedCpu;
        moveCpu += movedCpu - startCpu;
        moveSeconds += std::chrono::duration<double>(moved - start).count();
        composeSeconds += std::chrono::duration<double>(composed - moved).count();
    }
    if (form.ImageList1.count() < 2) {
        state.SkipWithError("the keys did not move the item");
        return;
    }
    state.counters["move_cpu_us"] = moveCpu / moves * 1e6;
    state.counters["compose_cpu_us"] = composeCpu / moves * 1e6;
    state.counters["ratio_cpu"] = moveCpu / composeCpu;
    // The same move against a composition together with the painting of the preview, the
    // part of the move's work that Qt does for every picture it puts on screen.
    state.counters["compose_paint_cpu_us"] = (composeCpu + showCpu) / moves * 1e6;
    state.counters["ratio_paint_cpu"] = moveCpu / (composeCpu + showCpu);
    state.counters["move_us"] = moveSeconds / moves * 1e6;
    state.counters["compose_us"] = composeSeconds / moves * 1e6;
    state.counters["ratio"] = moveSeconds / composeSeconds;
}
BENCHMARK(BM_MoveKeyAgainstComposition)
    ->ArgNames({"frames", "show_through"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
