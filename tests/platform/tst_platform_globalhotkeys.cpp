/*
 * Presses real keys with xdotool and counts the activated signals of TGlobalHotKeys, to check how
 * key combinations are grabbed, refused and released on an X server. Whether a combination is free
 * is asked from outside: the binary starts itself again with --grab as a second X client, which
 * tries the grab and prints one word. beforeStart() separates the two roles, and GrabbingClient
 * runs the child from the test side. The object under test lives in m_hotKeys and is destroyed
 * after each test, so its grabs cannot disturb the next one.
 */
#include "TestMain.h"
#include "X11TestSupport.h"
#include "platform/uGlobalHotKeys.h"
#include "platform/uVirtualKeys.h"
#include "platform/uX11Connection.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdio>
#include <memory>

using X11TestSupport::xdotool;

namespace {
// The same combination in two notations: the flags of TGlobalHotKeys and the modifier bits of X,
// where Mod1 stands for Alt. They must stay in step, because the second client is compared with
// what the class grabbed.
constexpr int CtrlAlt = TGlobalHotKeys::Ctrl | TGlobalHotKeys::Alt;
constexpr quint16 XCtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

// Another X client, independent of TGlobalHotKeys: grabs one key
// combination on the root window with plain xcb and reports "granted" or
// "refused", then holds it until its standard input closes.
int runGrabbingClient(quint32 keySym, quint16 modifiers)
{
    // The display comes from the DISPLAY variable inherited from the test. xcb_connect does not
    // return null on failure, so the error state has to be asked for. The early exits print
    // nothing, which the parent sees as neither granted nor refused.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 2;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
    // The list ends with XCB_NO_SYMBOL. A symbol may sit on several keys; the first one is
    // grabbed.
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keySym);
    if (!codes || codes[0] == XCB_NO_SYMBOL)
        return 3;
    // The checked request waits for the server's verdict, so the answer printed below is final.
    // The server reports an error when another client already holds this key with these modifiers.
    xcb_generic_error_t *error =
            xcb_request_check(connection,
                              xcb_grab_key_checked(connection, 1, root, modifiers, codes[0],
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::printf("%s\n", error ? "refused" : "granted");
    // Standard output is a pipe here and therefore buffered. Without the flush the parent would
    // wait in vain while this process waits for its input to close.
    std::fflush(stdout);
    free(error);
    free(codes);
    xcb_key_symbols_free(symbols);
    // A grab lives as long as its connection, so the process has to stay alive to keep the key.
    while (std::getchar() != EOF) { }
    xcb_disconnect(connection);
    return 0;
}

// Holds a key combination for the lifetime of the object. The constructor returns after the child
// has answered, so the grab is in place when the next statement runs. If the child fails to start
// or stays silent, m_answer remains empty and granted() is false.
class GrabbingClient
{
public:
    GrabbingClient(quint32 keySym, quint16 modifiers)
    {
        // Both numbers travel as decimal text: XK_g with Ctrl+Alt gives "--grab 103 12".
        m_process.start(
                QCoreApplication::applicationFilePath(),
                { QStringLiteral("--grab"), QString::number(keySym), QString::number(modifiers) });
        if (m_process.waitForStarted() && m_process.waitForReadyRead(10000))
            m_answer = m_process.readLine().trimmed();
    }
    ~GrabbingClient()
    {
        // The end of input makes the child leave its read loop and disconnect, which frees the
        // key. Waiting for its exit keeps the grab from outliving this object by much.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    bool granted() const { return m_answer == "granted"; }
    bool refused() const { return m_answer == "refused"; }

private:
    QProcess m_process;
    QByteArray m_answer;
};
} // namespace

class TestGlobalHotKeys : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void pressFiresOnce_data();
    void pressFiresOnce();
    void firesWithCapsLockAndNumLockOn();
    void heldKeyFiresOnce();
    void onlyTheExactModifiersFire();
    void combinationHeldByAnotherClientIsRefused();
    void refusedRegistrationReleasesWhatItGrabbed();
    void unregisterStopsAndReleases();
    void destructionReleasesGrabs();
    void reRegisteringAnIdReplacesItsCombination();
    void oneCombinationCannotServeTwoIds();
    void keysWithoutAnXKeyAreRefused();
    void everyKeyOfTheTableOnTheKeyboard();

private:
    // Created by the tests themselves, since several need to control when the grabs begin or end.
    std::unique_ptr<TGlobalHotKeys> m_hotKeys;
};

void TestGlobalHotKeys::initTestCase()
{
    // A skip here skips the whole class. Without DISPLAY, choosePlatform() has picked the
    // offscreen platform, so there is no X connection to grab keys on.
    if (!qEnvironmentVariableIsSet("DISPLAY")
        || QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under scripts/with-desktop)");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool to press keys");
}

