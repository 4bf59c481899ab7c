#pragma once

#include "core/bmp/Color.h"

#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

namespace zarvel::ui {

// A popup listing the entries of a colour table as small swatches, to pick one exactly,
// and beside them, when given, the recent colours (two rows of eight). The entry the pen
// stores now is framed. A click on an entry, or Enter or Space on the entry the arrow keys
// framed, runs onPick with that entry's colour and closes the popup; Escape or a click
// outside closes it without a pick. Each entry's tooltip gives its index and colour.
// Entries are indexed table first, then the recent colours.
class PalettePopup : public QWidget {
    Q_OBJECT
public:
    explicit PalettePopup(QWidget* parent = nullptr);

    // The entries in table order and the one to frame (-1 for none); sizes the popup.
    void setEntries(const std::vector<core::TColor>& entries, int current);
    const std::vector<core::TColor>& entries() const { return m_entries; }
    // The recent colours beside the table, latest first; set before setEntries().
    void setRecent(const std::vector<core::TColor>& recent) { m_recent = recent; }
    const std::vector<core::TColor>& recent() const { return m_recent; }
    // The first recent colour's index.
    int recentIndex(int i) const { return static_cast<int>(m_entries.size()) + i; }
    // The framed entry: the current one, then the one the keys or the pointer moved to.
    int focusedEntry() const { return m_focus; }
    // Shows the popup with its top-left corner at a global point, kept on the screen.
    void popup(QPoint globalPos);
    // An entry's rectangle in the popup's coordinates; the entry under a point, -1 for none.
    QRect entryRect(int index) const;
    int entryAt(QPoint pos) const;

    std::function<void(core::TColor entry)> onPick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    int columns() const;
    int count() const { return static_cast<int>(m_entries.size() + m_recent.size()); }
    core::TColor colourOf(int index) const;
    int recentLeft() const;
    void pick(int index);

    std::vector<core::TColor> m_entries;
    std::vector<core::TColor> m_recent;
    int m_current = -1;
    int m_focus = -1;
};

} // namespace zarvel::ui
