#pragma once

#include <QLabel>

// A label the Control Panel uses as a clickable picture or link: the group
// icons, the close button, the Options link and the page switch. It reports
// the mouse entering and leaving it, a click and a double click.
class TPanelLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TPanelLabel(QWidget *parent = nullptr);

signals:
    void entered();
    void left();
    void clicked();
    void doubleClicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};
