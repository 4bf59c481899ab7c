#pragma once

#include <QWidget>

namespace zarvel::ui {

// The edited item's unsaved-changes flag. Every assignment also sets the window's modified
// mark (the "[*]" of its title), so the mark cannot disagree with the flag, whoever sets it.
class ChangedFlag {
public:
    explicit ChangedFlag(QWidget& window) : m_window(window) {}

    ChangedFlag& operator=(bool changed)
    {
        m_changed = changed;
        m_window.setWindowModified(changed);
        return *this;
    }
    operator bool() const { return m_changed; }

private:
    QWidget& m_window;
    bool m_changed = false;
};

} // namespace zarvel::ui
