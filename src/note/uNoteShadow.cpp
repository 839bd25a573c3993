/*
 * Keeps a shadow picture of the window's size and copies it onto the window at each paint.
 * follow() makes nothing until loadPieces() has supplied the pieces; afterwards it remakes the
 * picture when the window's size differs.
 */
#include "note/uNoteShadow.h"

#include "appearance/uSkinsAndGroupsData.h"
#include "note/uShadowComposer.h"
#include "platform/uInputRegion.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

TNoteShadow::TNoteShadow(QWidget *window, bool translucent)
    : m_window(window)
    , m_translucent(translucent)
    , m_margins(translucent ? ShadowGeometry::Margins() : QMargins())
{
}

bool TNoteShadow::setShown(bool shown)
{
    const QMargins wanted = shown && m_translucent ? ShadowGeometry::Margins() : QMargins();
    if (wanted == m_margins)
        return false;
    m_margins = wanted;
    // Once off, the picture is freed; after switching on again paint() returns false until
    // follow() has made a new one.
    if (m_margins.isNull())
        m_picture = QImage();
    return true;
}

void TNoteShadow::loadPieces(TSkinsAndGroupsData &skins)
{
    if (!m_translucent)
        return;
    // Every note casts the shadow of the first group's skin.
    skins.LoadShadowSkin(1);
    for (size_t i = 0; i < m_pieces.size(); ++i)
        m_pieces[i] = skins.shadowPieces()[i];
    // follow() compares only sizes, so new pieces need the old picture dropped to be seen.
    m_picture = QImage();
    follow();
}

bool TNoteShadow::follow()
{
    if (m_margins.isNull() || m_pieces[0].isNull() || m_picture.size() == m_window->size())
        return false;
    m_picture = ShadowGeometry::SharedPicture(m_pieces, m_window->size());
    m_window->update();
    return true;
}

void TNoteShadow::updateInputRegion(const QRect &noteArea)
{
    QWindow *w = m_window->windowHandle();
    if (m_translucent && w && w->isExposed())
        InputRegion::Set(w, noteArea);
}

bool TNoteShadow::paint(QPaintEvent *event)
{
    if (m_margins.isNull() || m_picture.isNull())
        return false;
    QPainter p(m_window);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setClipRegion(event->region());
    p.drawImage(0, 0, m_picture);
    return true;
}
