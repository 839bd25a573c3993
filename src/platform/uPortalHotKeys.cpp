/*
 * Gets system-wide hotkeys from the desktop portal through asynchronous D-Bus calls. Control runs
 * as a chain of callbacks: probe() reads the interface version, createSession() opens a session,
 * and bind() hands over the triggers gathered in m_wanted. Calls that answer by a Response signal
 * go through request(), which leaves a TPortalRequest under m_pending until the answer comes.
 * portalGone() cuts the chain by deleting m_pending and clearing the session; a new owner of the
 * service or bindAgain() then starts it over with the same m_wanted.
 */
#include "platform/uPortalHotKeys.h"

#include "platform/uPortalTrigger.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <QTimer>

#include <atomic>

namespace {
const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString ShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString SessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// One element of the portal's a(sa{sv}) shortcut lists.
struct PortalShortcut
{
    QString id;
    QVariantMap properties;
};
} // namespace

// The macro specializes a Qt template, so it has to stand at global scope; the unnamed namespace
// is closed and reopened around it.
Q_DECLARE_METATYPE(PortalShortcut)

namespace {
// The order of the fields is the wire format: the string, then the map, inside one structure gives
// (sa{sv}). The reading operator below must keep the same order.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// A list nested in a reply's variant map arrives as a still undecoded QDBusArgument and is read
// out here. A missing or unrelated value gives an empty list.
QList<PortalShortcut> shortcutList(const QVariant &value)
{
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QList<PortalShortcut>>(value.value<QDBusArgument>());
    return value.value<QList<PortalShortcut>>();
}

// The session handle comes as a string in version 1 of the interface; some
// portals send an object path.
QString pathText(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}
} // namespace

// Waits for the Response signal of one portal request, then answers once
// and goes. Deleted unanswered when the portal goes away.
class TPortalRequest : public QObject
{
    Q_OBJECT
public:
    using TAnswer = std::function<void(uint, const QVariantMap &)>;

    // Subscribes at once, so a request built before its method call is sent cannot miss a quick
    // Response.
    TPortalRequest(const QDBusConnection &bus, const QString &path, TAnswer answer, QObject *parent)
        : QObject(parent), m_bus(bus), m_answer(std::move(answer))
    {
        follow(path);
    }
    ~TPortalRequest() override { unfollow(); }

    // Older portals put the request somewhere else than predicted.
    void follow(const QString &path)
    {
        if (path == m_path)
            return;
        unfollow();
        m_path = path;
        m_bus.connect(PortalService, m_path, RequestInterface, QStringLiteral("Response"), this,
                      SLOT(onResponse(uint, QVariantMap)));
    }

public slots:
    void onResponse(uint code, const QVariantMap &results)
    {
        // Unsubscribing first keeps a second Response from answering again. The callback is moved
        // to a local so that it outlives this object, should the call lead to its deletion; no
        // member is touched after it.
        unfollow();
        const TAnswer answer = std::move(m_answer);
        deleteLater();
        if (answer)
            answer(code, results);
    }

private:
    void unfollow()
    {
        if (m_path.isEmpty())
            return;
        m_bus.disconnect(PortalService, m_path, RequestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap)));
        m_path.clear();
    }

    // A copy of its own: the destructor still needs the connection to unsubscribe, and a request
    // left under m_pending is deleted by the QObject base of TPortalHotKeys, after that object's
    // m_bus is gone.
    QDBusConnection m_bus;
    QString m_path;
    TAnswer m_answer;
};

TPortalHotKeys::TPortalHotKeys(const QDBusConnection &bus, QObject *parent)
    : THotKeyBackend(parent), m_bus(bus)
{
    // QtDBus can only send the list that bind() wraps in a QVariant once both the element and the
    // list type are registered.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    // Parent of everything that waits for the portal, so that deleting this one object drops all
    // open answers together.
    m_pending = new QObject(this);
    m_bindSoon = new QTimer(this);
    m_bindSoon->setSingleShot(true);
    // Zero delay fires on the next pass of the event loop, so several registrations in a row, say
    // four, end in one bind() and at most one dialog.
    m_bindSoon->setInterval(0);
    connect(m_bindSoon, &QTimer::timeout, this, [this] { bind(false); });

    // Without a bus m_session stays empty for good: hotkeys are still recorded, but bind() returns
    // early and bindAgain() does not probe.
    if (!m_bus.isConnected()) {
        m_state = TState::Unavailable;
        return;
    }
    subscribe();
    m_watcher = new QDBusServiceWatcher(PortalService, m_bus,
                                        QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &oldOwner, const QString &newOwner) {
                // A replaced portal has both an old and a new owner, so the old session is cleared
                // before the new one is probed. A first start has no old owner and only probes.
                if (!oldOwner.isEmpty())
                    portalGone();
                if (!newOwner.isEmpty())
                    probe();
            });
    // Started by the first call when the portal is activatable and not yet
    // running; the answer arrives later, so start-up never waits for it.
    probe();
}

