// A thousand notes made on one computer reach a second one with a smaller
// screen through a real WebDAV server, both programs running: every note
// arrives with its exact text, group and place and is shown as a window,
// and a few edits and a delete made on both sides afterwards leave the two
// databases sound and equal note for note, with nothing typed gone.

#include "NotesProfile.h"
#include "SyncSide.h"
#include "WebDavTestServer.h"

#include <QElapsedTimer>
#include <QMap>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <tuple>

using namespace SyncE2e;

namespace {
constexpr int NoteCount = 1000;
// The test desktop is 1600x1000; the second computer's screen is smaller.
const QRect SecondScreen(0, 0, 1280, 800);
constexpr int GroupIds[] = { 1, 2, 5 };

// Places spread over the first screen; every tenth note lies beyond the
// right or the bottom edge of the second screen.
QRect placeOf(int i)
{
    const QSize size(180 + i % 5 * 10, 140 + i % 3 * 20);
    if (i % 10 == 9)
        return i % 20 == 9
                ? QRect(QPoint(SecondScreen.width() + 20 + i % 7 * 10, 40 + i % 600), size)
                : QRect(QPoint(30 + i % 1000, SecondScreen.height() + 5 + i % 3 * 5), size);
    return QRect(QPoint(10 + i * 37 % 1100, 10 + i * 53 % 640), size);
}

// Texts as the program stores them and as a hand-written row may hold
// them: plain, formatted, a list, other scripts, long, and first lines that
// several notes share or that no file name may hold as they are.
QString textOf(int i)
{
    switch (i % 8) {
    case 0:
        return QStringLiteral("<p>Note %1</p><p>plain text</p>").arg(i);
    case 1:
        return QStringLiteral("<p>Note %1: <b>bold</b>, <i>italic</i> and <u>underlined</u></p>")
                .arg(i);
    case 2:
        return QStringLiteral("<p><span style=\"color:#c00000; font-size:14pt\">Note %1 in "
                              "red</span> and <span style=\"background-color:#ffff00\">marked"
                              "</span></p>")
                .arg(i);
    case 3:
        return QStringLiteral("<ul><li>Note %1</li><li>milk</li><li>eggs &amp; bread</li></ul>")
                .arg(i);
    case 4:
        return QStringLiteral("<p>Notiz %1: Grüße, 日本語, Ελληνικά 🍎</p>").arg(i);
    case 5: {
        QString long_ = QStringLiteral("<p>Note %1, a long one</p>").arg(i);
        for (int line = 0; line < 30; ++line)
            long_ += QStringLiteral("<p>line %1 of a note that goes on and on</p>").arg(line);
        return long_;
    }
    case 6: {
        QTextDocument document;
        document.setHtml(QStringLiteral("<p>Note %1 as the editor writes it</p><p><b>with</b> "
                                        "<a href=\"https://example.org/\">a link</a></p>")
                                 .arg(i));
        return document.toHtml();
    }
    default:
        return i % 16 == 7 ? QStringLiteral("<p>Shopping</p><p>for note %1</p>").arg(i)
                           : QStringLiteral("<p>Note %1: a/b\\c *?</p>").arg(i);
    }
}

// Everything the sync carries of every note, by identity, in the form the
// database holds it (the text byte for byte).
QMap<QString, QString> fullRows(const SyncSide &side)
{
    QMap<QString, QString> rows;
    QSqlQuery q(side.db());
    if (!q.exec(QStringLiteral(
                "SELECT n.UniqueID, n.RVFData, g.CustomName, n.LockData, n.WP_L, n.WP_T, n.WP_R,"
                " n.WP_B, n.WPM_H, n.WPM_W, n.Minimized, n.StayOnTop, n.HasTask, n.Created FROM"
                " Notes n LEFT JOIN Groups g ON g.ID = n.SkinID")))
        return rows;
    while (q.next()) {
        QStringList fields { QString::fromUtf8(q.value(1).toByteArray()) };
        for (int i = 2; i < 14; ++i)
            fields << q.value(i).toString();
        rows.insert(q.value(0).toString(), fields.join(u'|'));
    }
    return rows;
}

void compareRows(const QMap<QString, QString> &onA, const QMap<QString, QString> &onB)
{
    QStringList differences;
    for (auto it = onA.cbegin(); it != onA.cend(); ++it)
        if (onB.value(it.key()) != it.value())
            differences << QStringLiteral("on A: %1 %2\non B: %3")
                                   .arg(it.key(), it.value(),
                                        onB.value(it.key(), QStringLiteral("(none)")));
    for (auto it = onB.cbegin(); it != onB.cend(); ++it)
        if (!onA.contains(it.key()))
            differences << QStringLiteral("only on B: %1 %2").arg(it.key(), it.value());
    QVERIFY2(differences.isEmpty(),
             qPrintable(QStringLiteral("%1 notes differ, the first:\n%2")
                                .arg(differences.size())
                                .arg(differences.mid(0, 5).join(u'\n'))));
}

// The rectangles of the side's note windows that are shown, by identity.
// The X server is asked about all windows at once, each request sent
// before any answer is read: xdotool and xwininfo ask window after window
// and take a dozen seconds for a thousand notes.
QHash<QString, QRect> shownNotes(const SyncSide &side)
{
    QHash<QString, QRect> shown;
    QList<std::pair<QString, xcb_window_t>> windows;
    QSqlQuery q(side.db());
    if (!q.exec(QStringLiteral("SELECT UniqueID, WHandle FROM Notes WHERE WHandle <> 0")))
        return shown;
    while (q.next())
        windows.append({ q.value(0).toString(), xcb_window_t(q.value(1).toULongLong()) });

    xcb_connection_t *x = xcb_connect(side.display().toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(x)) {
        qWarning("no connection to the X display %s", qPrintable(side.display()));
        xcb_disconnect(x);
        return shown;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    struct TAsked
    {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t place;
    };
    QList<TAsked> asked;
    for (const auto &[id, window] : std::as_const(windows))
        asked.append({ xcb_get_window_attributes(x, window), xcb_get_geometry(x, window),
                       xcb_translate_coordinates(x, window, root, 0, 0) });
    for (qsizetype i = 0; i < windows.size(); ++i) {
        xcb_get_window_attributes_reply_t *attributes =
                xcb_get_window_attributes_reply(x, asked[i].attributes, nullptr);
        xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(x, asked[i].geometry, nullptr);
        xcb_translate_coordinates_reply_t *place =
                xcb_translate_coordinates_reply(x, asked[i].place, nullptr);
        if (attributes && geometry && place && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            shown.insert(windows[i].first,
                         QRect(place->dst_x, place->dst_y, geometry->width, geometry->height));
        std::free(attributes);
        std::free(geometry);
        std::free(place);
    }
    xcb_disconnect(x);
    return shown;
}

// Waits until every note of the side has a window, as its row says, and
// all of them are shown.
QHash<QString, QRect> waitUntilAllShown(const SyncSide &side, int count, int ms)
{
    QHash<QString, QRect> shown;
    if (!NotesProfile::waitFor(ms, [&] { return (shown = shownNotes(side)).size() == count; })) {
        QSqlQuery q(side.db());
        q.exec(QStringLiteral("SELECT count(*), count(NULLIF(WHandle, 0)) FROM Notes"));
        q.next();
        qWarning("%lld of %d notes shown on %s; %d rows, %d with a window", qint64(shown.size()),
                 count, qPrintable(side.display()), q.value(0).toInt(), q.value(1).toInt());
    }
    return shown;
}
} // namespace

class TestE2eSync1000 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
        if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
            QSKIP("needs gnome-keyring (scripts/bootstrap)");
        if (!WebDavTestServer::available(WebDavTestServer::Kind::Apache))
            QSKIP("the WebDAV server is not installed (scripts/bootstrap)");
    }

