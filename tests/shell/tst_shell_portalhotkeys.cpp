// The program's hotkeys in a Wayland session, where the desktop portal
// binds them: a portal of the test's own that follows version 1 of
// org.freedesktop.portal.GlobalShortcuts (FakeGlobalShortcutsPortal.h) runs
// on a private session bus, which the program reaches as its session bus.

#include "FakeGlobalShortcutsPortal.h"
#include "NoteFixture.h"
#include "ScriptedPrompt.h"
#include "TestMain.h"
#include "note/uNoteRegistry.h"
#include "shell/fMain.h"

#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
struct HotKey
{
    const char *name;
    quint16 shortCut; // as stored
    int modifiers;
    quint16 key;
    const char *text;
};

// The defaults of the Hotkeys page, in the order of the stored records.
constexpr HotKey Four[] = {
    { "new-note", 49230, 3, 'N', "Ctrl+Alt+N" },
    { "search", 49222, 3, 'F', "Ctrl+Alt+F" },
    { "show-all", 49235, 3, 'S', "Ctrl+Alt+S" },
    { "hide-all", 49224, 3, 'H', "Ctrl+Alt+H" },
};
} // namespace

class TestShellPortalHotKeys : public QObject
{
    Q_OBJECT

    QTemporaryDir m_busFolder;
    std::unique_ptr<PrivateSessionBus> m_bus;
    std::unique_ptr<FakeGlobalShortcutsPortal> m_portal;
    std::unique_ptr<NoteFixture> f;
    std::unique_ptr<TDudodiRedurMainForm> form;
    ScriptedPrompt prompt;

    void startPortal()
    {
        m_portal = std::make_unique<FakeGlobalShortcutsPortal>(
                m_bus->connect(QStringLiteral("portal")));
        QVERIFY(m_portal->isRegistered());
    }

    void newForm()
    {
        form = std::make_unique<TDudodiRedurMainForm>(*f->data, f->data->run(), f->data->session(),
                                                      f->data->events(), *f->records, *f->skins,
                                                      f->clock, false, prompt);
    }

    // As the user set them on the Hotkeys page.
    void setFourHotKeys()
    {
        f->data->settings().applyUnsaved([](TSettingsSnapshot &s) {
            for (size_t i = 0; i < s.hotKeys.size(); ++i) {
                s.hotKeys[i].ShortCut = Four[i].shortCut;
                s.hotKeys[i].Modifiers = Four[i].modifiers;
                s.hotKeys[i].Key = Four[i].key;
                s.hotKeys[i].ShortCutText = QLatin1String(Four[i].text);
            }
        });
    }

    static void setWayland(bool wayland)
    {
        if (wayland)
            qputenv("WAYLAND_DISPLAY", "wayland-test");
        else
            qunsetenv("WAYLAND_DISPLAY");
    }

    int fallbackNotices() const
    {
        int n = 0;
        for (const ScriptedPrompt::Entry &e : prompt.log)
            n += e.kind == ScriptedPrompt::Kind::Notice && e.text.contains("--new-note");
        return n;
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QFAIL("needs dbus-daemon (scripts/bootstrap installs it)");
        // The program's session bus is connected on first use, which comes
        // after this.
        m_bus = std::make_unique<PrivateSessionBus>(m_busFolder.path());
        QVERIFY(!m_bus->address().isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().toLocal8Bit());
    }

    void init()
    {
        f = std::make_unique<NoteFixture>();
        prompt = ScriptedPrompt();
        setFourHotKeys();
    }

    void cleanup()
    {
        for (TfrmNote *n : openNoteWindows())
            delete n;
        form.reset();
        f.reset();
        m_portal.reset();
        setWayland(false);
    }

    void cleanupTestCase() { m_bus.reset(); }

    void activatedRunsTheHotKeysCommand_data()
    {
        QTest::addColumn<QString>("name");
        for (const HotKey &h : Four)
            QTest::newRow(h.name) << QString::fromLatin1(h.name);
    }
    void activatedRunsTheHotKeysCommand()
    {
        QFETCH(QString, name);
        setWayland(true);
        startPortal();
        newForm();
        QWidget search;
        search.resize(300, 200);
        form->windows().setWindow(TWindowKind::Search, &search);
        if (name != QLatin1String("new-note"))
            f->addRow({ .id = "n", .rect = { 10, 10, 200, 200 } });
        if (name == QLatin1String("hide-all")) {
            form->ShowNotes("ALL");
            QCOMPARE(NoteRegistry::count(), 1);
        }
        form->finishCreation();
        QTRY_COMPARE(m_portal->bindCalls.size(), 1);
        QCOMPARE(m_portal->bindCalls.first().shortcuts.size(), 4);
        for (const FakeShortcut &s : m_portal->bindCalls.first().shortcuts) {
            if (s.id == QLatin1String("new-note"))
                QCOMPARE(s.properties.value("description").toString(), "Create new note");
        }
        QTRY_VERIFY(m_portal->listCalls >= 1);

        m_portal->activate(name);
        if (name == QLatin1String("new-note"))
            QTRY_COMPARE(f->scalar("SELECT count(*) FROM Notes"), 1);
        else if (name == QLatin1String("search"))
            QTRY_VERIFY(search.isVisible());
        else if (name == QLatin1String("show-all"))
            QTRY_COMPARE(NoteRegistry::count(), 1);
        else
            QTRY_COMPARE(NoteRegistry::count(), 0);
        search.close();
        // The X grab was never tried: it would have failed here, without
        // an X server, and said so.
        for (const THotKeyHolder &h : f->data->HotKeys)
            QVERIFY(h.ErrorText.isEmpty());
        QCOMPARE(prompt.log.size(), 0);
    }

