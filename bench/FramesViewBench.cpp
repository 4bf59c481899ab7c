// Opening the Frames view on the 1,000-frame generated folder, both puppies: until every
// picture is in, and until the pictures in view are in and painted. Each counts the longest
// single pass of the event loop, which is how long an event may have to wait, and the
// click that opens the view.
// bench/frames_view_ratios.sh sets the first against zarvel-cli render --variant both.
#include "GeneratedFolder.h"
#include "QtBenchMain.h"

#include "ui/Dialogs.h"
#include "ui/FramesCanvas.h"
#include "ui/FramesView.h"
#include "ui/Unit1.h"
#include "ui/controls/FilenameEdit.h"

#include <QElapsedTimer>
#include <QPushButton>

#include <algorithm>
#include <functional>

namespace {

using zarvel::ui::FramesCanvas;
using zarvel::ui::FramesView;

// The main window on the generated folder, its item list loaded.
struct LoadedForm {
    GeneratedFolderBothVariants folder;
    zarvel::ui::Dialogs dialogs;
    zarvel::ui::TForm1 form{folder.root + "zarvel", dialogs};

    LoadedForm()
    {
        form.FilenameEdit1->setText(QString::fromStdString(folder.root + "items/liste.txt"));
        form.Button1->click();
        form.show();
        QCoreApplication::processEvents();
    }
};

bool visiblePicturesIn(const FramesCanvas& canvas)
{
    const auto [first, last] = canvas.visibleRows();
    for (int row = first; row < last; ++row) {
        for (int variant = 0; variant < 2; ++variant) {
            const zarvel::ui::FramePicture& picture = canvas.picture(row, variant);
            if (picture.image.isNull() && picture.failure.isEmpty())
                return false;
        }
    }
    return last > first;
}

// Opens the view and runs the event loop until `done`; returns the longest pass in ms,
// the click that opens the view (`opening`) counted apart.
double openUntil(benchmark::State& state, FramesView& view, const std::function<bool()>& done, double& opening)
{
    QElapsedTimer pass;
    pass.start();
    view.toggle();
    opening = std::max(opening, double(pass.nsecsElapsed()) / 1e6);
    qint64 longest = 0;
    while (!done()) {
        pass.start();
        QCoreApplication::processEvents();
        longest = std::max(longest, pass.nsecsElapsed());
    }
    state.PauseTiming();
    view.toggle();
    QCoreApplication::processEvents();
    state.ResumeTiming();
    return double(longest) / 1e6;
}

void BM_FramesViewAllPictures1000(benchmark::State& state)
{
    LoadedForm loaded;
    FramesView& view = *loaded.form.Frames;
    double longest = 0;
    double opening = 0;
    for (auto _ : state)
        longest = std::max(longest, openUntil(state, view, [&view] { return view.pendingPictures() == 0; }, opening));
    state.counters["pictures"] = 2.0 * kFrames;
    state.counters["longest_pass_ms"] = longest;
    state.counters["opening_ms"] = opening;
}
BENCHMARK(BM_FramesViewAllPictures1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FramesViewFirstScreen1000(benchmark::State& state)
{
    LoadedForm loaded;
    FramesView& view = *loaded.form.Frames;
    FramesCanvas& canvas = *view.canvas();
    double longest = 0;
    double opening = 0;
    for (auto _ : state) {
        longest = std::max(longest, openUntil(state, view, [&canvas] {
            if (!visiblePicturesIn(canvas))
                return false;
            canvas.viewport()->repaint();
            return true;
        }, opening));
    }
    state.counters["longest_pass_ms"] = longest;
    state.counters["opening_ms"] = opening;
}
BENCHMARK(BM_FramesViewFirstScreen1000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
