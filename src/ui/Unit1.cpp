/*
 * Builds the editor's main window and holds the paths its other handlers share. The constructor
 * runs fixed steps: make the controls, connect them, add tools, move keys, tab order and the
 * Frames view, then set the starting state in FormCreate(). User events mostly reach a member
 * function through handle(), which turns an exception into an error box. Drawing code changes the
 * bitmap behind preview() and ends in previewChanged(), which repaints it, refreshes the place
 * text and emits editedItemChanged(). Switching items and closing are guarded by keepChanges(),
 * which settles floating pixels before it looks at Changed.
 */
#include "ui/Unit1.h"

#include "core/frame/Composition.h"
#include "core/files/Failure.h"
#include "core/frame/Frame.h"
#include "core/files/PTools.h"
#include "core/files/StartArguments.h"
#include "core/frame/Variant.h"
#include "ui/Dialogs.h"
#include "ui/PaintThreads.h"
#include "ui/Shortcuts.h"
#include "ui/controls/ButtonGlyphs.h"
#include "ui/controls/FormFont.h"
#include "ui/controls/ColorSwatch.h"
#include "ui/controls/DrawGrid.h"
#include "ui/controls/FilenameEdit.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/PalettePopup.h"
#include "ui/controls/SpeedButton.h"
#include "ui/controls/Timer.h"
#include "ui/controls/TrackBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

#include <new>

namespace zarvel::ui {

namespace {

// The client area of a 707 x 515 window with a 4-pixel sizeable frame and a 19-pixel caption.
constexpr int kClientWidth = 699;
// Width is 707 less two 4-pixel borders, 699; height is 515 less the same borders and the 19-pixel
// caption, 488.
constexpr int kClientHeight = 488;

} // namespace

// m_puppiesFolder is copied from m_programFolder, which works because the header declares
// m_programFolder first and members are initialised in declaration order. Keep that order.
TForm1::TForm1(const std::string& programFile, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint),
      m_programFolder(core::folderPart(programFile)), m_puppiesFolder(m_programFolder), m_dialogs(dialogs)
{
    keepPaintThreadsStarted();
    setWindowTitle(QStringLiteral("Zarvel MainForm"));
    setFont(formFont());
    resize(kClientWidth, kClientHeight);
    // The controls must exist before the steps below: connectHandlers() and setTabOrder()
    // dereference their pointers, and the shortcuts take BtnSave and sbundo as receivers. The
    // connected lambdas look at m_tools only when an event runs them, so createTools() may follow.
    createControls();
    connectHandlers();
    createTools();
    createMoveKeys();
    setTabOrder();
    createFramesView();
    FormCreate();

    // Centred on the screen.
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // move() places the outer frame, so the full 707 x 515 is used here and not the client
        // size. In an available area of 1920 x 1040 at the origin the window lands at (606, 262).
        move(area.x() + (area.width() - 707) / 2, area.y() + (area.height() - 515) / 2);
    }
}

TForm1::~TForm1() = default;

