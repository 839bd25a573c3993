#include "shadow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

int stretchX(int w)
{
    return w < 530 ? 0 : w < 830 ? 1 : w < 1100 ? 2 : 3;
}

int stretchY(int h)
{
    return h < 300 ? 0 : h < 550 ? 1 : h < 750 ? 2 : 3;
}

// Coverage of a pixel column (or row) centred at c by a box [a, b] blurred
// with a Gaussian of the given sigma: the one-dimensional factor of a
// blurred rectangle, which is what a soft shadow is.
qreal blurredBox(qreal c, qreal a, qreal b, qreal sigma)
{
    const qreal scale = 1.0 / (std::sqrt(2.0) * sigma);
    return 0.5 * (std::erf((c - a) * scale) - std::erf((c - b) * scale));
}

// Two blurred copies of the note: a wide, faint one offset down and to the
// right (light from the upper left) and a tight one that gives the note a
// defined edge on pale desktops.
struct ShadowLayer
{
    qreal offset;
    qreal sigma;
    qreal strength;
};
constexpr ShadowLayer Layers[] = { { 3.0, 5.0, 118.0 }, { 0.5, 1.0, 26.0 } };

} // namespace

const QList<ShadowPieceLayout> &shadowPieceLayouts()
{
    static const QList<ShadowPieceLayout> layouts = {
        { QStringLiteral("shadow_left.png"),
          [](int, int h, int, int) { return QRect(0, 26, 11, h - 53); } },
        { QStringLiteral("shadow_right.png"),
          [](int w, int h, int, int dy) { return QRect(w - 15, 26, 15, h - 53 + dy); } },
        { QStringLiteral("shadow_top.png"),
          [](int w, int, int dx, int) { return QRect(25, 0, w - 51 + dx, 11); } },
        { QStringLiteral("shadow_topleft.png"),
          [](int, int, int, int) { return QRect(0, 0, 25, 11); } },
        { QStringLiteral("shadow_topright.png"),
          [](int w, int, int, int) { return QRect(w - 26, 0, 26, 11); } },
        { QStringLiteral("shadow_topleft_bottom.png"),
          [](int, int, int, int) { return QRect(0, 11, 11, 15); } },
        { QStringLiteral("shadow_topright_bottom.png"),
          [](int w, int, int, int) { return QRect(w - 15, 11, 15, 15); } },
        { QStringLiteral("shadow_bottom.png"),
          [](int w, int h, int dx, int) { return QRect(25, h - 15, w - 51 + dx, 15); } },
        { QStringLiteral("shadow_bottomleft.png"),
          [](int, int h, int, int) { return QRect(0, h - 15, 25, 15); } },
        { QStringLiteral("shadow_bottomleft_top.png"),
          [](int, int h, int, int) { return QRect(0, h - 27, 11, 12); } },
        { QStringLiteral("shadow_bottomright.png"),
          [](int w, int h, int, int) { return QRect(w - 27, h - 15, 26, 16); } },
        { QStringLiteral("shadow_bottomright_top.png"),
          [](int w, int h, int, int) { return QRect(w - 15, h - 27, 15, 12); } },
    };
    return layouts;
}

ShadowPainter::ShadowPainter()
    : m_reference(250 + ShadowExtent::Left + ShadowExtent::Right,
                  250 + ShadowExtent::Top + ShadowExtent::Bottom)
{
}

int ShadowPainter::alphaAt(int x, int y) const
{
    const qreal left = ShadowExtent::Left;
    const qreal top = ShadowExtent::Top;
    const qreal right = m_reference.width() - ShadowExtent::Right;
    const qreal bottom = m_reference.height() - ShadowExtent::Bottom;
    qreal alpha = 0;
    for (const ShadowLayer &layer : Layers) {
        alpha += layer.strength
                * blurredBox(x + 0.5, left + layer.offset, right + layer.offset, layer.sigma)
                * blurredBox(y + 0.5, top + layer.offset, bottom + layer.offset, layer.sigma);
    }
    // The Gaussian never quite reaches zero; the small floor lets the shadow
    // end in fully transparent pixels at the window's edge.
    return std::clamp(int(std::lround(alpha - 1.5)), 0, 255);
}

QImage ShadowPainter::piece(const ShadowPieceLayout &layout) const
{
    const QRect rect = layout.rect(m_reference.width(), m_reference.height(), 0, 0);
    QImage image(rect.size(), QImage::Format_ARGB32);
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x)
            image.setPixel(x, y, qRgba(0, 0, 0, alphaAt(rect.x() + x, rect.y() + y)));
    return image;
}

QImage ShadowPainter::compose(const QList<QImage> &pieces, QSize noteSize)
{
    const int w = noteSize.width() + ShadowExtent::Left + ShadowExtent::Right;
    const int h = noteSize.height() + ShadowExtent::Top + ShadowExtent::Bottom;
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QList<ShadowPieceLayout> &layouts = shadowPieceLayouts();
    for (qsizetype i = 0; i < layouts.size() && i < pieces.size(); ++i)
        painter.drawImage(layouts[i].rect(w, h, stretchX(w), stretchY(h)), pieces[i]);
    painter.end();
    return image;
}
