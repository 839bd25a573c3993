#pragma once

#include "palette.h"

#include <QImage>

// Geometry of the note window the frame pieces are made for.
namespace NoteGeometry {
constexpr int TitleHeight = 22;
constexpr int Edge = 4;
constexpr int DesignWidth = 274;
constexpr int DesignHeight = 270;
} // namespace NoteGeometry

// Draws the bitmaps a note window is framed with: the title bar, the four
// edges, the corners and the paper behind the text.
//
// The edge pieces are stretched by the note along their length, so each is
// uniform in that direction; the left and right edges repeat the paper
// gradient of the body so that the edge and the text area meet without a seam
// whichever one the window paints on top.
class NoteFramePainter
{
public:
    explicit NoteFramePainter(const NoteSkinPalette &palette);

    QImage top() const;
    QImage bottom() const;
    QImage left() const;
    QImage right() const;
    QImage topLeft() const;
    QImage topRight() const;
    QImage corner() const;
    QImage body() const;

    // The window's background colour; the bottom edge carries it at (1, 1).
    QColor windowColor() const;

private:
    QColor titleRow(int y) const;
    QColor paper(qreal t) const;
    QColor bottomShade() const;
    QImage verticalEdge(int borderColumn) const;

    NoteSkinPalette m_palette;
};