// Runs after each test function and data row, also after a failed check, so grabs do not leak into
// the next one.
void TestGlobalHotKeys::cleanup()
{
    m_hotKeys.reset();
}

void TestGlobalHotKeys::pressFiresOnce_data()
{
    // The columns hold a virtual key number, the modifier flags and the same combination in
    // xdotool's spelling.
    QTest::addColumn<quint16>("virtualKey");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("keys");

    QTest::newRow("Ctrl+Alt+N") << quint16('N') << CtrlAlt << "ctrl+alt+n";
    QTest::newRow("Ctrl+Alt+7") << quint16('7') << CtrlAlt << "ctrl+alt+7";
    QTest::newRow("Shift+Ctrl+F5")
            << quint16(0x74) << int(TGlobalHotKeys::Shift | TGlobalHotKeys::Ctrl)
            << "shift+ctrl+F5";
    QTest::newRow("Alt+Home") << quint16(0x24) << int(TGlobalHotKeys::Alt) << "alt+Home";
    QTest::newRow("Ctrl+Alt+comma") << quint16(0xBC) << CtrlAlt << "ctrl+alt+comma";
    QTest::newRow("Ctrl+keypad plus")
            << quint16(0x6B) << int(TGlobalHotKeys::Ctrl) << "ctrl+KP_Add";
    QTest::newRow("Ctrl+Alt+[") << quint16(0xDB) << CtrlAlt << "ctrl+alt+bracketleft";
    QTest::newRow("Ctrl+Alt+'") << quint16(0xDE) << CtrlAlt << "ctrl+alt+apostrophe";
    QTest::newRow("Ctrl+Alt+Pause") << quint16(0x13) << CtrlAlt << "ctrl+alt+Pause";
    // Virtual key numbers are not characters: 0x61 is also the code of 'a', yet names keypad 1
    // here. Letters must therefore be given in upper case.
    QTest::newRow("Ctrl+Alt+keypad 1") << quint16(0x61) << CtrlAlt << "ctrl+alt+KP_1";
}

void TestGlobalHotKeys::pressFiresOnce()
{
    QFETCH(quint16, virtualKey);
    QFETCH(int, modifiers);
    QFETCH(QString, keys);

    m_hotKeys = std::make_unique<TGlobalHotKeys>();
    QSignalSpy spy(m_hotKeys.get(), &TGlobalHotKeys::activated);
    QVERIFY(m_hotKeys->registerHotKey(3, virtualKey, modifiers));
    QVERIFY(m_hotKeys->isRegistered(3));

    QVERIFY(xdotool({ QStringLiteral("key"), keys }));
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 3);
    // QTRY_COMPARE returns as soon as the count is 1, so a second signal arriving late would go
    // unseen without this wait.
    QTest::qWait(300);
    QCOMPARE(spy.count(), 1);
}

