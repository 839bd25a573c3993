#pragma once

#include <QImage>
#include <QWidget>

// One piece of a note's frame: a skin picture drawn stretched over the
// widget, with an optional second picture shown while the pointer is over
// it. Presses and double-clicks are reported to the note, which decides
// what a piece does (move, size, close, pin...).
class TSkinPicture : public QWidget
{
    Q_OBJECT
public:
    explicit TSkinPicture(QWidget *parent = nullptr, const QString &name = {});

    void setPictures(const QImage &normal, const QImage &hover = {});
    const QImage &normalPicture() const { return m_normal; }
    bool isHovered() const { return m_hovered; }

signals:
    void pressed(QMouseEvent *event);
    void moved(QMouseEvent *event);
    void released(QMouseEvent *event);
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QImage m_normal;
    QImage m_hover;
    bool m_hovered = false;
    bool m_pressedInside = false;
    qint64 m_lastPressMs = -1;
    QPoint m_lastPressAt;
    bool m_doubleClickSent = false;
};
