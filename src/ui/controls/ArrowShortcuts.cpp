#include "ui/controls/ArrowShortcuts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace zarvel::ui {

namespace {

bool isArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

} // namespace

ArrowShortcuts::ArrowShortcuts(QWidget& window, Qt::KeyboardModifier modifier, PressFunction onPress)
    : QObject(&window), m_window(window), m_modifier(modifier), m_onPress(std::move(onPress))
{
    for (const int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
        for (const bool shift : {false, true}) {
            const QKeyCombination combination(shift ? (modifier | Qt::ShiftModifier) : Qt::KeyboardModifiers(modifier),
                                              Qt::Key(key));
            auto* shortcut = new QShortcut(QKeySequence(combination), &window);
            connect(shortcut, &QShortcut::activated, this, [this, key, shift] { activated(key, shift); });
        }
    }
    // The presses themselves never reach a widget once their shortcut is taken; what goes
    // before them (the override) and their releases are seen here.
    qApp->installEventFilter(this);
}

ArrowShortcuts::~ArrowShortcuts()
{
    qApp->removeEventFilter(this);
}

bool ArrowShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The keys go to another window: a key held now is let go there, unseen.
    if (type == QEvent::WindowDeactivate && watched == &m_window)
        m_repeat.clear();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyRelease)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (!isArrow(key->key()) || !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != &m_window)
        return false;
    if (type == QEvent::KeyRelease) {
        m_repeat.release(*key);
    } else if (key->modifiers() & m_modifier) {
        m_pressKey = key->key();
        m_pressFlaggedRepeat = key->isAutoRepeat();
        m_pressTime = key->timestamp();
    }
    return false;
}

void ArrowShortcuts::activated(int key, bool shift)
{
    // The override of this press went before it (a shortcut fires only after one); should
    // it not have been seen, the press is judged by the key's state alone.
    const bool seen = m_pressKey == key;
    const bool repeat = m_repeat.press(key, seen && m_pressFlaggedRepeat, seen ? m_pressTime : 0);
    m_pressKey = 0;
    const int right = key == Qt::Key_Right ? 1 : key == Qt::Key_Left ? -1 : 0;
    const int up = key == Qt::Key_Up ? 1 : key == Qt::Key_Down ? -1 : 0;
    if (m_onPress)
        m_onPress(right, up, shift, !repeat);
}

} // namespace zarvel::ui
