/*
 * Runs the Xpad and text file importers on folders of small files written for the purpose and
 * compares the summaries they return with the rows found in a real database. Each test or data row
 * gets a new folder and database from init(); it then writes its source files, imports them into
 * group 3 and reads the result back through SQL or TNotesStore. What an earlier import took in is
 * remembered in the database, which is why some tests import twice and one reopens the database in
 * between. The same binary also serves as a child process that imports until it is killed, and
 * beforeStart() handles that case ahead of the tests.
 */
#include "ProgramData.h"
#include "TestMain.h"
#include "import/uTextImporter.h"
#include "import/uXpadImporter.h"
#include "store/uImportStore.h"
#include "store/uNoteRecords.h"
#include "store/uNotesStore.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTextDocument>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

namespace {
// Two screens side by side, the second starting where the first ends (x = 1600). The rectangles
// expected in pad_data() are worked out from these numbers, so a change here changes them too.
const QRect Primary(0, 0, 1600, 1000);
const QRect Second(1600, 0, 1280, 1024);

// DataFolder has to end in a slash because the database name is simply appended to it.
TFilesAndPaths pathsIn(const QString &folder)
{
    TFilesAndPaths paths;
    paths.DataFolder = folder + QStringLiteral("/");
    paths.DatabaseFile = paths.DataFolder + QStringLiteral("notes.data");
    return paths;
}

// One pad in Xpad's own format: info-<id> naming content-<id>.
void writePad(const QString &folder, const QString &id, const QByteArray &content,
              const QByteArray &infoLines)
{
    // The content line is added only if the caller gave none, which lets a test name another file.
    // Both files are flushed when they go out of scope at the end. A QVERIFY that fails here
    // leaves only this helper, and the caller runs on.
    QDir().mkpath(folder);
    QFile text(folder + QStringLiteral("/content-") + id);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write(content);
    QFile info(folder + QStringLiteral("/info-") + id);
    QVERIFY(info.open(QIODevice::WriteOnly));
    info.write(infoLines);
    if (!infoLines.contains("content "))
        info.write("content content-" + id.toUtf8() + "\n");
}

// Builds the info file of a pad without its content line, which writePad() then adds. Sizes and
// places go in unchecked, so that tests can pass negative or absurd ones.
QByteArray info(int width, int height, int x, int y, bool hidden = false)
{
    return QStringLiteral("width %1\nheight %2\nx %3\ny %4\nfollow_font 1\nfollow_color 1\n"
                          "sticky 0\nhidden %5\nback rgb(238,238,236)\ntext rgb(0,0,0)\n"
                          "fontname Sans 9\n")
            .arg(width)
            .arg(height)
            .arg(x)
            .arg(y)
            .arg(hidden ? 1 : 0)
            .toUtf8();
}

// Reads stored note data as UTF-8 HTML and gives the text a reader would see, with entities
// decoded. toPlainText() turns no-break spaces into ordinary ones, so a comparison does not tell
// the two apart.
QString plainTextOf(const QByteArray &stored)
{
    QTextDocument document;
    document.setHtml(QString::fromUtf8(stored));
    return document.toPlainText();
}

// Group 3 must exist before an import with these options; openDatabase() sees to that. The default
// size is the one expected for text files and for pads with an unusable size.
TImportOptions options()
{
    TImportOptions o;
    o.groupId = 3;
    o.screens = { Primary, Second };
    o.defaultSize = QSize(250, 200);
    return o;
}

// The test binary started again as a child: imports a folder into a
// database with one pad per transaction and is killed while it works.
std::optional<int> beforeStart(int argc, char **argv)
{
    // Four arguments: the program, the switch, the database folder and the pads folder, as
    // interruptedImport() passes them. With any other command line the result is empty and nothing
    // has been opened.
    if (argc != 4 || qstrcmp(argv[1], "--import-child") != 0)
        return std::nullopt;
    QCoreApplication app(argc, argv);
    TProgramData data(pathsIn(QString::fromLocal8Bit(argv[2])));
    data.OpenDatabase();
    TImportOptions o = options();
    // Each pad is committed by itself, so the parent can watch the number of notes grow and the
    // kill leaves some of them behind. In one large transaction the parent would see no notes
    // until the end.
    o.batchSize = 1;
    TXpadImporter(data.connection(), o).importFolder(QString::fromLocal8Bit(argv[3]));
    return 0;
}
} // namespace

