// Playback in the Frames view on the 1,000-frame generated folder, both puppies, at 4x: how
// late a change of frame came at most (against the animation's delay), the longest single
// pass of the event loop while playing (as the operations' loop benchmark measures it), and
// the main thread's processor time as a share of the wall time.
#include "GeneratedFolder.h"
#include "QtBenchMain.h"

#include "core/frame/Animations.h"
#include "ui/Dialogs.h"
#include "ui/FramesCanvas.h"
#include "ui/FramesView.h"
#include "ui/Unit1.h"
#include "ui/controls/FilenameEdit.h"
#include "ui/controls/ListBox.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace {

double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void BM_Playback1000At4x(benchmark::State& state)
{
    GeneratedFolderBothVariants folder;
    zarvel::ui::Dialogs dialogs;
    zarvel::ui::TForm1 form{folder.root + "zarvel", dialogs};
    form.FilenameEdit1->setText(QString::fromStdString(folder.root + "items/liste.txt"));
    form.Button1->click();
    form.show();
    form.ListBox1->setItemIndex(0);
    form.ListBox1->onClick();
    form.BtnFrames->click();
    zarvel::ui::FramesView& view = *form.Frames;
    view.resize(1200, 900);
    view.canvas()->setScale(4);
    while (view.pendingPictures() > 0)
        QCoreApplication::processEvents();

    const int playMs = int(state.range(0));
    double late = 0;
    double longestPass = 0;
    double cpuShare = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer clock;
        qint64 lastTick = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
            const qint64 now = clock.nsecsElapsed();
            longestPass = std::max(longestPass, double(now - lastTick) / 1e6);
            lastTick = now;
        });
        QTimer::singleShot(playMs, &loop, &QEventLoop::quit);
        const double cpuBefore = threadMs();
        clock.start();
        ticker.start();
        view.togglePlayback();
        loop.exec();
        const double wall = double(clock.nsecsElapsed()) / 1e6;
        // The ticker's own wake-ups cost processor time too: measured without it below.
        cpuShare = std::max(cpuShare, (threadMs() - cpuBefore) / wall);
        late = std::max(late, double(view.playbackLatenessMs()));
        view.togglePlayback();
    }
    // The processor time of playback alone, without the 1 ms ticker.
    QEventLoop quiet;
    QTimer::singleShot(playMs, &quiet, &QEventLoop::quit);
    const double cpuBefore = threadMs();
    QElapsedTimer clock;
    clock.start();
    view.togglePlayback();
    quiet.exec();
    const double playbackShare = (threadMs() - cpuBefore) / (double(clock.nsecsElapsed()) / 1e6);
    view.togglePlayback();

    state.counters["frames"] = double(kFrames);
    state.counters["delay_ms"] = zarvel::core::kDefaultAnimationDelayMs;
    state.counters["max_late_ms"] = late;
    state.counters["max_pass_ms"] = longestPass;
    state.counters["cpu_share_with_ticker"] = cpuShare;
    state.counters["cpu_share"] = playbackShare;
}
BENCHMARK(BM_Playback1000At4x)->Arg(3000)->ArgName("play_ms")->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
