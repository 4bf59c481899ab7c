#pragma once

#include "core/bmp/Color.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace zarvel::ui {

class ColorSwatch;
class Dialogs;

// "Replace colour in selected frames": the colour replaced (fixed) and the colour written in
// its place, which starts as the drawing colour; a click on its swatch or "Choose..." picks
// another through the colour dialog. A colour that may not be written (pure black, which
// turns transparent at the next load) is refused with the reason shown, and OK stays
// disabled until another is chosen.
class ReplaceColourDialog : public QDialog {
    Q_OBJECT
public:
    ReplaceColourDialog(Dialogs& dialogs, core::TColor from, core::TColor to, QWidget* parent = nullptr);

    core::TColor replaced() const { return m_from; }
    core::TColor replacement() const { return m_to; }
    void setReplacement(core::TColor to);
    // The colour dialog, opened with the replacement; a choice becomes the replacement.
    void chooseReplacement();
    // Why the replacement may not be written, or empty.
    QString refusal() const;
    QPushButton* okButton() const { return m_ok; }

private:
    Dialogs& m_dialogs;
    core::TColor m_from;
    core::TColor m_to;
    ColorSwatch* m_toSwatch;
    QLabel* m_toText;
    QLabel* m_reason;
    QPushButton* m_ok;
};

} // namespace zarvel::ui
