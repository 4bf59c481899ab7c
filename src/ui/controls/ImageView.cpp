#include "ui/controls/ImageView.h"

#include "ui/controls/ColorConvert.h"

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

void ImageView::paintEvent(QPaintEvent*)
{
    if (m_picture.isEmpty())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, toQImage(m_picture, m_transparent));
}

} // namespace zarvel::ui
