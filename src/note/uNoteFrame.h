#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include "note/uNoteFrameSurface.h"

#include <functional>

class QLabel;
class QMouseEvent;
class QWidget;
class TSkinsAndGroupsData;

// The frame of a note: the skin's pieces around the text, the title bar with
// its icons and the invisible corner hot spots. The frame lays them out and
// turns presses on them into moves and resizes of the note's window; what a
// click on an icon means is the note's business (signals).
class TNoteFrame : public QObject
{
    Q_OBJECT
public:
    static constexpr int TitleHeight = 22;
    static constexpr int Edge = 4;

    // Builds the frame on the note's body around its text area.
    TNoteFrame(QWidget *window, QWidget *body, QWidget *text);

    void layout(bool minimized);
    void applySkin(const TSkinsAndGroupsData &skins);

    // Collapsed to the title bar: no bottom border, corner or hot spots, and
    // the header shows the title unless the note is locked.
    void setCollapsed(bool collapsed, bool locked);
    void setLocked(bool locked, bool minimized);
    void setPinned(bool pinned);
    void setReminderShown(bool shown, bool minimized);
    bool reminderShown() const;
    bool lockShown() const;
    QLabel *header() const { return m_header; }
    TNoteFrameSurface *surface() const { return m_surface; }

    // The reminder icon's tooltip names the due date and time; the note
    // tells them when the tooltip is asked for (empty when unknown).
    void setReminderTime(std::function<QString()> dueText) { m_reminderDue = std::move(dueText); }
    // The tooltip of a title-bar icon (close, pin, pinned, reminder) in the
    // current language; empty for anything else.
    QString iconToolTip(TNoteFrameSurface::Piece piece) const;

    // Moving the window by the pointer: the window system takes the move over
    // where it can; elsewhere the window follows the pointer itself.
    void beginDrag(const QPoint &global);
    // True when the pointer is being followed (the press was taken over).
    bool dragTo(const QPoint &global, bool startNow);
    bool manualDrag() const { return m_manualDrag; }
    // The pointer went far enough from the press to count as a drag.
    bool travelled(const QPoint &global) const;
    void endDrag();

signals:
    // Any press on the frame (it ends the activating click's drag).
    void framePressed();
    void resizeRequested(Qt::Edges edges);
    void titleDoubleClicked();
    void closeClicked();
    void lockClicked();
    void pinClicked();
    void unpinClicked();
    void reminderClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using Piece = TNoteFrameSurface::Piece;
    void connectPieces();
    void placeHeader(bool minimized);
    void titlePressed(QMouseEvent *event);
    void titleMoved(QMouseEvent *event);

    QWidget *m_window;
    QWidget *m_body;
    QWidget *m_text;
    TNoteFrameSurface *m_surface = nullptr;
    QLabel *m_header = nullptr;
    QPoint m_pressGlobal;
    QPoint m_dragOffset;
    bool m_titlePressed = false;
    bool m_manualDrag = false;
    std::function<QString()> m_reminderDue;
};
