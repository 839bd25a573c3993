#include "DesktopTools.h"
#include "NotesProfile.h"
#include "TestMain.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

// The real program killed (SIGKILL) again and again at random moments while
// a script types into its notes and hides and shows them. After every kill
// the database must pass SQLite's integrity check and every note must hold
// everything that was typed into it at least six seconds before the kill.
// DD_SOAK_KILLS sets the number of kills, DD_SOAK_SEED the random seed.
class TestSoakDesktop : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();

    static constexpr int NoteCount = 3;
    static constexpr qint64 SafeAfterMs = 6000;

    struct Typed
    {
        QString token;
        qint64 at = 0; // when the typing ended, on the test's clock
    };

    static QRect placeOf(int i) { return QRect(100 + i * 460, 120, 380, 260); }

private slots:
    void initTestCase()
    {
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
    }

    void killsLoseNothingOlderThanSixSeconds()
    {
        const int kills = qEnvironmentVariableIsSet("DD_SOAK_KILLS")
                ? qEnvironmentVariableIntValue("DD_SOAK_KILLS")
                : 20;
        const quint32 seed = qEnvironmentVariableIsSet("DD_SOAK_SEED")
                ? quint32(qEnvironmentVariableIntValue("DD_SOAK_SEED"))
                : QRandomGenerator::global()->generate() % 100000;
        qInfo("soak: %d kills, seed %u", kills, seed);
        QRandomGenerator random(seed);

        NotesProfile profile(m_env.root() + QStringLiteral("/soak"), QStringLiteral("soak"));
        QVERIFY(profile.create());
        for (int i = 0; i < NoteCount; ++i)
            QVERIFY(profile.addNote(i, placeOf(i), QStringLiteral("<p>Note %1</p>").arg(i)));

        // Tokens seen in the database after a kill must stay there; tokens of
        // the running program join them once six seconds old.
        QList<QStringList> confirmed(NoteCount);
        int typedCount = 0, requiredCount = 0, lostCount = 0, damagedCount = 0, hideShowCount = 0,
            tokenNumber = 0;
        QStringList lostReport;
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer total;
        total.start();

        for (int kill = 1; kill <= kills; ++kill) {
            QVERIFY(profile.start());
            QVERIFY2(profile.waitUntilAllShown(30000),
                     qPrintable(QStringLiteral("kill %1: the notes did not open").arg(kill)));
            QList<QList<Typed>> typed(NoteCount);
            const qint64 runStart = clock.elapsed();
            // Mostly short runs, some long enough for typing to be old.
            const qint64 killAfter = 300 + random.bounded(9000);
            bool shown = true;
            while (clock.elapsed() - runStart < killAfter) {
                const int action = random.bounded(100);
                if (shown && action < 85) {
                    const int note = random.bounded(NoteCount);
                    const QString token = QStringLiteral("w%1z").arg(++tokenNumber);
                    const quint64 window = profile.rows().value(NotesProfile::idOf(note)).handle;
                    if (window && NotesProfile::typeInto(window, placeOf(note), token)) {
                        typed[note].append({ token, clock.elapsed() });
                        ++typedCount;
                    }
                } else if (shown) {
                    NotesProfile::hotkey(QStringLiteral("ctrl+alt+h"));
                    shown = !profile.waitUntilAllHidden(10000);
                    ++hideShowCount;
                } else {
                    NotesProfile::hotkey(QStringLiteral("ctrl+alt+s"));
                    shown = profile.waitUntilAllShown(10000);
                }
            }
            const qint64 killedAt = clock.elapsed();
            profile.kill();

            const QString integrity = profile.integrityCheck();
            if (integrity != QLatin1String("ok")) {
                ++damagedCount;
                lostReport << QStringLiteral("kill %1: integrity: %2").arg(kill).arg(integrity);
            }
            const QHash<QString, NotesProfile::Row> rows = profile.rows();
            for (int note = 0; note < NoteCount; ++note) {
                const QString text = rows.value(NotesProfile::idOf(note)).text;
                QStringList required = confirmed[note];
                for (const Typed &t : typed[note]) {
                    if (killedAt - t.at >= SafeAfterMs)
                        required << t.token;
                }
                requiredCount += int(required.size());
                for (const QString &token : required) {
                    if (!text.contains(token)) {
                        ++lostCount;
                        lostReport << QStringLiteral("kill %1: note %2 lost %3")
                                              .arg(kill)
                                              .arg(note)
                                              .arg(token);
                    }
                }
                // From now on the note must keep what it holds.
                QStringList kept;
                for (const QString &token : std::as_const(confirmed[note]))
                    if (text.contains(token))
                        kept << token;
                for (const Typed &t : typed[note])
                    if (text.contains(t.token))
                        kept << t.token;
                confirmed[note] = kept;
            }
            if (kill % 10 == 0 || kill == kills) {
                qInfo("soak: %d kills in %llds; %d tokens typed, %d hide passes, %d checks of old "
                      "typing, %d lost, %d damaged databases",
                      kill, total.elapsed() / 1000, typedCount, hideShowCount, requiredCount,
                      lostCount, damagedCount);
            }
        }
        QVERIFY2(lostCount == 0 && damagedCount == 0,
                 qPrintable(lostReport.mid(0, 20).join(QStringLiteral("; "))));
    }
};

DD_TEST_GUILESS_MAIN(TestSoakDesktop)
#include "tst_e2e_soak_desktop.moc"
