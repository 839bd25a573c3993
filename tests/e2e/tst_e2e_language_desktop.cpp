#include "NotesProfile.h"
#include "TestMain.h"

#include <QImage>
#include <QSettings>

using Desktop::click;
using Desktop::key;
using Desktop::windowNamed;

// The program's language switched in Program Settings of the real program on
// the test desktop: the dialogs that open afterwards speak German, and so
// does the program after a restart.
class TestLanguageDesktop : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();
    std::unique_ptr<NotesProfile> m_profile;

    // Places inside the Program Settings client area (497 x 447): the
    // Advanced page button, the language list on that page, and Close.
    static constexpr QPoint AdvancedPageAt { 8 + 5 * 81 + 38, 30 };
    static constexpr QPoint LanguageListAt { 100, 183 };
    static constexpr QPoint CloseAt { 445, 424 };

    // A caption of a shipped language file, as the program reads it.
    static QString caption(const QString &file, const QString &key)
    {
        QSettings ini(QStringLiteral(DD_BIN_DIR "/Languages/") + file, QSettings::IniFormat);
        return ini.value(QStringLiteral("captions/") + key).toString();
    }

    QString setting(const QString &key) const
    {
        QSettings ini(m_profile->dataFolder() + "dudodiredur.ini", QSettings::IniFormat);
        return ini.value("frmSettings/" + key).toString();
    }

    // Options of the Control Panel, then Program Settings, the fifth item
    // (after Exit, About, Help and Quick Start Guide); the dialog's client
    // rectangle once a window of that title shows.
    QRect openSettings(const QString &title)
    {
        QTest::qWait(1200); // the tray pops the panel up again only after a pause
        click(Desktop::trayIcon()->center());
        if (!NotesProfile::waitFor(5000, [] { return Desktop::controlPanel().has_value(); }))
            return {};
        click(Desktop::controlPanel()->topLeft() + QPoint(222, 25));
        QTest::qWait(300);
        key("Up");
        key("Up");
        key("Return");
        QString id;
        if (!NotesProfile::waitFor(10000, [&] {
                return !(id = windowNamed(QLatin1Char('^') + title + QLatin1Char('$'))).isEmpty();
            }))
            return {};
        Desktop::xdotool({ "windowactivate", "--sync", id });
        QTest::qWait(300);
        return Desktop::geometry(id.toULongLong());
    }

    // The Control Panel at the tray, cut out of the screen with the tray.
    static bool pictureOfControlPanel(const QString &name)
    {
        QTest::qWait(1200);
        click(Desktop::trayIcon()->center());
        if (!NotesProfile::waitFor(5000, [] { return Desktop::controlPanel().has_value(); }))
            return false;
        QTest::qWait(400);
        const QString path = Desktop::artifactsFolder() + "/" + name;
        const QRect panel = *Desktop::controlPanel();
        const QImage screen = Desktop::screenshot(path);
        const QRect tray = *Desktop::trayIcon();
        screen.copy(panel.united(tray).adjusted(-20, -20, 20, 20) & screen.rect()).save(path);
        key("Escape");
        return true;
    }

private slots:
    void initTestCase()
    {
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
        QVERIFY(caption("german.ini", "CPT_SETTINGS") != caption("english.ini", "CPT_SETTINGS"));
        m_profile = std::make_unique<NotesProfile>(m_env.root() + "/user", "language");
        QVERIFY(m_profile->create());
        QVERIFY(m_profile->addNote(1, QRect(60, 60, 300, 200), "<p>Sprache</p>"));
        QVERIFY(m_profile->start());
        QVERIFY(m_profile->waitUntilAllShown(15000));
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::trayIcon().has_value(), 15000);
    }

    void cleanupTestCase()
    {
        if (m_profile)
            QVERIFY(m_profile->terminate());
        m_profile.reset();
    }

    // German picked from the list on the Advanced page: after Close the next
    // dialog is titled in German, and the choice is in the settings file.
    void germanPickedTakesEffectOnClose()
    {
        const QString english = caption("english.ini", "CPT_SETTINGS");
        const QString german = caption("german.ini", "CPT_SETTINGS");
        QVERIFY(!german.isEmpty());

        const QRect dialog = openSettings(english);
        QVERIFY(dialog.isValid());
        click(dialog.topLeft() + AdvancedPageAt);
        // The list opens; typing the name's first letter moves to it.
        click(dialog.topLeft() + LanguageListAt);
        key("D");
        key("Return");
        QTest::qWait(300);
        const QString shot = Desktop::artifactsFolder() + "/language-picked.png";
        Desktop::screenshot(shot).copy(dialog.adjusted(-12, -40, 12, 12)).save(shot);
        // Nothing changes before Close.
        QVERIFY(!windowNamed("^" + english + "$").isEmpty());
        click(dialog.topLeft() + CloseAt);
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed("^" + english + "$").isEmpty(), 5000);
        QCOMPARE(setting("lblLanguageID_Caption"), QStringLiteral("2"));

        QVERIFY(pictureOfControlPanel("language-german-panel.png"));
        const QRect again = openSettings(german);
        QVERIFY2(again.isValid(), "no dialog titled in German");
        click(again.topLeft() + CloseAt);
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed("^" + german + "$").isEmpty(), 5000);
    }

    // The next start reads the language from the settings file.
    void germanAfterRestart()
    {
        QVERIFY(m_profile->terminate());
        QCOMPARE(setting("lblLanguageID_Caption"), QStringLiteral("2"));
        QVERIFY(m_profile->start());
        QVERIFY(m_profile->waitUntilAllShown(15000));
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::trayIcon().has_value(), 15000);
        QVERIFY(pictureOfControlPanel("language-german-restarted.png"));
        const QString german = caption("german.ini", "CPT_SETTINGS");
        const QRect dialog = openSettings(german);
        QVERIFY2(dialog.isValid(), "no dialog titled in German after the restart");
        click(dialog.topLeft() + CloseAt);
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed("^" + german + "$").isEmpty(), 5000);
    }
};

DD_TEST_MAIN(TestLanguageDesktop)
#include "tst_e2e_language_desktop.moc"
