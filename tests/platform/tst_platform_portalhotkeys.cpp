// The hotkeys through the desktop portal, against a portal of the test's own
// on a private session bus that follows version 1 of
// org.freedesktop.portal.GlobalShortcuts (FakeGlobalShortcutsPortal.h).

#include "FakeGlobalShortcutsPortal.h"
#include "TestMain.h"
#include "platform/uPortalHotKeys.h"
#include "platform/uPortalTrigger.h"
#include "platform/uVirtualKeys.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using TState = TPortalHotKeys::TState;

namespace {
// The modifiers are flags in one int, so a row can OR a further one on, as show-all does with
// Shift.
constexpr int CtrlAlt = THotKeyBackend::Ctrl | THotKeyBackend::Alt;

// One row holds both what the program registers and what the portal must be told, so the tests can
// compare the two ends without a table of their own.
struct HotKey
{
    // The ids run from 1 in table order. aChangedCombinationIsBoundAgain looks a row up as Four[id
    // - 1], so a new row has to keep this.
    int id;
    // The shortcut's id on the portal's side. The program's own signals and the boundTriggers()
    // map use the number instead, and the tests check the step between them, such as "hide-all" to
    // 4.
    const char *name;
    quint16 key;
    int modifiers;
    // The expected preferred_trigger: modifiers in the order CTRL, ALT, SHIFT, then the key's XKB
    // name. A letter is registered as 'N' but named in lower case, "n".
    const char *trigger;
};

// The program's four, as the shell registers them.
constexpr HotKey Four[] = {
    { 1, "new-note", 'N', CtrlAlt, "CTRL+ALT+n" },
    { 2, "search", 'F', CtrlAlt, "CTRL+ALT+f" },
    { 3, "show-all", 'S', CtrlAlt | THotKeyBackend::Shift, "CTRL+ALT+SHIFT+s" },
    { 4, "hide-all", 0x78, THotKeyBackend::Alt, "ALT+F9" },
};
} // namespace

// Each test runs the real TPortalHotKeys against a fake portal on a bus made afresh by init(). The
// usual order is startPortal(), program(), registerFour(), then waiting for a state. What the
// portal received is read from its public records (sessions, bindCalls, closedSessions), and what
// reached the program from its state, its triggers and its activated signal.
class TestPortalHotKeys : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<PrivateSessionBus> m_bus;
    // Null until a test calls startPortal(), as some tests begin without a portal on the bus.
    std::unique_ptr<FakeGlobalShortcutsPortal> m_portal;
    // Kept so that portalGoneAndBackBindsAgain can name the connection that is to die.
    QString m_portalConnection;

    // Gives the four their names and descriptions but registers none of them, so the caller still
    // has to call registerFour(). The program gets a connection of its own, apart from the
    // portal's, and so meets it over the bus.
    std::unique_ptr<TPortalHotKeys> program()
    {
        auto hotKeys = std::make_unique<TPortalHotKeys>(m_bus->connect(QStringLiteral("program")));
        for (const HotKey &h : Four)
            hotKeys->describe(h.id, QLatin1String(h.name), QStringLiteral("Does %1").arg(h.id));
        return hotKeys;
    }

    // A failing QVERIFY in here returns from this helper alone. The test is marked as failed, but
    // its remaining lines still run.
    static void registerFour(TPortalHotKeys &hotKeys)
    {
        for (const HotKey &h : Four)
            QVERIFY(hotKeys.registerHotKey(h.id, h.key, h.modifiers));
    }

    // Can be called again within a test to bring up a second portal. The new object is built
    // before the assignment drops an old one, so callers reset m_portal first; otherwise both
    // would exist at once.
    void startPortal(bool offerShortcuts = true)
    {
        QDBusConnection connection = m_bus->connect(QStringLiteral("portal"));
        m_portalConnection = connection.name();
        m_portal = std::make_unique<FakeGlobalShortcutsPortal>(connection, offerShortcuts);
        QVERIFY(m_portal->isRegistered());
    }

