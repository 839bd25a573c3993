#include "DesktopTools.h"
#include "NotesProfile.h"
#include "TestMain.h"

#include <QtTest>

// Text typed into a note and left alone for a few seconds is on disk: a
// program killed without warning (SIGKILL, as a power cut or a crashed
// session would end it) loses none of it and leaves a sound database.
class TestCrashDesktop : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();

private slots:
    void initTestCase()
    {
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
    }

    void typedTextSurvivesAKill()
    {
        NotesProfile profile(m_env.root() + QStringLiteral("/crash"), QStringLiteral("crash"));
        QVERIFY(profile.create());
        const QRect place(300, 200, 320, 220);
        QVERIFY(profile.addNote(0, place, QStringLiteral("<p>Shopping list</p>")));
        const QString id = NotesProfile::idOf(0);

        QVERIFY(profile.start());
        QVERIFY(profile.waitUntilAllShown(20000));
        QVERIFY(NotesProfile::typeInto(profile.rows().value(id).handle, place,
                                       QStringLiteral("typedBeforeTheCrash")));
        // The user stops typing and does nothing else; no idle time passes
        // that would start the program's idle save.
        QTest::qWait(6000);
        profile.kill();

        QCOMPARE(profile.integrityCheck(), QStringLiteral("ok"));
        QVERIFY2(profile.rows().value(id).text.contains(QStringLiteral("typedBeforeTheCrash")),
                 "the typing was lost");
        QVERIFY(profile.rows().value(id).text.contains(QStringLiteral("Shopping list")));

        // The next start opens the note with the text and ends cleanly.
        QVERIFY(profile.start());
        QVERIFY(profile.waitUntilAllShown(20000));
        QVERIFY(profile.terminate());
        QCOMPARE(profile.integrityCheck(), QStringLiteral("ok"));
        QVERIFY(profile.rows().value(id).text.contains(QStringLiteral("typedBeforeTheCrash")));
    }
};

DD_TEST_GUILESS_MAIN(TestCrashDesktop)
#include "tst_e2e_crash_desktop.moc"
