/*
 * Shows the frames as a scrolling set of cells, two pictures to a row, and turns mouse input into
 * selection, clicks and item moves. setRows() sizes the per-row state and comes first; the other
 * setters change one part of it and invalidate just the area that shows it, which paintEvent()
 * later draws from that state. Positions come from a FramesLayout in content coordinates, and the
 * scroll bar values are the offset between these and the viewport. A press is only remembered; the
 * move or release after it decides what it meant.
 */
#include "ui/FramesCanvas.h"

#include "core/frame/Composition.h"
#include "ui/controls/ColorConvert.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <tuple>

namespace zarvel::ui {

namespace {

const QColor kEditedMark(0xD0, 0x20, 0x20);
const QColor kSelectedMark(0x20, 0x60, 0xE0);
const QColor kErrorMark(0xD0, 0x20, 0x20);
const QColor kWarningMark(0xE8, 0xA0, 0x00);

// The error marker: a red disc with an exclamation mark.
void paintErrorMarker(QPainter& painter, const QRect& box)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(kErrorMark);
    painter.drawEllipse(box);
    // In a box 13 pixels high with its top at 0, bottom() is 12: the stroke runs from 3 to 6 and
    // the dot sits at 9.
    painter.setPen(QPen(Qt::white, 2));
    const int x = box.center().x();
    painter.drawLine(x, box.top() + 3, x, box.bottom() - 6);
    painter.drawPoint(x, box.bottom() - 3);
}

// The warning marker: an amber triangle with an exclamation mark.
void paintWarningMarker(QPainter& painter, const QRect& box)
{
    QPainterPath triangle;
    triangle.moveTo(box.center().x() + 0.5, box.top());
    // bottom() and right() name the last pixel inside a QRect, so 1 is added to reach the box's
    // real edge; the tip's 0.5 centres it on the middle pixel of an odd width.
    triangle.lineTo(box.right() + 1, box.bottom() + 1);
    triangle.lineTo(box.left(), box.bottom() + 1);
    triangle.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.fillPath(triangle, kWarningMark);
    painter.setPen(QPen(Qt::black, 1));
    const int x = box.center().x();
    painter.drawLine(x, box.top() + 4, x, box.bottom() - 4);
    painter.drawPoint(x, box.bottom() - 2);
}

// The part of a picture inside `exposed` (both in content coordinates), at the layout's
// whole-pixel scale: only the source pixels shown are converted for the painter.
bool drawPicture(QPainter& painter, const QRect& target, const QImage& image, const QRect& exposed)
{
    // A picture 64 pixels wide in a target of 192 gives scale 3. When the target is not an exact
    // multiple of the image in both directions, the whole image is handed over instead of a part.
    const int scale = std::max(1, target.width() / std::max(1, image.width()));
    if (target.size() != image.size() * scale)
        return drawImagePart(painter, target, image, image.rect());
    const QRect shown = (target & exposed).translated(-target.topLeft());
    if (shown.isEmpty())
        return true;
    // Rounded outwards to whole source pixels: at scale 3, the exposed pixels 4 to 10 need the
    // source pixels 1 to 3, which are drawn over 3 to 11. The painter's clip cuts off the excess.
    const QRect source(QPoint(shown.left() / scale, shown.top() / scale),
                       QPoint(shown.right() / scale, shown.bottom() / scale));
    return drawImagePart(painter, QRect(target.topLeft() + source.topLeft() * scale, source.size() * scale), image,
                         source);
}

} // namespace

FramesCanvas::FramesCanvas(QWidget* parent) : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Kept on, so that the bar's coming and going does not change the viewport's width, from which
    // the layout is computed.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Qt then does not erase the background, so paintEvent() has to fill each exposed pixel
    // itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
}

