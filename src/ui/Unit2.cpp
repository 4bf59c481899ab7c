/*
 * Builds a fixed-size dialog with two lists side by side, captioned as the start and end of a
 * range, and tells its caller how it was left through QDialog's result code. The constructor lays
 * out the controls, sets the tab order and ties the two buttons to done with mrAbort or mrOk.
 * closeEvent gives mrCancel for the close box, and keyPressEvent swallows Escape, which QDialog
 * would turn into a reject.
 */
#include "ui/Unit2.h"

#include "ui/controls/ButtonGlyphs.h"
#include "ui/controls/FormFont.h"
#include "ui/controls/ListBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace zarvel::ui {

TForm2::TForm2(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Animationselect"));
    setFont(formFont());
    setFixedSize(287, 305);

    // The labels keep their places and grow to fit the platform font's text.
    Label1 = new QLabel(QStringLiteral("Startframe"), this);
    Label1->setGeometry(8, 8, std::max(48, Label1->sizeHint().width()), 13);
    Label2 = new QLabel(QStringLiteral("Endframe"), this);
    Label2->setGeometry(152, 8, std::max(45, Label2->sizeHint().width()), 13);
    ListBox1 = new ListBox(this);
    ListBox1->setGeometry(8, 24, 121, 233);
    ListBox2 = new ListBox(this);
    ListBox2->setGeometry(152, 24, 121, 233);
    BitBtn1 = new QPushButton(glyphs::icon(glyphs::abortCross()), QStringLiteral("Abort"), this);
    BitBtn1->setGeometry(8, 272, 75, 25);
    BitBtn2 = new QPushButton(glyphs::icon(glyphs::okTick()), QStringLiteral("OK"), this);
    BitBtn2->setGeometry(200, 272, 75, 25);
    BitBtn2->setDefault(true);

    QWidget::setTabOrder(ListBox1, ListBox2);
    QWidget::setTabOrder(ListBox2, BitBtn1);
    QWidget::setTabOrder(BitBtn1, BitBtn2);
    ListBox1->setFocus();

    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(mrAbort); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrOk); });

    // Centred over the main window.
    if (parent) {
        const QRect area = parent->frameGeometry();
        // For a top-level parent at (100, 100) sized 800 x 600 the centre is (499, 399), so the
        // dialog goes to (356, 247).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    // Escape does nothing in this dialog.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm2::closeEvent(QCloseEvent* event)
{
    setResult(mrCancel);
    QDialog::closeEvent(event);
    // QDialog::closeEvent rejects a visible dialog, which stores 0 as the result, so mrCancel has
    // to be stored again afterwards.
    if (event->isAccepted())
        done(mrCancel);
}

} // namespace zarvel::ui
