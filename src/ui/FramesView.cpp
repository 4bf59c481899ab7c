/*
 * Shows each row of the source as two pictures, one per puppy variant, composed in short slices so
 * that the window keeps responding. rebuild() takes the rows and marks their pictures pending;
 * composeSlice() works them off, those in view first, from the files or an operation's preview.
 * The edited row is drawn apart, by composeEdited(), from the item in memory. editedItemChanged()
 * and rowsChanged() only start timers, so their work runs once control is back in the event loop.
 * Hiding the window clears all this state and showing it rebuilds, while minimising keeps it.
 */
#include "ui/FramesView.h"

#include "core/frame/Composition.h"
#include "core/files/Failure.h"
#include "core/frame/Frame.h"
#include "core/files/PTools.h"
#include "ui/FramesCanvas.h"
#include "ui/Shortcuts.h"
#include "ui/controls/ColorConvert.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace zarvel::ui {

namespace {

// The frame name shown for a row: its file name without the ".bmp".
QString frameLabel(const std::string& fileName)
{
    const QString name = QFile::decodeName(QByteArray::fromStdString(fileName));
    // The ending is matched in any case: "sit1.BMP" shows as "sit1", while a name with another
    // ending stays whole.
    return name.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive) ? name.chopped(4) : name;
}

QString failureText(const std::exception& failure)
{
    return QString::fromLocal8Bit(failure.what());
}

} // namespace

// Builds the widgets and connections but takes no rows: that waits for rebuild(), when the window
// is shown. The order of the layout calls, the two create functions included, is the order from
// top to bottom.
FramesView::FramesView(FramesSource& source, QWidget* parent)
    : QWidget(parent, Qt::Window), m_source(source), m_canvas(new FramesCanvas(this)), m_progress(new QLabel(this)),
      m_status(new QLabel(this)), m_place(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Frames"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(m_canvas, 1);
    createPlaybackControls(*layout);
    layout->addWidget(m_progress);
    createGuideLine(*layout);
    layout->addWidget(m_place);
    layout->addWidget(m_status);
    m_place->setToolTip(QStringLiteral("Where the edited frame's item sits: its anchors, its offset from the puppy's "
                                       "top-left and the change from the previous row's (Alt+arrows move it; ")
                       + keysText(Command::OnionSkin)
                       + QStringLiteral(" shows the neighbouring frames' items within the animation)"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    createActions();
    // Two frames side by side at 1x.
    resize(FramesLayout(1, 1, 0, core::kPreviewWidth, core::kPreviewHeight).cellWidth() * 2 + 40, 600);
    m_preview = core::Bitmap(core::kPreviewWidth, core::kPreviewHeight, core::clWhite);

    // An interval of 0 fires on each pass of the event loop, so input and painting get their turn
    // between slices.
    m_sliceTimer.setInterval(0);
    connect(&m_sliceTimer, &QTimer::timeout, this, &FramesView::composeSlice);
    m_sourceTimer.setInterval(0);
    // Starting a single-shot timer that already runs restarts it, so several changes reported
    // within one handler lead to one followSource().
    m_sourceTimer.setSingleShot(true);
    connect(&m_sourceTimer, &QTimer::timeout, this, &FramesView::followSource);
    m_rebuildTimer.setInterval(0);
    m_rebuildTimer.setSingleShot(true);
    connect(&m_rebuildTimer, &QTimer::timeout, this, [this] {
        // The window may have been hidden since the timer started; showing it rebuilds anyway.
        if (isVisible())
            rebuild();
    });

    connect(m_canvas, &FramesCanvas::visibleRowsChanged, this, &FramesView::schedule);
    connect(m_canvas, &FramesCanvas::scaleChanged, this, &FramesView::updateProgress);
    // The edited frame stays in view at another scale.
    connect(m_canvas, &FramesCanvas::scaleChanged, this, [this] { m_canvas->ensureVisible(m_editedRow); });
    connect(m_canvas, &FramesCanvas::pictureClicked, this, &FramesView::pictureClicked);
    connect(m_canvas, &FramesCanvas::itemMoveStarted, this, [this] { m_source.beginItemMove(); });
    connect(m_canvas, &FramesCanvas::itemMoved, this, [this](int dx, int dy) { m_source.dragItem(dx, dy); });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &FramesView::fileChanged);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FramesView::directoryChanged);
}

