/*
 * Builds a shadow picture of a given size from twelve skin pieces. Placements() turns the size
 * into target rectangles, Compose() stretches the pieces into them, and SharedPicture() keeps the
 * finished pictures in one static cache.
 */
#include "note/uShadowComposer.h"

#include <QHash>
#include <QPainter>

namespace ShadowGeometry {

namespace {
// The values index the pieces array, so their order must match it; Placements() lists the pieces
// in a slightly different order, the one they are drawn in.
enum Piece {
    Left,
    Right,
    Top,
    TopLeft,
    TopRight,
    TopLeftBottom,
    TopRightBottom,
    Bottom,
    BottomLeft,
    BottomRight,
    BottomLeftTop,
    BottomRightTop
};
} // namespace

QMargins Margins()
{
    return QMargins(GrowLeft, GrowTop, GrowRight, GrowBottom);
}

QRect ShadowRect(const QRect &noteRect)
{
    return noteRect.marginsAdded(Margins());
}

int CorrectionX(int w)
{
    if (w < 530)
        return 0;
    if (w < 830)
        return 1;
    if (w < 1100)
        return 2;
    return 3;
}

int CorrectionY(int h)
{
    if (h < 300)
        return 0;
    if (h < 550)
        return 1;
    if (h < 750)
        return 2;
    return 3;
}

std::array<PiecePlacement, 12> Placements(int W, int H)
{
    const int dx = CorrectionX(W);
    const int dy = CorrectionY(H);
    // At W = 300 the top piece is 249 wide and ends where the top right one starts, at x = 274. At
    // W = 600 the correction is 1: it reaches x = 575, one pixel into the corner, which is drawn
    // later and covers the overlap.
    return { {
            { Left, QRect(0, 26, 11, H - 53) },
            { Right, QRect(W - 15, 26, 15, H - 53 + dy) },
            { Top, QRect(25, 0, W - 51 + dx, 11) },
            { TopLeft, QRect(0, 0, 25, 11) },
            { TopRight, QRect(W - 26, 0, 26, 11) },
            { TopLeftBottom, QRect(0, 11, 11, 15) },
            { TopRightBottom, QRect(W - 15, 11, 15, 15) },
            { Bottom, QRect(25, H - 15, W - 51 + dx, 15) },
            { BottomLeft, QRect(0, H - 15, 25, 15) },
            { BottomLeftTop, QRect(0, H - 27, 11, 12) },
            { BottomRight, QRect(W - 27, H - 15, 26, 16) },
            { BottomRightTop, QRect(W - 15, H - 27, 15, 12) },
    } };
}

QImage Compose(const std::array<QImage, 12> &pieces, int width, int height)
{
    // At least 1 x 1, because a painter cannot start on a null image.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const PiecePlacement &placement : Placements(width, height)) {
        const QImage &piece = pieces[size_t(placement.piece)];
        // A collapsed note leaves no room for the side pieces.
        if (piece.isNull() || placement.rect.width() <= 0 || placement.rect.height() <= 0)
            continue;
        p.drawImage(placement.rect, piece);
    }
    return image;
}

QImage SharedPicture(const std::array<QImage, 12> &pieces, const QSize &size)
{
    // Keyed by the skin's pictures too: another shadow skin makes new ones.
    static QHash<QString, QImage> shared;
    // The first piece stands for the whole set. Copies of an image share its cacheKey(), so notes
    // with the same pieces and size find the same entry.
    const QString key = QStringLiteral("%1x%2:%3")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(pieces[0].cacheKey());
    auto it = shared.constFind(key);
    if (it == shared.constEnd()) {
        // With 65 pictures held, the cache is emptied before the next is added. Notes keep theirs,
        // since a QImage shares its pixels by reference count.
        if (shared.size() > 64)
            shared.clear();
        it = shared.insert(key, Compose(pieces, size.width(), size.height()));
    }
    return *it;
}

} // namespace ShadowGeometry
