#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace zarvel::ui {

class ListBox;

// The range dialog "Animationselect": a start list and an end list of the item rows.
// It holds no code of its own; the main window fills it, shows it and reads it.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    // Results of the dialog.
    static constexpr int mrCancel = 2; // closed with the caption bar's close box
    static constexpr int mrAbort = 3;
    static constexpr int mrOk = 1;

    explicit TForm2(QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    ListBox* ListBox1;
    ListBox* ListBox2;
    QPushButton* BitBtn1; // Abort
    QPushButton* BitBtn2; // OK

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

} // namespace zarvel::ui
