#pragma once

#include <QObject>

class QWidget;

// Keeps the program's own windows above its pinned notes. A pinned note
// stays on top of everything; a dialog, a message box or a file dialog
// opened in the usual layer would open underneath it, its buttons hidden
// by the notes in the middle of the screen. Watching the application for
// windows being shown gives every dialog and top-level window the same
// stay-on-top state before it reaches the screen, however it was made
// (message boxes of Qt's static functions and Qt's own file dialogs too).
// Notes, their toolbars and the Control Panel are tool windows and are left
// as they are; menus and tool tips are popups the window manager does not
// stack.
class TWindowStacking : public QObject
{
    Q_OBJECT
public:
    explicit TWindowStacking(QObject *parent = nullptr);

    // Watches every window the application shows from now on.
    void watchApplication();

    // True for the windows kept above pinned notes: dialogs and plain
    // top-level windows.
    static bool keptAboveNotes(const QWidget *window);
    // Gives the window the stay-on-top state; a shown window keeps its
    // place (changing a shown widget's flags would hide it).
    static void keepAboveNotes(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
