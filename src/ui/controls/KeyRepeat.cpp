/*
 * Decides whether a key press repeats the previous one from the last pressed key, whether it is
 * still down, and its release time.
 */
#include "ui/controls/KeyRepeat.h"

#include <QKeyEvent>

namespace zarvel::ui {

bool KeyRepeat::press(int key, bool flaggedRepeat, quint64 time)
{
    // Without the flag, a key released at 500 and pressed at 500 repeats; pressed at 501 it is
    // new.
    const bool repeat = flaggedRepeat || (key == m_heldKey && (m_keyDown || time == m_releaseTime));
    m_heldKey = key;
    m_keyDown = true;
    return repeat;
}

bool KeyRepeat::press(const QKeyEvent& event)
{
    return press(event.key(), event.isAutoRepeat(), event.timestamp());
}

void KeyRepeat::release(int key, quint64 time)
{
    if (key != m_heldKey)
        return;
    m_keyDown = false;
    m_releaseTime = time;
}

void KeyRepeat::release(const QKeyEvent& event)
{
    release(event.key(), event.timestamp());
}

} // namespace zarvel::ui
