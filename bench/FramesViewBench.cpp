// Opening the Frames view on the 1,000-frame generated folder, both puppies: until every
// picture is in, and until the pictures in view are in and painted. Each counts the longest
// single pass of the event loop, which is how long an event may have to wait, and the
// click that opens the view.
// bench/frames_view_ratios.sh sets the first against zarvel-cli render --variant both.
// A stroke on the edited frame with the Frames view open, three other items of an outfit
// shown against none, as a ratio in one run.
#include "GeneratedFolder.h"
#include "QtBenchMain.h"

#include "ui/Dialogs.h"
#include "ui/FramesCanvas.h"
#include "ui/FramesView.h"
#include "ui/Unit1.h"
#include "ui/controls/FilenameEdit.h"

#include "core/bmp/Bmp.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/SpeedButton.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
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

// A pack of four frames: a figure, the edited scarf and a cape (behind), a coat and a hat,
// each 48 x 48 in 24 bits at the figure's anchors.
void writeOutfitPack(const std::string& pack)
{
    zarvel::core::PixelFormat format;
    format.bitsPerPixel = 24;
    const struct {
        const char* folder;
        int width;
        zarvel::core::TColor colour;
    } layers[] = {{"figure/puppy_f/", 60, 0x808080}, {"figure/puppy_m/", 60, 0x707070}, {"scarf/", 48, 0x2020C0},
                  {"cape/", 48, 0x20C020}, {"coat/", 48, 0xC02020}, {"hat/", 48, 0x20C0C0}};
    for (const auto& layer : layers) {
        std::filesystem::create_directories(pack + layer.folder);
        std::ofstream list(pack + layer.folder + "liste.txt", std::ios::binary);
        for (int frame = 1; frame <= 4; ++frame) {
            zarvel::core::Bitmap bitmap(layer.width, 80, format);
            bitmap.fillRect(0, 0, layer.width, 80, 0xFFFFFF);
            bitmap.fillRect(4, 4 * frame, layer.width - 8, 40, layer.colour);
            zarvel::core::writeBmpFile(bitmap, pack + layer.folder + "a_" + std::to_string(frame) + ".bmp");
            list << "a:" << frame << "\r\nCenterX: " << layer.width / 2 << "\r\nCenterY: 0\r\n";
        }
    }
    std::ofstream(pack + "zarvel-pack.toml") << "figure = \"figure\"\n[outfits.winter]\n"
                                                "items = [\"cape\", \"coat\", \"scarf\", \"hat\"]\n"
                                                "behind = [\"cape\"]\n";
}

// Strokes on the edited scarf while the Frames view shows its pictures: the outfit's three
// other items shown against none. Counters: the mean stroke of each, and their ratio.
void BM_FramesViewStrokeWithOutfit(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string pack = dir.path().toStdString() + "/";
    writeOutfitPack(pack);
    zarvel::ui::Dialogs dialogs;
    zarvel::ui::TForm1 form(pack + "zarvel", dialogs);
    form.show();
    form.FilenameEdit1->setText(QString::fromStdString(pack + "scarf/liste.txt"));
    form.Button1->click();
    form.LoadItem(0);
    FramesView& view = *form.Frames;
    view.toggle();
    const auto settle = [&view] {
        do
            QCoreApplication::processEvents();
        while (view.pendingPictures() > 0);
    };
    settle();
    form.sbDraw->click();
    int cell = 0;
    const auto strokes = [&](int count) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < count; ++i, ++cell) {
            form.DrawGrid1->onSelectCell(4 + cell % 40, 4 + (cell * 7) % 40);
            QCoreApplication::processEvents(); // the view follows the stroke
        }
        return double(clock.nsecsElapsed()) / 1e6 / count;
    };
    constexpr int kStrokes = 100;
    double alone = 0;
    double dressed = 0;
    for (auto _ : state) {
        alone += strokes(kStrokes);
        form.toggleOutfit();
        settle();
        if (!form.outfitShown() || !view.guideText().startsWith("Outfit")) {
            state.SkipWithError("the outfit is not shown");
            return;
        }
        dressed += strokes(kStrokes);
        form.toggleOutfit();
        settle();
    }
    if (alone > 0) {
        state.counters["stroke_ms_alone"] = alone / double(state.iterations());
        state.counters["stroke_ms_outfit3"] = dressed / double(state.iterations());
        state.counters["outfit3_to_alone"] = dressed / alone;
    }
}
BENCHMARK(BM_FramesViewStrokeWithOutfit)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
