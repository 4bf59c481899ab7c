#pragma once

#include "core/frame/OnionSkin.h"

#include <QFrame>

#include <functional>

class QCheckBox;
class QSlider;
class QSpinBox;
class QLabel;

namespace zarvel::ui {

// The onion skin's settings in a small popup of the Frames window: shown or not, frames each
// way (1 to 3), the nearest frame's opacity (10 to 60 percent), previous and next tinted.
// Every change runs onChange at once; Escape or a click outside closes it.
class OnionSkinPopup : public QFrame {
    Q_OBJECT
public:
    explicit OnionSkinPopup(QWidget* parent = nullptr);

    void setState(bool shown, const core::OnionSkinSettings& settings);
    bool shown() const;
    core::OnionSkinSettings settings() const;
    // Shows the popup with its top-left corner at a global point, kept on the screen.
    void popup(QPoint globalPos);

    QCheckBox* showBox() const { return m_show; }
    QSpinBox* framesBox() const { return m_frames; }
    QSlider* opacitySlider() const { return m_opacity; }
    QCheckBox* tintBox() const { return m_tint; }

    std::function<void(bool shown, const core::OnionSkinSettings& settings)> onChange;

private:
    void changed();

    QCheckBox* m_show;
    QSpinBox* m_frames;
    QSlider* m_opacity;
    QLabel* m_opacityText;
    QCheckBox* m_tint;
    bool m_setting = false;
};

} // namespace zarvel::ui