// Drops all state of the former rows, including a press in progress, so that no old row number
// outlives them. The pictures start empty and are painted as "…" until setPicture() or
// setFailure() follows. selectionChanged comes last, when a listener can already ask about the new
// rows, and only if something was selected before.
void FramesCanvas::setRows(const QStringList& names)
{
    m_names = names;
    m_pictures.assign(std::size_t(names.size()) * 2, FramePicture());
    const bool hadSelection = std::find(m_selected.begin(), m_selected.end(), 1) != m_selected.end();
    m_selected.assign(std::size_t(names.size()), 0);
    m_notes.assign(std::size_t(names.size()), {});
    m_shown.clear();
    m_rangeStart = -1;
    m_editedRow = -1;
    m_highlightedRow = -1;
    m_pressRow = -1;
    updateScrollBars();
    viewport()->update();
    if (hadSelection)
        emit selectionChanged();
}

std::vector<int> FramesCanvas::selectedRows() const
{
    std::vector<int> selected;
    for (int row = 0; row < rows(); ++row) {
        if (m_selected[std::size_t(row)])
            selected.push_back(row);
    }
    return selected;
}

void FramesCanvas::setSelected(int row, bool selected)
{
    // Setting the state a row already has sends no signal, so a listener that sets the selection
    // in turn does not loop.
    if (row < 0 || row >= rows() || bool(m_selected[std::size_t(row)]) == selected)
        return;
    m_selected[std::size_t(row)] = selected;
    updateRow(row);
    emit selectionChanged();
}

void FramesCanvas::selectAll() { selectEveryRow(true); }

void FramesCanvas::clearSelection() { selectEveryRow(false); }

void FramesCanvas::selectEveryRow(bool selected)
{
    const char mark = selected ? 1 : 0;
    // Looks for a row in the opposite state; when there is none, also with no rows at all, nothing
    // changes and no signal is sent.
    if (std::find(m_selected.begin(), m_selected.end(), char(1 - mark)) == m_selected.end())
        return;
    std::fill(m_selected.begin(), m_selected.end(), mark);
    viewport()->update();
    emit selectionChanged();
}

// Makes each row show the pictures of another row, as when playing: entry r is the row whose
// pictures cell r shows, and an empty list gives each row its own again. A list of another length
// is ignored. The entries are used as indices into the pictures and so must be valid rows. Labels,
// notes and the selection stay with the cell's own row.
void FramesCanvas::setShownRows(std::vector<int> rows)
{
    if (!rows.empty() && int(rows.size()) != this->rows())
        return;
    const FramesLayout l = framesLayout();
    const auto [first, last] = visibleRows();
    // Compares with the old mapping, hence before m_shown is replaced. update() merely schedules
    // the painting, which then finds the new mapping.
    for (int row = first; row < last; ++row) {
        const int after = rows.empty() ? row : rows[std::size_t(row)];
        if (shownRow(row) != after)
            updateContentRect(l.picture(row, 0).united(l.picture(row, 1)));
    }
    m_shown = std::move(rows);
}

// A row holds at most one note of a kind. An empty word removes it; a new one replaces it in
// place, keeping its position. The order matters, since the first note's colour is the one used
// for the dashed line around the pictures.
void FramesCanvas::setNote(int row, const QString& kind, const QString& word, const QString& text, QColor colour)
{
    if (row < 0 || row >= rows())
        return;
    std::vector<Note>& notes = m_notes[std::size_t(row)];
    const auto old = std::find_if(notes.begin(), notes.end(), [&](const Note& n) { return n.kind == kind; });
    if (word.isEmpty()) {
        if (old == notes.end())
            return;
        notes.erase(old);
    } else if (old != notes.end()) {
        *old = {kind, word, text, colour};
    } else {
        notes.push_back({kind, word, text, colour});
    }
    updateRow(row);
}

void FramesCanvas::clearNotes(const QString& kind)
{
    for (int row = 0; row < rows(); ++row) {
        if (note(row, kind))
            setNote(row, kind, {}, {}, {});
    }
}

// The pointer leads into the row's vector: it is good only until a note of that row is added or
// removed, or setRows() is called.
const FramesCanvas::Note* FramesCanvas::note(int row, const QString& kind) const
{
    if (row < 0 || row >= rows())
        return nullptr;
    const std::vector<Note>& notes = m_notes[std::size_t(row)];
    const auto found = std::find_if(notes.begin(), notes.end(), [&](const Note& n) { return n.kind == kind; });
    return found == notes.end() ? nullptr : &*found;
}

