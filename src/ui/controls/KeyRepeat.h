#pragma once

#include <QtGlobal>

class QKeyEvent;

namespace zarvel::ui {

// Tells the first press of a key from the repeats of that key held down, so that a press
// with its auto-repeats can be one gesture. Not every platform flags the repeats: a press
// of the key still down, or one at the very time of its release (X11 sends each repeat as
// a release and a press at the same time), is a repeat too.
class KeyRepeat {
public:
    // A press of `key` at `time`; returns whether it repeats the press before it.
    bool press(int key, bool flaggedRepeat, quint64 time);
    bool press(const QKeyEvent& event);
    // A release of `key` at `time` (releases of other keys change nothing).
    void release(int key, quint64 time);
    void release(const QKeyEvent& event);
    // Forgets the held key (the keys went to another window): its next press starts anew.
    void clear() { m_heldKey = 0; }

private:
    int m_heldKey = 0;         // the key of the last press
    bool m_keyDown = false;    // and whether it is still down
    quint64 m_releaseTime = 0; // or when it was let go
};

} // namespace zarvel::ui
