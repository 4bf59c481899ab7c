#pragma once

#include "ui/FramesLayout.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QStringList>

#include <utility>
#include <vector>

class QPainter;

namespace zarvel::ui {

// One picture of the Frames view: a frame composed on one puppy, or why it could not be.
struct FramePicture {
    QImage image;         // at 1x; null until composed or when composing failed
    QString failure;      // the failure's text when composing failed
    QStringList errors;   // findings of the frame's check on this puppy
    QStringList warnings;
};

// The pictures of the Frames view: every row of the item list on both puppies, scaled 1x
// to 4x with whole pixels, each under its label, the edited frame framed and the
// highlighted row shaded, the selected rows' pictures outlined. Paints only the cells in
// view. A left click on a picture reports it; with Ctrl it adds its row to the selection or
// takes it out, with Shift it selects the rows from the last clicked one to it, in row
// order. A left drag on a picture of the edited frame reports moves in whole preview pixels.
class FramesCanvas : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit FramesCanvas(QWidget* parent = nullptr);

    // Replaces every picture by rows not yet composed, labelled with these frame names.
    void setRows(const QStringList& names);
    int rows() const { return int(m_names.size()); }
    const FramePicture& picture(int row, int variant) const { return m_pictures[index(row, variant)]; }
    void setPicture(int row, int variant, QImage image);
    void setFailure(int row, int variant, const QString& failure);
    void setFindings(int row, int variant, const QStringList& errors, const QStringList& warnings);

    int editedRow() const { return m_editedRow; }
    void setEditedRow(int row);
    int highlightedRow() const { return m_highlightedRow; }
    void setHighlightedRow(int row);

    // The selection: the frames an operation across frames acts on. Replacing the rows
    // clears it.
    bool isSelected(int row) const { return row >= 0 && row < rows() && m_selected[std::size_t(row)]; }
    std::vector<int> selectedRows() const; // in row order
    void setSelected(int row, bool selected);
    void selectAll();
    void clearSelection();

    // Notes on a row's pictures, each of its kind ("preview", "fit"): an outline in the
    // first note's colour around both pictures, each note's word after the labels, its text
    // in their tooltips. An empty word removes the row's note of that kind; clearNotes()
    // removes every note of a kind. Replacing the rows removes every note.
    struct Note {
        QString kind;
        QString word;
        QString text;
        QColor colour;
    };
    void setNote(int row, const QString& kind, const QString& word, const QString& text, QColor colour);
    void clearNotes(const QString& kind);
    // The row's note of a kind, nullptr for none.
    const Note* note(int row, const QString& kind) const;

    // Playback: the pictures of row r show those of row rows[r] (labels, marks and findings
    // stay the row's own); an empty list shows every row's own. Repaints the rows whose
    // shown pictures change. Replacing the rows ends it.
    void setShownRows(std::vector<int> rows);
    int shownRow(int row) const { return m_shown.empty() ? row : m_shown[std::size_t(row)]; }

    int scale() const { return m_scale; }
    // Clamped to 1 .. 4.
    void setScale(int scale);

    FramesLayout framesLayout() const;
    // The rows whose cells are in view: [first, last).
    std::pair<int, int> visibleRows() const;
    // Scrolls a row's cell into view.
    void ensureVisible(int row);

signals:
    void pictureClicked(int row, int variant);
    // A drag on a picture of the edited frame began to move the item.
    void itemMoveStarted();
    // The drag moved the item by dx, dy preview pixels more (right and down positive).
    void itemMoved(int dx, int dy);
    void visibleRowsChanged();
    void scaleChanged(int scale);
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    static std::size_t index(int row, int variant) { return std::size_t(row) * 2 + std::size_t(variant); }
    // An opaque picture covers its place wholly: it is drawn before everything else.
    static bool isDrawnFirst(const FramePicture& picture)
    {
        return !picture.image.isNull() && !picture.image.hasAlphaChannel();
    }
    QPoint contentPoint(QPoint viewportPoint) const;
    void updateScrollBars();
    void updateRow(int row);
    void updatePicture(int row, int variant);
    // Schedules the painting of a rectangle given in content coordinates, where it is in view.
    void updateContentRect(const QRect& content);
    void selectEveryRow(bool selected);
    void paintLabel(QPainter& painter, QRect label, int row, int variant) const;
    void paintCell(QPainter& painter, const FramesLayout& layout, int row, const QRect& exposed) const;
    QString toolTipAt(QPoint viewportPoint) const;

    QStringList m_names;
    std::vector<FramePicture> m_pictures;
    std::vector<char> m_selected; // per row
    std::vector<std::vector<Note>> m_notes; // per row, in the order they were set
    std::vector<int> m_shown;               // per row while playing, else empty
    int m_rangeStart = -1;        // the row a Shift+click's range starts from
    int m_editedRow = -1;
    int m_highlightedRow = -1;
    int m_scale = 1;
    int m_wheelAngle = 0;

    // The left button's gesture.
    int m_pressRow = -1;
    int m_pressVariant = -1;
    Qt::KeyboardModifiers m_pressModifiers;
    QPoint m_pressPos;   // where a drag of no preview pixels would be, at this scale
    QPoint m_pointerPos; // where the pointer was last seen during the press
    QPoint m_moved;      // whole preview pixels reported so far
    bool m_moving = false;
};

} // namespace zarvel::ui
