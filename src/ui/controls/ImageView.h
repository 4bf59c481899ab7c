#pragma once

#include "core/bmp/Bitmap.h"

#include <QWidget>

namespace zarvel::ui {

// Shows a bitmap it owns. With auto-size it takes the bitmap's size whenever the bitmap
// changes (an empty bitmap leaves the size alone); with transparent, white pixels are
// not painted and the window's background shows through.
class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);

    void setAutoSize(bool autoSize) { m_autoSize = autoSize; }
    void setTransparent(bool transparent);

    const core::Bitmap& picture() const { return m_picture; }
    // Direct access for drawing; call pictureChanged() afterwards.
    core::Bitmap& picture() { return m_picture; }
    void setPicture(core::Bitmap picture);
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateOpaque();

    core::Bitmap m_picture;
    bool m_autoSize = false;
    bool m_transparent = false;
};

} // namespace zarvel::ui
