#pragma once

#include <QImage>
#include <QMargins>
#include <QRect>

#include <array>

// How a note's drop shadow is put together from the twelve skin pieces.
namespace ShadowGeometry {
inline constexpr int GrowLeft = 11;
inline constexpr int GrowTop = 11;
inline constexpr int GrowRight = 15;
inline constexpr int GrowBottom = 15;

// How far the shadow reaches beyond the note on each side.
QMargins Margins();

// The rectangle the shadow covers for a note's rectangle.
QRect ShadowRect(const QRect &noteRect);

// Stretch corrections of the middle pieces for the shadow's size.
int CorrectionX(int shadowWidth);
int CorrectionY(int shadowHeight);

// Target rectangles of the pieces in drawing order; the pieces are indexed
// as TShadowPiece: left, right, top, topleft, topright, topleft_bottom,
// topright_bottom, bottom, bottomleft, bottomright, bottomleft_top,
// bottomright_top.
struct PiecePlacement
{
    int piece;
    QRect rect;
};
std::array<PiecePlacement, 12> Placements(int width, int height);

// Composes the shadow picture (ARGB32 premultiplied, copy compositing: each
// piece replaces what is below it). pieces are indexed as above.
QImage Compose(const std::array<QImage, 12> &pieces, int width, int height);

// The same picture, shared: most notes keep their group's size, so a desktop
// full of notes holds only a few shadow pictures.
QImage SharedPicture(const std::array<QImage, 12> &pieces, const QSize &size);
} // namespace ShadowGeometry
