#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

// Whether a compositing manager runs on the display. Without one, pixels a
// window leaves transparent show black and window opacity does nothing, so
// callers fall back to opaque windows without shadows.
namespace Compositor {
bool IsCompositingActive();
}

// Tells when a compositing manager starts or stops on the X11 display (the
// owner of the _NET_WM_CM_S0 selection changes: the screen the start-up
// check asks about). Does nothing where there is no X11 connection.
class TCompositorWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // activeNow: what IsCompositingActive() answered at start-up; changes
    // from there on are reported.
    explicit TCompositorWatch(bool activeNow, QObject *parent = nullptr);
    ~TCompositorWatch() override;

    bool isActive() const { return m_active; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void compositingChanged(bool active);

private:
    bool m_active = false;
    bool m_watching = false;
    quint8 m_selectionNotifyType = 0;
    quint32 m_selection = 0;
};