// X matches the modifiers of a grab exactly, and the lock keys count as modifiers. A grab of plain
// Ctrl+Alt+N would miss the key while a lock is on, so Caps Lock, both locks and Num Lock alone
// are tried in turn.
void TestGlobalHotKeys::firesWithCapsLockAndNumLockOn()
{
    m_hotKeys = std::make_unique<TGlobalHotKeys>();
    QSignalSpy spy(m_hotKeys.get(), &TGlobalHotKeys::activated);
    QVERIFY(m_hotKeys->registerHotKey(1, 'N', CtrlAlt));

    // Presses the lock key again when the scope ends, also when a failed check returns early.
    // Otherwise the lock would stay on in the server for later tests.
    struct LockToggle
    {
        QString key;
        ~LockToggle() { xdotool({ QStringLiteral("key"), key }); }
    };
    {
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("Caps_Lock") }));
        LockToggle capsOff { QStringLiteral("Caps_Lock") };
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+n") }));
        QTRY_COMPARE(spy.count(), 1);

        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("Num_Lock") }));
        LockToggle numOff { QStringLiteral("Num_Lock") };
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+n") }));
        QTRY_COMPARE(spy.count(), 2);
    }
    // Both guards have run by now, so this turns on Num Lock alone.
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("Num_Lock") }));
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+n") }));
    QTRY_COMPARE(spy.count(), 3);
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("Num_Lock") }));
}

void TestGlobalHotKeys::heldKeyFiresOnce()
{
    m_hotKeys = std::make_unique<TGlobalHotKeys>();
    QSignalSpy spy(m_hotKeys.get(), &TGlobalHotKeys::activated);
    QVERIFY(m_hotKeys->registerHotKey(1, 'N', CtrlAlt));

    // Held past the auto-repeat delay, the key repeats; one press is one command.
    QVERIFY(xdotool({ QStringLiteral("keydown"), QStringLiteral("ctrl+alt+n") }));
    // X delivers auto-repeat as further key events, and the wait runs the event loop so that they
    // arrive while the key is down. They must all fold into one signal.
    QTest::qWait(1500);
    QVERIFY(xdotool({ QStringLiteral("keyup"), QStringLiteral("n") }));
    QVERIFY(xdotool({ QStringLiteral("keyup"), QStringLiteral("ctrl+alt") }));
    QTRY_COMPARE(spy.count(), 1);
    QTest::qWait(300);
    QCOMPARE(spy.count(), 1);

    // ...and the next press after the release is a new command.
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+n") }));
    QTRY_COMPARE(spy.count(), 2);
}

void TestGlobalHotKeys::onlyTheExactModifiersFire()
{
    m_hotKeys = std::make_unique<TGlobalHotKeys>();
    QSignalSpy spy(m_hotKeys.get(), &TGlobalHotKeys::activated);
    QVERIFY(m_hotKeys->registerHotKey(1, 'N', CtrlAlt));

    // One modifier too many, then one too few.
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+n") }));
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+n") }));
    QTest::qWait(400);
    QCOMPARE(spy.count(), 0);
    // Shows that the grab was working, so the zero above was not due to a dead hot key.
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+n") }));
    QTRY_COMPARE(spy.count(), 1);
}

void TestGlobalHotKeys::combinationHeldByAnotherClientIsRefused()
{
    // The other client must come first and really hold the key; otherwise the refusal below would
    // prove nothing.
    GrabbingClient other(XK_g, XCtrlAlt);
    QVERIFY(other.granted());

    m_hotKeys = std::make_unique<TGlobalHotKeys>();
    QSignalSpy spy(m_hotKeys.get(), &TGlobalHotKeys::activated);
    QVERIFY(!m_hotKeys->registerHotKey(2, 'G', CtrlAlt));
    QVERIFY(!m_hotKeys->isRegistered(2));

    // The others still register and work.
    QVERIFY(m_hotKeys->registerHotKey(1, 'N', CtrlAlt));
    QVERIFY(m_hotKeys->registerHotKey(3, 'S', CtrlAlt));
    // The refused key is pressed first. If it fired after all, its id 2 would arrive before the 3
    // expected as the first signal.
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+g") }));
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+s") }));
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 3);
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+n") }));
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), 1);
}

