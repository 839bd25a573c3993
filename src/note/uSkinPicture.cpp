#include "uSkinPicture.h"

#include <QMouseEvent>
#include <QPainter>

TSkinPicture::TSkinPicture(QWidget *parent, const QString &name)
    : QWidget(parent)
{
    setObjectName(name);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(true);
}

void TSkinPicture::setPictures(const QImage &normal, const QImage &hover)
{
    m_normal = normal;
    m_hover = hover;
    update();
}

void TSkinPicture::paintEvent(QPaintEvent *)
{
    const QImage &picture = (m_hovered && !m_hover.isNull()) ? m_hover : m_normal;
    if (picture.isNull())
        return;
    QPainter p(this);
    p.drawImage(rect(), picture);
}

void TSkinPicture::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    if (!m_hover.isNull())
        update();
}

void TSkinPicture::leaveEvent(QEvent *)
{
    m_hovered = false;
    if (!m_hover.isNull())
        update();
}

void TSkinPicture::mousePressEvent(QMouseEvent *event)
{
    m_pressedInside = event->button() == Qt::LeftButton;
    emit pressed(event);
}

void TSkinPicture::mouseMoveEvent(QMouseEvent *event)
{
    emit moved(event);
}

void TSkinPicture::mouseReleaseEvent(QMouseEvent *event)
{
    emit released(event);
    const bool click = m_pressedInside && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressedInside = false;
    if (click)
        emit clicked();
}

void TSkinPicture::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
