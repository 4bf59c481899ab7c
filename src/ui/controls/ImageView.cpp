#include "ui/controls/ImageView.h"

#include "ui/controls/ColorConvert.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

namespace zarvel::ui {

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

void ImageView::setPicture(core::Bitmap picture)
{
    m_picture = std::move(picture);
    pictureChanged();
}

void ImageView::setTransparent(bool transparent)
{
    m_transparent = transparent;
    updateOpaque();
    update();
}

void ImageView::pictureChanged()
{
    if (m_autoSize && !m_picture.isEmpty())
        resize(m_picture.width(), m_picture.height());
    updateOpaque();
    update();
}

void ImageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateOpaque();
}

void ImageView::updateOpaque()
{
    // An opaque picture that covers the whole view hides what lies beneath: Qt then need
    // not paint the parent's background first (the preview, on every stroke and move).
    setAttribute(Qt::WA_OpaquePaintEvent,
                 !m_transparent && m_picture.width() >= width() && m_picture.height() >= height());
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