// Picture and failure text exclude each other, so setting one clears the other; the findings stay.
// `row` must be a current row, because the element is accessed before updatePicture() checks the
// range.
void FramesCanvas::setPicture(int row, int variant, QImage image)
{
    FramePicture& picture = m_pictures[index(row, variant)];
    picture.image = std::move(image);
    picture.failure.clear();
    updatePicture(row, variant);
}

void FramesCanvas::setFailure(int row, int variant, const QString& failure)
{
    FramePicture& picture = m_pictures[index(row, variant)];
    picture.image = QImage();
    picture.failure = failure;
    updatePicture(row, variant);
}

void FramesCanvas::setFindings(int row, int variant, const QStringList& errors, const QStringList& warnings)
{
    FramePicture& picture = m_pictures[index(row, variant)];
    picture.errors = errors;
    picture.warnings = warnings;
    // The markers lie in the label, outside the pictures, so the whole cell is painted again.
    updateRow(row);
}

void FramesCanvas::setEditedRow(int row)
{
    if (row == m_editedRow)
        return;
    // Both the row losing the mark and the one getting it are painted again; -1 for none is fine,
    // as updateRow() ignores rows out of range.
    updateRow(m_editedRow);
    m_editedRow = row;
    updateRow(row);
}

void FramesCanvas::setHighlightedRow(int row)
{
    if (row == m_highlightedRow)
        return;
    updateRow(m_highlightedRow);
    m_highlightedRow = row;
    updateRow(row);
}

void FramesCanvas::setScale(int scale)
{
    scale = std::clamp(scale, FramesLayout::kMinScale, FramesLayout::kMaxScale);
    if (scale == m_scale)
        return;
    // The row at the top stays at the top.
    const int top = visibleRows().first;
    // Changed only after the top row was read, since visibleRows() depends on the scale. Example
    // for the drag below: pressed at x 100, pointer at 110, scale 2, so 5 pixels moved. At scale 3
    // the press becomes 95, and (110 - 95) / 3 is still 5, so the item does not jump.
    m_scale = scale;
    // A drag goes on from where the pointer is, in preview pixels of the new scale.
    m_pressPos = m_pointerPos - m_moved * m_scale;
    updateScrollBars();
    ensureVisible(top);
    viewport()->update();
    emit scaleChanged(scale);
    // Told here as well, because the scroll position may have stayed the same, and then
    // scrollContentsBy() is not called although other rows are in view.
    emit visibleRowsChanged();
}

// Built anew from the current row count, scale and width on each call, so no stored layout has to
// be kept up to date.
FramesLayout FramesCanvas::framesLayout() const
{
    return FramesLayout(rows(), m_scale, viewport()->width(), core::kPreviewWidth, core::kPreviewHeight);
}

// The range is half open: the first row in view and the one after the last.
std::pair<int, int> FramesCanvas::visibleRows() const
{
    return framesLayout().rowsIn(verticalScrollBar()->value(), viewport()->height());
}

void FramesCanvas::ensureVisible(int row)
{
    if (row < 0 || row >= rows())
        return;
    const QRect cell = framesLayout().cell(row);
    QScrollBar* bar = verticalScrollBar();
    // With 400 pixels in view from 100 on, the last one shown is 499; a cell from 450 to 520 is
    // cut off, so the bar goes to 450. A cell higher than the viewport is aligned at its top too.
    if (cell.top() < bar->value() || cell.bottom() >= bar->value() + viewport()->height())
        bar->setValue(cell.top());
}