// No handler is connected yet, so the starting values set here trigger none of the form's code.
// Each widget gets the form as its parent, which deletes it.
void TForm1::createControls()
{
    // Buttons given the same group number form one choice: 1 the backgrounds, 2 the tools, 3 the
    // pens, 5 play and stop. One button of each of these is set down below and has to agree with
    // the starting state, such as sbPen1 with PenWidth 1.
    auto speedButton = [this](int x, int y, int group, glyphs::Glyph glyph, const QString& caption = {}) {
        auto* button = new SpeedButton(this);
        button->setGeometry(x, y, 23, 22);
        button->setGroupIndex(group);
        // The W, B and Bl buttons pass nullptr and show their caption instead.
        if (glyph)
            button->setGlyph(std::move(glyph));
        button->setText(caption);
        return button;
    };

    FilenameEdit1 = new FilenameEdit(this);
    FilenameEdit1->setGeometry(8, 8, 169, 21);
    // The folder already ends in its separator, so the relative path is simply appended.
    FilenameEdit1->setFileName(m_programFolder + "tep_kleider/kleid/liste.txt");

    Button1 = new QPushButton(QStringLiteral("Load"), this);
    Button1->setGeometry(184, 8, 52, 20);

    CheckBox1 = new QCheckBox(QStringLiteral("Female"), this);
    CheckBox1->setGeometry(8, 33, 65, 17);
    CheckBox1->setChecked(true);

    Image1 = new ImageView(this);
    Image1->setGeometry(8, 56, 161, 121);

    ImageItem = new ImageView(this);
    ImageItem->setGeometry(192, 56, 49, 57);
    ImageItem->setAutoSize(true);
    ImageItem->setTransparent(true);

    ImagePuppy = new ImageView(this);
    ImagePuppy->setGeometry(160, 344, 49, 57);
    ImagePuppy->setAutoSize(true);
    ImagePuppy->setTransparent(true);
    // Hidden, but its picture is still read whenever the preview is composed.
    ImagePuppy->hide();

    BtnSave = new QPushButton(glyphs::icon(glyphs::floppyDisk()), QStringLiteral("Save"), this);
    BtnSave->setGeometry(176, 128, 79, 25);

    cbAutosave = new QCheckBox(QStringLiteral("Autosave"), this);
    cbAutosave->setGeometry(176, 160, 73, 17);

    SpeedButton1 = speedButton(8, 184, 1, nullptr, QStringLiteral("W"));
    SpeedButton1->setDown(true);
    SpeedButton2 = speedButton(32, 184, 1, nullptr, QStringLiteral("B"));
    SpeedButton3 = speedButton(56, 184, 1, nullptr, QStringLiteral("Bl"));
    SpeedButton4 = speedButton(112, 184, 0, glyphs::movieCamera());
    SpeedButton7 = speedButton(136, 184, 5, glyphs::playTriangle());
    SpeedButton8 = speedButton(160, 184, 5, glyphs::stopSquare());
    SpeedButton8->setDown(true);

    ListBox1 = new ListBox(this);
    ListBox1->setGeometry(8, 208, 121, 273);

    TrackBar1 = new TrackBar(this);
    TrackBar1->setGeometry(128, 208, 57, 25);
    TrackBar1->setRange(50, 500);
    TrackBar1->setSingleStep(1);
    TrackBar1->setPageStep(2);
    TrackBar1->setTickInterval(100);
    // The same 250 ms as Timer1's first interval below; change both together.
    TrackBar1->setPosition(250);

    Panel1 = new ColorSwatch(this);
    Panel1->setGeometry(264, 8, 25, 25);
    Panel1->setColor(core::clBlack);
    Panel3 = new ColorSwatch(this);
    Panel3->setGeometry(296, 8, 25, 25);
    Panel3->setColor(core::clWhite);

    sbMouse = speedButton(328, 8, 2, glyphs::mousePointer());
    sbMouse->setDown(true);
    sbDraw = speedButton(352, 8, 2, glyphs::paintBrush());
    sbDel = speedButton(376, 8, 2, glyphs::eraser());
    sbSelect = speedButton(400, 8, 2, glyphs::pipette());
    sbPen1 = speedButton(432, 8, 3, glyphs::dot(3));
    sbPen1->setDown(true);
    sbPen2 = speedButton(456, 8, 3, glyphs::dot(6));
    sbPen3 = speedButton(480, 8, 3, glyphs::dot(10));
    sbShowPuppy = speedButton(512, 0, 4, glyphs::walkingFigure());
    // This button is alone in its group, so it must be allowed up to work as an on/off switch;
    // sbGutter likewise.
    sbShowPuppy->setAllowAllUp(true);
    sbShowPuppy->setDown(true);
    Panel2 = new ColorSwatch(this);
    Panel2->setGeometry(512, 22, 23, 10);
    Panel2->setColor(core::clOrange);
    sbGutter = speedButton(544, 8, 8, glyphs::grid());
    sbGutter->setAllowAllUp(true);
    sbzoomin = speedButton(576, 8, 0, glyphs::magnifier(true));
    sbZoomOut = speedButton(600, 8, 0, glyphs::magnifier(false));
    sbundo = speedButton(632, 8, 0, glyphs::curvedArrow());
    // There is nothing to undo yet. Ctrl+Z clicks this button, so the key is off as well.
    sbundo->setEnabled(false);
    SpeedButton9 = speedButton(664, 8, 0, glyphs::questionMark());

    DrawGrid1 = new DrawGrid(this);
    DrawGrid1->setGeometry(264, 32, 425, 449);
    DrawGrid1->setColor(core::clWhite);
    DrawGrid1->setColCount(4);
    DrawGrid1->setRowCount(4);
    DrawGrid1->setDefaultColWidth(5);
    DrawGrid1->setDefaultRowHeight(5);
    DrawGrid1->setGridLines(false);

    PenPalette = new PalettePopup(this);

    Timer1 = new Timer(this);
    Timer1->setInterval(250);
    Timer1->setEnabled(false);
}