// Slots ending in _data fill the table for the slot of the same name. init() and cleanup() run
// around every row of such a table, so no row sees the notes of another.
class TestImportNotes : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();
    // The open database of the current test. It is empty between tests, and in interruptedImport()
    // while the child is being started; scalar() and importXpad() need it set.
    std::unique_ptr<TProgramData> m_data;
    QString m_folder;

    // Gives the first column of the first row as a number, or -1 if the query fails or finds no
    // row. A missing group therefore never passes for a group with 0 members.
    int scalar(const QString &sql)
    {
        QSqlQuery q(m_data->database());
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }

    void openDatabase(const QString &folder)
    {
        // The old database is closed first. Assigning the new object alone would build it while
        // the old one was still open, as make_unique runs before the assignment.
        m_data.reset();
        m_data = std::make_unique<TProgramData>(pathsIn(folder));
        QCOMPARE(m_data->OpenDatabase().versionAfter, 400);
        QSqlQuery q(m_data->database());
        // IGNORE matters when a database is opened again: the groups are there already and must
        // keep their member counts, such as the 3 that twiceWithoutDuplicates() expects after
        // reopening.
        q.exec(QStringLiteral("INSERT OR IGNORE INTO Groups (ID, GroupMembersCount)"
                              " VALUES (1, 0), (3, 0)"));
    }

    // Makes a new importer for each call, so a second import can know about the first only through
    // the database.
    TImportSummary importXpad(const QString &folder, TImportOptions o = options())
    {
        return TXpadImporter(m_data->connection(), o).importFolder(folder);
    }

