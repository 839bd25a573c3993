#include "fShadow.h"

#include "uShadowComposer.h"

#include <QHash>
#include <QPainter>
#include <QWindow>

TfrmShadow::TfrmShadow(QWidget *owner)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
                           | Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint)
{
    Q_UNUSED(owner);
    setObjectName(QStringLiteral("TfrmShadow"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    resize(105, 59);
}

void TfrmShadow::setPieces(const std::array<QImage, 12> &pieces)
{
    m_pieces = pieces;
}

void TfrmShadow::followNote(const QRect &noteRect, bool resized)
{
    const QRect r = ShadowGeometry::ShadowRect(noteRect);
    const bool sizeChanged = r.size() != size() || m_picture.size() != r.size();
    setGeometry(r);
    if ((resized && sizeChanged) || m_picture.isNull())
        UpdateLayeredForm();
}

void TfrmShadow::UpdateLayeredForm()
{
    // Notes of one size share one picture: most notes keep their group's
    // size, so a desktop full of notes holds only a few shadow pictures.
    static QHash<QString, QImage> shared;
    const QString key = QStringLiteral("%1x%2:%3").arg(width()).arg(height()).arg(m_pieces[0].cacheKey());
    auto it = shared.constFind(key);
    if (it == shared.constEnd() || it->isNull()) {
        if (shared.size() > 64)
            shared.clear();
        it = shared.insert(key, ShadowGeometry::Compose(m_pieces, width(), height()));
    }
    m_picture = *it;
    ++m_compositions;
    update();
}

void TfrmShadow::setStayOnTop(bool onTop)
{
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    // The window takes the new state in place; recreating it would cut the
    // note loose from the shadow it is stacked on.
    overrideWindowFlags(flags);
    if (windowHandle())
        windowHandle()->setFlags(flags);
}

void TfrmShadow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, m_picture);
}
