#include "fShadow.h"

#include "uShadowComposer.h"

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
    if (resized || r.size() != size()) {
        setGeometry(r);
        UpdateLayeredForm();
    } else {
        move(r.topLeft());
    }
}

void TfrmShadow::UpdateLayeredForm()
{
    m_picture = ShadowGeometry::Compose(m_pieces, width(), height());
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
