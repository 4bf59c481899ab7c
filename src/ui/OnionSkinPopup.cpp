/*
 * Builds a popup of four linked controls and turns edits of them into a single callback. Each
 * control's signal leads to changed(), which refreshes the percent label and passes the state read
 * back from the controls to onChange. setState() goes the other way, filling the controls from
 * outside while m_setting keeps the callback quiet. The controls themselves hold the settings;
 * there is no second copy to keep in step.
 */
#include "ui/OnionSkinPopup.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>

namespace zarvel::ui {

OnionSkinPopup::OnionSkinPopup(QWidget* parent)
    : QFrame(parent, Qt::Popup), m_show(new QCheckBox(QStringLiteral("Show the onion skin (Ctrl+Shift+O)"), this)),
      m_frames(new QSpinBox(this)), m_opacity(new QSlider(Qt::Horizontal, this)), m_opacityText(new QLabel(this)),
      m_tint(new QCheckBox(QStringLiteral("Previous frames red, next blue"), this))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    using Settings = core::OnionSkinSettings;
    m_frames->setRange(Settings::kMinFrames, Settings::kMaxFrames);
    m_frames->setToolTip(QStringLiteral("Frames before and after the edited one, within its animation"));
    m_opacity->setRange(Settings::kMinPercent, Settings::kMaxPercent);
    m_opacity->setSingleStep(5);
    m_opacity->setPageStep(10);
    m_opacity->setToolTip(QStringLiteral("How much of the nearest frames shows; farther ones show less"));
    auto* opacity = new QHBoxLayout;
    opacity->addWidget(m_opacity, 1);
    opacity->addWidget(m_opacityText);
    auto* form = new QFormLayout(this);
    form->setContentsMargins(8, 8, 8, 8);
    form->addRow(m_show);
    form->addRow(QStringLiteral("Frames each way"), m_frames);
    form->addRow(QStringLiteral("Opacity"), opacity);
    form->addRow(m_tint);
    setToolTip(QStringLiteral("A guide only: never saved, picked or rendered"));
    connect(m_show, &QCheckBox::toggled, this, &OnionSkinPopup::changed);
    connect(m_tint, &QCheckBox::toggled, this, &OnionSkinPopup::changed);
    connect(m_frames, qOverload<int>(&QSpinBox::valueChanged), this, &OnionSkinPopup::changed);
    connect(m_opacity, &QSlider::valueChanged, this, &OnionSkinPopup::changed);
    setState(false, {});
}

void OnionSkinPopup::setState(bool shown, const core::OnionSkinSettings& settings)
{
    // Clamped first, so that the controls and the label are given the same numbers.
    const core::OnionSkinSettings s = settings.clamped();
    m_setting = true;
    m_show->setChecked(shown);
    m_frames->setValue(s.frames);
    m_opacity->setValue(s.percent);
    m_tint->setChecked(s.tinted);
    // Written here as well because the slider emits nothing when its value stays the same, and
    // changed() would then not run.
    m_opacityText->setText(QStringLiteral("%1 %").arg(s.percent));
    m_setting = false;
}

bool OnionSkinPopup::shown() const
{
    return m_show->isChecked();
}

core::OnionSkinSettings OnionSkinPopup::settings() const
{
    core::OnionSkinSettings s;
    s.frames = m_frames->value();
    s.percent = m_opacity->value();
    s.tinted = m_tint->isChecked();
    return s.clamped();
}

void OnionSkinPopup::changed()
{
    m_opacityText->setText(QStringLiteral("%1 %").arg(m_opacity->value()));
    // An empty onChange is allowed: the label still follows the slider.
    if (!m_setting && onChange)
        onChange(shown(), settings());
}

void OnionSkinPopup::popup(QPoint globalPos)
{
    // The size must be settled before the clamping below reads width() and height().
    adjustSize();
    QPoint at = globalPos;
    if (const QScreen* screen = QWidget::screen()) {
        const QRect area = screen->availableGeometry();
        // With an area from 0 to 1919 and a width of 300, a wanted x of 1800 becomes 1619. The
        // inner max covers a popup wider than the screen: std::clamp is undefined when its upper
        // bound lies below its lower one, and the left edge wins.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(at);
    show();
    m_show->setFocus(Qt::PopupFocusReason); // Space ticks it, Tab goes on to the others
}

} // namespace zarvel::ui
