/*
 * Lays out a dialog that pairs a fixed colour with a replaceable one and lets OK through only
 * while the replacement is allowed. The swatch's click and the button both lead to
 * chooseReplacement(), which hands a picked colour to setReplacement(). That method alone brings
 * the swatch, the hex text, the reason and the OK button in line with m_to, after asking refusal()
 * about it.
 */
#include "ui/ReplaceColourDialog.h"

#include "core/operations/FrameOperations.h"
#include "ui/Dialogs.h"
#include "ui/controls/ColorSwatch.h"
#include "ui/controls/FormFont.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace zarvel::ui {

namespace {

QString hexText(core::TColor colour) { return QString::fromStdString(core::hexColorText(colour)); }

ColorSwatch* swatch(core::TColor colour, QWidget* parent)
{
    auto* s = new ColorSwatch(parent);
    s->setFixedSize(25, 25);
    s->setColor(colour);
    return s;
}

} // namespace

ReplaceColourDialog::ReplaceColourDialog(Dialogs& dialogs, core::TColor from, core::TColor to, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_dialogs(dialogs), m_from(from),
      m_to(to)
{
    setWindowTitle(QStringLiteral("Replace colour in selected frames"));
    setFont(formFont());
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Replace"), this), 0, 0);
    ColorSwatch* fromSwatch = swatch(from, this);
    fromSwatch->setToolTip(QStringLiteral("The colour replaced in the items of the selected frames"));
    grid->addWidget(fromSwatch, 0, 1);
    grid->addWidget(new QLabel(hexText(from), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("by"), this), 1, 0);
    m_toSwatch = swatch(to, this);
    m_toSwatch->setToolTip(QStringLiteral("The colour written in its place: click to choose another"));
    m_toSwatch->onClick = [this] { chooseReplacement(); };
    grid->addWidget(m_toSwatch, 1, 1);
    m_toText = new QLabel(this);
    grid->addWidget(m_toText, 1, 2);
    auto* choose = new QPushButton(QStringLiteral("&Choose..."), this);
    // Otherwise Enter with the focus on this button would open the colour dialog instead of
    // reaching OK.
    choose->setAutoDefault(false);
    choose->setToolTip(m_toSwatch->toolTip());
    connect(choose, &QPushButton::clicked, this, &ReplaceColourDialog::chooseReplacement);
    grid->addWidget(choose, 1, 3);
    m_reason = new QLabel(this);
    m_reason->setWordWrap(true);
    m_reason->setStyleSheet(QStringLiteral("color: #B00000"));
    grid->addWidget(m_reason, 2, 0, 1, 4);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 3, 0, 1, 4);
    // Comes last because it uses the swatch, the text, the reason label and the OK button, which
    // must all exist by now. It also masks the raw value that the initializer put in m_to.
    setReplacement(to);
}

void ReplaceColourDialog::setReplacement(core::TColor to)
{
    // Keeps the low 24 bits, so 0x01123456 is stored as 0x00123456; refusal() below judges the
    // stored value, so m_to must be set first.
    m_to = to & 0x00FFFFFF;
    m_toSwatch->setColor(m_to);
    m_toText->setText(hexText(m_to));
    const QString why = refusal();
    m_reason->setText(why.isEmpty() ? QString() : why + QStringLiteral("; choose another colour."));
    m_reason->setVisible(!why.isEmpty());
    m_ok->setEnabled(why.isEmpty());
}

void ReplaceColourDialog::chooseReplacement()
{
    // Starts the colour dialog at the current replacement; when it returns false, m_to and the
    // widgets stay as they are.
    core::TColor colour = m_to;
    if (m_dialogs.chooseColor(this, colour))
        setReplacement(colour);
}

QString ReplaceColourDialog::refusal() const
{
    const std::string why = core::recolourRefusal(m_to);
    if (why.empty())
        return {};
    QString text = QString::fromStdString(why);
    // Needs at least one character, which the empty check above ensures.
    text[0] = text[0].toUpper();
    return text;
}

} // namespace zarvel::ui
