// Create and restore of a backup of 10,000 notes through the commands of the
// settings' Advanced page (times and archive size), and the longest stall of
// the event loop while the daily backup runs beside notes being saved.
//
//   build/bench/bench_backup [notes]

#include "BenchUtil.h"
#include "appearance/uSkinsAndGroupsData.h"
#include "core/uAppEvents.h"
#include "core/uRunState.h"
#include "i18n/uLanguage.h"
#include "panel/uBackupCommands.h"
#include "platform/uClock.h"
#include "platform/uFileDialogs.h"
#include "platform/uPrompt.h"
#include "store/uAutoBackup.h"
#include "store/uData.h"
#include "store/uFileWork.h"
#include "store/uNoteRecords.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {
// Stands in for the message boxes so the run needs nobody at the screen. Questions are answered
// yes, notices are dropped, and both warnings and errors go through fail, which prints them and
// raises the count that main checks after the timed rounds.
class SilentPrompt : public IPrompt
{
public:
    int errors = 0;
    bool question(QWidget *, const QString &, const QString &, bool) override { return true; }
    void notice(QWidget *, const QString &, const QString &) override { }
    void warning(QWidget *, const QString &, const QString &text) override { fail(text); }
    void error(QWidget *, const QString &, const QString &text) override { fail(text); }

private:
    void fail(const QString &text)
    {
        ++errors;
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
};

// Gives the same path for saving and for opening, so a restore reads the very archive that the
// create before it wrote. The path has to be set in file before the first command runs.
class FixedDialogs : public IFileDialogs
{
public:
    QString file;
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return file;
    }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return file;
    }
    QString existingFolder(QWidget *, const QString &, const QString &) override { return {}; }
};

// The bench opens no note windows, so closing them succeeds at once, there are none to save, and
// reopening does nothing. The remaining callbacks do real work on the data module and the skins,
// which keeps that work inside the measured times. Both pointers are borrowed, not owned.
class Host : public IFileWorkHost
{
public:
    TData *data = nullptr;
    TSkinsAndGroupsData *skins = nullptr;
    bool closeNotesForFileWork(bool) override { return true; }
    void databaseReplaced() override { skins->ScanSkinFolders(); }
    void loadLanguages() override
    {
        // Reads the language from the settings at the time of the call, whereas main's own first
        // load asks for language 1.
        LoadLanguages(data->connection(), data->FilesAndPaths, data->GeneralSettings.LanguageID);
    }
    void afterStep400() override { DeleteLanguageFiles(data->FilesAndPaths); }
    void reopenNotes(bool, const QStringList &) override { }
    QStringList saveOpenNotes() override { return {}; }
};

// A note as the editor stores it: Qt's rich-text HTML with its header.
QByteArray noteHtml(int i)
{
    QString body;
    for (int p = 0; p < 6; ++p)
        body += QStringLiteral("<p style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; "
                               "margin-right:0px; -qt-block-indent:0; text-indent:0px;\">Note %1, "
                               "line %2: call Anna about the trip, the report before Friday.</p>\n")
                        .arg(i)
                        .arg(p);
    return (QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" "
                           "\"http://www.w3.org/TR/REC-html40/strict.dtd\">\n<html><head><meta "
                           "name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\np, li { "
                           "white-space: pre-wrap; }\n</style></head><body style=\" "
                           "font-family:'Tahoma'; font-size:10pt;\">\n")
            + body + QStringLiteral("</body></html>"))
            .toUtf8();
}

// The figures of one measureLoop call. The save count also numbers the text of the next save, so
// successive saves within a call write different content.
struct Stall
{
    qint64 longestMs = 0;
    int overFrame = 0; // gaps longer than one 60 Hz frame
    int saves = 0;
    qint64 longestSaveMs = 0;
};

