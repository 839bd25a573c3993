#include "CliTools.h"
#include "DesktopTools.h"
#include "ProgramProcess.h"
#include "TestMain.h"
#include "store/uDatabase.h"

#include <QDir>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

// The command line against the real program on the test desktop: a start
// with a command starts the program, later starts hand their command over.
class TestCliDesktop : public QObject
{
    Q_OBJECT

    // Every wait is for a condition and ends as soon as it holds; the bound
    // is generous because a loaded machine may take long to get there.
    static constexpr int Wait = 60000;

    const TestEnvironment &m_env = TestMain::environment();
    QString m_home;
    QString m_folder;
    std::unique_ptr<ProgramProcess> m_program;

    QSqlDatabase db()
    {
        if (!QSqlDatabase::contains(QStringLiteral("e2e"))) {
            QSqlDatabase d =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("e2e"));
            d.setDatabaseName(m_folder + QStringLiteral("QZ7DudodiRedur.data"));
            d.open();
        }
        return QSqlDatabase::database(QStringLiteral("e2e"));
    }
    QVariant value(const QString &sql)
    {
        QSqlQuery q(db());
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }
    int noteCount() { return value(QStringLiteral("SELECT count(*) FROM Notes")).toInt(); }
    // A note is told by the row that was not there before, never by the
    // order of identities: they come from the wall clock, which someone may
    // set back at any time, and two made in one second need not sort by age.
    QSet<QString> noteIds()
    {
        QSqlQuery q(db());
        QSet<QString> ids;
        if (q.exec(QStringLiteral("SELECT UniqueID FROM Notes"))) {
            while (q.next())
                ids.insert(q.value(0).toString());
        }
        return ids;
    }
    // Waits for exactly one note to be added to those of before.
    QString addedNote(const QSet<QString> &before)
    {
        QString id;
        (void)QTest::qWaitFor(
                [&] {
                    const QSet<QString> added = noteIds() - before;
                    id = added.size() == 1 ? *added.cbegin() : QString();
                    return !id.isEmpty();
                },
                Wait);
        return id;
    }
    QString documentOf(const QString &id)
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT RVFData FROM Notes WHERE UniqueID = ?"));
        q.addBindValue(id);
        return q.exec() && q.next() ? QString::fromUtf8(q.value(0).toByteArray()) : QString();
    }
    bool onScreen(const QString &id)
    {
        const quint64 handle =
                value(QStringLiteral("SELECT WHandle FROM Notes WHERE UniqueID = '%1'").arg(id))
                        .toULongLong();
        return handle != 0 && Desktop::isViewable(handle);
    }
    int notesOnScreen()
    {
        QSqlQuery q(db());
        int count = 0;
        if (q.exec(QStringLiteral("SELECT WHandle FROM Notes WHERE WHandle <> 0"))) {
            while (q.next())
                count += Desktop::isViewable(q.value(0).toULongLong()) ? 1 : 0;
        }
        return count;
    }

    // A command handed over: answered with 0, and a new note appears with
    // the text, on screen.
    QString newNoteBy(const QStringList &arguments, const QByteArray &input = {})
    {
        const QSet<QString> before = noteIds();
        const Cli::Finished done = Cli::run(m_home, arguments, input, Wait);
        if (done.exitCode != 0) {
            qWarning("exit %d: %s", done.exitCode, qPrintable(done.err));
            return {};
        }
        const QString id = addedNote(before);
        if (id.isEmpty() || !QTest::qWaitFor([&] { return onScreen(id); }, Wait))
            return {};
        return id;
    }

