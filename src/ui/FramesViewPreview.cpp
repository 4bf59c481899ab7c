// FramesView: the preview of an operation's result on its frames' pictures, and the key that
// confirms or drops it.
#include "ui/FramesView.h"

#include "ui/FramesCanvas.h"
#include "ui/controls/ColorConvert.h"

#include <QApplication>
#include <QKeyEvent>

#include <exception>

namespace zarvel::ui {

namespace {

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_unknown:
        return true;
    default:
        return false;
    }
}

} // namespace

void FramesView::showPreview(std::vector<std::pair<int, core::Bitmap>> items, const QString& status,
                             const QString& details)
{
    endPreview();
    if (!m_sheet)
        return;
    for (auto& [row, item] : items) {
        if (row < 0 || row >= int(m_names.size()) || row == m_editedRow)
            continue;
        m_previewRows.insert(row);
        m_previewItems[row] = std::move(item);
        m_canvas->setNote(row, QStringLiteral("preview"), QStringLiteral("preview"),
                          QStringLiteral("A preview: any key applies it, Escape drops it"), QColor(0x20, 0xA0, 0x40));
        markRowPending(row);
    }
    if (m_previewRows.isEmpty())
        return;
    showStatus(status, details);
    qApp->installEventFilter(this);
    schedule();
    updateProgress();
}

void FramesView::composePreview(int row, core::Variant variant)
{
    const auto found = m_previewItems.find(row);
    if (found == m_previewItems.end())
        return;
    if (m_guide.shown()) {
        composeGuided(row, variant, &found->second);
        return;
    }
    try {
        m_sheet->composeWithItem(m_preview, m_names[std::size_t(row)], variant, m_back, m_tint, found->second);
        m_canvas->setPicture(row, columnOf(variant), toQImage(m_preview));
    } catch (const std::exception& failure) {
        m_canvas->setFailure(row, columnOf(variant), QString::fromLocal8Bit(failure.what()));
    }
}

void FramesView::endPreview()
{
    if (m_previewRows.isEmpty())
        return;
    qApp->removeEventFilter(this);
    const QSet<int> rows = std::exchange(m_previewRows, {});
    m_previewItems.clear();
    m_canvas->clearNotes(QStringLiteral("preview"));
    for (const int row : rows) {
        if (row < int(m_names.size()) && row != m_editedRow)
            markRowPending(row);
    }
    schedule();
    updateProgress();
}

bool FramesView::eventFilter(QObject* watched, QEvent* event)
{
    if (isPreviewing() && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isModifierKey(key->key()))
            return QWidget::eventFilter(watched, event);
        // Taken from every shortcut: the key is delivered as a key press, and answered here.
        key->accept();
        if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) {
            if (key->key() == Qt::Key_Escape)
                emit previewDropped();
            else
                emit previewConfirmed();
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zarvel::ui