QPoint FramesCanvas::contentPoint(QPoint viewportPoint) const
{
    return viewportPoint + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void FramesCanvas::updateScrollBars()
{
    const FramesLayout l = framesLayout();
    // The range ends where the last content pixel reaches the viewport's edge; content that fits
    // gives 0, hence no scrolling.
    verticalScrollBar()->setRange(0, std::max(0, l.contentHeight() - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(l.cellHeight() / 4);
    horizontalScrollBar()->setRange(0, std::max(0, l.contentWidth() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(20);
}

void FramesCanvas::updateRow(int row)
{
    if (row < 0 || row >= rows())
        return;
    updateContentRect(framesLayout().cell(row));
}

void FramesCanvas::updatePicture(int row, int variant)
{
    // A new picture leaves its label, markers and frame as they are: the pictures alone are
    // painted again (on every move of the edited item, for one). Both pictures of the row, as
    // one rectangle: the two of the edited frame change together, and a plain rectangle is
    // painted by a straight copy where a region of two would be filled span by span.
    if (row < 0 || row >= rows())
        return;
    const FramesLayout l = framesLayout();
    if (m_shown.empty()) {
        updateContentRect(l.picture(row, variant).united(l.picture(row, 1 - variant)));
        return;
    }
    // Playing: the rows showing this row's pictures, in view.
    const auto [first, last] = visibleRows();
    // A picture may be shown in several cells or in none while playing, so the cells in view are
    // searched for it. m_shown then has an entry for each row.
    for (int r = first; r < last; ++r) {
        if (m_shown[std::size_t(r)] == row)
            updateContentRect(l.picture(r, variant).united(l.picture(r, 1 - variant)));
    }
}

void FramesCanvas::updateContentRect(const QRect& content)
{
    // From content to viewport coordinates, the reverse of contentPoint(). Areas out of view are
    // not scheduled.
    const QRect area = content.translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    if (area.intersects(viewport()->rect()))
        viewport()->update(area);
}

void FramesCanvas::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    emit visibleRowsChanged();
}

// Replaces the base class's handling, so the whole viewport is painted again; the new rows in view
// are announced for whoever supplies their pictures.
void FramesCanvas::scrollContentsBy(int, int)
{
    viewport()->update();
    emit visibleRowsChanged();
}

void FramesCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // From here on everything is drawn in content coordinates, the ones the layout gives.
    painter.translate(-offset);
    const QRect exposed = event->rect().translated(offset);
    const FramesLayout l = framesLayout();
    const auto [first, last] = l.rowsIn(exposed.top(), exposed.height());
    // Opaque pictures lie over everything else of their cells: they are drawn first, each
    // pixel once, and the rest is painted around them. A move of the edited item repaints
    // its two pictures alone, which then costs two image copies.
    QRegion rest(exposed);
    for (int row = first; row < last; ++row) {
        for (int variant = 0; variant < 2; ++variant) {
            const FramePicture& picture = m_pictures[index(shownRow(row), variant)];
            const QRect target = l.picture(row, variant);
            // The area is taken out of `rest` only when drawPicture() reports success; otherwise
            // the background is still filled there.
            if (isDrawnFirst(picture) && target.intersects(exposed)
                && drawPicture(painter, target, picture.image, exposed))
                rest -= target;
        }
    }
    if (rest.isEmpty())
        return;
    // The clip keeps the background and the frames drawn below off the pictures already painted;
    // `around` is merely its bounding box, for skipping cells cheaply.
    painter.setClipRegion(rest);
    const QRect around = rest.boundingRect();
    painter.fillRect(around, palette().color(QPalette::Window));
    for (int row = first; row < last; ++row) {
        if (l.cell(row).intersects(around))
            paintCell(painter, l, row, around);
    }
}

void FramesCanvas::paintLabel(QPainter& painter, QRect label, int row, int variant) const
{
    // The frame name with its variant, and the markers of the picture's findings at its right.
    const FramePicture& picture = m_pictures[index(row, variant)];
    const int markers = (picture.errors.isEmpty() ? 0 : 1) + (picture.warnings.isEmpty() ? 0 : 1);
    // With the label's right edge at 200, the first marker covers 187 to 199 and a second one 171
    // to 183. The error marker takes the right place; a warning alone moves up into it. With both,
    // the text ends at 200 - 32 - 2 = 166.
    QRect marker(label.right() - 13, label.top() + 1, 13, 13);
    if (!picture.errors.isEmpty()) {
        paintErrorMarker(painter, marker);
        marker.translate(-16, 0);
    }
    if (!picture.warnings.isEmpty())
        paintWarningMarker(painter, marker);
    label.setRight(label.right() - 16 * markers - 2);
    painter.setPen(palette().color(QPalette::WindowText));
    QFont font = painter.font();
    // Set for each label, because the painter keeps its font from one label to the next.
    font.setBold(row == m_editedRow);
    painter.setFont(font);
    QString text = m_names[row] + (variant == 0 ? QStringLiteral(" \u00b7 female") : QStringLiteral(" \u00b7 male"));
    for (const Note& note : m_notes[std::size_t(row)])
        text += QStringLiteral(" \u00b7 ") + note.word;
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text, Qt::ElideMiddle, label.width()));
}

// Paints from the back to the front: highlight, edited mark, note and selection lines, label, then
// the picture or its substitute. Only the pictures go through shownRow(); all else belongs to the
// cell's own row.
void FramesCanvas::paintCell(QPainter& painter, const FramesLayout& l, int row, const QRect& exposed) const
{
    const QRect cell = l.cell(row).adjusted(1, 1, -1, -1);
    if (row == m_highlightedRow)
        painter.fillRect(cell, palette().color(QPalette::Highlight).lighter(170));
    // The edited frame's mark, a line 3 pixels wide along the cell's edge, where it shows.
    const QRect mark = cell.adjusted(1, 1, -2, -2);
    // Skipped when the exposed part lies wholly inside the line, as when just a label is painted
    // again. The margin of 3 is more than the 1.5 pixels the pen reaches to either side.
    if (row == m_editedRow && exposed.intersects(mark.adjusted(-3, -3, 3, 3))
        && !mark.adjusted(3, 3, -3, -3).contains(exposed)) {
        painter.setPen(QPen(kEditedMark, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(mark);
    }
    for (int variant = 0; variant < 2; ++variant) {
        const FramePicture& picture = m_pictures[index(shownRow(row), variant)];
        const QRect target = l.picture(row, variant);
        if (!m_notes[std::size_t(row)].empty()) {
            // A dashed line 2 pixels wide at the padding's outer edge, outside the selection's.
            painter.setPen(QPen(m_notes[std::size_t(row)].front().colour, 2, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(target).adjusted(-5, -5, 5, 5));
        }
        if (m_selected[std::size_t(row)]) {
            // A line 2 pixels wide just outside the picture, in the padding around it.
            painter.setPen(QPen(kSelectedMark, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(target).adjusted(-2, -2, 2, 2));
        }
        if (l.label(row, variant).intersects(exposed))
            paintLabel(painter, l.label(row, variant), row, variant);
        // Pictures that paintEvent() drew in its first pass are left alone.
        if (!target.intersects(exposed) || isDrawnFirst(picture))
            continue;
        if (!picture.image.isNull()) {
            drawPicture(painter, target, picture.image, exposed);
        } else {
            painter.fillRect(target, palette().color(QPalette::Mid));
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(target.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap,
                             picture.failure.isEmpty() ? QStringLiteral("\u2026") : picture.failure);
        }
    }
}

void FramesCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // Outside the pictures the row is negative, which makes the later move and release do nothing.
    const auto [row, variant] = framesLayout().pictureAt(contentPoint(event->position().toPoint()));
    m_pressRow = row;
    m_pressVariant = variant;
    m_pressModifiers = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    m_pressPos = event->position().toPoint();
    m_pointerPos = m_pressPos;
    m_moved = QPoint();
    m_moving = false;
}

void FramesCanvas::mouseMoveEvent(QMouseEvent* event)
{
    // A press with Ctrl or Shift selects; it never moves the item.
    if (!(event->buttons() & Qt::LeftButton) || m_pressRow < 0 || m_pressRow != m_editedRow || m_pressModifiers)
        return;
    m_pointerPos = event->position().toPoint();
    // Whole preview pixels, rounded toward zero, so that both directions need as much way.
    const QPoint way = m_pointerPos - m_pressPos;
    const QPoint pixels(way.x() / m_scale, way.y() / m_scale);
    if (pixels == m_moved)
        return;
    if (!m_moving) {
        m_moving = true;
        emit itemMoveStarted();
    }
    // m_moved is the whole way since the press, while the signal carries the difference: at scale
    // 4, 4 pointer pixels send 1, and going on to 9 sends 1 more, for 2 in all. Less than one
    // preview pixel leaves the press a click.
    const QPoint step = pixels - m_moved;
    m_moved = pixels;
    emit itemMoved(step.x(), step.y());
}

void FramesCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    // Copied and reset before any signal goes out, so a listener finds the press already finished.
    const int row = m_pressRow;
    const int variant = m_pressVariant;
    const bool moved = m_moving;
    m_pressRow = -1;
    m_moving = false;
    if (row < 0 || moved)
        return;
    // A click counts only when it ends on the picture where it began; a release elsewhere abandons
    // it.
    if (framesLayout().pictureAt(contentPoint(event->position().toPoint())) != std::make_pair(row, variant))
        return;
    if (m_pressModifiers & Qt::ShiftModifier) {
        // The rows from where the range starts to this one, in row order; with Ctrl as well
        // they join the selection, else they replace it.
        const int start = m_rangeStart >= 0 && m_rangeStart < rows() ? m_rangeStart : row;
        if (!(m_pressModifiers & Qt::ControlModifier))
            std::fill(m_selected.begin(), m_selected.end(), 0);
        for (int r = std::min(start, row); r <= std::max(start, row); ++r)
            m_selected[std::size_t(r)] = 1;
        viewport()->update();
        emit selectionChanged();
        return;
    }
    // Shift returned above without setting this, so further Shift clicks stretch or shrink the
    // range from the same start.
    m_rangeStart = row;
    if (m_pressModifiers & Qt::ControlModifier) {
        setSelected(row, !isSelected(row));
        return;
    }
    emit pictureClicked(row, variant);
}

void FramesCanvas::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // Ctrl+wheel: one scale step per notch, away from the user enlarges.
    m_wheelAngle += event->angleDelta().y();
    // Fine-stepping wheels send less than 120 at a time: three events of 50 make 150, one notch,
    // and 30 is kept for the next. Division rounds toward zero, so turning back works alike.
    const int notches = m_wheelAngle / 120;
    m_wheelAngle -= notches * 120;
    if (notches != 0)
        setScale(m_scale + notches);
    event->accept();
}

bool FramesCanvas::viewportEvent(QEvent* event)
{
    // The tool tip event arrives here with its position relative to the viewport, as toolTipAt()
    // expects.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

QString FramesCanvas::toolTipAt(QPoint viewportPoint) const
{
    const FramesLayout l = framesLayout();
    const QPoint pos = contentPoint(viewportPoint);
    // The label belongs to the picture below it.
    auto [row, variant] = l.pictureAt(pos);
    if (row < 0)
        std::tie(row, variant) = l.pictureAt(pos + QPoint(0, FramesLayout::kLabelHeight));
    if (row < 0)
        return {};
    // The cell's own row, not the one shown while playing, so that the text agrees with the label.
    const FramePicture& picture = m_pictures[index(row, variant)];
    QStringList lines;
    lines << m_names[row] + (variant == 0 ? QStringLiteral(" on the female puppy") : QStringLiteral(" on the male puppy"));
    if (!picture.failure.isEmpty())
        lines << picture.failure;
    for (const QString& error : picture.errors)
        lines << QStringLiteral("error: ") + error;
    for (const QString& warning : picture.warnings)
        lines << QStringLiteral("warning: ") + warning;
    // The label has room for the note's word; its full text appears here.
    for (const Note& note : m_notes[std::size_t(row)])
        lines << note.text;
    return lines.join(QLatin1Char('\n'));
}

} // namespace zarvel::ui