private slots:
    void initTestCase()
    {
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
        m_home = m_env.root() + QStringLiteral("/user");
        m_folder = m_home + QStringLiteral("/.local/share/QZ7 Software/QZ7 DudodiRedur/");
        QDir().mkpath(m_home);
    }

    void cleanupTestCase()
    {
        if (m_program) {
            m_program->terminate();
            m_program->waitForEnd(10000);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("e2e"));
    }

    void firstStartWithANewNoteStartsTheProgram()
    {
        // Nothing runs: this start becomes the program and makes the note.
        m_program = std::make_unique<ProgramProcess>(m_home, QStringLiteral("xcb"));
        m_program->process().setArguments(
                { QStringLiteral("--new-note"), QStringLiteral("started with a note") });
        QVERIFY(m_program->start());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_folder + QStringLiteral("QZ7DudodiRedur.data")),
                                 Wait);
        const QString id = addedNote({});
        QVERIFY(!id.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(onScreen(id), Wait);
        QTRY_VERIFY_WITH_TIMEOUT(documentOf(id).contains(QStringLiteral("started with a note")),
                                 Wait);
        QVERIFY(m_program->running());
    }

    void newNoteWithText()
    {
        const QString id = newNoteBy({ QStringLiteral("--new-note"), QStringLiteral("hello") });
        QVERIFY(!id.isEmpty());
        // Written before the command answers (the main form's own test checks
        // that); here the test's reading connection may still look at the
        // snapshot it took while the row was being added.
        QTRY_VERIFY2_WITH_TIMEOUT(documentOf(id).contains(QStringLiteral("hello")),
                                  qPrintable(id + QStringLiteral(": ") + documentOf(id).left(200)),
                                  Wait);
        Desktop::screenshot(Desktop::artifactsFolder() + QStringLiteral("/cli-new-note.png"));
    }

    void newNoteFromStandardInput_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expected");
        QByteArray big;
        while (big.size() < 1024 * 1024)
            big += "A line of text piped into a new note, long enough to fill a megabyte.\n";
        big += "the end of the megabyte";
        QTest::newRow("1 MB") << big << "the end of the megabyte";
        QTest::newRow("invalid UTF-8") << QByteArray("broken \xff\xfe bytes\0and a NUL", 25)
                                       << "broken \ufffd\ufffd bytes\ufffdand a NUL";
    }

    void newNoteFromStandardInput()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        const QString id = newNoteBy({ QStringLiteral("--new-note"), QStringLiteral("-") }, input);
        QVERIFY(!id.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(documentOf(id).contains(expected), Wait);
        QVERIFY(m_program->running());
    }

    void hideAllAndShowAll()
    {
        const int shown = noteCount();
        QTRY_COMPARE_WITH_TIMEOUT(notesOnScreen(), shown, Wait);
        QCOMPARE(Cli::run(m_home, { QStringLiteral("--hide-all") }, {}, Wait).exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(notesOnScreen(), 0, Wait);
        QCOMPARE(noteCount(), shown);
        QCOMPARE(Cli::run(m_home, { QStringLiteral("--show-all") }, {}, Wait).exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(notesOnScreen(), shown, Wait);
    }

    void wrongArgumentsExitWithUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        QTest::newRow("unknown option") << QStringList { "--frobnicate" } << "--frobnicate";
        // Refused by the running copy, which knows the groups.
        QTest::newRow("unknown group")
                << QStringList { "--show-group", "No such group" } << "No such group";
    }

    void wrongArgumentsExitWithUsage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        const int notes = noteCount();
        const Cli::Finished done = Cli::run(m_home, arguments, {}, Wait);
        QCOMPARE(done.exitCode, 2);
        QVERIFY2(done.err.contains(named)
                         && done.err.contains(QStringLiteral("Usage: dudodiredur")),
                 qPrintable(done.err));
        QCOMPARE(noteCount(), notes);
        QVERIFY(m_program->running());
    }

    void controlPanelAtThePointer()
    {
        Desktop::xdotool({ "mousemove", "700", "500" });
        QCOMPARE(Cli::run(m_home, { QStringLiteral("--control-panel") }, {}, Wait).exitCode, 0);
        std::optional<QRect> panel;
        QTRY_VERIFY_WITH_TIMEOUT((panel = Desktop::controlPanel()).has_value(), Wait);
        QVERIFY2(panel->adjusted(-5, -5, 5, 5).contains(QPoint(700, 500)),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                    .arg(panel->x())
                                    .arg(panel->y())
                                    .arg(panel->width())
                                    .arg(panel->height())));
        Desktop::xdotool({ "key", "Escape" });
    }
};

DD_TEST_MAIN(TestCliDesktop)
#include "tst_e2e_cli_desktop.moc"