void TForm1::connectHandlers()
{
    // Wraps a member function so that it runs inside handle() and its exceptions do not escape
    // into Qt's event loop. The member pointer is captured by value because the closure outlives
    // this call.
    auto on = [this](void (TForm1::*handler)()) {
        return [this, handler] { handle([this, handler] { (this->*handler)(); }); };
    };
    connect(Button1, &QPushButton::clicked, this, on(&TForm1::Button1Click));
    // clicked comes from the user only; a setChecked() in code does not run the handler.
    connect(CheckBox1, &QCheckBox::clicked, this, on(&TForm1::CheckBox1Click));
    connect(BtnSave, &QPushButton::clicked, this, on(&TForm1::BtnSaveClick));
    FilenameEdit1->onBrowse = [this](const QString& startFolder, const QString& preselected) {
        return m_dialogs.browseAnchorList(this, startFolder, preselected);
    };
    ListBox1->onClick = on(&TForm1::ListBox1Click);
    TrackBar1->onChange = on(&TForm1::TrackBar1Change);
    Timer1->onTimer = on(&TForm1::Timer1Timer);
    Panel1->onClick = on(&TForm1::Panel1Click);
    Panel1->onContextMenu = on(&TForm1::showPenPalette);
    PenPalette->onPick = [this](core::TColor entry) {
        // The colour is stored first, because the two calls after it take no colour argument.
        ColorDialog1.Color = entry;
        noteDrawingColour();
        showPenColor();
    };
    Panel2->onClick = on(&TForm1::Panel2Click);
    Panel3->onClick = on(&TForm1::Panel3Click);

    const std::pair<SpeedButton*, void (TForm1::*)()> buttons[] = {
        {SpeedButton1, &TForm1::SpeedButton1Click}, {SpeedButton2, &TForm1::SpeedButton2Click},
        {SpeedButton3, &TForm1::SpeedButton3Click}, {SpeedButton4, &TForm1::SpeedButton4Click},
        {SpeedButton7, &TForm1::SpeedButton7Click}, {SpeedButton8, &TForm1::SpeedButton8Click},
        {SpeedButton9, &TForm1::SpeedButton9Click}, {sbMouse, &TForm1::sbMouseClick},
        {sbDraw, &TForm1::sbDrawClick},             {sbDel, &TForm1::sbDelClick},
        {sbSelect, &TForm1::sbSelectClick},         {sbPen1, &TForm1::sbPen1Click},
        {sbPen2, &TForm1::sbPen2Click},             {sbPen3, &TForm1::sbPen3Click},
        {sbShowPuppy, &TForm1::sbShowPuppyClick},   {sbzoomin, &TForm1::sbzoominClick},
        {sbZoomOut, &TForm1::sbZoomOutClick},       {sbundo, &TForm1::sbundoClick},
    };
    for (const auto& [button, handler] : buttons)
        button->onClick = on(handler);

    DrawGrid1->onDrawCell = [this](int row, int col, int count, core::TColor* fills, bool* changed, bool* marked) {
        DrawGrid1DrawCell(row, col, count, fills, changed, marked);
    };
    DrawGrid1->onSelectCell = [this](int col, int row) {
        // Stays true if the handler throws, since the assignment is then never reached.
        bool accepted = true;
        handle([&] { accepted = DrawGrid1SelectCell(col, row); });
        return accepted;
    };
    DrawGrid1->onGestureStart = [this] { DrawGrid1GestureStart(); };
    DrawGrid1->onMouseDown = [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
        handle([&] { DrawGrid1MouseDown(button, shift, x, y); });
    };

    createEditShortcuts(*this);
    // Ctrl+Shift+P opens the colour table of the edited item, as a right click on Panel1 does.
    new QShortcut(keysOf(Command::PenPalette), this, on(&TForm1::showPenPalette));
}

void TForm1::createEditShortcuts(QWidget& window)
{
    // Ctrl+S and Ctrl+Z click Save and undo (nothing while a button is disabled); Ctrl+Shift+Z
    // and Ctrl+Y redo. A focused control that gives the key a meaning of its own, such as
    // text undo and redo in the file-name edit, claims it first.
    const auto redo = [this] { handle([this] { Redo(); }); };
    auto* save = new QShortcut(keysOf(Command::Save), &window, BtnSave, &QPushButton::click);
    // Holding Ctrl+S saves once. Undo and redo keep the default repeat, so holding their keys
    // steps on through the history.
    save->setAutoRepeat(false);
    new QShortcut(keysOf(Command::Undo), &window, sbundo, &SpeedButton::click);
    new QShortcut(keysOf(Command::Redo), &window, this, redo);
    new QShortcut(keysOf(Command::RedoAlso), &window, this, redo);
}