private slots:
    void init()
    {
        // Counts on over all tests and data rows, giving run1, run2 and so on, so no two of them
        // share a folder within one run of the program.
        static int run = 0;
        m_folder = m_env.root() + QStringLiteral("/run%1").arg(++run);
        QDir().mkpath(m_folder);
        openDatabase(m_folder);
    }

    // Runs after a failed test as well, so the database is closed before the next init() opens
    // another.
    void cleanup() { m_data.reset(); }

    void pad_data()
    {
        // Rows with imported = false leave text, rect and hidden at empty values, since pad()
        // returns before it fetches them.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<bool>("imported");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("hidden");

        // Holds what HTML would swallow or interpret: a blank line, a tab, tags, an ampersand and
        // trailing spaces. They must come back as typed.
        const QString plain = QStringLiteral("Buy milk\n\n\tand <b>bread</b> & jam  ");
        QTest::newRow("text, size and place") << plain.toUtf8() << info(377, 300, 650, 350) << true
                                              << plain << QRect(650, 350, 377, 300) << false;
        QTest::newRow("hidden pad") << QByteArray("later") << info(200, 150, 10, 20, true) << true
                                    << QStringLiteral("later") << QRect(10, 20, 200, 150) << true;
        // The byte order mark and the last line end go, and CRLF becomes a single newline. The
        // literal is split before the "e" because that letter is a hexadecimal digit and would be
        // read as part of \x9F. The place 0, 0 counts as a real place and is not centred.
        QTest::newRow("unicode, CRLF, final newline")
                << QByteArray("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
                              "e\r\nzwei\r\n")
                << info(300, 300, 0, 0) << true << QStringLiteral("Grüße\nzwei")
                << QRect(0, 0, 300, 300) << false;
        // x = 2000 is beyond the first screen but inside the second (1600 to 2879), so the note
        // must stay where it is.
        QTest::newRow("on the second screen")
                << QByteArray("right") << info(300, 200, 2000, 500) << true
                << QStringLiteral("right") << QRect(2000, 500, 300, 200) << false;
        // A negative size is replaced by the default 250 x 200, whereas the small but positive
        // size in the next row is raised to 130 x 60. The place is kept in both.
        QTest::newRow("negative size")
                << QByteArray("small") << info(-40, -5, 100, 100) << true << QStringLiteral("small")
                << QRect(100, 100, 250, 200) << false;
        QTest::newRow("tiny size") << QByteArray("tiny") << info(3, 2, 100, 100) << true
                                   << QStringLiteral("tiny") << QRect(100, 100, 130, 60) << false;
        // The width does not fit into 32 bits and must still end at the upper limit, 1900 x 1200.
        // That limit is larger than the first screen, so it does not come from the screen size.
        QTest::newRow("huge size")
                << QByteArray("big") << QByteArray("width 99999999999\nheight 70000\nx 10\ny 10\n")
                << true << QStringLiteral("big") << QRect(10, 10, 1900, 1200) << false;
        // No part of the pad is on a screen, so it is moved fully onto the first one: x = 1600 -
        // 300 = 1300, and y is raised from -800 to 0.
        QTest::newRow("far off screen")
                << QByteArray("lost") << info(300, 200, 9000, -800) << true
                << QStringLiteral("lost") << QRect(1300, 0, 300, 200) << false;
        // Only 10 of its 300 pixels are visible (-290 + 300), so it is moved in to x = 0; y = 50
        // is fine and stays.
        QTest::newRow("hanging off the left edge")
                << QByteArray("edge") << info(300, 200, -290, 50) << true << QStringLiteral("edge")
                << QRect(0, 50, 300, 200) << false;
        // Without x and y the note is centred on the first screen: (1600 - 300) / 2 = 650 and
        // (1000 - 200) / 2 = 400.
        QTest::newRow("no place") << QByteArray("centred") << QByteArray("width 300\nheight 200\n")
                                  << true << QStringLiteral("centred") << QRect(650, 400, 300, 200)
                                  << false;
        // The length is given because the data contains a zero byte. Without it the array would
        // end at "PNG", which is valid text and would be imported.
        QTest::newRow("binary content") << QByteArray("PNG\0\x01\x02", 6) << info(300, 200, 0, 0)
                                        << false << QString() << QRect() << false;
        // The byte E9 opens a multi-byte sequence in UTF-8, but a space follows it, so the content
        // cannot be decoded and the pad is skipped.
        QTest::newRow("invalid UTF-8") << QByteArray("caf\xE9 au lait") << info(300, 200, 0, 0)
                                       << false << QString() << QRect() << false;
        QTest::newRow("empty pad") << QByteArray(" \n\t\n") << info(300, 200, 0, 0) << false
                                   << QString() << QRect() << false;
        // This info brings its own content line, so writePad() adds none. The name leads from the
        // xpad folder to the file "outside" that pad() creates.
        QTest::newRow("content outside the folder")
                << QByteArray("secret") << info(300, 200, 0, 0) + QByteArray("content ../outside\n")
                << false << QString() << QRect() << false;
    }

    // Every pad of a folder written the way Xpad writes it becomes one note
    // of the chosen group, closed, with its text, size and place; a pad that
    // cannot be read is skipped and counted.
    void pad()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, info);
        QFETCH(bool, imported);
        const QString pads = m_folder + QStringLiteral("/xpad");
        writePad(pads, QStringLiteral("AB12CD"), content, info);
        // A file the info names outside the folder must never be read.
        QFile outside(m_folder + QStringLiteral("/outside"));
        // The file has to exist and be readable; otherwise the pad would be skipped merely because
        // its content is missing, and the test would prove nothing.
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("secret");
        outside.close();

        const TImportSummary summary = importXpad(pads);
        // A pad that is skipped is no error: the summary still reports None and only its skipped
        // count goes up.
        QCOMPARE(summary.error, TStoreError::None);
        QCOMPARE(summary.imported, imported ? 1 : 0);
        QCOMPARE(summary.skipped, imported ? 0 : 1);
        QCOMPARE(scalar("SELECT count(*) FROM Notes"), imported ? 1 : 0);
        QCOMPARE(scalar("SELECT GroupMembersCount FROM Groups WHERE ID = 3"), imported ? 1 : 0);
        if (!imported)
            return;
        QFETCH(QString, text);
        QFETCH(QRect, rect);
        QFETCH(bool, hidden);
        // value(0) gives an empty id if the note landed in the wrong list, so the test fails on
        // the missing row below and does not crash.
        const QString id = hidden ? summary.hiddenIds.value(0) : summary.shownIds.value(0);
        QCOMPARE(summary.shownIds.size() + summary.hiddenIds.size(), 1);
        // A failed read and a missing row both end up as an empty optional here, and the next
        // check catches either.
        const std::optional<TNoteRow> row =
                TNotesStore(m_data->connection()).readRow(id).valueOr(std::nullopt);
        QVERIFY(row);
        QCOMPARE(plainTextOf(row->RVFData), text);
        // plainTextOf() would accept a simple pad stored as plain text too, so this checks
        // separately that markup was stored.
        QVERIFY(Qt::mightBeRichText(QString::fromUtf8(row->RVFData)));
        // WP_R and WP_B lie one past the last pixel, while this QRect constructor takes the last
        // pixel itself, hence the - 1. With WP_L = 650 and WP_R = 1027 the width is 1026 - 650 + 1
        // = 377.
        QCOMPARE(QRect(QPoint(row->WP_L, row->WP_T), QPoint(row->WP_R - 1, row->WP_B - 1)), rect);
        QCOMPARE(row->SkinID, 3);
        QCOMPARE(row->WHandle, quintptr(0));
        QCOMPARE(row->LockData, QStringLiteral("0"));
        // The identity is the creation time in written form, so the two columns must agree even
        // where the importer had to choose another time to keep identities apart.
        QCOMPARE(TNoteRecords::formatUniqueID(row->Created), row->UniqueID);
    }

    // The same folder twice adds nothing; a pad changed since comes in again,
    // also after the database was closed and opened.
    void twiceWithoutDuplicates()
    {
        const QString pads = m_folder + QStringLiteral("/xpad");
        for (int i = 0; i < 3; ++i)
            writePad(pads, QStringLiteral("P%1").arg(i), QByteArray("pad ") + QByteArray::number(i),
                     info(300, 200, 100 * i, 100));
        writePad(pads, QStringLiteral("BIN"), QByteArray("\0\0\0", 3), info(300, 200, 0, 0));

        TImportSummary first = importXpad(pads);
        QCOMPARE(first.imported, 3);
        QCOMPARE(first.skipped, 1);
        QCOMPARE(first.alreadyImported, 0);

        // Closes and reopens the same file, so what the second import recognises must have been
        // stored on disk.
        openDatabase(m_folder);
        TImportSummary second = importXpad(pads);
        QCOMPARE(second.imported, 0);
        QCOMPARE(second.alreadyImported, 3);
        // An unreadable pad is not remembered as imported; it is tried and counted as skipped
        // again each time.
        QCOMPARE(second.skipped, 1);
        QCOMPARE(scalar("SELECT count(*) FROM Notes"), 3);
        QCOMPARE(scalar("SELECT GroupMembersCount FROM Groups WHERE ID = 3"), 3);

        QFile changed(pads + QStringLiteral("/content-P1"));
        QVERIFY(changed.open(QIODevice::Append));
        changed.write(" and more");
        changed.close();
        // The time is set after the write was closed, as a later flush would move it again. Going
        // back 60 seconds makes it differ from the first import's time even with coarse file
        // times, and makes the changed file look older, not newer.
        QVERIFY(changed.open(QIODevice::ReadWrite));
        QVERIFY(changed.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                    QFileDevice::FileModificationTime));
        changed.close();
        TImportSummary third = importXpad(pads);
        QCOMPARE(third.imported, 1);
        QCOMPARE(third.alreadyImported, 2);
        // The changed pad comes in as a fourth note beside its earlier version, while
        // ImportedSources still has one row for each of the three files.
        QCOMPARE(scalar("SELECT count(*) FROM Notes"), 4);
        QCOMPARE(scalar("SELECT count(*) FROM ImportedSources"), 3);
    }

    // Thousands of pads written within one second: each gets an identity of
    // its own (without waiting for the clock), all in reasonable time.
    void manyPads()
    {
        const QString pads = m_folder + QStringLiteral("/xpad");
        constexpr int Count = 5000;
        for (int i = 0; i < Count; ++i)
            writePad(pads, QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')),
                     QByteArray("pad number ") + QByteArray::number(i),
                     info(300, 200, i % 1000, 50));
        // A note the user made meanwhile keeps its identity.
        TImportOptions o = options();
        // All pads are given this one time, an hour ahead, so their identities cannot differ just
        // because the clock moved on during the import.
        o.now = QDateTime::currentDateTime().addSecs(3600);
        QElapsedTimer timer;
        timer.start();
        const TImportSummary summary = importXpad(pads, o);
        qInfo("%d pads imported in %lld ms", Count, timer.elapsed());
        QCOMPARE(summary.imported, Count);
        QCOMPARE(summary.shownIds.size(), Count);
        QCOMPARE(scalar("SELECT count(DISTINCT UniqueID) FROM Notes"), Count);
        // Identities that were moved to avoid a clash must still have the usual length.
        QCOMPARE(scalar("SELECT count(*) FROM Notes WHERE length(UniqueID) = 16"), Count);
        QVERIFY(timer.elapsed() < 20000);
    }

    // A child process importing pad after pad is killed; the next import
    // brings in exactly the pads that are missing.
    void interruptedImport()
    {
        const QString pads = m_folder + QStringLiteral("/xpad");
        constexpr int Count = 3000;
        for (int i = 0; i < Count; ++i)
            writePad(pads, QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')),
                     QByteArray("pad ") + QByteArray::number(i), info(300, 200, 10, 10));
        // Closed so that the child starts with the file to itself. The tables and group 3 are
        // already there from init(), and the child adds no groups.
        m_data.reset();

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    { QStringLiteral("--import-child"), m_folder, pads });
        QVERIFY(child.waitForStarted());
        openDatabase(m_folder);
        // Wait for part of the pads, with the child still working.
        int seen = 0;
        // A query that fails while the child is writing gives -1, which is below 100 and is simply
        // tried again.
        QTRY_VERIFY_WITH_TIMEOUT((seen = scalar("SELECT count(*) FROM Notes")) >= 100, 20000);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // Counted only once the child is gone, since it may have committed more pads between the
        // check for 100 and the kill.
        const int before = scalar("SELECT count(*) FROM Notes");
        QVERIFY2(before < Count, "the child finished before it was killed");
        // A note and the record of its source must be committed together. A note without its
        // record would be imported a second time below, and a record without its note would be
        // lost for good.
        QCOMPARE(scalar("SELECT count(*) FROM ImportedSources"), before);

        const TImportSummary summary = importXpad(pads);
        QCOMPARE(summary.alreadyImported, before);
        QCOMPARE(summary.imported, Count - before);
        QCOMPARE(scalar("SELECT count(*) FROM Notes"), Count);
        // Every pad has a text of its own, so a pad imported twice in place of a missing one would
        // show here although the total is right.
        QCOMPARE(scalar("SELECT count(DISTINCT RVFData) FROM Notes"), Count);
        QCOMPARE(scalar("SELECT GroupMembersCount FROM Groups WHERE ID = 3"), Count);
    }

    // One note per *.txt and *.md file of the folder itself.
    void textFiles()
    {
        const QString folder = m_folder + QStringLiteral("/texts");
        QDir().mkpath(folder + QStringLiteral("/sub"));
        const auto write = [&](const QString &name, const QByteArray &data) {
            QFile file(folder + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(data);
        };
        // Three files are to be taken, the one with the upper-case ending included. The picture,
        // the .bak file and the one in the subfolder are passed over without being counted;
        // binary.txt has a fitting name but unreadable content, so it alone counts as skipped.
        write(QStringLiteral("a.txt"), "first\nline two\n");
        write(QStringLiteral("b.md"), "# Heading\n\n- item <x>\n");
        write(QStringLiteral("C.TXT"), "upper case name");
        write(QStringLiteral("picture.png"), "\x89PNG");
        write(QStringLiteral("notes.txt.bak"), "backup");
        write(QStringLiteral("binary.txt"), QByteArray("\x00\x01", 2));
        write(QStringLiteral("sub/deeper.txt"), "not taken");

        const TImportSummary summary =
                TTextImporter(m_data->connection(), options()).importFolder(folder);
        QCOMPARE(summary.imported, 3);
        QCOMPARE(summary.skipped, 1);
        QStringList texts;
        QList<QSize> sizes;
        for (const QString &id : summary.shownIds) {
            const std::optional<TNoteRow> row =
                    TNotesStore(m_data->connection()).readRow(id).valueOr(std::nullopt);
            QVERIFY(row);
            texts << plainTextOf(row->RVFData);
            sizes << QSize(row->WP_R - row->WP_L, row->WP_B - row->WP_T);
            // Text files carry no place, so the importer chooses one; the whole note must lie on
            // the first screen.
            QVERIFY(Primary.contains(
                    QRect(row->WP_L, row->WP_T, sizes.last().width(), sizes.last().height())));
        }
        // Sorted because the order in which the files are taken is not part of what is tested.
        texts.sort();
        QCOMPARE(texts,
                 QStringList({ QStringLiteral("# Heading\n\n- item <x>"),
                               QStringLiteral("first\nline two"),
                               QStringLiteral("upper case name") }));
        QCOMPARE(sizes, QList<QSize>(3, QSize(250, 200)));

        const TImportSummary again =
                TTextImporter(m_data->connection(), options()).importFolder(folder);
        QCOMPARE(again.imported, 0);
        QCOMPARE(again.alreadyImported, 3);
        QCOMPARE(scalar("SELECT count(*) FROM Notes"), 3);
    }

    // A folder the user picks may hold anything: a FIFO (which would block
    // the import, and the program with it, for ever), a link to a device, a
    // folder named like a note. Each is skipped; the real note comes in.
    void filesThatAreNotRegular_data()
    {
        // The bare literals in the rows below fit the QString columns because QTest stores a const
        // char * as a QString.
        QTest::addColumn<bool>("xpad");
        QTest::addColumn<QString>("name"); // the entry made into something else
        QTest::addColumn<QString>("kind"); // fifo, zero (link to /dev/zero), folder
        QTest::newRow("text: FIFO") << false << "bad.txt"
                                    << "fifo";
        QTest::newRow("text: link to /dev/zero") << false << "bad.txt"
                                                 << "zero";
        QTest::newRow("text: folder") << false << "bad.txt"
                                      << "folder";
        QTest::newRow("xpad: content a FIFO") << true << "content-bad"
                                              << "fifo";
        QTest::newRow("xpad: content a link to /dev/zero") << true << "content-bad"
                                                           << "zero";
        QTest::newRow("xpad: content a folder") << true << "content-bad"
                                                << "folder";
        QTest::newRow("xpad: info a FIFO") << true << "info-bad"
                                           << "fifo";
        QTest::newRow("xpad: info a link to /dev/zero") << true << "info-bad"
                                                        << "zero";
    }

    void filesThatAreNotRegular()
    {
        QFETCH(bool, xpad);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        const QString folder = m_folder + QStringLiteral("/odd");
        QDir().mkpath(folder);
        // Both pads are written complete and then one file of the bad pad is replaced, so its
        // other half is still valid and leads the importer to the odd entry.
        if (xpad) {
            writePad(folder, QStringLiteral("good"), "real note", info(300, 200, 10, 10));
            writePad(folder, QStringLiteral("bad"), "replaced", info(300, 200, 40, 40));
        } else {
            QFile good(folder + QStringLiteral("/good.txt"));
            QVERIFY(good.open(QIODevice::WriteOnly));
            good.write("real note");
        }
        const QString path = folder + u'/' + name;
        // mkfifo, link and mkpath need the name to be free. For text files nothing is there yet
        // and the failed removal does not matter.
        QFile::remove(path);
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("zero"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else
            QVERIFY(QDir().mkpath(path));

        QElapsedTimer timer;
        timer.start();
        const TImportSummary summary = xpad
                ? importXpad(folder)
                : TTextImporter(m_data->connection(), options()).importFolder(folder);
        // Catches an import that reads on for a long time before giving up; one that blocks on the
        // FIFO would not get as far as this line.
        QVERIFY(timer.elapsed() < 5000);
        QCOMPARE(summary.imported, 1);
        QCOMPARE(scalar("SELECT count(*) FROM Notes"), 1);
        QSqlQuery q(m_data->database());
        QVERIFY(q.exec(QStringLiteral("SELECT RVFData FROM Notes")) && q.next());
        QCOMPARE(plainTextOf(q.value(0).toByteArray()), QStringLiteral("real note"));
    }

    // A folder that does not exist is reported by a flag of its own, so it can be told apart from
    // a folder with nothing to import.
    void missingFolder()
    {
        const TImportSummary summary = importXpad(m_folder + QStringLiteral("/nothing"));
        QVERIFY(summary.folderMissing);
        QCOMPARE(summary.imported, 0);
    }
};

// Passing beforeStart here is what lets interruptedImport() start this same binary as its child.
DD_TEST_MAIN(TestImportNotes, beforeStart)
#include "tst_import_notes.moc"
