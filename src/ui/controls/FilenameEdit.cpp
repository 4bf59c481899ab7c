/*
 * Shows a path as editable text beside a browse button and keeps the path's raw bytes along with
 * the text they decode to. A button click and a filtered Alt+Down both end in browse(), which
 * splits the current path, calls the handler and writes its answer into the edit. fileName()
 * compares the shown text with the remembered one to choose between the stored bytes and newly
 * encoded ones.
 */
#include "ui/controls/FilenameEdit.h"

#include "core/files/PTools.h"
#include "ui/controls/ButtonGlyphs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace zarvel::ui {


FilenameEdit::FilenameEdit(QWidget* parent) : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    m_button->setIcon(glyphs::icon(glyphs::openFolder()));
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    connect(m_button, &QToolButton::clicked, this, &FilenameEdit::browse);
    m_edit->installEventFilter(this);
    // Focus given to the whole control lands in the edit, whose key events the filter watches.
    setFocusProxy(m_edit);
}

void FilenameEdit::resizeEvent(QResizeEvent*)
{
    const int buttonWidth = 21;
    m_edit->setGeometry(0, 0, width() - buttonWidth, height());
    m_button->setGeometry(width() - buttonWidth, 0, buttonWidth, height());
}

bool FilenameEdit::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_edit && (type == QEvent::KeyPress || type == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)) {
            // The key is the edit's, also where the window has a shortcut for it.
            if (type == QEvent::ShortcutOverride)
                key->accept();
            else
                browse();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

std::string FilenameEdit::fileName() const
{
    // Typing a letter and deleting it again makes the texts equal once more, so the stored bytes
    // return.
    if (!m_fileNameText.isNull() && m_edit->text() == m_fileNameText)
        return m_fileName.toStdString();
    return QFile::encodeName(m_edit->text()).toStdString();
}

void FilenameEdit::setFileName(const std::string& bytes)
{
    // Both members are set before setText(), because its textChanged signal can lead a slot to
    // call fileName().
    m_fileName = QByteArray::fromStdString(bytes);
    m_fileNameText = QFile::decodeName(m_fileName);
    m_edit->setText(m_fileNameText);
}

void FilenameEdit::browse()
{
    if (!onBrowse)
        return;
    const std::string path = fileName();
    const QString folder = QFile::decodeName(QByteArray::fromStdString(core::folderPart(path)));
    const QString name = QFile::decodeName(QByteArray::fromStdString(core::namePart(path)));
    const QString startFolder = (!folder.isEmpty() && QFileInfo(folder).isDir()) ? folder : QString();
    // The handler gets the edit's whole text, including any folder, not the name part alone.
    const QString preselected = name.isEmpty() ? QString() : m_edit->text();
    const QString chosen = onBrowse(startFolder, preselected);
    if (!chosen.isEmpty())
        m_edit->setText(chosen);
}

} // namespace zarvel::ui