FramesView::~FramesView() = default;

void FramesView::createActions()
{
    // Window shortcuts of the Frames view; the menu shows them.
    m_copyAction = new QAction(QStringLiteral("Copy item to selected frames"), this);
    m_copyAction->setShortcut(keysOf(Command::CopyItem));
    m_copyAction->setToolTip(withKeys(QStringLiteral("The edited frame's item into the selected frames, in the same "
                                                     "place against each frame's puppy"),
                                      Command::CopyItem));
    connect(m_copyAction, &QAction::triggered, this, &FramesView::copyItemRequested);
    m_fitAction = new QAction(QStringLiteral("Fit selected frames to the puppy"), this);
    m_fitAction->setShortcut(keysOf(Command::FitToPuppy));
    m_fitAction->setToolTip(withKeys(QStringLiteral("Places the selected frames' items where the puppy moved against "
                                                    "the edited frame"),
                                     Command::FitToPuppy));
    connect(m_fitAction, &QAction::triggered, this, &FramesView::fitRequested);
    m_applyAction = new QAction(QStringLiteral("Apply changes to selected frames"), this);
    m_applyAction->setShortcut(keysOf(Command::ApplyChanges));
    m_applyAction->setToolTip(withKeys(QStringLiteral("The pixels the edited frame changed since it was saved or read, "
                                                      "into the selected frames at the same place of the item; the "
                                                      "pictures show the result first: any key applies it, Escape "
                                                      "drops it"),
                                       Command::ApplyChanges));
    connect(m_applyAction, &QAction::triggered, this, [this] { emit applyChangesRequested(false); });
    m_applyAgainstPuppyAction = new QAction(QStringLiteral("Apply changes to selected frames against each puppy"), this);
    m_applyAgainstPuppyAction->setShortcut(keysOf(Command::ApplyAgainstPuppy));
    m_applyAgainstPuppyAction->setToolTip(withKeys(QStringLiteral("As Apply changes, the changes landing at the same "
                                                                  "place against each frame's puppy"),
                                                   Command::ApplyAgainstPuppy));
    connect(m_applyAgainstPuppyAction, &QAction::triggered, this, [this] { emit applyChangesRequested(true); });
    for (QAction* action : {m_copyAction, m_fitAction, m_applyAction, m_applyAgainstPuppyAction}) {
        action->setShortcutContext(Qt::WindowShortcut);
        // Adding the action to the widget makes its shortcut work without the menu ever being
        // opened.
        addAction(action);
    }
    // A scroll area hands its viewport's context menu events to itself, so the request comes
    // from the canvas, with the point in the viewport's coordinates.
    m_canvas->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_canvas, &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
        // The canvas looks pictures up in content coordinates: scrolled down by 300, a click at
        // (10, 20) in the viewport is (10, 320) in the content. A click outside the pictures gives
        // a negative row and opens no menu.
        const QPoint content = pos + QPoint(m_canvas->horizontalScrollBar()->value(), m_canvas->verticalScrollBar()->value());
        if (m_canvas->framesLayout().pictureAt(content).first >= 0)
            contextMenu(m_canvas->viewport()->mapToGlobal(pos));
    });
}