    void refusalFallsBackAndTellsOnceForGood()
    {
        setWayland(true);
        startPortal();
        m_portal->bindAnswer = 1;
        newForm();
        form->finishCreation();
        QTRY_COMPARE(fallbackNotices(), 1);
        // It names the command a desktop shortcut can run: this program,
        // by its whole path since the search path does not lead to it.
        QVERIFY2(prompt.log.last().text.contains(
                         QStringLiteral("\"%1 --search\"")
                                 .arg(QCoreApplication::applicationFilePath())),
                 qPrintable(prompt.log.last().text));
        // Back on the X grab, which fails here without an X server.
        QCOMPARE(f->data->HotKeys[0].ErrorText,
                 QStringLiteral("Unable to assgn hotkey: (Ctrl+Alt+N)"));
        TSettingsService again(f->data->settings().fileName());
        QCOMPARE(again.text("TDudodiRedurMainForm", "HotKeysFallbackNotice_Shown"),
                 QStringLiteral("True"));

        // The next start is refused too: not a word more.
        form.reset();
        setFourHotKeys();
        newForm();
        form->finishCreation();
        QTRY_COMPARE(m_portal->bindCalls.size(), 2);
        QTest::qWait(200);
        QCOMPARE(fallbackNotices(), 1);
    }

    void withoutPortalTheXGrabIsUsed_data()
    {
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<bool>("portalRuns");
        QTest::addColumn<int>("notices");
        QTest::newRow("X11 session, a portal on the bus") << false << true << 0;
        QTest::newRow("Wayland, no portal") << true << false << 1;
    }
    void withoutPortalTheXGrabIsUsed()
    {
        QFETCH(bool, wayland);
        QFETCH(bool, portalRuns);
        QFETCH(int, notices);
        setWayland(wayland);
        if (portalRuns)
            startPortal();
        newForm();
        form->finishCreation();
        // The X grab's answer, as on X11 today.
        QTRY_COMPARE(f->data->HotKeys[0].ErrorText,
                     QStringLiteral("Unable to assgn hotkey: (Ctrl+Alt+N)"));
        QTRY_COMPARE(fallbackNotices(), notices);
        QTest::qWait(200);
        QCOMPARE(fallbackNotices(), notices);
        if (m_portal) {
            QVERIFY(m_portal->sessions.isEmpty());
            QVERIFY(m_portal->bindCalls.isEmpty());
        }
    }

    void hotKeysPageShowsTheDesktopsBindingsAndAsksAgain()
    {
        setWayland(true);
        startPortal();
        m_portal->chosenTriggers.insert("search", "Super+F");
        newForm();
        form->finishCreation();
        QTRY_VERIFY(m_portal->listCalls >= 1);

        form->programSettings();
        QWidget *dialog = form->windows().window(TWindowKind::Settings);
        QVERIFY(dialog);
        auto *label = dialog->findChild<QLabel *>("lblDesktopHotKeys");
        auto *ask = dialog->findChild<QPushButton *>("btnAskDesktop");
        QVERIFY(label && ask);
        QVERIFY(!label->isHidden());
        QVERIFY(!ask->isHidden());
        QTRY_VERIFY2(label->text().contains("Search notes: Super+F"), qPrintable(label->text()));
        QVERIFY(label->text().contains("The desktop manages these hotkeys."));
        QVERIFY(label->text().contains("Create new note: CTRL+ALT+n"));

        // The user refuses in the desktop's dialog this time: the page says so.
        m_portal->bindAnswer = 1;
        ask->click();
        QTRY_COMPARE(m_portal->bindCalls.size(), 2);
        QTRY_VERIFY2(label->text().contains("did not take"), qPrintable(label->text()));
        // All four are asked for, though the dialog let them go meanwhile.
        QCOMPARE(m_portal->bindCalls.at(1).shortcuts.size(), 4);
        m_portal->bindAnswer = 0;
        ask->click();
        QTRY_VERIFY2(label->text().contains("Search notes: Super+F"), qPrintable(label->text()));
        dialog->close();
    }
};

DD_TEST_MAIN(TestShellPortalHotKeys)
#include "tst_shell_portalhotkeys.moc"
