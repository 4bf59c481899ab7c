// One dab of the draw tool on a 400 x 400 item: from the grid's select-cell to the
// repainted grid and preview, at the start zoom and at zoom 20.
#include "QtBenchMain.h"

#include "core/Bitmap.h"
#include "core/Bmp.h"
#include "ui/Dialogs.h"
#include "ui/Unit1.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/FilenameEdit.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/SpeedButton.h"

#include <QPushButton>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace {

void BM_DabOn400x400Item(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString() + "/";
    for (const char* folder : {"puppy_f/", "items/"}) {
        std::filesystem::create_directories(root + folder);
        std::ofstream(root + folder + std::string("liste.txt")) << "big\r\nCenterX: 200\r\nCenterY: 0\r\n";
    }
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
    form.show();
    form.FilenameEdit1->setText(QString::fromStdString(root + "items/liste.txt"));
    form.Button1->click();
    form.LoadItem(0);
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

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
