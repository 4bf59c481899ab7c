#pragma once

#include "ui/controls/KeyRepeat.h"

#include <QObject>
#include <Qt>

#include <functional>

class QWidget;

namespace zarvel::ui {

// The four arrow keys with a modifier (Alt, say), with and without Shift as well, as
// shortcuts of a window: they work wherever its focus is, except where the focused control
// gives such a key a meaning of its own and claims it (accepts its shortcut override), as
// the file-name edit does with Alt+Down. Each press reports its direction, whether Shift
// was held, and whether it begins a gesture: a key held down repeats its press, and the
// press with its repeats is one gesture (KeyRepeat's rule).
class ArrowShortcuts : public QObject {
    Q_OBJECT
public:
    // `right` is 1 for Right and -1 for Left, `up` 1 for Up and -1 for Down (the other 0).
    using PressFunction = std::function<void(int right, int up, bool shift, bool startsGesture)>;

    ArrowShortcuts(QWidget& window, Qt::KeyboardModifier modifier, PressFunction onPress);
    ~ArrowShortcuts() override;

protected:
    // Watches the key events of the window's widgets (never takes one): the shortcut
    // override that goes before each press, for its time and repeat flag, the releases,
    // and the window losing the keys.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activated(int key, bool shift);

    QWidget& m_window;
    Qt::KeyboardModifier m_modifier;
    PressFunction m_onPress;
    KeyRepeat m_repeat;
    // The press the latest shortcut override was sent for.
    int m_pressKey = 0;
    bool m_pressFlaggedRepeat = false;
    quint64 m_pressTime = 0;
};

} // namespace zarvel::ui