TPortalHotKeys::~TPortalHotKeys()
{
    // The desktop lets go of the bindings with the session.
    if (!m_session.isEmpty() && m_bus.isConnected())
        m_bus.send(QDBusMessage::createMethodCall(PortalService, m_session, SessionInterface,
                                                  QStringLiteral("Close")));
}

bool TPortalHotKeys::isWaylandSession()
{
    return qgetenv("XDG_SESSION_TYPE") == "wayland" || !qgetenv("WAYLAND_DISPLAY").isEmpty();
}

// Names matter for the way back too: idOfName() searches this map alone, so activations and
// trigger lists reach a hotkey only through a name given here. The id must not be 0, which
// idOfName() returns for an unknown name.
void TPortalHotKeys::describe(int id, const QString &name, const QString &description)
{
    m_descriptions.insert(id, { name, description });
}

bool TPortalHotKeys::registerHotKey(int id, quint16 virtualKey, int modifiers)
{
    const QString trigger = PortalTrigger::fromVirtualKey(virtualKey, modifiers);
    if (trigger.isEmpty()) {
        // A key without a trigger also drops what the id had before, so a failed change does not
        // leave the old combination active.
        unregisterHotKey(id);
        return false;
    }
    m_wanted.insert(id, { trigger, true });
    m_bindSoon->start();
    return true;
}

void TPortalHotKeys::unregisterHotKey(int id)
{
    if (m_wanted.remove(id))
        m_bindSoon->start();
}

void TPortalHotKeys::unregisterAll()
{
    // The entries stay in m_wanted and the timer is not started. Registering the same triggers
    // again therefore builds a set equal to m_lastBound, and bind(false) stops there without
    // asking the desktop.
    for (Wanted &w : m_wanted)
        w.registered = false;
}

bool TPortalHotKeys::isRegistered(int id) const
{
    const auto it = m_wanted.constFind(id);
    return it != m_wanted.cend() && it->registered;
}

void TPortalHotKeys::bindAgain()
{
    if (m_session.isEmpty()) {
        // In the Probing and Binding states a session is already on its way, and it binds the
        // whole set itself when it arrives.
        if (m_bus.isConnected() && (m_state == TState::Unavailable || m_state == TState::Lost))
            probe();
        return;
    }
    bind(true);
}

void TPortalHotKeys::setState(TState state)
{
    if (state == m_state)
        return;
    // Stored before the signal, so that a listener calling state() or bindAgain() sees the new
    // state.
    m_state = state;
    emit stateChanged(state);
}

QString TPortalHotKeys::newToken()
{
    // Unique in the process: a path of an earlier session or request of the
    // same connection is never reused.
    static std::atomic<int> count { 0 };
    return QStringLiteral("dudodiredur_%1").arg(++count);
}

QString TPortalHotKeys::requestPath(const QString &token) const
{
    // The connection's unique name becomes a path element: the leading colon goes and dots turn
    // into underscores. The name :1.42 with token dudodiredur_3 gives
    // /org/freedesktop/portal/desktop/request/1_42/dudodiredur_3.
    QString sender = m_bus.baseService();
    sender.remove(0, sender.startsWith(u':') ? 1 : 0).replace(u'.', u'_');
    return PortalPath + QStringLiteral("/request/") + sender + u'/' + token;
}

int TPortalHotKeys::idOfName(const QString &name) const
{
    for (auto it = m_descriptions.cbegin(); it != m_descriptions.cend(); ++it) {
        if (it->name == name)
            return it.key();
    }
    return 0;
}

