// The search over 10,000 notes of a few lines each in mixed formatting, for
// a word no note holds (every note is looked at): the first search on a
// freshly opened database, as after a start of the program, and the median
// of later ones; for comparison once with the search forms missing, as after
// an upgrade from a file that had none (they are made then and kept). Then
// the time from creating the recycle bin with 30 entries to its first paint.
//
// Runs on the offscreen platform without DISPLAY.

#include "BenchUtil.h"
#include "appearance/uSkinsAndGroupsData.h"
#include "core/uAppEvents.h"
#include "core/uRunState.h"
#include "core/uSession.h"
#include "note/uNoteText.h"
#include "platform/uClock.h"
#include "platform/uPrompt.h"
#include "search/fRecycleBin.h"
#include "search/uNoteSearch.h"
#include "store/uData.h"
#include "store/uNoteRecords.h"
#include "store/uTransaction.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTreeWidget>

#include <cstdio>

namespace {
constexpr int NoteCount = 10000;
// How often each repeated measurement runs: the later searches behind the median, and the openings
// of the recycle bin.
constexpr int Runs = 7;

// Gives note i its own text by rotating the ten words. For i = 3, %2 becomes "trip" (w(0) is
// words[3]), %8 becomes "train" (w(6) is words[9]) and the hour is 11. The hours run from 8 to 17.
// The word that searchOnce looks for must stay out of this text and the word list, or the search
// is no longer one without a match.
QString noteHtml(int i)
{
    static const char *const words[] = { "milk",   "report",  "Anna",    "trip", "budget",
                                         "garden", "dentist", "invoice", "keys", "train" };
    auto w = [&](int k) { return QLatin1String(words[(i + k) % 10]); };
    // Each arg call fills the lowest numbers still open, so the order of the calls matters: first
    // %1, then the seven words as %2 to %8, then the hour as %9.
    return QStringLiteral("<p>Note %1: buy <b>%2</b> and call %3 about the <i>%4</i>.</p>"
                          "<p>Do not forget the <span style=\"color:#c00000\">%5</span> before "
                          "Friday, then the %6.</p><ul><li>%7</li><li>%8 at %9:30</li></ul>")
            .arg(i)
            .arg(w(0), w(1), w(2), w(3), w(4), w(5), w(6))
            .arg(8 + i % 10);
}

// Opens a database under home and hands it to the caller, who closes it with closeDatabase. The
// data folder is made before the database is opened, and the settings are read last.
std::unique_ptr<TData> openData(const QString &home)
{
    TFilesAndPaths paths = Bench::benchPaths(home);
    paths.SettingsFile = paths.DataFolder + QStringLiteral("dudodiredur.ini");
    auto data = std::make_unique<TData>(paths);
    data->createDataFolder();
    data->OpenDatabase();
    data->readSettings();
    return data;
}

// The notes as the program writes them: each text with its search form.
bool fillNotes(TData &data, TNoteRecords &records)
{
    // One transaction spans all the notes, so the loop does not pay for a commit per note.
    TTransaction all(data.connection());
    QSqlQuery q(data.database());
    q.prepare(QStringLiteral("INSERT INTO Notes (UniqueID, RVFData, Created, SkinID, WHandle, "
                             "LockData, HasTask, WP_L, WP_T, WP_R, WP_B) VALUES (?, X'', ?, ?, 0, "
                             "'0', 0, 40, 40, 290, 290)"));
    const QDateTime base(QDate(2025, 1, 1), QTime(8, 0));
    for (int i = 0; i < NoteCount; ++i) {
        // The ID is formatted from the creation time, so each note gets its own second: note 0 has
        // 08:00:00, note 9999 has 10:46:39.
        const QDateTime created = base.addSecs(i);
        const QString id = TNoteRecords::formatUniqueID(created);
        // The values are bound by position, in the order of the question marks. The row starts
        // with an empty text, which saveNoteText then fills in under the same ID.
        q.addBindValue(id);
        q.addBindValue(created);
        q.addBindValue(1 + i % 5);
        if (!q.exec())
            return false;
        QTextDocument doc;
        doc.setHtml(noteHtml(i));
        if (!records.saveNoteText(id, doc.toHtml().toUtf8(), NoteText::runTexts(doc)))
            return false;
    }
    return all.commit().ok();
}

// Times one search in ms. The two pointers are optional; found becomes -1 when the search gives no
// result at all, which differs from 0 for no match.
double searchOnce(const QString &home, int *rebuilt = nullptr, int *found = nullptr)
{
    // A fresh connection each time: nothing of the database in SQLite's cache.
    std::unique_ptr<TData> data = openData(home);
    // The clock starts after the database is open, so opening it is not counted, while setting up
    // the search object is.
    QElapsedTimer t;
    t.start();
    TRunState run;
    TNoteSearch search(data->connection(), run);
    const std::optional<QStringList> hits =
            search.find(QStringLiteral("xylophone"), TSearchScopeKind::AllNotes);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (rebuilt)
        *rebuilt = search.rebuiltLastTime();
    if (found)
        *found = hits ? int(hits->size()) : -1;
    data->closeDatabase();
    return ms;
}

void benchSearch()
{
    QTemporaryDir dir;
    {
        std::unique_ptr<TData> data = openData(dir.path());
        TRunState run;
        TNoteRecords records(*data, run, TClock::system());
        QElapsedTimer t;
        t.start();
        if (!fillNotes(*data, records)) {
            std::printf("could not write the notes\n");
            return;
        }
        std::printf("%d notes written with their search forms in %.0f ms\n", NoteCount,
                    double(t.elapsed()));
        data->closeDatabase();
    }

    int rebuilt = 0;
    int found = 0;
    // The forms were already written by fillNotes. The number made is printed too, as a count
    // above 0 would mean that this time includes making them.
    const double first = searchOnce(dir.path(), &rebuilt, &found);
    QList<double> later;
    for (int i = 0; i < Runs; ++i)
        later << searchOnce(dir.path());
    std::printf("search over %d notes, no match: first %.1f ms (%d found, %d forms made), "
                "median of %d more %.1f ms  [target < 200 ms]\n",
                NoteCount, first, found, rebuilt, Runs, Bench::median(later));

    {
        std::unique_ptr<TData> data = openData(dir.path());
        QSqlQuery q(data->database());
        q.exec(QStringLiteral("DELETE FROM NoteRunTexts"));
        // Ends the statement before its connection is closed.
        q.finish();
        data->closeDatabase();
    }
    const double withoutForms = searchOnce(dir.path(), &rebuilt);
    // Runs on yet another connection, so it is quick only if the forms made by the search before
    // it were stored in the database.
    const double afterwards = searchOnce(dir.path());
    std::printf("with every search form missing (once, after an upgrade): %.0f ms (%d made); "
                "the next search %.1f ms\n",
                withoutForms, rebuilt, afterwards);
}

// Counts the paints of a widget.
class PaintWatch : public QObject
{
public:
    // Set by the first paint and not reset, so each measurement needs a new watch.
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        // False passes the event on, so the widget still paints. The waiting loops look at the
        // flag only after processEvents returns, so that paint is part of the measured time.
        return false;
    }
};