void TForm1::setTabOrder()
{
    QWidget* order[] = {FilenameEdit1, CheckBox1, Button1, ListBox1, DrawGrid1, TrackBar1, BtnSave, cbAutosave};
    // Qualified because the form's own setTabOrder() hides the static one. Each control is chained
    // to the next, so the eight entries give seven calls.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
    for (QWidget* w : {static_cast<QWidget*>(FilenameEdit1), static_cast<QWidget*>(CheckBox1),
                       static_cast<QWidget*>(Button1), static_cast<QWidget*>(BtnSave),
                       static_cast<QWidget*>(cbAutosave)})
        w->setFocusPolicy(Qt::StrongFocus);
}

// These values match what createControls() shows: Female ticked, the W button down, a white grid
// background.
void TForm1::FormCreate()
{
    // Qt paints every widget through a back buffer, so the window is double-buffered already.
    PuppyFolder = core::puppyFolderOf(m_programFolder, core::Variant::Female);
    BackColor = core::clWhite;
    ImageItem->setPicture(core::Bitmap());
    ImagePuppy->setPicture(core::Bitmap());
    Changed = false;
    // No row is edited yet; the header's default of 0 would name the first row.
    CurrentIndex = -1;
    ColorDialog3.Color = core::clWhite;
    showPenColor();
}

void TForm1::startOn(const std::string& path)
{
    FilenameEdit1->setFileName(core::startFileNameText(path));
    // Called directly and not by a click, so it needs its own handle(). The edit is filled first
    // because Load reads the folder from it.
    handle([this] { Button1Click(); });
}

bool TForm1::keepChanges()
{
    // What floats is part of the edit; the selection belongs to the item left.
    settleSelection();
    m_tools->dropSelection();
    if (!Changed)
        return false;
    if (cbAutosave->isChecked()) {
        BtnSaveClick();
        // Read again after the save: still set when the file was not written, and the caller must
        // then stay on the item. A failed save throws past this line.
        return Changed;
    }
    // Only an explicit Yes gives the changes up; every other answer keeps them.
    return m_dialogs.askLooseChanges(this) != Dialogs::Answer::Yes;
}

bool TForm1::FormCloseQuery()
{
    // The guard of an item switch; a failed autosave is shown and keeps the window open.
    return guardChanges();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

// The error box opens after the try block, once the exception has been dealt with. Only
// std::exception and types derived from it are caught; anything else passes through, so handlers
// should throw nothing else.
void TForm1::handle(const std::function<void()>& handler)
{
    std::string message;
    try {
        handler();
        // Success leaves here; the code after the catch blocks is reached only with a message.
        return;
    } catch (const std::bad_alloc&) {
        message = "Out of memory";
    } catch (const std::exception& error) {
        message = error.what();
    }
    // The message is decoded in the system's local 8-bit encoding, so exception texts have to be
    // in it too.
    m_dialogs.showError(this, QString::fromLocal8Bit(core::errorBoxText(message).c_str()));
}

// The reference is to Image1's own picture. Whoever draws through it calls previewChanged()
// afterwards, as the two functions below do.
core::Bitmap& TForm1::preview()
{
    if (Image1->picture().isEmpty())
        Image1->picture() = core::Bitmap(core::kPreviewWidth, core::kPreviewHeight, core::clWhite);
    return Image1->picture();
}

void TForm1::drawPuppyAndItem()
{
    // Nothing is cleared first, so after a move or a change of background use recomposePreview()
    // instead.
    core::drawOver(preview(), ImagePuppy->picture(), PuppyX, PuppyY, ImageItem->picture(), ItemX, ItemY);
    previewChanged();
}

void TForm1::recomposePreview()
{
    // With an outfit shown, composeOutfitPreview() has already drawn the whole picture and the
    // plain composition is skipped.
    if (!composeOutfitPreview())
        core::composePlaced(preview(), BackColor,
                            {ImagePuppy->picture(), PuppyX, PuppyY, ImageItem->picture(), ItemX, ItemY});
    // Comes after either composition, which would otherwise paint over it.
    drawOnionSkin();
    previewChanged();
}

void TForm1::previewChanged()
{
    Image1->pictureChanged();
    showItemPlace();
    // Emitted last, so that directly connected listeners find the picture and the place text
    // already up to date.
    emit editedItemChanged();
}

std::string TForm1::rowFileName(int row) const
{
    return ListBox1->fileName(row);
}

// Reads the check box at each call and starts from m_puppiesFolder, which equals the program
// folder until a loaded pack brings its own figure.
std::string TForm1::puppyFolderOfVariant() const
{
    return core::puppyFolderOf(m_puppiesFolder, CheckBox1->isChecked() ? core::Variant::Female : core::Variant::Male);
}

} // namespace zarvel::ui
