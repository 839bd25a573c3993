// A right-click in a note until its popup menu and floating formatting
// toolbar are both on the screen: the first opening of a note (which makes
// the menu and the toolbar) and the openings after it. Two notes are timed,
// so the first opening of a second note shows what a note pays once the
// font list of the run exists. Target: under 50 ms after the first.
//
// Run under an X server for the real figures (the menu and the toolbar are
// mapped and painted there); without DISPLAY it falls back to offscreen.

#include "BenchNoteWorld.h"
#include "note/fNote.h"
#include "note/uFormatToolbar.h"
#include "note/uNoteEditor.h"
#include "note/uNoteMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QSqlQuery>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>

namespace {
QStringList noteIds(TData &data)
{
    QStringList ids;
    QSqlQuery q(data.database());
    q.exec(QStringLiteral("SELECT UniqueID FROM Notes ORDER BY UniqueID"));
    while (q.next())
        ids << q.value(0).toString();
    return ids;
}

// Milliseconds from the right press to menu and toolbar shown and painted.
double openOnce(TfrmNote *note)
{
    QWidget *viewport = note->editor()->viewport();
    const QPoint local(40, 40);
    QElapsedTimer timer;
    timer.start();
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, viewport->mapToGlobal(local));
    QApplication::sendEvent(viewport, &event);
    TNoteMenu *menu = note->noteMenu();
    while (!(menu->toolbarVisible() && menu->menu()->isVisible()) && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Let both windows paint once.
    QCoreApplication::processEvents();
    const double ms = timer.nsecsElapsed() / 1e6;
    menu->menu()->hide();
    menu->hideToolbar();
    QCoreApplication::processEvents();
    return ms;
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchNoteWorld world(2, false);
    const QStringList ids = noteIds(world.data);
    QList<TfrmNote *> notes;
    for (const QString &id : ids) {
        if (TfrmNote *note = TfrmNote::CreateRestoredNote(world.context, id))
            notes << note;
    }
    if (notes.size() < 2) {
        std::fprintf(stderr, "the notes did not open\n");
        return 1;
    }
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
    for (int n = 0; n < notes.size(); ++n) {
        TfrmNote *note = notes[n];
        note->activateWindow();
        note->editor()->moveCursor(QTextCursor::End);
        const double first = openOnce(note);
        QList<double> later;
        for (int i = 0; i < 30; ++i)
            later << openOnce(note);
        std::sort(later.begin(), later.end());
        std::printf("note %d: first opening %.1f ms; later openings median %.1f ms, worst %.1f ms "
                    "(target < 50 ms)\n",
                    n + 1, first, later[later.size() / 2], later.last());
    }
    qDeleteAll(notes);
    return 0;
}
