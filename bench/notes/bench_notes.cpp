// Opening existing notes: the time per note window (from its row to shown)
// and the resident memory each open note adds, for 10, 100 and 300 notes;
// then the time of one shadow recomposition of a 400x400 note.
//
// Run under an X server with a compositor for the real figures (shadows
// exist only there); without DISPLAY it falls back to the offscreen platform.
// DD_BENCH_NO_SHADOW=1 leaves the shadows out; DD_BENCH_ONLY=N opens only N
// notes (for profiling one size).

#include "BenchNoteWorld.h"
#include "BenchUtil.h"
#include "appearance/uSkinsAndGroupsData.h"
#include "note/fNote.h"
#include "note/uNoteRegistry.h"
#include "note/uShadowComposer.h"
#include "platform/uClock.h"
#include "platform/uCompositor.h"
#include "store/uData.h"
#include "store/uNoteRecords.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {
void openNotes(int count, bool compositing)
{
    BenchNoteWorld world(count, compositing);
    TData &data = world.data;
    TNoteContext &context = world.context;

    QStringList ids;
    QSqlQuery q(data.database());
    q.exec(QStringLiteral("SELECT UniqueID FROM Notes ORDER BY UniqueID DESC"));
    while (q.next())
        ids << q.value(0).toString();
    q.finish();

    QCoreApplication::processEvents();
    const qint64 rssBefore = Bench::residentKiB(getpid());
    QElapsedTimer t;
    t.start();
    for (const QString &id : ids)
        TfrmNote::CreateRestoredNote(context, id);
    QCoreApplication::processEvents();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const qint64 rssAfter = Bench::residentKiB(getpid());
    std::printf(
            "%4d notes: %7.1f ms in all, %5.2f ms per note, %6.0f KiB resident per open note%s\n",
            count, ms, ms / count, double(rssAfter - rssBefore) / count,
            compositing ? " (with shadow)" : " (no shadow)");
    for (INoteWindow *n : NoteRegistry::all())
        delete n;
    QCoreApplication::processEvents();
}

void shadowRecomposition()
{
    std::array<QImage, 12> pieces;
    QString error;
    const auto read = ReadShadowPieces(QCoreApplication::applicationDirPath()
                                               + QStringLiteral("/../bin/skins/yellow/"),
                                       &error);
    if (read) {
        for (int i = 0; i < 12; ++i)
            pieces[size_t(i)] = (*read)[size_t(i)];
    }
    QList<double> times;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        const QImage img = ShadowGeometry::Compose(pieces, 426, 426);
        times << double(t.nsecsElapsed()) / 1e6;
        Q_UNUSED(img);
    }
    std::printf("shadow of a 400x400 note recomposed: median %.3f ms (one frame is 16.7 ms)\n",
                Bench::median(times));
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool compositing =
            Compositor::IsCompositingActive() && qEnvironmentVariableIsEmpty("DD_BENCH_NO_SHADOW");
    for (int n : qEnvironmentVariableIsSet("DD_BENCH_ONLY")
                 ? QList<int> { qEnvironmentVariableIntValue("DD_BENCH_ONLY") }
                 : QList<int> { 10, 100, 300 })
        openNotes(n, compositing);
    shadowRecomposition();
    return 0;
}
