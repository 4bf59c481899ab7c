#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace zarvel::ui {

// The About box "Info": the program's name and version, its author and contact lines.
class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QPushButton* BitBtn1; // Close

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace zarvel::ui