// Runs the event loop for at most limitMs (or until done() is true) with a
// 4 ms timer standing for keystrokes, and saves a note every saveEveryMs as
// the save while typing does (the program's is every 5 s; the bench saves
// more often to meet the backup's disk writes); measures the longest gap
// between two turns of the loop.
template<typename Done>
Stall measureLoop(TNoteRecords &records, const QString &noteId, qint64 limitMs, Done done,
                  qint64 saveEveryMs = 250)
{
    Stall stall;
    QElapsedTimer total;
    total.start();
    QElapsedTimer gap;
    gap.start();
    qint64 lastSave = 0;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(4);
    // The gap runs from the start of one tick to the start of the next, so a free loop shows about
    // 4 ms, not 0. A save made in this handler comes after the restart, so its time falls into the
    // gap that the next tick reads.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const qint64 ms = gap.restart();
        stall.longestMs = std::max(stall.longestMs, ms);
        // The timer gives whole milliseconds and a 60 Hz frame lasts 16.7 ms, so 17 still passes
        // as one frame and 18 is the first value counted.
        if (ms > 17)
            ++stall.overFrame;
        // lastSave is taken before the save, so the interval runs from start to start and a slow
        // save does not push the next one back. It begins at 0, which puts the first save about
        // 250 ms into the run by default.
        if (total.elapsed() - lastSave >= saveEveryMs) {
            lastSave = total.elapsed();
            QElapsedTimer save;
            save.start();
            ignoreStoreResult(records.saveNoteText(noteId, noteHtml(stall.saves++)));
            stall.longestSaveMs = std::max(stall.longestSaveMs, save.elapsed());
        }
        // The end is looked for only on a tick, so a run may pass its limit by one gap.
        if (done() || total.elapsed() > limitMs)
            loop.quit();
    });
    tick.start();
    loop.exec();
    return stall;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The count must be 1 or more, because the stall measurement later takes the first row of the
    // notes.
    const int notes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    // Declared before the data module and so destroyed after it: the folder is deleted only once
    // the objects working in it are gone.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    if (!Bench::makeNotesDatabase(home.path(), notes))
        return 1;

    const TFilesAndPaths paths = Bench::benchPaths(home.path());
    TData data(paths);
    data.WriteSettingsDefaults();
    if (data.OpenDatabase().status != Database::OpenStatus::Opened)
        return 1;
    {
        // Replaces the one short paragraph that makeNotesDatabase gave each note with six
        // paragraphs of editor HTML. A single transaction spares a commit per note. The block ends
        // the queries and this copy of the connection before the data module carries on.
        QSqlDatabase db = data.database();
        db.transaction();
        QSqlQuery ids(db);
        ids.exec(QStringLiteral("SELECT UniqueID FROM Notes"));
        QSqlQuery update(db);
        update.prepare(QStringLiteral("UPDATE Notes SET RVFData = ? WHERE UniqueID = ?"));
        for (int i = 0; ids.next(); ++i) {
            update.addBindValue(noteHtml(i));
            update.addBindValue(ids.value(0));
            update.exec();
        }
        db.commit();
    }
    data.readSettings();
    LoadLanguages(data.connection(), paths, 1);
    // What the program object owns beside the data module.
    TRunState run;
    TAppEvents events;
    TNoteRecords records(data, run, TClock::system());
    TSkinsAndGroupsData skins(data);
    skins.ScanSkinFolders();
    Host host;
    // Set before fileWork receives the host, since the callbacks use both pointers without testing
    // them.
    host.data = &data;
    host.skins = &skins;
    TFileWork fileWork(data, run, events, records, host, TClock::system());
    SilentPrompt prompt;
    FixedDialogs dialogs;
    TBackupCommands commands(fileWork, prompt, dialogs, TClock::system());
    data.flushDatabase();

    const QString archive = home.path() + QStringLiteral("/bench.zip");
    dialogs.file = archive;
    QList<qint64> createMs, restoreMs;
    // Each round creates the archive and then restores from it, so the two calls cannot change
    // places. With three times the median is the middle one: 900, 500 and 520 ms give 520, and one
    // slow round does not shift the figure. The loop's run hides the TRunState of the same name.
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        commands.createBackup(nullptr);
        createMs << t.elapsed();
        t.restart();
        commands.restoreBackup(nullptr);
        restoreMs << t.elapsed();
    }
    // One warning or error in any round ends the program here, before a figure is printed.
    if (prompt.errors || commands.failed())
        return 1;
    std::printf("notes:                 %d\n", records.noteCount());
    std::printf("database size:         %.1f MB\n",
                QFileInfo(paths.DatabaseFile).size() / 1048576.0);
    std::printf("archive size:          %.1f MB\n", QFileInfo(archive).size() / 1048576.0);
    std::printf("create backup:         %lld ms (median of 3)\n", Bench::median(createMs));
    std::printf("restore backup:        %lld ms (median of 3)\n", Bench::median(restoreMs));

    // The daily backup while a note is saved every frame.
    const QString noteId = records.passRows().first().id;
    // The baseline without a backup: done is never true, so the 1500 ms limit ends it, after about
    // six saves.
    const Stall quiet = measureLoop(records, noteId, 1500, [] { return false; });
    TAutoBackup automatic(paths.DatabaseFile, paths.DataFolder + QStringLiteral("backups/"),
                          TClock::system());
    QElapsedTimer t;
    t.start();
    bool finished = false;
    bool ok = false;
    // Connected before runNow, so the result cannot be missed however soon it comes. The first
    // flag ends the measuring loop, the second decides the exit code.
    QObject::connect(&automatic, &TAutoBackup::backupFinished,
                     [&](bool result, const QString &, const QString &) {
                         finished = true;
                         ok = result;
                     });
    automatic.runNow();
    const Stall during = measureLoop(records, noteId, 60000, [&] { return finished; });
    // The finish is noticed on the next tick of the loop, so this figure can exceed the backup's
    // own time by one gap.
    const qint64 backupMs = t.elapsed();
    // Also covers a backup that has not finished within 60 seconds, because ok is still false
    // then.
    if (!ok)
        return 1;
    std::printf("automatic backup:      %lld ms on its own thread\n", backupMs);
    std::printf("longest loop stall:    %lld ms during the backup (%d gaps over one frame; "
                "%d saves, the longest %lld ms)\n",
                during.longestMs, during.overFrame, during.saves, during.longestSaveMs);
    std::printf("                       %lld ms in as long without it (%d gaps over one frame; "
                "the longest save %lld ms)\n",
                quiet.longestMs, quiet.overFrame, quiet.longestSaveMs);
    return 0;
}
