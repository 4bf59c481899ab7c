#pragma once

#include <QListWidget>

#include <functional>

namespace zarvel::ui {

// A single-selection, unsorted list with fixed 13-pixel rows. A selection made by the
// user (mouse or keyboard; a click on the selected row counts) runs the click handler;
// a selection set from code does not.
class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);

    // Replaces all rows; afterwards no row is selected.
    void setRows(const QStringList& rows);
    QStringList rows() const;
    int rowCount() const { return count(); }
    // The selected row, -1 for none.
    int itemIndex() const;
    // Selects a row from code and scrolls it into view; -1 or a row outside the list
    // selects none. Runs no handler.
    void setItemIndex(int row);

    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void userSelectionMade();

    int m_rowAtPress = -1;
    bool m_dragging = false;
};

} // namespace zarvel::ui
