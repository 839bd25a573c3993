// Typing into a note of 100 KB of text with the delayed save on: how long the
// user-interface thread is kept from its event loop at worst (one frame is
// 16.7 ms), what one keystroke costs, and what one save of the note costs.
//
// A heartbeat timer runs every millisecond; the longest gap between two of
// its beats is the longest stall, whatever caused it (a keystroke, its
// layout, a save). Keystrokes arrive through the event loop at a typist's
// pace (DD_BENCH_KEY_MS, default 60 ms) for DD_BENCH_SECONDS (default 12),
// so the save after five seconds runs at least twice while typing goes on.
// DD_BENCH_NO_SAVE=1 types the same without the delayed save.
//
// Run under an X server for the real figures; without DISPLAY it falls back
// to the offscreen platform.

#include "BenchNoteWorld.h"
#include "BenchUtil.h"
#include "note/fNote.h"
#include "note/uNoteEditor.h"
#include "note/uNoteRegistry.h"
#include "store/uNoteRecords.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QSqlQuery>
#include <QTextCursor>
#include <QTimer>

#include <cstdio>
#include <numeric>

namespace {
// About 100 KB of text in short paragraphs, some of it formatted, as a long
// note of lists and jottings would be.
QString longNote()
{
    QString html;
    const QString line = QStringLiteral(
            "Item %1: call back about the order, check the figures and write it down. ");
    qsizetype textSize = 0; // what the user sees, without the markup
    int n = 0;
    while (textSize < 100 * 1024) {
        html += QStringLiteral("<p>");
        if (n % 7 == 0) {
            const QString heading = QStringLiteral("Heading %1").arg(n);
            html += QStringLiteral("<b>") + heading + QStringLiteral("</b> ");
            textSize += heading.size() + 1;
        }
        const QString text = line.arg(n);
        html += text + QStringLiteral("</p>\n");
        textSize += text.size() + 1;
        ++n;
    }
    return html;
}

QString firstNoteId(TData &data)
{
    QSqlQuery q(data.database());
    if (!q.exec(QStringLiteral("SELECT UniqueID FROM Notes")) || !q.next())
        return {};
    return q.value(0).toString();
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int keyMs = qEnvironmentVariableIsSet("DD_BENCH_KEY_MS")
            ? qEnvironmentVariableIntValue("DD_BENCH_KEY_MS")
            : 60;
    const int seconds = qEnvironmentVariableIsSet("DD_BENCH_SECONDS")
            ? qEnvironmentVariableIntValue("DD_BENCH_SECONDS")
            : 12;

    BenchNoteWorld world(1, false);
    // DD_BENCH_NO_SAVE=1: the same typing without the delayed save, to tell
    // the save's stalls from the rest.
    if (qEnvironmentVariableIsSet("DD_BENCH_NO_SAVE"))
        world.context.autoSaveDelayMs = 24 * 3600 * 1000;
    TfrmNote *note = TfrmNote::CreateRestoredNote(world.context, firstNoteId(world.data));
    if (!note) {
        std::fprintf(stderr, "the note did not open\n");
        return 1;
    }
    const QString html = longNote();
    note->loadDocumentData(html.toUtf8());
    note->activateWindow();
    note->editor()->setFocus();
    note->editor()->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();

    // What a save is made of, on its own.
    QList<double> serialise, copy, write;
    for (int i = 0; i < 20; ++i) {
        note->editor()->insertPlainText(QStringLiteral("x"));
        QElapsedTimer t;
        t.start();
        const QByteArray data = note->documentData();
        serialise << msSince(t);
        t.restart();
        ignoreStoreResult(world.records.saveNoteText(
                note->thisNote().NoteID, data, note->thisNote().GroupID, note->thisNote().OnTop));
        write << msSince(t);
        t.restart();
        delete note->editor()->document()->clone();
        copy << msSince(t);
    }
    note->noteSave();

    QList<double> gaps;
    QList<double> gapEnds;
    QList<double> keystrokes;
    QElapsedTimer clock;
    clock.start();
    qint64 lastBeat = clock.nsecsElapsed();
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        gaps << double(now - lastBeat) / 1e6;
        gapEnds << double(now) / 1e9;
        lastBeat = now;
    });

    int typed = 0;
    const QString text = QStringLiteral("the quick brown fox jumps over the lazy dog ");
    QTimer typist;
    typist.setTimerType(Qt::PreciseTimer);
    typist.setInterval(keyMs);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        const QChar c = text.at(typed++ % text.size());
        const int key =
                c == QLatin1Char(' ') ? int(Qt::Key_Space) : int(Qt::Key_A) + (c.unicode() - 'a');
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QElapsedTimer t;
        t.start();
        QApplication::sendEvent(note->editor(), &press);
        QApplication::sendEvent(note->editor(), &release);
        keystrokes << msSince(t);
    });

    // The row's text grows with every save: count the changes of its length.
    const auto storedLength = [&] {
        QSqlQuery q(world.data.database());
        return q.exec(QStringLiteral("SELECT length(RVFData) FROM Notes")) && q.next()
                ? q.value(0).toLongLong()
                : -1;
    };
    int rowSaves = 0;
    qint64 lastStored = storedLength();
    QTimer watcher;
    watcher.setInterval(250);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const qint64 now = storedLength();
        rowSaves += now != lastStored;
        lastStored = now;
    });

    heartbeat.start();
    typist.start();
    watcher.start();
    // A loop of its own: quitting the application would close the note.
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    lastBeat = clock.nsecsElapsed();
    loop.exec();
    heartbeat.stop();
    typist.stop();
    watcher.stop();

    const double longest = gaps.isEmpty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
    QList<double> sortedKeys = keystrokes;
    std::sort(sortedKeys.begin(), sortedKeys.end());
    std::printf("note of %lld KB of text, %lld KB as stored (%d paragraphs), %d keystrokes every "
                "%d ms over %d s,"
                " delayed save after %d ms\n",
                qlonglong(note->editor()->document()->toPlainText().toUtf8().size() / 1024),
                qlonglong(note->documentData().size() / 1024),
                note->editor()->document()->blockCount(), typed, keyMs, seconds,
                world.context.autoSaveDelayMs);
    std::printf("longest stall of the event loop: %.2f ms (target under 16 ms)\n", longest);
    QList<int> order(gaps.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return gaps[a] > gaps[b]; });
    std::printf("the five longest:");
    for (int i = 0; i < std::min<int>(5, int(order.size())); ++i)
        std::printf(" %.1f ms at %.2f s;", gaps[order[i]], gapEnds[order[i]]);
    std::printf("\n");
    std::printf("per keystroke: median %.3f ms, slowest %.3f ms\n", Bench::median(keystrokes),
                sortedKeys.isEmpty() ? 0.0 : sortedKeys.last());
    std::printf("one save: serialising the note median %.2f ms (slowest %.2f), writing the row "
                "median %.2f ms (slowest %.2f)\n",
                Bench::median(serialise), *std::max_element(serialise.begin(), serialise.end()),
                Bench::median(write), *std::max_element(write.begin(), write.end()));
    std::printf("a copy of the document to serialise elsewhere: median %.2f ms\n",
                Bench::median(copy));
    std::printf("saves seen in the row while typing: %d\n", rowSaves);
    for (INoteWindow *n : NoteRegistry::all())
        delete n;
    return 0;
}
