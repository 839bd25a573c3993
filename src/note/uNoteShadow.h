#pragma once

#include <QImage>
#include <QMargins>
#include <QRect>

#include <array>

class QPaintEvent;
class QWidget;
class TSkinsAndGroupsData;

// The soft drop shadow a note draws in its own translucent window, in a
// margin around the note. The pointer passes through that margin to what
// lies below. Without a compositor the margin would show black, so the
// shadow can be switched off and on while the note stays where it is.
class TNoteShadow
{
public:
    // A window made translucent can carry a shadow; an opaque one never can.
    explicit TNoteShadow(QWidget *window, bool translucent);

    bool possible() const { return m_translucent; }
    // The room the shadow takes around the note: zero while it is off.
    QMargins margins() const { return m_margins; }
    // Switches the margin on or off; false when nothing changed.
    bool setShown(bool shown);

    // Takes the shared shadow pieces of the skins and redraws.
    void loadPieces(TSkinsAndGroupsData &skins);
    // The picture for the window's current size; true when it was remade.
    bool follow();
    const QImage &picture() const { return m_picture; }

    // Clicks pass through the margin: only the note's rectangle (window
    // coordinates) takes the pointer. Only once the window is on the screen,
    // because the window manager copies the region to its frame only while
    // the window is managed.
    void updateInputRegion(const QRect &noteArea);

    // Draws the shadow; false when there is none and the window paints as usual.
    bool paint(QPaintEvent *event);

private:
    QWidget *m_window;
    bool m_translucent;
    QMargins m_margins;
    std::array<QImage, 12> m_pieces;
    QImage m_picture;
};