void TPortalHotKeys::request(const QString &method, const QList<QVariant> &arguments,
                             const QString &token, TResponse response)
{
    const QPointer<TPortalRequest> waiter =
            new TPortalRequest(m_bus, requestPath(token), std::move(response), m_pending);
    QDBusMessage call =
            QDBusMessage::createMethodCall(PortalService, PortalPath, ShortcutsInterface, method);
    call.setArguments(arguments);
    // The watcher belongs to the waiter, so once the request is answered and deleted, or dropped
    // by portalGone(), a late method reply finds nobody to call.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), waiter);
    connect(watcher, &QDBusPendingCallWatcher::finished, waiter,
            [waiter](QDBusPendingCallWatcher *done) {
                done->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *done;
                // A failed call will bring no Response signal, so the error is turned into one
                // with code 2: createSession() takes it as Unavailable, bind() as Refused, and
                // listShortcuts() ignores it.
                if (reply.isError())
                    waiter->onResponse(2, {});
                else
                    waiter->follow(reply.value().path());
            });
}

void TPortalHotKeys::probe()
{
    setState(TState::Probing);
    QDBusMessage get = QDBusMessage::createMethodCall(
            PortalService, PortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
    get << ShortcutsInterface << QStringLiteral("version");
    // Parented to m_pending, not to this, so that portalGone() also discards a version reply still
    // under way.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), m_pending);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *done) {
                done->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *done;
                // An error covers both a missing portal and one without this interface; version 0
                // then leads to Unavailable.
                m_version = reply.isError() ? 0 : reply.value().variant().toInt();
                if (m_version < 1) {
                    setState(TState::Unavailable);
                    return;
                }
                createSession();
            });
}

void TPortalHotKeys::subscribe()
{
    // QtDBus finds a slot's argument types by name, and Qt 6 knows a type's
    // name only once the type was used: without this, the subscription
    // fails in a process that has not met an object path yet.
    qRegisterMetaType<QDBusObjectPath>();
    qRegisterMetaType<QVariantMap>();
    m_bus.connect(PortalService, PortalPath, ShortcutsInterface, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    m_bus.connect(PortalService, PortalPath, ShortcutsInterface, QStringLiteral("ShortcutsChanged"),
                  this, SLOT(onShortcutsChanged(QDBusMessage)));
}

void TPortalHotKeys::createSession()
{
    setState(TState::Binding);
    const QString token = newToken();
    const QString sessionToken = newToken();
    // The session path has the same form as a request path, with /session/ in place of /request/.
    // It is used only when the response carries no handle.
    QString predicted = requestPath(sessionToken)
                                .replace(QStringLiteral("/request/"), QStringLiteral("/session/"));
    const QVariantMap options { { QStringLiteral("handle_token"), token },
                                { QStringLiteral("session_handle_token"), sessionToken } };
    request(QStringLiteral("CreateSession"), { options }, token,
            [this, predicted](uint code, const QVariantMap &results) {
                if (code != 0) {
                    // Code 1 means the user cancelled; other failures count as the portal not
                    // offering the service.
                    setState(code == 1 ? TState::Refused : TState::Unavailable);
                    return;
                }
                const QString handle = pathText(results.value(QStringLiteral("session_handle")));
                m_session = handle.isEmpty() ? predicted : handle;
                // The desktop may end the session itself (the user took the
                // program's shortcuts away in its settings).
                m_bus.connect(PortalService, m_session, SessionInterface, QStringLiteral("Closed"),
                              this, SLOT(onSessionClosed()));
                // A new session holds no bindings yet, so the memory of the last set is cleared
                // and the set is handed over unconditionally.
                m_lastBound.clear();
                bind(true);
            });
}

// Hands the whole of m_wanted to the portal, including entries whose registered flag is off. With
// always false it asks only when the triggers differ from the last set; with always true it asks
// even for the same one.
void TPortalHotKeys::bind(bool always)
{
    if (m_session.isEmpty())
        return; // the new session binds the set once it exists
    if (m_bindInFlight) {
        // Only one binding runs at a time. However many changes come meanwhile, one flag is
        // enough, since the follow-up bind() reads m_wanted afresh.
        m_bindQueued = true;
        return;
    }
    QHash<int, QString> set;
    for (auto it = m_wanted.cbegin(); it != m_wanted.cend(); ++it)
        set.insert(it.key(), it->trigger);
    // Refused counts as settled: registering the same keys after a refusal brings no new dialog,
    // while a changed set or bindAgain() does.
    const bool settled = m_state == TState::Bound || m_state == TState::Refused;
    if (!always && settled && set == m_lastBound)
        return; // nothing new to ask: no dialog for the same set again
    // Recorded when sent, not when answered, so a change made during the call is compared with
    // what the portal was really given.
    m_lastBound = set;
    if (set.isEmpty()) {
        setState(TState::Bound);
        return;
    }

    QList<PortalShortcut> shortcuts;
    for (auto it = set.cbegin(); it != set.cend(); ++it) {
        const Description d = m_descriptions.value(
                it.key(), { QStringLiteral("hotkey-%1").arg(it.key()), QString() });
        shortcuts.append({ d.name,
                           { { QStringLiteral("description"), d.text },
                             { QStringLiteral("preferred_trigger"), it.value() } } });
    }
    setState(TState::Binding);
    m_bindInFlight = true;
    const QString token = newToken();
    const QVariantMap options { { QStringLiteral("handle_token"), token } };
    request(QStringLiteral("BindShortcuts"),
            { QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts),
              QString(), options },
            token, [this](uint code, const QVariantMap &results) {
                // Cleared before anything else, or the queued bind() at the end would only queue
                // itself again.
                m_bindInFlight = false;
                if (code == 0) {
                    // Triggers are taken before the state changes, so a listener to
                    // stateChanged(Bound) already finds them in boundTriggers().
                    takeShortcuts(results.value(QStringLiteral("shortcuts")));
                    setState(TState::Bound);
                    // What the desktop holds now, as its settings show it.
                    listShortcuts();
                } else {
                    setState(TState::Refused);
                }
                if (m_bindQueued) {
                    m_bindQueued = false;
                    bind(false);
                }
            });
}

