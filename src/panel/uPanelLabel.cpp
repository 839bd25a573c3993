#include "panel/uPanelLabel.h"

#include <QMouseEvent>

TPanelLabel::TPanelLabel(QWidget *parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setTextFormat(Qt::PlainText);
}

void TPanelLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    emit entered();
}

void TPanelLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    emit left();
}

void TPanelLabel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void TPanelLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // Like a button: the click counts only when released over the label.
    const bool click = m_pressed && event->button() == Qt::LeftButton
            && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}

void TPanelLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The first click of the pair has already been reported; the second
    // press arrives here instead of in mousePressEvent.
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
