#pragma once

#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <string>

class QToolButton;

namespace zarvel::ui {

// A line edit with a 21-pixel browse button at its right end. The button and Alt+Down
// in the edit ask `onBrowse` for a file (given the starting folder and the preselected
// name); a chosen path replaces the text, a cancelled choice leaves it.
class FilenameEdit : public QWidget {
    Q_OBJECT
public:
    // Returns the chosen path, or an empty string when the user cancelled.
    using BrowseFunction = std::function<QString(const QString& startFolder, const QString& preselected)>;

    explicit FilenameEdit(QWidget* parent = nullptr);

    QString text() const { return m_edit->text(); }
    void setText(const QString& text) { m_edit->setText(text); }
    // The text as a path in bytes: those given to setFileName while the shown text is
    // still the one they gave (a path need not be valid text), else the text encoded as
    // a file name.
    std::string fileName() const;
    void setFileName(const std::string& bytes);
    QLineEdit* edit() const { return m_edit; }
    QToolButton* browseButton() const { return m_button; }

    void browse();

    BrowseFunction onBrowse;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* m_edit;
    QToolButton* m_button;
    QByteArray m_fileName;       // the bytes last given to setFileName
    QString m_fileNameText;      // and the text they were shown as
};

} // namespace zarvel::ui
