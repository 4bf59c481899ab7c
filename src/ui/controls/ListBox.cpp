#include "ui/controls/ListBox.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace zarvel::ui {

namespace {

class FixedRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 13};
    }
};

} // namespace

ListBox::ListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setUniformItemSizes(true);
    setItemDelegate(new FixedRowDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::Box);
}

void ListBox::setRows(const QStringList& rows)
{
    clear();
    addItems(rows);
    setItemIndex(-1);
}

QStringList ListBox::rows() const
{
    QStringList result;
    for (int i = 0; i < count(); ++i)
        result << item(i)->text();
    return result;
}

int ListBox::itemIndex() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

void ListBox::setItemIndex(int row)
{
    if (row < 0 || row >= count()) {
        clearSelection();
        setCurrentIndex(QModelIndex());
        return;
    }
    setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    scrollToItem(item(row));
}

void ListBox::setFileNames(const std::vector<std::string>& names)
{
    clear();
    for (const std::string& name : names) {
        const QByteArray bytes = QByteArray::fromStdString(name);
        auto* row = new QListWidgetItem(QFile::decodeName(bytes), this);
        row->setData(Qt::UserRole, bytes);
    }
    setItemIndex(-1);
}

std::string ListBox::fileName(int row) const
{
    const QListWidgetItem* entry = item(row);
    if (!entry)
        return {};
    const QVariant bytes = entry->data(Qt::UserRole);
    return (bytes.isValid() ? bytes.toByteArray() : QFile::encodeName(entry->text())).toStdString();
}

void ListBox::userSelectionMade()
{
    if (onClick)
        onClick();
}

int ListBox::rowAt(QPoint pos) const
{
    const QModelIndex index = indexAt(pos);
    return index.isValid() ? index.row() : -1;
}

bool ListBox::selects(const QMouseEvent* event)
{
    return event->button() == Qt::LeftButton
           && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
}

// The list selects rows itself: the view's own mouse handling would clear the selection
// on a click below the rows or a Ctrl+click, and move it on a right click.
void ListBox::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    m_dragging = false;
    const int row = rowAt(event->position().toPoint());
    if (!selects(event) || row < 0)
        return;
    m_rowAtPress = m_userRow = row;
    m_dragging = true;
    setItemIndex(row);
    userSelectionMade();
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click on the row just clicked adds nothing; on
    // another row it is a press of its own.
    if (rowAt(event->position().toPoint()) != m_rowAtPress || !selects(event))
        mousePressEvent(event);
    else
        event->accept();
}

void ListBox::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    // With the button held, the selection follows the pointer over the rows.
    const int row = rowAt(event->position().toPoint());
    if (!m_dragging || row < 0 || row == m_userRow)
        return;
    m_userRow = row;
    setItemIndex(row);
}

void ListBox::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    const int row = rowAt(event->position().toPoint());
    if (row >= 0)
        m_userRow = row;
    // A drag that moved the selection to another row reports that row once, when the
    // button is let go. Code may have selected yet another row meanwhile (a playback
    // tick); the user's row counts.
    if (m_userRow != m_rowAtPress) {
        setItemIndex(m_userRow);
        userSelectionMade();
    }
}

void ListBox::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Space would take the selection off the selected row.
    if (event->key() == Qt::Key_Space && (event->modifiers() & Qt::ControlModifier)) {
        event->accept();
        return;
    }
    const int before = itemIndex();
    QListWidget::keyPressEvent(event);
    const int after = currentRow();
    if (after >= 0 && after != before) {
        setItemIndex(after);
        userSelectionMade();
    }
}

} // namespace zarvel::ui