void TestGlobalHotKeys::refusedRegistrationReleasesWhatItGrabbed()
{
    // The other client holds only the Caps Lock variant, so our grab of the
    // plain combination succeeds before the registration fails as a whole.
    auto capsVariant = std::make_unique<GrabbingClient>(XK_g, XCtrlAlt | XCB_MOD_MASK_LOCK);
    QVERIFY(capsVariant->granted());

    m_hotKeys = std::make_unique<TGlobalHotKeys>();
    QVERIFY(!m_hotKeys->registerHotKey(2, 'G', CtrlAlt));
    capsVariant.reset();

    // m_hotKeys is deliberately still alive: destroying it would release any leftover grab and
    // hide the leak this looks for.
    GrabbingClient plain(XK_g, XCtrlAlt);
    QVERIFY2(plain.granted(), "a refused registration kept part of its grabs");
}

void TestGlobalHotKeys::unregisterStopsAndReleases()
{
    m_hotKeys = std::make_unique<TGlobalHotKeys>();
    QSignalSpy spy(m_hotKeys.get(), &TGlobalHotKeys::activated);
    QVERIFY(m_hotKeys->registerHotKey(1, 'N', CtrlAlt));
    QVERIFY(m_hotKeys->registerHotKey(2, 'F', CtrlAlt));
    QVERIFY(m_hotKeys->registerHotKey(4, 'H', CtrlAlt));

    m_hotKeys->unregisterHotKey(1);
    m_hotKeys->unregisterHotKey(3); // never registered: nothing happens
    QVERIFY(!m_hotKeys->isRegistered(1));
    {
        // The inner scope ends this client before the keys are pressed. With nobody holding
        // Ctrl+Alt+N, silence means that the hot key itself is gone.
        GrabbingClient other(XK_n, XCtrlAlt);
        QVERIFY(other.granted());
    }
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+n") }));
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+f") }));
    // Only F may answer, as id 2. N was pressed before it, so a surviving N would show up as the
    // first signal.
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 2);

    m_hotKeys->unregisterAll();
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+f") }));
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+h") }));
    QTest::qWait(400);
    QCOMPARE(spy.count(), 1);
    // Mod2 is usually Num Lock. Asking for this variant checks that the additional grabs for the
    // lock keys were released, not just the plain one.
    GrabbingClient other(XK_h, XCtrlAlt | XCB_MOD_MASK_2);
    QVERIFY(other.granted());
}

void TestGlobalHotKeys::destructionReleasesGrabs()
{
    m_hotKeys = std::make_unique<TGlobalHotKeys>();
    QVERIFY(m_hotKeys->registerHotKey(1, 'N', CtrlAlt));
    // No unregister call comes first, so the destructor alone has to free the key.
    m_hotKeys.reset();
    GrabbingClient other(XK_n, XCtrlAlt);
    QVERIFY(other.granted());
}

void TestGlobalHotKeys::reRegisteringAnIdReplacesItsCombination()
{
    m_hotKeys = std::make_unique<TGlobalHotKeys>();
    QSignalSpy spy(m_hotKeys.get(), &TGlobalHotKeys::activated);
    QVERIFY(m_hotKeys->registerHotKey(1, 'N', CtrlAlt));
    QVERIFY(m_hotKeys->registerHotKey(1, 'M', CtrlAlt));

    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+n") }));
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+m") }));
    QTRY_COMPARE(spy.count(), 1);
    // Both combinations would report id 1, so only the count can reveal that the old one still
    // fires.
    QTest::qWait(300);
    QCOMPARE(spy.count(), 1);
    GrabbingClient other(XK_n, XCtrlAlt);
    QVERIFY(other.granted());
}