    void thousandNotesThroughTwoPrograms()
    {
        QElapsedTimer phase;
        phase.start();
        const auto lap = [&phase](const char *what) {
            qInfo("%s: %lld ms", what, phase.restart());
        };

        WebDavTestServer server(WebDavTestServer::Kind::Apache, false);
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        PrivateDisplay second(SecondScreen.size());
        QVERIFY(second.start());

        QTemporaryDir root;
        const QString homeA = root.path() + QStringLiteral("/a");
        QMap<QString, QRect> placed;
        {
            NotesProfile fill(homeA, QStringLiteral("fill"));
            QVERIFY(fill.create());
            QVERIFY(fill.db().transaction());
            QSqlQuery made(fill.db());
            made.prepare(QStringLiteral("UPDATE Notes SET Created = ? WHERE UniqueID = ?"));
            for (int i = 0; i < NoteCount; ++i) {
                QVERIFY(fill.addNote(i, placeOf(i), textOf(i), GroupIds[i % std::size(GroupIds)]));
                made.addBindValue(QDateTime(QDate(2026, 12, 1 + i % 28), QTime(8, i % 60, 0, i)));
                made.addBindValue(NotesProfile::idOf(i));
                QVERIFY(made.exec());
                placed.insert(NotesProfile::idOf(i), placeOf(i));
            }
            QVERIFY(fill.db().commit());
        }
        SyncSide a(QStringLiteral("a"), homeA, qEnvironmentVariable("DISPLAY"));
        SyncSide b(QStringLiteral("b"), root.path() + QStringLiteral("/b"), second.name());
        lap("setting up the server, the display and A's notes");

        for (SyncSide *side : { &a, &b }) {
            QVERIFY(side->startKeyring());
            QVERIFY(side->startProgram());
            const SyncSide::Answer setup =
                    side->cli({ QStringLiteral("--sync-setup"), server.url().toString(),
                                server.user(), QStringLiteral("Notes") },
                              server.password().toUtf8() + '\n');
            QVERIFY2(setup.code == 0, qPrintable(setup.err));
            if (side == &a) {
                QCOMPARE(waitUntilAllShown(a, NoteCount, 60000).size(), NoteCount);
                lap("A started, showing its notes");
            }
        }
        lap("B started");

        // A's first sync fills the empty folder.
        SyncSide::Answer answer = a.syncNow();
        QVERIFY2(answer.code == 0, qPrintable(answer.err));
        lap("A's first sync of the notes to the empty folder");

        // B takes them all: the same notes, byte for byte, in the groups of
        // the same names and at the same places in its database.
        answer = b.syncNow();
        QVERIFY2(answer.code == 0, qPrintable(answer.err));
        lap("B's first sync, taking the notes");
        const QMap<QString, QString> rowsA = fullRows(a);
        QCOMPARE(rowsA.size(), NoteCount);
        compareRows(rowsA, fullRows(b));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(a.integrity(), QStringLiteral("ok"));
        QCOMPARE(b.integrity(), QStringLiteral("ok"));

        // And shows them: a note that fits B's screen where it was on A's,
        // one beyond it moved onto it, its row keeping the place it had.
        const QHash<QString, QRect> shownOnB = waitUntilAllShown(b, NoteCount, 60000);
        QCOMPARE(shownOnB.size(), NoteCount);
        lap("B showing the notes");
        int moved = 0;
        for (auto it = placed.cbegin(); it != placed.cend(); ++it) {
            const QRect window = shownOnB.value(it.key());
            if (SecondScreen.intersects(it.value())) {
                QVERIFY2(window.topLeft() == it.value().topLeft(), qPrintable(it.key()));
            } else {
                ++moved;
                QVERIFY2(SecondScreen.contains(window), qPrintable(it.key()));
            }
            QCOMPARE(b.placeOf(it.key()), it.value());
        }
        QCOMPARE(moved, NoteCount / 10);
        second.run(QStringLiteral("/usr/bin/import"),
                   { QStringLiteral("-window"), QStringLiteral("root"),
                     Desktop::artifactsFolder() + QStringLiteral("/sync1000_second_display.png") });

        // Typed on both, and one note emptied and closed on B (which deletes
        // it): after A, B and A again have synced, both hold every change.
        const QString editedOnA = NotesProfile::idOf(16);
        const QString editedOnB = NotesProfile::idOf(33);
        const QString deletedOnB = NotesProfile::idOf(42);
        const QString deletedText = a.notes().value(deletedOnB);
        QVERIFY(a.typeInto(editedOnA, QStringLiteral(" typed on A")));
        QVERIFY(b.typeInto(editedOnB, QStringLiteral(" typed on B")));
        QVERIFY(b.pressKeysIn(deletedOnB,
                              { QStringLiteral("ctrl+a"), QStringLiteral("BackSpace"),
                                QStringLiteral("ctrl+w") }));
        QVERIFY(QTest::qWaitFor([&] { return !b.notes().contains(deletedOnB); }, Wait));
        const quint64 deletedWindowOnA = a.windowOf(deletedOnB);
        QVERIFY(a.viewable(deletedWindowOnA));
        const quint64 windowOnA = a.windowOf(editedOnB), windowOnB = b.windowOf(editedOnA);
        lap("typing on both sides");
        for (const SyncSide *side : { &a, &b, &a }) {
            answer = side->syncNow();
            QVERIFY2(answer.code == 0, qPrintable(answer.err));
        }
        lap("A, B and A syncing the changes");

        QCOMPARE(a.integrity(), QStringLiteral("ok"));
        QCOMPARE(b.integrity(), QStringLiteral("ok"));
        const QMap<QString, QString> afterA = fullRows(a);
        compareRows(afterA, fullRows(b));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(afterA.size(), NoteCount - 1);
        for (const SyncSide *side : { &a, &b }) {
            QVERIFY2(side->notes().value(editedOnA).endsWith(QLatin1String(" typed on A")),
                     qPrintable(side->notes().value(editedOnA)));
            QVERIFY2(side->notes().value(editedOnB).endsWith(QLatin1String(" typed on B")),
                     qPrintable(side->notes().value(editedOnB)));
            QVERIFY(!side->notes().contains(deletedOnB));
        }
        // The deleted note's text is in A's recycle bin; its window closed.
        QVERIFY(a.recycled().contains(deletedText));
        QVERIFY(QTest::qWaitFor([&] { return !a.viewable(deletedWindowOnA); }, Wait));
        // The note the other side typed into opens again from its new row.
        for (const auto &[side, id, before] :
             { std::tuple { &a, editedOnB, windowOnA }, std::tuple { &b, editedOnA, windowOnB } })
            QVERIFY(QTest::qWaitFor(
                    [&] {
                        const quint64 now = side->windowOf(id);
                        return now != before && side->viewable(now);
                    },
                    Wait));

        // B ends: its notes close and write their places, and its last sync
        // runs. A syncs after it: every note is where it was made, also
        // those B showed moved onto its smaller screen.
        QVERIFY(b.stopProgram());
        answer = a.syncNow();
        QVERIFY2(answer.code == 0, qPrintable(answer.err));
        QVERIFY(a.stopProgram());
        lap("B ending, A syncing and ending");
        for (auto it = placed.cbegin(); it != placed.cend(); ++it)
            if (it.key() != deletedOnB)
                QCOMPARE(a.placeOf(it.key()), it.value());
        QCOMPARE(a.integrity(), QStringLiteral("ok"));
        QCOMPARE(b.integrity(), QStringLiteral("ok"));
        compareRows(fullRows(a), fullRows(b));
    }
};

QTEST_MAIN(TestE2eSync1000)
#include "tst_e2e_sync1000_desktop.moc"
