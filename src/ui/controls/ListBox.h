#pragma once

#include <QListWidget>

#include <functional>
#include <string>
#include <vector>

namespace zarvel::ui {

// A single-selection, unsorted list with fixed 13-pixel rows. The user selects a row by
// a left click on it (a click on the selected row counts) or by the keys, and that runs
// the click handler once, for that row; a selection set from code runs nothing. Right
// and middle clicks, clicks below the rows, clicks with Ctrl or Shift and Ctrl+Space
// leave the selection as it is.
class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);

    // Replaces all rows; afterwards no row is selected.
    void setRows(const QStringList& rows);
    QStringList rows() const;
    // Replaces all rows by file names given as bytes. Each row shows its name as the
    // platform decodes it and keeps the bytes, which need not be valid text.
    void setFileNames(const std::vector<std::string>& names);
    // The bytes of a row's file name: those given to setFileNames, or else the row's text
    // encoded as a file name.
    std::string fileName(int row) const;
    int rowCount() const { return count(); }
    // The selected row, -1 for none.
    int itemIndex() const;
    // Selects a row from code and scrolls it into view; -1 or a row outside the list
    // selects none. Runs no handler.
    void setItemIndex(int row);

    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void userSelectionMade();
    // The row under a viewport point, -1 for none.
    int rowAt(QPoint pos) const;
    // Whether a mouse event may select: a left button without Ctrl or Shift.
    static bool selects(const QMouseEvent* event);

    int m_rowAtPress = -1; // the row the user's press selected
    int m_userRow = -1;    // the row the user's drag has selected since
    bool m_dragging = false;
};

} // namespace zarvel::ui
