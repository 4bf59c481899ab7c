#pragma once

#include <QAbstractButton>

#include <functional>

namespace zarvel::ui {

// A flat tool button drawn raised, and sunk while down. Buttons of one parent with the
// same group number (other than 0) form a group in which at most one is down; with
// allowAllUp a click on the down button raises it. A button in group 0 never stays down.
// The click handler runs after the down state has changed. It never takes the focus.
class SpeedButton : public QAbstractButton {
    Q_OBJECT
public:
    // Paints the button's picture into the given rectangle; `enabled` is false to grey it.
    using Glyph = std::function<void(QPainter&, const QRect&, bool enabled)>;

    explicit SpeedButton(QWidget* parent = nullptr);

    int groupIndex() const { return m_groupIndex; }
    void setGroupIndex(int group);
    bool allowAllUp() const { return m_allowAllUp; }
    void setAllowAllUp(bool allow) { m_allowAllUp = allow; }
    bool isDown() const { return m_down; }
    // Sets the down state from code: raises the others of the group when going down; a
    // down button of a group that may not be all up stays down.
    void setDown(bool down);
    void setGlyph(Glyph glyph) { m_glyph = std::move(glyph); update(); }

    // Runs the click action: the state change of a user's click, then the handler.
    void click();

    std::function<void()> onClick;

    QSize sizeHint() const override { return {23, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void raiseOthersOfGroup();

    int m_groupIndex = 0;
    bool m_allowAllUp = false;
    bool m_down = false;
    bool m_pressed = false;
    Glyph m_glyph;
};

} // namespace zarvel::ui
