#include "note/uSkinPicture.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QPainter>

TSkinPicture::TSkinPicture(QWidget *parent, const QString &name) : QWidget(parent)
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
    // A press may hand the pointer to the window system (a move started on
    // the press), which then keeps Qt from pairing it with the next press.
    // Double-clicks are therefore recognised here from the presses alone.
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->globalPosition().toPoint();
        const bool second = m_lastPressMs >= 0
                && qint64(event->timestamp()) - m_lastPressMs
                        <= QGuiApplication::styleHints()->mouseDoubleClickInterval()
                && (at - m_lastPressAt).manhattanLength()
                        <= QGuiApplication::styleHints()->mouseDoubleClickDistance();
        if (second) {
            m_lastPressMs = -1;
            m_doubleClickSent = true;
            emit doubleClicked();
            return;
        }
        m_lastPressMs = qint64(event->timestamp());
        m_lastPressAt = at;
    }
    emit pressed(event);
}

void TSkinPicture::mouseMoveEvent(QMouseEvent *event)
{
    emit moved(event);
}

void TSkinPicture::mouseReleaseEvent(QMouseEvent *event)
{
    emit released(event);
    const bool click = m_pressedInside && event->button() == Qt::LeftButton
            && rect().contains(event->position().toPoint());
    m_pressedInside = false;
    if (click)
        emit clicked();
}

void TSkinPicture::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Qt pairs the presses itself when nothing came between them; the press
    // handler may have told the note already.
    if (m_doubleClickSent) {
        m_doubleClickSent = false;
        return;
    }
    m_lastPressMs = -1;
    emit doubleClicked();
}