// Builds the menu afresh for the current selection and edited row; with `show` false it is
// returned without being opened. It deletes itself when closed, so a caller must not keep the
// pointer beyond that.
QMenu* FramesView::contextMenu(QPoint globalPos, bool show)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool selected = !m_canvas->selectedRows().empty();
    const bool edited = m_editedRow >= 0;
    QMenu* move = menu->addMenu(QStringLiteral("Move selected frames"));
    move->setEnabled(selected);
    const struct {
        const char* text;
        Command keys;
        int right;
        int up;
    } directions[] = {{"Left", Command::MoveLeft, -1, 0},
                      {"Right", Command::MoveRight, 1, 0},
                      {"Up", Command::MoveUp, 0, 1},
                      {"Down", Command::MoveDown, 0, -1}};
    for (const auto& direction : directions) {
        // `up` counts upwards, so Down is -1, the opposite sense to the source's dragItem(). Both
        // values are copied for the handler, which runs after this loop has ended.
        const int right = direction.right;
        const int up = direction.up;
        // Text after the tab is shown in the menu's shortcut column, but binds no key to this
        // entry.
        move->addAction(QString::fromLatin1(direction.text) + QLatin1Char('\t') + keysText(direction.keys), this, [this, right, up] { emit moveSelectedRequested(right, up); });
    }
    menu->addAction(m_copyAction);
    menu->addAction(m_fitAction);
    menu->addAction(m_applyAction);
    menu->addAction(m_applyAgainstPuppyAction);
    QAction* recolour = menu->addAction(QStringLiteral("Replace colour in selected frames..."), this,
                                        [this, globalPos] { emit replaceColourRequested(globalPos); });
    // These four actions are shared with the window's shortcuts, so disabling them here also
    // disables their keys until the menu is destroyed. The recolour entry belongs to the menu and
    // needs no restoring.
    m_copyAction->setEnabled(selected && edited);
    m_fitAction->setEnabled(selected && edited);
    m_applyAction->setEnabled(selected && edited);
    m_applyAgainstPuppyAction->setEnabled(selected && edited);
    recolour->setEnabled(selected && edited);
    if (!selected)
        menu->addAction(QStringLiteral("Select frames: Ctrl+click, Shift+click, Ctrl+A"))->setEnabled(false);
    else if (!edited)
        menu->addAction(QStringLiteral("Click a frame to edit it: the source of a copy or fit"))->setEnabled(false);
    // The shortcuts stay on whatever the menu showed: the editor tells why it cannot act.
    // The menu may outlive the actions when the window goes while it is open.
    connect(menu, &QObject::destroyed, this,
            [copy = QPointer<QAction>(m_copyAction), fit = QPointer<QAction>(m_fitAction),
             apply = QPointer<QAction>(m_applyAction), applyAgainst = QPointer<QAction>(m_applyAgainstPuppyAction)] {
        for (QAction* action : {copy.data(), fit.data(), apply.data(), applyAgainst.data()}) {
            if (action)
                action->setEnabled(true);
        }
    });
    // Sent before the menu pops up, so a receiver can still change its entries.
    emit menuOpening(menu);
    if (show)
        menu->popup(globalPos);
    return menu;
}

void FramesView::showStatus(const QString& text, const QString& details)
{
    m_status->setText(text);
    m_status->setToolTip(details);
}

QString FramesView::statusText() const
{
    return m_status->text();
}

void FramesView::showPlace(const QString& text)
{
    m_place->setText(text);
}

QString FramesView::placeText() const
{
    return m_place->text();
}

QString FramesView::statusDetails() const
{
    return m_status->toolTip();
}

// Passes the paths straight to the slot the file watcher calls, so pictures follow the program's
// own writes without waiting for the watcher's signal.
void FramesView::filesWritten(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        fileChanged(QFile::decodeName(QByteArray::fromStdString(path)));
}

std::vector<int> FramesView::selectedRows() const
{
    return m_canvas->selectedRows();
}

void FramesView::toggle()
{
    if (isVisible()) {
        close();
        return;
    }
    if (!m_placed) { // beside the main window where the screen has room, else where the system puts it
        // Set on the first opening, so a place the user later gives the window is kept when it is
        // toggled again.
        m_placed = true;
        const QWidget* editor = parentWidget();
        if (const QScreen* screen = editor ? editor->screen() : nullptr) {
            const QRect area = screen->availableGeometry();
            const QRect main = editor->frameGeometry();
            // The right side is tried first, then the left. On a screen whose area spans 0 to
            // 1919, a main window ending at 1199 and this one 600 wide give 1799 < 1919, so it
            // goes to x 1200. With room on neither side no move is made.
            if (main.right() + frameGeometry().width() < area.right())
                move(main.right() + 1, main.top());
            else if (main.left() - frameGeometry().width() >= area.left())
                move(main.left() - frameGeometry().width(), main.top());
        }
    }
    show();
    raise();
    activateWindow();
}

void FramesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous()) // restored from the task bar
        return;
    rebuild();
    emit visibilityChanged(true);
}

void FramesView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous()) // minimised
        return;
    // Drops the rows, pictures and file watches, so a hidden window does no work; showEvent()
    // reads everything again.
    clear();
    emit visibilityChanged(false);
}

