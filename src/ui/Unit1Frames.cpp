// TForm1: the Frames view, a second window of every frame on both puppies.
#include "ui/Unit1.h"

#include "ui/FramesView.h"

#include <QPushButton>
#include <QShortcut>

namespace zarvel::ui {

void TForm1::createFramesView()
{
    // Right of "Female", above the preview's right end: no legacy control is there.
    BtnFrames = new QPushButton(QStringLiteral("Frames"), this);
    BtnFrames->setGeometry(96, 31, 73, 22);
    BtnFrames->setCheckable(true);
    BtnFrames->setFocusPolicy(Qt::NoFocus); // the legacy tab order stays as it is
    BtnFrames->setToolTip(QStringLiteral("Every frame on both puppies, live (Ctrl+Shift+F)"));

    Frames = new FramesView(*this, this);
    connect(BtnFrames, &QPushButton::clicked, this, [this] { handle([this] { BtnFramesClick(); }); });
    connect(Frames, &FramesView::visibilityChanged, BtnFrames, &QPushButton::setChecked);
    // A drag on the edited frame's picture moves its item: one drag, one step of undo. The
    // view counts downwards as positive, the move upwards.
    connect(Frames, &FramesView::itemMoveStarted, this, [this] { beginItemMove(); });
    connect(Frames, &FramesView::itemMoved, this, [this](int dx, int dy) { handle([&] { moveItem(dx, -dy); }); });
    // Ctrl+Shift+F in either window.
    for (QWidget* window : {static_cast<QWidget*>(this), static_cast<QWidget*>(Frames)}) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), window);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, BtnFrames, &QPushButton::click);
    }
}

void TForm1::BtnFramesClick()
{
    Frames->toggle();
    BtnFrames->setChecked(Frames->isVisible());
}

} // namespace zarvel::ui