void TestGlobalHotKeys::oneCombinationCannotServeTwoIds()
{
    m_hotKeys = std::make_unique<TGlobalHotKeys>();
    QSignalSpy spy(m_hotKeys.get(), &TGlobalHotKeys::activated);
    QVERIFY(m_hotKeys->registerHotKey(1, 'N', CtrlAlt));
    // The X server does not refuse a client that grabs its own combination again, so the class has
    // to notice the duplicate itself. The first owner keeps the key, as the press below shows.
    QVERIFY(!m_hotKeys->registerHotKey(2, 'N', CtrlAlt));
    QVERIFY(!m_hotKeys->isRegistered(2));
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+n") }));
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 1);
}

void TestGlobalHotKeys::keysWithoutAnXKeyAreRefused()
{
    // Ctrl+Alt is accepted with ordinary keys in the other tests, so the key number alone is what
    // causes the refusal.
    m_hotKeys = std::make_unique<TGlobalHotKeys>();
    QVERIFY(!m_hotKeys->registerHotKey(1, 0x07, CtrlAlt)); // undefined virtual key
    QVERIFY(!m_hotKeys->registerHotKey(2, 0, CtrlAlt));
    QVERIFY(!m_hotKeys->isRegistered(1));
}

// Each key of the key table that this keyboard has: it registers, and its
// key code reads back as the same key (what the settings dialog records).
void TestGlobalHotKeys::everyKeyOfTheTableOnTheKeyboard()
{
    // This connection belongs to the application and is not closed here; just the symbol table
    // allocated from it is freed.
    const TX11Connection x11 = TX11Connection::application();
    QVERIFY(x11);
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(x11.connection);
    QVERIFY(symbols);
    // One object serves the whole loop. Every key registers under id 1 and replaces the one
    // before, so the keys do not pile up.
    m_hotKeys = std::make_unique<TGlobalHotKeys>();
    int onKeyboard = 0;
    for (quint16 vk : VirtualKeys::all()) {
        const QString what = QStringLiteral("key 0x%1").arg(vk, 2, 16, QLatin1Char('0'));
        const quint32 keySym = TGlobalHotKeys::virtualKeyToKeySym(vk);
        // Checked before the keyboard is consulted, so even a key that is missing here must have a
        // key symbol.
        QVERIFY2(keySym != 0, qPrintable(what));
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keySym);
        QList<xcb_keycode_t> keyCodes;
        // Also covers a null list, which leaves keyCodes empty.
        for (xcb_keycode_t *code = codes; code && *code != XCB_NO_SYMBOL; ++code)
            keyCodes << *code;
        free(codes);
        if (keyCodes.isEmpty())
            continue; // F13 and above are missing from many keyboards
        ++onKeyboard;
        bool readBack = false;
        // One symbol may sit on several key codes, and not all need to map back to vk; one that
        // does is enough.
        for (xcb_keycode_t code : keyCodes)
            readBack = readBack || TGlobalHotKeys::virtualKeyOfKeyCode(code) == vk;
        QVERIFY2(readBack, qPrintable(what));
        // With Shift too: a window manager binds some Ctrl+Alt keys (desktops).
        QVERIFY2(m_hotKeys->registerHotKey(1, vk, CtrlAlt | TGlobalHotKeys::Shift),
                 qPrintable(what));
    }
    xcb_key_symbols_free(symbols);
    // Keys that are missing are skipped silently, so this minimum keeps the test from passing with
    // next to nothing checked.
    QVERIFY2(onKeyboard >= 90, qPrintable(QString::number(onKeyboard)));
}

// Started again with --grab, the binary is the other client holding a key.
static std::optional<int> beforeStart(int argc, char **argv)
{
    // Four arguments are the program name, the switch, the key symbol and the modifiers, in the
    // order GrabbingClient passes them. This comes before the platform choice because the child
    // speaks plain xcb and needs no Qt platform.
    if (argc == 4 && qstrcmp(argv[1], "--grab") == 0)
        return runGrabbingClient(QByteArray(argv[2]).toUInt(), QByteArray(argv[3]).toUShort());
    return X11TestSupport::choosePlatform(argc, argv);
}

DD_TEST_MAIN(TestGlobalHotKeys, beforeStart)

#include "tst_platform_globalhotkeys.moc"
