/*
 * Shows a small fixed box of text labels with one close button. The constructor places the
 * controls at fixed positions and gives the button the focus; keyPressEvent then ignores Escape
 * and turns Enter or C into a click, which ends in QDialog::reject.
 */
#include "ui/Unit3.h"

#include "ui/controls/ButtonGlyphs.h"
#include "ui/controls/FormFont.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace zarvel::ui {

TForm3::TForm3(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Info"));
    setFont(formFont());
    setFixedSize(172, 161);

    auto label = [this](const QString& text, int x, int y, int height) {
        auto* l = new QLabel(text, this);
        l->move(x, y);
        // The width comes from the text in the form's font, so setFont must run before the labels
        // are made.
        l->resize(l->sizeHint().width(), height);
        return l;
    };
    Label1 = new QLabel(QStringLiteral("Zarvel 0.2"), this);
    QFont title(QStringLiteral("Arial"));
    title.setBold(true);
    title.setPixelSize(21);
    Label1->setFont(title);
    Label1->move(16, 16);
    Label1->resize(Label1->sizeHint().width(), 24);
    Label2 = label(QStringLiteral("by the Zarvel sprite team"), 24, 48, 13);
    Label3 = label(QStringLiteral("Mail:"), 24, 72, 13);
    Label4 = label(QStringLiteral("zarvel@example.org"), 56, 72, 13);

    BitBtn1 = new QPushButton(glyphs::icon(glyphs::closeDoor()), QStringLiteral("&Close"), this);
    BitBtn1->setGeometry(40, 104, 89, 25);
    // With neither default flag set the button ignores Enter, and the key comes up to
    // keyPressEvent, which answers Enter only while the button has the focus.
    BitBtn1->setAutoDefault(false);
    BitBtn1->setDefault(false);
    BitBtn1->setFocus();
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

    move(311, 211);
}

void TForm3::keyPressEvent(QKeyEvent* event)
{
    // Escape does nothing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Enter on the focused button, and its access key C (with or without Alt: the box has
    // no text field to type into), close the box.
    if (((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && BitBtn1->hasFocus())
        || event->key() == Qt::Key_C) {
        BitBtn1->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace zarvel::ui
