// The editor with an outfit shown: a move key (Alt+arrow, with the preview and the grid's
// show-through repainted) and a stroke (the draw tool dragged over twenty cells) on the
// sample item, with no outfit item shown and with three (a cape behind the figure, a coat
// and a hat over it). bench/outfit_ratios.sh prints the ratios of one run (target: at most
// 2x).
#include "QtBenchMain.h"

#include "ui/Dialogs.h"
#include "ui/Unit1.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/FilenameEdit.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/SpeedButton.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// Delivers a key press as the platform does: to the window's shortcuts first (QtGui's own).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false, ushort count = 1);

namespace {

const std::string kProgramFolder = std::string(ZARVEL_BINARY_DIR) + "/";

// A pack of four copies of the sample item on a copy of the sample figure, one outfit of
// them all; the scarf is the one edited.
struct OutfitPack {
    QTemporaryDir dir;
    std::string root = dir.path().toStdString() + "/";

    OutfitPack()
    {
        for (const char* puppies : {"puppy_f", "puppy_m"})
        {
            fs::create_directories(root + "figure/" + puppies);
            fs::copy(kProgramFolder + puppies, root + "figure/" + puppies, fs::copy_options::recursive);
        }
        for (const char* item : {"cape", "coat", "scarf", "hat"})
            fs::copy(kProgramFolder + "tep_kleider/kleid", root + item, fs::copy_options::recursive);
        std::ofstream(root + "zarvel-pack.toml") << "figure = \"figure\"\n"
                                                    "[outfits.winter]\n"
                                                    "items = [\"cape\", \"coat\", \"scarf\", \"hat\"]\n"
                                                    "behind = [\"cape\"]\n";
    }
};

// The editor on the scarf's frame walk_2 (row 6), at zoom 10, the grid's show-through on,
// with the outfit shown when `shown`.
void openScarf(zarvel::ui::TForm1& form, const OutfitPack& pack, bool shown, benchmark::State& state)
{
    form.show();
    form.FilenameEdit1->setText(QString::fromStdString(pack.root + "scarf/liste.txt"));
    form.Button1->click();
    form.LoadItem(5);
    while (form.DrawGrid1->defaultColWidth() < 10)
        form.sbzoomin->click();
    if (!form.sbShowPuppy->isDown())
        form.sbShowPuppy->click();
    if (shown)
        form.toggleOutfit();
    QCoreApplication::processEvents();
    if (shown != form.outfitShown())
        state.SkipWithError("the outfit is not shown");
}

void BM_MoveKey(benchmark::State& state)
{
    OutfitPack pack;
    zarvel::ui::Dialogs dialogs;
    zarvel::ui::TForm1 form(pack.root + "zarvel", dialogs);
    openScarf(form, pack, state.range(0) != 0, state);
    form.activateWindow(); // shortcuts work in the active window
    QCoreApplication::processEvents();
    form.DrawGrid1->setFocus();
    const int startX = form.ItemX;
    ulong time = 1000;
    int step = 0;
    for (auto _ : state) {
        // Alt+Right and Alt+Left in turn, so the item stays in view.
        const int key = step % 2 == 0 ? Qt::Key_Right : Qt::Key_Left;
        time += 100;
        qt_sendShortcutOverrideEvent(form.DrawGrid1, time, key, Qt::AltModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::AltModifier);
        QCoreApplication::sendEvent(form.DrawGrid1, &release);
        QCoreApplication::processEvents();
        ++step;
        if (step == 1 && form.ItemX == startX)
            state.SkipWithError("Alt+Right did not move the item");
    }
}
BENCHMARK(BM_MoveKey)->ArgName("outfit_items")->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_Stroke(benchmark::State& state)
{
    OutfitPack pack;
    zarvel::ui::Dialogs dialogs;
    zarvel::ui::TForm1 form(pack.root + "zarvel", dialogs);
    openScarf(form, pack, state.range(0) != 0, state);
    form.sbDraw->click();
    QWidget* viewport = form.DrawGrid1->viewport();
    const auto mouse = [&](QEvent::Type type, int col, int row) {
        const QPoint pos = form.DrawGrid1->cellRect(col, row).center();
        QMouseEvent event(type, pos, viewport->mapToGlobal(pos), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    };
    int stroke = 0;
    for (auto _ : state) {
        // Twenty cells across the item, a row lower each stroke; each event repainted.
        const int row = 5 + stroke % 30;
        mouse(QEvent::MouseButtonPress, 2, row);
        QCoreApplication::processEvents();
        for (int col = 3; col < 23; ++col) {
            mouse(QEvent::MouseMove, col, row);
            QCoreApplication::processEvents();
        }
        mouse(QEvent::MouseButtonRelease, 22, row);
        QCoreApplication::processEvents();
        ++stroke;
    }
}
BENCHMARK(BM_Stroke)->ArgName("outfit_items")->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
