/*
 * Asks the X server for the idle time on each call and falls back to a time stamp kept by an
 * application-wide event filter. Both public queries go through querySystemIdle(), so the source
 * of the answer can change from one call to the next. The filter refreshes the stamp even while
 * the X server answers, which keeps the fallback ready.
 */
#include "platform/uIdleTime.h"

#include "platform/uClock.h"
#include "platform/uX11Connection.h"

#include <QCoreApplication>
#include <QEvent>

#include <xcb/screensaver.h>

#include <memory>

TIdleTime::TIdleTime(TClock &clock, QObject *parent)
    : QObject(parent), m_clock(clock), m_lastInputMs(clock.monotonicMs())
{
    // The application object must exist by now; without it no filter is installed and the fallback
    // counts from construction.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

TIdleTime::TIdleTime(QObject *parent) : TIdleTime(TClock::system(), parent) { }

qint64 TIdleTime::msSinceLastInput() const
{
    qint64 ms = 0;
    if (querySystemIdle(&ms))
        return ms;
    // A stamp of 5000 and a clock at 7500 give 2500; a negative difference becomes 0.
    return qMax<qint64>(0, m_clock.monotonicMs() - m_lastInputMs);
}

bool TIdleTime::isSystemWide() const
{
    qint64 ms = 0;
    return querySystemIdle(&ms);
}

bool TIdleTime::querySystemIdle(qint64 *ms) const
{
    const TX11Connection x11 = TX11Connection::application();
    if (!x11)
        return false;
    // This data belongs to the connection's cache and must not be freed, unlike the reply below.
    const xcb_query_extension_reply_t *extension =
            xcb_get_extension_data(x11.connection, &xcb_screensaver_id);
    if (!extension || !extension->present)
        return false;
    std::unique_ptr<xcb_screensaver_query_info_reply_t, decltype(&free)> reply(
            xcb_screensaver_query_info_reply(
                    x11.connection, xcb_screensaver_query_info(x11.connection, x11.rootWindow),
                    nullptr),
            &free);
    // On every false return *ms is left untouched.
    if (!reply)
        return false;
    *ms = reply->ms_since_user_input;
    return true;
}

bool TIdleTime::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
        m_lastInputMs = m_clock.monotonicMs();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