void benchRecycleBin()
{
    QTemporaryDir dir;
    std::unique_ptr<TData> data = openData(dir.path());
    // What the program object owns beside the data module.
    TRunState run;
    TSession session;
    TAppEvents events;
    TNoteRecords records(*data, run, TClock::system());
    TSkinsAndGroupsData skins(*data);
    skins.ScanSkinFolders();
    // Set before the notes are deleted, and to the same 30 as the loop below; change the two
    // together.
    data->settings().applyUnsaved(
            [&](TSettingsSnapshot &s) { s.general.NotesToKeepInRecycleBin = 30; });
    {
        TTransaction all(data->connection());
        for (int i = 0; i < 30; ++i) {
            QString id;
            // Results are ignored here and below; the printed row count comes from the window
            // itself and would show missing entries.
            ignoreStoreResult(records.appendNewNote(&id, nullptr, 1 + i % 5, 0));
            QTextDocument doc;
            doc.setHtml(noteHtml(i));
            ignoreStoreResult(records.deleteNote(
                    id,
                    TNoteRecords::RecycleCopy { 1 + i % 5, QRect(40, 40, 250, 250),
                                                doc.toHtml().toUtf8() }));
        }
        ignoreStoreResult(all.commit());
    }
    // Answers no and shows nothing, so no message box can hold up a run that nobody watches.
    class NoPrompt : public IPrompt
    {
    public:
        bool question(QWidget *, const QString &, const QString &, bool) override { return false; }
        void notice(QWidget *, const QString &, const QString &) override { }
        void warning(QWidget *, const QString &, const QString &) override { }
        void error(QWidget *, const QString &, const QString &) override { }
    } prompt;

    // The program has shown windows before (the Control Panel at least):
    // the style and the fonts are loaded once per process, not measured here.
    {
        QDialog warm;
        auto *list = new QTreeWidget(&warm);
        list->setHeaderLabels({ QStringLiteral("warm-up") });
        PaintWatch watch;
        // A tree widget draws its rows on its viewport, so the paint events to wait for arrive
        // there and not at the widget itself.
        list->viewport()->installEventFilter(&watch);
        warm.show();
        QElapsedTimer t;
        t.start();
        // Gives up after 5 seconds, so a platform that sends no paint cannot hang the run.
        while (!watch.painted && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    QList<double> times;
    int rows = 0;
    for (int i = 0; i < Runs; ++i) {
        PaintWatch watch;
        QElapsedTimer t;
        t.start();
        // Built anew in each run, within the measured time, and deleted at the end of it.
        auto *bin = new TfrmRecycleBin(
                TDialogContext { data->connection(),
                                 run,
                                 data->settings(),
                                 { data->GeneralSettings, session, data->FilesAndPaths },
                                 events },
                records, skins, prompt);
        // The watch sits on every tree in the window; the first one to paint ends the wait.
        const auto grids = bin->findChildren<QTreeWidget *>();
        for (QTreeWidget *grid : grids)
            grid->viewport()->installEventFilter(&watch);
        bin->show();
        while (!watch.painted && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // If no paint came, this is the waiting limit of about 5000 ms or more, and it still
        // enters the median.
        times << double(t.nsecsElapsed()) / 1e6;
        rows = bin->rowCount();
        delete bin;
        // Handles events left over from the closed window here, outside the timing, so they do not
        // burden the next run.
        QCoreApplication::processEvents();
    }
    std::printf("recycle bin with %d entries, creation to first paint: first %.1f ms, median "
                "%.1f ms  [target < 100 ms]\n",
                rows, times.first(), Bench::median(times));
    data->closeDatabase();
}
} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks the platform plugin when it is created. An empty
    // DISPLAY counts as missing, and a platform already set in the environment is replaced in that
    // case.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchSearch();
    benchRecycleBin();
    return 0;
}