void TPortalHotKeys::listShortcuts()
{
    if (m_session.isEmpty())
        return;
    const QString token = newToken();
    const QVariantMap options { { QStringLiteral("handle_token"), token } };
    request(QStringLiteral("ListShortcuts"),
            { QVariant::fromValue(QDBusObjectPath(m_session)), options }, token,
            [this](uint code, const QVariantMap &results) {
                if (code == 0)
                    takeShortcuts(results.value(QStringLiteral("shortcuts")));
            });
}

void TPortalHotKeys::takeShortcuts(const QVariant &list)
{
    QHash<int, QString> triggers;
    for (const PortalShortcut &s : shortcutList(list)) {
        // Names that belong to no described hotkey are skipped. The list replaces the former one
        // as a whole, and the comparison below keeps equal lists from the bind answer, the listing
        // and ShortcutsChanged from signalling repeatedly.
        if (const int id = idOfName(s.id))
            triggers.insert(id,
                            s.properties.value(QStringLiteral("trigger_description")).toString());
    }
    if (triggers == m_boundTriggers)
        return;
    m_boundTriggers = triggers;
    emit boundTriggersChanged();
}

void TPortalHotKeys::portalGone()
{
    // Its requests will never answer, and the session died with it.
    delete m_pending;
    m_pending = new QObject(this);
    // The answer that would have reset these flags was just deleted; left set, they would make
    // every bind() of the next session wait forever.
    m_bindInFlight = false;
    m_bindQueued = false;
    if (!m_session.isEmpty())
        m_bus.disconnect(PortalService, m_session, SessionInterface, QStringLiteral("Closed"), this,
                         SLOT(onSessionClosed()));
    m_session.clear();
    m_lastBound.clear();
    if (!m_boundTriggers.isEmpty()) {
        m_boundTriggers.clear();
        emit boundTriggersChanged();
    }
    setState(TState::Lost);
}

void TPortalHotKeys::onSessionClosed()
{
    // As good as a portal gone, but no new owner will come to say it is
    // back: a new session waits for bindAgain() (or a restarted portal), so
    // that a desktop that ended it is not asked again behind the user's back.
    portalGone();
}

void TPortalHotKeys::onActivated(const QDBusObjectPath &session, const QString &shortcutId,
                                 qulonglong timestamp, const QVariantMap &options)
{
    Q_UNUSED(timestamp);
    Q_UNUSED(options);
    if (m_session.isEmpty() || session.path() != m_session)
        return; // another session of ours, or one that is gone
    const int id = idOfName(shortcutId);
    // The desktop keeps its bindings after unregisterAll(), so its activations still arrive and
    // are filtered here by the registered flag.
    if (id != 0 && isRegistered(id))
        emit activated(id);
}

void TPortalHotKeys::onShortcutsChanged(const QDBusMessage &message)
{
    // The argument count is checked because the slot takes the raw message; the list stays
    // undecoded until shortcutList() reads it.
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2 || m_session.isEmpty() || pathText(arguments.at(0)) != m_session)
        return;
    takeShortcuts(arguments.at(1));
}

#include "uPortalHotKeys.moc"