private slots:
    void init()
    {
        // A missing daemon fails the test instead of skipping it, so these tests can't drop out of
        // a run unnoticed.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QFAIL("needs dbus-daemon (scripts/bootstrap installs it)");
        m_folder = std::make_unique<QTemporaryDir>();
        m_bus = std::make_unique<PrivateSessionBus>(m_folder->path());
        QVERIFY(!m_bus->address().isEmpty());
    }

    void cleanup()
    {
        // Taken down against the order of creation: the portal uses a connection to the bus, and
        // the bus was given the folder's path. The program's object is a local of the test and has
        // gone by now.
        m_portal.reset();
        m_bus.reset();
        m_folder.reset();
    }

    void triggersNameTheKeysAsXkbDoes_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("letter") << int('N') << CtrlAlt << "CTRL+ALT+n";
        QTest::newRow("digit") << int('7') << int(THotKeyBackend::Ctrl) << "CTRL+7";
        // The flags carry no order, so Shift | Ctrl still has to come out as CTRL before SHIFT.
        QTest::newRow("function key")
                << 0x74 << int(THotKeyBackend::Shift | THotKeyBackend::Ctrl) << "CTRL+SHIFT+F5";
        QTest::newRow("page up") << 0x21 << int(THotKeyBackend::Alt) << "ALT+Prior";
        QTest::newRow("keypad plus") << 0x6B << int(THotKeyBackend::Ctrl) << "CTRL+KP_Add";
        QTest::newRow("bracket") << 0xDB << CtrlAlt << "CTRL+ALT+bracketleft";
        // A code without a key gives an empty trigger as a whole, not the modifiers with nothing
        // behind them.
        QTest::newRow("no such key") << 0x07 << CtrlAlt << "";
    }
    void triggersNameTheKeysAsXkbDoes()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, trigger);
        QCOMPARE(PortalTrigger::fromVirtualKey(quint16(key), modifiers), trigger);
    }

    void everyHotKeyKeyHasATriggerName()
    {
        // A key the settings offer and the portal could not be told of
        // would silently be no hotkey on Wayland.
        for (quint16 vk : VirtualKeys::all())
            QVERIFY2(!PortalTrigger::keySymName(VirtualKeys::toKeySym(vk)).isEmpty(),
                     qPrintable(VirtualKeys::name(vk)));
    }

    void bindHandsOverTheFourAndShowsWhatTheDesktopBound()
    {
        startPortal();
        // Set before the program binds: the user picks another combination in the desktop's
        // dialog, so "search" asks for CTRL+ALT+f but is bound to Ctrl+Alt+G.
        m_portal->chosenTriggers.insert(QStringLiteral("search"), QStringLiteral("Ctrl+Alt+G"));
        auto hotKeys = program();
        registerFour(*hotKeys);
        // The calls and answers travel over the bus while the event loop runs, which the QTRY
        // macros see to. A plain QCOMPARE here could look before any answer had arrived.
        QTRY_COMPARE(hotKeys->state(), TState::Bound);
        QCOMPARE(hotKeys->interfaceVersion(), 1);

        QCOMPARE(m_portal->sessions.size(), 1);
        QCOMPARE(m_portal->bindCalls.size(), 1); // one call for the set, not one per key
        const auto &call = m_portal->bindCalls.first();
        QCOMPARE(call.session, m_portal->lastSession());
        QCOMPARE(call.shortcuts.size(), 4);
        for (const HotKey &h : Four) {
            // Looked up by name, so the order of the shortcuts within the call is left open.
            const auto it = std::find_if(call.shortcuts.cbegin(), call.shortcuts.cend(),
                                         [&](const FakeShortcut &s) { return s.id == h.name; });
            QVERIFY2(it != call.shortcuts.cend(), h.name);
            QCOMPARE(it->properties.value("preferred_trigger").toString(),
                     QLatin1String(h.trigger));
            QCOMPARE(it->properties.value("description").toString(),
                     QStringLiteral("Does %1").arg(h.id));
        }
        // The page reads what the desktop listed, the user's change included.
        QTRY_VERIFY(m_portal->listCalls >= 1);
        // Bound can be reached before the desktop's list has been read, hence a second wait. The
        // map is keyed by the program's number: 2 is "search", with the user's choice, and 1 is
        // "new-note", with the trigger it asked for.
        QTRY_COMPARE(hotKeys->boundTriggers().value(2), QStringLiteral("Ctrl+Alt+G"));
        QCOMPARE(hotKeys->boundTriggers().value(1), QStringLiteral("CTRL+ALT+n"));

        // Watched from here on, after the first list has arrived, so that the count of 1 stands
        // for the changed trigger.
        QSignalSpy changed(hotKeys.get(), &TPortalHotKeys::boundTriggersChanged);
        m_portal->changeTrigger(QStringLiteral("new-note"), QStringLiteral("Super+N"));
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(hotKeys->boundTriggers().value(1), QStringLiteral("Super+N"));

        // Ending the program ends the session, and the desktop lets go.
        const QString session = m_portal->lastSession();
        // Destroying the object is what closes the session. The portal has to outlive it here to
        // record that, and the session's path was copied beforehand for the comparison.
        hotKeys.reset();
        QTRY_COMPARE(m_portal->closedSessions, QStringList { session });
    }

    void activatedFiresItsHotKey_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id");
        for (const HotKey &h : Four)
            QTest::newRow(h.name) << QString::fromLatin1(h.name) << h.id;
    }
    void activatedFiresItsHotKey()
    {
        QFETCH(QString, name);
        QFETCH(int, id);
        startPortal();
        auto hotKeys = program();
        registerFour(*hotKeys);
        QTRY_COMPARE(hotKeys->state(), TState::Bound);
        QSignalSpy spy(hotKeys.get(), &THotKeyBackend::activated);

        // Activated comes with Deactivated on release: one press, one run.
        m_portal->activate(name);
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), id);
        // Another session's shortcut is not ours.
        m_portal->activate(name, m_portal->lastSession() + QStringLiteral("x"));
        m_portal->activate(QStringLiteral("no-such-hotkey"));
        // While let go (the settings dialog is open) nothing fires.
        hotKeys->unregisterAll();
        m_portal->activate(name);
        // Nothing should happen, so there is no event to wait for. The fixed time lets a wrongly
        // fired signal arrive before the count is checked.
        QTest::qWait(200);
        QCOMPARE(spy.count(), 1);
        registerFour(*hotKeys);
        m_portal->activate(name);
        QTRY_COMPARE(spy.count(), 2);
        // Taken again unchanged, the set is not handed over again: no new dialog.
        QCOMPARE(m_portal->bindCalls.size(), 1);
    }

    // Follows a change in the settings: let everything go, then register the new set. The portal
    // gets the complete new set in one further call, not the difference: new-note with its new
    // key, search and show-all, so three shortcuts.
    void aChangedCombinationIsBoundAgain()
    {
        startPortal();
        auto hotKeys = program();
        registerFour(*hotKeys);
        QTRY_COMPARE(hotKeys->state(), TState::Bound);
        hotKeys->unregisterAll();
        QVERIFY(hotKeys->registerHotKey(1, 'M', CtrlAlt));
        hotKeys->unregisterHotKey(4); // the user emptied its box
        for (int id : { 2, 3 })
            QVERIFY(hotKeys->registerHotKey(id, Four[id - 1].key, Four[id - 1].modifiers));
        // The second call is awaited before the state, which may still read Bound from the first
        // binding and would then end the wait too early.
        QTRY_COMPARE(m_portal->bindCalls.size(), 2);
        QTRY_COMPARE(hotKeys->state(), TState::Bound);
        const QList<FakeShortcut> second = m_portal->bindCalls.at(1).shortcuts;
        QCOMPARE(second.size(), 3);
        for (const FakeShortcut &s : second) {
            QVERIFY(s.id != QLatin1String("hide-all"));
            if (s.id == QLatin1String("new-note"))
                QCOMPARE(s.properties.value("preferred_trigger").toString(), "CTRL+ALT+m");
        }
    }

    void refusedBindCanBeAskedAgain_data()
    {
        QTest::addColumn<uint>("code");
        QTest::newRow("the user cancelled") << 1u;
        QTest::newRow("the desktop ended it") << 2u;
    }
    void refusedBindCanBeAskedAgain()
    {
        QFETCH(uint, code);
        startPortal();
        m_portal->bindAnswer = code;
        auto hotKeys = program();
        QSignalSpy states(hotKeys.get(), &TPortalHotKeys::stateChanged);
        registerFour(*hotKeys);
        QTRY_COMPARE(hotKeys->state(), TState::Refused);
        QVERIFY(hotKeys->boundTriggers().isEmpty());
        QSignalSpy spy(hotKeys.get(), &THotKeyBackend::activated);

        // The Hotkeys page's button: the desktop's dialog once more.
        m_portal->bindAnswer = 0;
        // The registered set survives the refusal, so asking again needs no new registerHotKey
        // calls.
        hotKeys->bindAgain();
        QTRY_COMPARE(hotKeys->state(), TState::Bound);
        QCOMPARE(m_portal->bindCalls.size(), 2);
        QCOMPARE(m_portal->sessions.size(), 1); // the same session
        m_portal->activate(QStringLiteral("hide-all"));
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 4);
    }

    void withoutGlobalShortcutsThePortalIsUnavailable_data()
    {
        QTest::addColumn<bool>("portalRuns");
        QTest::newRow("no portal on the bus") << false;
        QTest::newRow("a portal without global shortcuts") << true;
    }
    void withoutGlobalShortcutsThePortalIsUnavailable()
    {
        QFETCH(bool, portalRuns);
        if (portalRuns)
            startPortal(false);
        auto hotKeys = program();
        registerFour(*hotKeys);
        QTRY_COMPARE(hotKeys->state(), TState::Unavailable);
        QCOMPARE(hotKeys->interfaceVersion(), 0);
        // In the first row no portal was started, so there is nothing to look into.
        if (m_portal) {
            QVERIFY(m_portal->sessions.isEmpty());
            QVERIFY(m_portal->bindCalls.isEmpty());
        }
        // A portal that starts later is taken up.
        m_portal.reset();
        startPortal();
        // The program notices the new portal by itself and hands over the set it was given
        // earlier; bindAgain() is not needed here.
        QTRY_COMPARE(hotKeys->state(), TState::Bound);
        QCOMPARE(m_portal->bindCalls.size(), 1);
    }

    // A session closed while the portal stays up is left closed: the state stays Lost until
    // bindAgain(), which opens a second session. A portal that vanishes and returns is bound again
    // unasked, see portalGoneAndBackBindsAgain.
    void sessionEndedByTheDesktopIsOnlyRenewedWhenAsked()
    {
        startPortal();
        auto hotKeys = program();
        registerFour(*hotKeys);
        QTRY_COMPARE(hotKeys->state(), TState::Bound);
        QSignalSpy spy(hotKeys.get(), &THotKeyBackend::activated);
        const QString ended = m_portal->lastSession();
        m_portal->closeSession();
        QTRY_COMPARE(hotKeys->state(), TState::Lost);
        QVERIFY(hotKeys->boundTriggers().isEmpty());
        m_portal->activate(QStringLiteral("new-note"), ended);
        QTest::qWait(200);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(m_portal->sessions.size(), 1);

        hotKeys->bindAgain();
        QTRY_COMPARE(hotKeys->state(), TState::Bound);
        QCOMPARE(m_portal->sessions.size(), 2);
        m_portal->activate(QStringLiteral("new-note"));
        QTRY_COMPARE(spy.count(), 1);
    }

    void withoutASessionBusThePortalIsUnavailable()
    {
        // A QDBusConnection made from an unknown name is not connected. The state is therefore
        // known at once, and no wait is needed. Registering still succeeds, and bindAgain()
        // changes nothing.
        TPortalHotKeys hotKeys(QDBusConnection(QStringLiteral("no-such-connection")));
        QCOMPARE(hotKeys.state(), TState::Unavailable);
        QVERIFY(hotKeys.registerHotKey(1, 'N', CtrlAlt));
        hotKeys.bindAgain();
        QCOMPARE(hotKeys.state(), TState::Unavailable);
    }

    void portalGoneAndBackBindsAgain_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("the service unregisters") << false;
        QTest::newRow("its connection dies") << true;
    }
    void portalGoneAndBackBindsAgain()
    {
        QFETCH(bool, killed);
        startPortal();
        auto hotKeys = program();
        registerFour(*hotKeys);
        QTRY_COMPARE(hotKeys->state(), TState::Bound);
        const QString oldSession = m_portal->lastSession();
        QSignalSpy spy(hotKeys.get(), &THotKeyBackend::activated);

        if (killed)
            m_portal->die(m_portalConnection);
        else
            m_portal->goAway();
        QTRY_COMPARE(hotKeys->state(), TState::Lost);
        QVERIFY(hotKeys->boundTriggers().isEmpty());
        m_portal.reset();

        startPortal();
        QTRY_COMPARE(hotKeys->state(), TState::Bound);
        // The records belong to the new portal object and start empty, so 1 means one session and
        // one call since its start, with all four shortcuts in that call.
        QCOMPARE(m_portal->sessions.size(), 1);
        QCOMPARE(m_portal->bindCalls.size(), 1);
        QCOMPARE(m_portal->bindCalls.first().shortcuts.size(), 4);
        QTRY_COMPARE(hotKeys->boundTriggers().size(), 4);
        // The new portal may give a session the same path; one of an earlier
        // portal's sessions that is not the current one is ignored.
        m_portal->activate(QStringLiteral("search"), oldSession + QStringLiteral("_old"));
        m_portal->activate(QStringLiteral("search"));
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 2);
    }
};

DD_TEST_MAIN(TestPortalHotKeys)
#include "tst_platform_portalhotkeys.moc"