void FramesView::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+A selects every frame, Escape clears the selection.
    if (event->matches(QKeySequence::SelectAll)) {
        m_canvas->selectAll();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_canvas->clearSelection();
        return;
    }
    // Ctrl+plus (also Ctrl+= and the keypad's plus) and Ctrl+minus scale the pictures.
    if (event->modifiers() & Qt::ControlModifier) {
        // Only Ctrl is tested for, since the plus may come with Shift on many keyboard layouts, or
        // with the keypad's own modifier.
        if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal) {
            m_canvas->setScale(m_canvas->scale() + 1);
            return;
        }
        if (event->key() == Qt::Key_Minus) {
            m_canvas->setScale(m_canvas->scale() - 1);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

// Puts the view back to having no rows; rebuild() starts with it too. The preview's owner is told
// before the preview ends, and playback stops while the names and the sheet it describes are still
// there. Stopping the source timer keeps a followSource() already due from running on the emptied
// state.
void FramesView::clear()
{
    if (isPreviewing()) // the window closes or the rows go: so does the preview
        emit previewDropped();
    endPreview();
    stopPlayback();
    m_sliceTimer.stop();
    m_sourceTimer.stop();
    // QFileSystemWatcher complains about an empty list, hence the checks here and below.
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_watched.clear();
    m_unwatched.clear();
    m_changedFiles.clear();
    m_fitNotes.clear();
    m_names.clear();
    m_pending.clear();
    m_pendingCount = 0;
    m_editedRow = -1;
    m_itemFolderGone = false;
    for (auto& puppy : m_editedPuppies)
        puppy.reset();
    clearGuide();
    m_sheet.reset();
    m_checkLists.reset();
    m_canvas->setRows({});
    updateProgress();
}

// Takes a fresh copy of the source's rows. The order matters: the names come before the edited
// row, which is checked against them, and the guide comes before composeEdited(), which draws with
// it. The edited row is composed at once, and the rest is left to the slices.
void FramesView::rebuild()
{
    clear();
    m_sheet.emplace(m_source.itemFolder(), m_source.puppiesFolder());
    m_checkLists.emplace(m_source.itemFolder(), m_source.puppiesFolder());
    QStringList labels;
    for (int row = 0; row < m_source.rowCount(); ++row) {
        m_names.push_back(m_source.rowName(row));
        labels << frameLabel(m_names.back());
    }
    m_canvas->setRows(labels);
    m_canvas->setHighlightedRow(m_source.highlightedRow());
    m_back = m_source.background();
    m_tint = m_source.tint();
    // Two slots per row, at row * 2 + column: three rows give six slots, and the second picture of
    // row 2 is slot 5. m_pendingCount is the number of slots set and must be kept in step with
    // them.
    m_pending.assign(m_names.size() * 2, 1);
    m_pendingCount = int(m_pending.size());
    m_scan = 0;
    m_editedRow = editedRowOfSource();
    // With no rows there is no folder to report as gone.
    m_itemFolderGone = !m_names.empty() && !QFileInfo::exists(itemFolderPath());
    m_canvas->setEditedRow(m_editedRow);
    takeGuide(m_source.framesGuide());
    if (m_editedRow >= 0) {
        watchEditedRow();
        composeEdited();
    }
    watchFiles();
    updateDelaysLine();
    schedule();
    updateProgress();
}

void FramesView::editedItemChanged()
{
    // The main window's handler may still be running (a switch names its row last).
    if (isVisible())
        m_sourceTimer.start();
}

void FramesView::highlightedRowChanged()
{
    m_canvas->setHighlightedRow(m_source.highlightedRow());
}

// The timer starts even while the window is hidden; its handler then does nothing.
void FramesView::rowsChanged()
{
    m_rebuildTimer.start();
}

// Compares the source's colours and edited row with those last taken and redoes only what they
// affect. The edited pictures are composed on each call, because the item's pixels may have
// changed while its row stayed the same.
void FramesView::followSource()
{
    // Without a sheet no rows are held, as after clear().
    if (!m_sheet)
        return;
    const core::TColor back = m_source.background();
    const core::TColor tint = m_source.tint();
    if (back != m_back || tint != m_tint) {
        // The placed puppies carry the tint, so a new tint drops them. The background is passed in
        // when a picture is composed, so a change of it leaves them valid.
        if (tint != m_tint) {
            for (auto& puppy : m_editedPuppies)
                puppy.reset();
        }
        m_back = back;
        m_tint = tint;
        for (int row = 0; row < int(m_names.size()); ++row)
            markRowPending(row);
    }
    const int edited = editedRowOfSource();
    if (edited != m_editedRow) {
        const int previous = m_editedRow;
        m_editedRow = edited;
        m_canvas->setEditedRow(edited);
        // They were placed for the previous frame; composeEdited() asks for the new frame's when
        // it needs them.
        for (auto& puppy : m_editedPuppies)
            puppy.reset();
        forgetEditedGuide();
        // That row's pictures still show the item from memory; marking them makes the slices draw
        // them from the files again.
        if (previous >= 0) // back to its files
            markRowPending(previous);
        if (edited >= 0) {
            watchEditedRow();
            m_canvas->ensureVisible(edited);
        }
    }
    if (m_editedRow >= 0)
        composeEdited();
    followFitNotes(false);
    schedule();
    updateProgress();
}

int FramesView::editedRowOfSource() const
{
    // Of the rows shown: those of the source may have been replaced since they were taken.
    const int row = m_source.editedRow();
    if (row < 0 || row >= int(m_names.size()) || row >= m_source.rowCount()
        || m_source.rowName(row) != m_names[std::size_t(row)])
        return -1;
    return row;
}

// Counts a picture only when its slot goes from 0 to 1, so marking it twice leaves m_pendingCount
// right. The row must be one of m_names.
void FramesView::markPending(int row, core::Variant variant)
{
    char& pending = m_pending[std::size_t(row) * 2 + std::size_t(columnOf(variant))];
    if (!pending) {
        pending = 1;
        ++m_pendingCount;
    }
}

void FramesView::markRowPending(int row)
{
    markPending(row, core::Variant::Female);
    markPending(row, core::Variant::Male);
}

// Composes one picture from the files on disk. They are watched before they are read, so a change
// made during the reading is not missed, and a picture that fails still has its files followed.
// The failure is shown in the picture's place and the check runs in either case.
void FramesView::composeFromFiles(int row, core::Variant variant)
{
    watchBitmaps(row, variant);
    if (m_guide.shown()) {
        composeGuided(row, variant);
    } else {
        try {
            m_sheet->compose(m_preview, m_names[std::size_t(row)], variant, m_back, m_tint);
            m_canvas->setPicture(row, columnOf(variant), toCompactImage(m_preview));
        } catch (const std::exception& failure) {
            m_canvas->setFailure(row, columnOf(variant), failureText(failure));
        }
    }
    checkPicture(row, variant);
}

void FramesView::watchEditedRow()
{
    // Its files are watched from the start: its findings follow them, and its pictures
    // once another row is edited.
    for (const core::Variant variant : {core::Variant::Female, core::Variant::Male})
        watchBitmaps(m_editedRow, variant);
}

// Needs an edited row: both callers test for one first.
void FramesView::composeEdited()
{
    // On every stroke, undo and move: the two pictures alone, from the puppies placed once.
    // They are kept in full colour, a cheaper conversion than the compact one of the other
    // pictures, which only two pictures can afford.
    const int row = m_editedRow;
    const core::Bitmap* item = &m_source.editedItem();
    const QPoint place = m_source.editedItemPlace();
    if (!m_guide.colours.empty()) { // a copy in the colourway: the item itself stays as it is
        m_colouredItem = *item;
        core::applyColourway(m_colouredItem, m_guide.colours);
        item = &m_colouredItem;
    }
    for (int column = 0; column < core::kVariants; ++column) {
        std::optional<core::PlacedPuppy>& puppy = m_editedPuppies[column];
        // Each variant has its own try, so a puppy that cannot be read leaves the other picture
        // drawn. A failed placing leaves the slot empty, and the next call tries again.
        try {
            if (!puppy)
                puppy = m_source.placedPuppy(variantOf(column));
            if (m_guide.shown())
                composeEditedGuided(column, *puppy, *item, place);
            else
                core::composePlaced(m_preview, m_back, {puppy->bitmap, puppy->x, puppy->y, *item, place.x(), place.y()});
            m_canvas->setPicture(row, column, toQImage(m_preview));
        } catch (const std::exception& failure) {
            m_canvas->setFailure(row, column, failureText(failure));
        }
    }
}

// Composes pending pictures until the frame limit or the time limit is reached, or none is left,
// and returns how many it took. The clock starts before the changed files are followed, so that
// work uses up the same time.
int FramesView::composeSlice()
{
    QElapsedTimer clock;
    clock.start();
    int done = 0;
    followChangedFiles(clock);
    // The limits are tested between pictures, so one slow picture can run past the time allowed.
    const auto more = [&] { return done < kSliceFrames && m_pendingCount > 0 && clock.elapsed() < kSliceMilliseconds; };
    // Slot i is row i / 2, column i % 2: slot 7 is the second picture of row 3. The slot is
    // cleared whatever the outcome, so a picture that failed is not tried again until something
    // marks it.
    const auto take = [&](int i) {
        m_pending[std::size_t(i)] = 0;
        --m_pendingCount;
        // The edited frame's pictures show the item in memory; its findings are of the files.
        if (i / 2 == m_editedRow)
            checkPicture(i / 2, variantOf(i % 2));
        else if (m_previewRows.contains(i / 2)) // an operation's result, not yet written
            composePreview(i / 2, variantOf(i % 2));
        else
            composeFromFiles(i / 2, variantOf(i % 2));
        ++done;
    };
    // The pictures in view first, then the others in row order.
    const auto [first, last] = m_canvas->visibleRows();
    for (int i = first * 2; i < last * 2 && more(); ++i) {
        if (m_pending[std::size_t(i)])
            take(i);
    }
    // m_scan keeps its place between slices and wraps at the end, so slots already passed are not
    // searched again each time. The loop relies on m_pendingCount: were it above the slots really
    // set, the scan would circle until the time ran out.
    while (more()) {
        if (m_scan >= int(m_pending.size()))
            m_scan = 0;
        if (m_pending[std::size_t(m_scan)])
            take(m_scan);
        ++m_scan;
    }
    // schedule() starts the timer again when pictures are marked later.
    if (pendingPictures() == 0)
        m_sliceTimer.stop();
    updateProgress();
    return done;
}

// A hidden window composes nothing, and a timer already running is left alone, so this may be
// called after any change.
void FramesView::schedule()
{
    if (pendingPictures() > 0 && isVisible() && !m_sliceTimer.isActive())
        m_sliceTimer.start();
}

QString FramesView::progressText() const
{
    const int total = int(m_pending.size());
    if (total == 0)
        return QStringLiteral("No frames: load an item folder in the main window.");
    QString text;
    if (m_itemFolderGone) {
        // rebuild() sets the sheet before it fills m_pending and clear() empties both, so past the
        // check for zero pictures the sheet exists.
        std::string folder = m_sheet->itemFolder();
        if (folder.size() > 1)
            folder.pop_back(); // the separator
        text = QStringLiteral("The item folder \"%1\" is gone (renamed or deleted). ")
                   .arg(QFile::decodeName(QByteArray::fromStdString(folder)));
    }
    // Counts pictures, not rows: 10 rows with 5 pictures pending read "15 of 20 done". Failures
    // and findings are summed only once nothing is pending.
    if (m_pendingCount > 0)
        return text + QStringLiteral("Composing pictures: %1 of %2 done").arg(total - m_pendingCount).arg(total);
    int failed = 0;
    int withErrors = 0;
    int withWarnings = 0;
    for (int i = 0; i < total; ++i) {
        const FramePicture& picture = m_canvas->picture(i / 2, i % 2);
        // The three counts are independent: a picture with both errors and warnings adds to each
        // of those two.
        failed += picture.failure.isEmpty() ? 0 : 1;
        withErrors += picture.errors.isEmpty() ? 0 : 1;
        withWarnings += picture.warnings.isEmpty() ? 0 : 1;
    }
    text += QStringLiteral("%1 frames on both puppies at %2x").arg(total / 2).arg(m_canvas->scale());
    if (failed > 0)
        text += QStringLiteral("; %1 could not be composed").arg(failed);
    if (withErrors + withWarnings > 0)
        text += QStringLiteral("; findings: %1 pictures with errors, %2 with warnings").arg(withErrors).arg(withWarnings);
    return text;
}

void FramesView::updateProgress()
{
    m_progress->setText(progressText());
    updateGuideLine();
}

// Between a change of the source's rows and the rebuild, the same index may name another file.
// Such a click is ignored, so it cannot switch the editor to a frame other than the one shown.
void FramesView::pictureClicked(int row, int column)
{
    if (row >= int(m_names.size()) || row >= m_source.rowCount() || m_source.rowName(row) != m_names[std::size_t(row)])
        return;
    m_source.activate(row, variantOf(column));
}

} // namespace zarvel::ui
