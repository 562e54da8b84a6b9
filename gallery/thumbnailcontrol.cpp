#include "gallery/thumbnailcontrol.h"

#include <QMouseEvent>
#include <QPainter>

namespace gallery {

ThumbnailControl::ThumbnailControl(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ThumbnailControl::setPicture(const QImage &picture)
{
    if (picture.cacheKey() == m_picture.cacheKey())
        return;
    m_picture = picture;
    update();
}

void ThumbnailControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
}

void ThumbnailControl::mousePressEvent(QMouseEvent *event)
{
    Q_EMIT mousePressed(this, event->button());
}

} // namespace gallery
