#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

// Where the shadow window puts each of its twelve pieces, in the order it
// draws them, for a shadow of W x H pixels with stretch corrections dx, dy.
struct ShadowPieceLayout
{
    QString fileName;
    QRect (*rect)(int w, int h, int dx, int dy);
};

const QList<ShadowPieceLayout> &shadowPieceLayouts();

// The shadow reaches this far beyond the note on each side.
namespace ShadowExtent {
constexpr int Left = 11;
constexpr int Top = 11;
constexpr int Right = 15;
constexpr int Bottom = 15;
} // namespace ShadowExtent

// Draws the twelve shadow pieces: black with straight (not premultiplied)
// alpha. They are cut out of one continuous soft shadow, computed for a
// 250 x 250 note, so a note of that size shows exactly that shadow and any
// other size shows it without seams (the stretched pieces are uniform along
// their length).
class ShadowPainter
{
public:
    ShadowPainter();

    QImage piece(const ShadowPieceLayout &layout) const;
    // The whole shadow as the shadow window composes it for a note of the
    // given size (used by the preview).
    static QImage compose(const QList<QImage> &pieces, QSize noteSize);

    // Opacity of the shadow at pixel (x, y) of a shadow window of the
    // reference size.
    int alphaAt(int x, int y) const;

private:
    QSize m_reference;
};
