#pragma once

#include "platform/uHotKeyBackend.h"

#include <QDBusConnection>
#include <QHash>
#include <QString>

#include <functional>

class QDBusServiceWatcher;
class QDBusObjectPath;
class QTimer;

// System-wide hotkeys through the desktop portal's GlobalShortcuts
// interface (version 1), for Wayland sessions, where the compositor keeps
// the keyboard from X clients and an X grab fires only while a window of
// ours has the focus.
//
// Everything is asynchronous: registering a hotkey records it, and the
// set is handed to the portal in one BindShortcuts call once the session
// exists. The desktop may show its own dialog, where the user can change
// or refuse the bindings; state() tells how it ended. A portal that goes
// away takes the session along; when it comes back a new session binds the
// same set again.
class TPortalHotKeys : public THotKeyBackend
{
    Q_OBJECT
public:
    enum class TState {
        Probing, // asking whether the portal offers global shortcuts
        Unavailable, // no portal, or one without global shortcuts
        Binding, // session or binding under way
        Bound, // the desktop took the set (with the triggers it chose)
        Refused, // the user or the desktop refused the binding
        Lost, // the portal went away (binds again when it returns), or the
              // desktop ended the session (binds again when asked)
    };

    // bus: the session bus, or a test's own.
    explicit TPortalHotKeys(const QDBusConnection &bus, QObject *parent = nullptr);
    ~TPortalHotKeys() override;

    // A Wayland session (the program itself runs on XWayland there).
    static bool isWaylandSession();

    // The portal's name and description of a hotkey, given before it is
    // registered.
    void describe(int id, const QString &name, const QString &description);

    // False only for a key the portal has no name for. The combination is
    // the preferred trigger; the desktop has the last word.
    bool registerHotKey(int id, quint16 virtualKey, int modifiers) override;
    // The hotkey leaves the set the next binding hands over.
    void unregisterHotKey(int id) override;
    // Activations are ignored until the hotkeys are registered again. The
    // set and the desktop's bindings stay: taking the same hotkeys again
    // needs no new dialog, and bindAgain() still has them.
    void unregisterAll() override;
    bool isRegistered(int id) const override;

    // Hands the set to the portal again, so the user sees the desktop's
    // dialog once more (after a refusal, or to change the triggers there).
    void bindAgain();

    TState state() const { return m_state; }
    int interfaceVersion() const { return m_version; }
    // What the desktop bound, by id: its own description of each trigger
    // (empty for a hotkey it left without one).
    QHash<int, QString> boundTriggers() const { return m_boundTriggers; }

signals:
    void stateChanged(TPortalHotKeys::TState state);
    void boundTriggersChanged();

private slots:
    void onSessionClosed();
    void onActivated(const QDBusObjectPath &session, const QString &shortcutId,
                     qulonglong timestamp, const QVariantMap &options);
    void onShortcutsChanged(const QDBusMessage &message);

private:
    struct Wanted
    {
        QString trigger;
        bool registered = false;
    };
    struct Description
    {
        QString name;
        QString text;
    };
    using TResponse = std::function<void(uint code, const QVariantMap &results)>;

    void probe();
    void subscribe();
    void createSession();
    void bind(bool always);
    void listShortcuts();
    void portalGone();
    void setState(TState state);
    void takeShortcuts(const QVariant &list);
    // A portal method that answers through a Request object: subscribes to
    // the predicted request path before calling, as the portal documents.
    void request(const QString &method, const QList<QVariant> &arguments, const QString &token,
                 TResponse response);
    static QString newToken();
    QString requestPath(const QString &token) const;
    int idOfName(const QString &name) const;

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_watcher = nullptr;
    QTimer *m_bindSoon = nullptr;
    QObject *m_pending = nullptr; // parent of the requests waiting for a response
    bool m_bindInFlight = false;
    bool m_bindQueued = false; // the set changed while a binding was under way
    TState m_state = TState::Probing;
    int m_version = 0;
    QString m_session; // object path; empty without a session
    quint64 m_generation = 0; // bumped when the portal goes: old answers are dropped
    QHash<int, Description> m_descriptions;
    QHash<int, Wanted> m_wanted;
    QHash<int, QString> m_lastBound; // triggers of the set last handed over
    QHash<int, QString> m_boundTriggers;
};
