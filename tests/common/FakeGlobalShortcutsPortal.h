#pragma once

// A desktop portal of the test's own on a private session bus, offering
// org.freedesktop.portal.GlobalShortcuts as version 1 of the interface is
// documented by xdg-desktop-portal: CreateSession, BindShortcuts and
// ListShortcuts answer through Request objects (their Response(u, a{sv})
// signal on /org/freedesktop/portal/desktop/request/SENDER/TOKEN), the
// session lives at .../session/SENDER/TOKEN with Close, and the Activated,
// Deactivated and ShortcutsChanged signals come from the portal object.
// It plays the desktop's dialog too: it takes every preferred trigger, or
// the triggers the test chose, or refuses with the code the test set.

#include "PrivateSessionBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

struct FakeShortcut
{
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(FakeShortcut)

inline QDBusArgument &operator<<(QDBusArgument &argument, const FakeShortcut &s)
{
    argument.beginStructure();
    argument << s.id << s.properties;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument &operator>>(const QDBusArgument &argument, FakeShortcut &s)
{
    argument.beginStructure();
    argument >> s.id >> s.properties;
    argument.endStructure();
    return argument;
}

// A session of the portal: Close ends it.
class FakePortalSession : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    FakePortalSession(QStringList &closed, const QString &path, QObject *parent)
        : QObject(parent), m_closed(closed), m_path(path)
    {
    }

public slots:
    void Close() { m_closed.append(m_path); }

private:
    QStringList &m_closed;
    QString m_path;
};

class FakeGlobalShortcutsPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)
public:
    static inline const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString Path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString Interface =
            QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

    struct BindCall
    {
        QString session;
        QList<FakeShortcut> shortcuts;
        QVariantMap options;
        QString predictedRequest; // where the client was told to look
    };

    // offerShortcuts false: a portal of a desktop without global shortcuts
    // (the interface is not there).
    explicit FakeGlobalShortcutsPortal(QDBusConnection bus, bool offerShortcuts = true) : m_bus(bus)
    {
        qDBusRegisterMetaType<FakeShortcut>();
        qDBusRegisterMetaType<QList<FakeShortcut>>();
        if (offerShortcuts)
            m_registered = m_bus.registerObject(Path, this,
                                                QDBusConnection::ExportAllSlots
                                                        | QDBusConnection::ExportAllProperties);
        else
            m_registered =
                    m_bus.registerObject(Path, &m_otherPortal, QDBusConnection::ExportAllSlots);
        m_registered = m_registered && m_bus.registerService(Service);
    }
    ~FakeGlobalShortcutsPortal() override { goAway(); }

    bool isRegistered() const { return m_registered; }
    // The service leaves the bus, as a stopped portal does.
    void goAway()
    {
        if (!m_registered)
            return;
        m_bus.unregisterService(Service);
        m_bus.unregisterObject(Path);
        m_registered = false;
    }

    // The portal's connection to the bus ends without a word, as a killed
    // process's does; connectionName is the one PrivateSessionBus gave.
    void die(const QString &connectionName)
    {
        m_registered = false;
        m_bus = QDBusConnection(QStringLiteral("gone"));
        QDBusConnection::disconnectFromBus(connectionName);
    }

    uint version() const { return 1; }

    // The desktop's dialog: 0 binds, 1 is the user's Cancel, 2 any other end.
    uint bindAnswer = 0;
    // What the desktop bound instead of the preferred trigger, by id.
    QHash<QString, QString> chosenTriggers;

    QStringList sessions;
    QStringList closedSessions;
    QList<BindCall> bindCalls;
    int listCalls = 0;

    QString lastSession() const { return sessions.value(sessions.size() - 1); }

    // The user pressed a bound trigger.
    void activate(const QString &id, const QString &session = QString())
    {
        QDBusMessage signal =
                QDBusMessage::createSignal(Path, Interface, QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session.isEmpty() ? lastSession() : session))
               << id << qulonglong(QDateTime::currentMSecsSinceEpoch()) << QVariantMap();
        m_bus.send(signal);
        QDBusMessage up =
                QDBusMessage::createSignal(Path, Interface, QStringLiteral("Deactivated"));
        up.setArguments(signal.arguments());
        m_bus.send(up);
    }

    // The desktop ends the session on its own.
    void closeSession()
    {
        QDBusMessage signal = QDBusMessage::createSignal(
                lastSession(), QStringLiteral("org.freedesktop.portal.Session"),
                QStringLiteral("Closed"));
        signal << QVariantMap();
        m_bus.send(signal);
    }

    // The user changed a trigger in the desktop's settings.
    void changeTrigger(const QString &id, const QString &description)
    {
        chosenTriggers.insert(id, description);
        QDBusMessage signal =
                QDBusMessage::createSignal(Path, Interface, QStringLiteral("ShortcutsChanged"));
        signal << QVariant::fromValue(QDBusObjectPath(lastSession()))
               << QVariant::fromValue(boundList());
        m_bus.send(signal);
    }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap &options, const QDBusMessage &message)
    {
        const QString sender = senderElement(message);
        const QString session = Path + QStringLiteral("/session/") + sender + u'/'
                + options.value(QStringLiteral("session_handle_token")).toString();
        sessions.append(session);
        m_bus.registerObject(session, new FakePortalSession(closedSessions, session, this),
                             QDBusConnection::ExportAllSlots);
        // Version 1 documents the handle as a string.
        return respond(message, options, 0, { { QStringLiteral("session_handle"), session } });
    }

    QDBusObjectPath BindShortcuts(const QDBusObjectPath &session,
                                  const QList<FakeShortcut> &shortcuts, const QString &parentWindow,
                                  const QVariantMap &options, const QDBusMessage &message)
    {
        Q_UNUSED(parentWindow);
        const QDBusObjectPath request = requestPath(message, options);
        bindCalls.append({ session.path(), shortcuts, options, request.path() });
        if (!sessions.contains(session.path()) || closedSessions.contains(session.path()))
            return respond(message, options, 2, {});
        if (bindAnswer != 0)
            return respond(message, options, bindAnswer, {});
        m_bound = shortcuts;
        return respond(message, options, 0,
                       { { QStringLiteral("shortcuts"), QVariant::fromValue(boundList()) } });
    }

    QDBusObjectPath ListShortcuts(const QDBusObjectPath &session, const QVariantMap &options,
                                  const QDBusMessage &message)
    {
        Q_UNUSED(session);
        ++listCalls;
        return respond(message, options, 0,
                       { { QStringLiteral("shortcuts"), QVariant::fromValue(boundList()) } });
    }

