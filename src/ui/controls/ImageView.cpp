#include "ui/controls/ImageView.h"

#include "ui/controls/ColorConvert.h"

#include <QPaintEvent>
#include <QPainter>

namespace zarvel::ui {

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

void ImageView::setPicture(core::Bitmap picture)
{
    m_picture = std::move(picture);
    pictureChanged();
}

void ImageView::pictureChanged()
{
    if (m_autoSize && !m_picture.isEmpty())
        resize(m_picture.width(), m_picture.height());
    update();
}

// Only the part to be painted is converted: a large item shows only a corner of itself,
// and converting all of it on every paint would stall the window.
void ImageView::paintEvent(QPaintEvent* event)
{
    const QRect area = event->rect() & QRect(0, 0, m_picture.width(), m_picture.height());
    if (area.isEmpty())
        return;
    QPainter painter(this);
    painter.drawImage(area.topLeft(), toQImage(m_picture, area, m_transparent));
}

} // namespace zarvel::ui
