// TForm1: building an animation from a range of rows, playing it, and the About box.
#include "ui/Unit1.h"

#include "core/files/Failure.h"
#include "ui/Dialogs.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/SpeedButton.h"
#include "ui/controls/Timer.h"
#include "ui/controls/TrackBar.h"

#include <algorithm>

namespace zarvel::ui {

void TForm1::SpeedButton4Click()
{
    ImageList2.clear();

    TForm2 dialog(this);
    const QStringList rows = ListBox1->rows();
    dialog.ListBox1->setRows(rows);
    dialog.ListBox2->setRows(rows);
    dialog.ListBox1->setItemIndex(CurrentIndex);
    dialog.ListBox2->setItemIndex(CurrentIndex);
    if (m_dialogs.execModal(dialog) != TForm2::mrOk)
        return;

    const int start = dialog.ListBox1->itemIndex();
    AnimStart = start;
    const int end = dialog.ListBox2->itemIndex();
    if (end < start)
        return;

    // Unsaved changes are guarded once, before the first frame: kept changes build nothing.
    const int steps = core::checkedAdd(core::checkedSub(end, start), 1);
    guardedSwitch([&] {
        ImageList2.reserve(std::min(steps, ListBox1->rowCount() + 1));
        for (int step = 0; step < steps; ++step) {
            switchTo(start + step);
            ImageList2.append(preview());
        }
    });
}

void TForm1::SpeedButton7Click()
{
    AnimFrame = 0;
    Timer1->setEnabled(true);
}

void TForm1::SpeedButton8Click()
{
    Timer1->setEnabled(false);
    showEditedRow(); // the played rows were shown, not switched to
    // The preview showed the played frames, as they were built: the edited frame comes back
    // as it is now (its unsaved strokes, the variant ticked), and the grid's show-through
    // with it.
    if (itemLoaded()) {
        recomposePreview();
        DrawGrid1->repaintNow();
    }
}

void TForm1::Timer1Timer()
{
    AnimFrame = core::checkedAdd(AnimFrame, 1);
    const int frames = ImageList2.count();
    if (AnimFrame > frames - 1)
        AnimFrame = 0;
    // With no frame built the preview stays as it is.
    if (frames > 0)
        Image1->setPicture(ImageList2.frame(AnimFrame));
    ListBox1->setItemIndex(core::checkedAdd(AnimStart, AnimFrame));
}

void TForm1::TrackBar1Change()
{
    const bool running = Timer1->enabled();
    Timer1->setEnabled(false);
    SpeedButton7->setDown(running);
    Timer1->setInterval(TrackBar1->position());
    if (running)
        Timer1->setEnabled(true);
    showSpeedToolTip();
}

void TForm1::showSpeedToolTip()
{
    TrackBar1->setToolTip(QStringLiteral("Animation speed: each frame shows for %1 ms (50 to 500; the Frames "
                                         "window plays every animation at its own delay: Space)")
                              .arg(TrackBar1->position()));
}

void TForm1::SpeedButton9Click()
{
    TForm3 about;
    m_dialogs.execModal(about);
}

} // namespace zarvel::ui