private:
    // What a portal without GlobalShortcuts has at the same path.
    class OtherPortal : public QObject
    {
    };

    static QString senderElement(const QDBusMessage &message)
    {
        QString sender = message.service();
        return sender.remove(0, 1).replace(u'.', u'_');
    }

    QDBusObjectPath requestPath(const QDBusMessage &message, const QVariantMap &options) const
    {
        return QDBusObjectPath(Path + QStringLiteral("/request/") + senderElement(message) + u'/'
                               + options.value(QStringLiteral("handle_token")).toString());
    }

    // Answers the call with the request's path, then sends the request's
    // Response, as the portal does once the user has answered its dialog.
    QDBusObjectPath respond(const QDBusMessage &message, const QVariantMap &options, uint code,
                            const QVariantMap &results)
    {
        const QDBusObjectPath request = requestPath(message, options);
        QTimer::singleShot(0, this, [this, request, code, results] {
            QDBusMessage response = QDBusMessage::createSignal(
                    request.path(), QStringLiteral("org.freedesktop.portal.Request"),
                    QStringLiteral("Response"));
            response << code << results;
            m_bus.send(response);
        });
        return request;
    }

    QList<FakeShortcut> boundList() const
    {
        QList<FakeShortcut> list;
        for (const FakeShortcut &s : m_bound) {
            const QString trigger = chosenTriggers.value(
                    s.id, s.properties.value(QStringLiteral("preferred_trigger")).toString());
            list.append({ s.id,
                          { { QStringLiteral("description"),
                              s.properties.value(QStringLiteral("description")) },
                            { QStringLiteral("trigger_description"), trigger } } });
        }
        return list;
    }

    QDBusConnection m_bus;
    bool m_registered = false;
    OtherPortal m_otherPortal;
    QList<FakeShortcut> m_bound;
};
