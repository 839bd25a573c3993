#pragma once

#include "core/uRunState.h"
#include "files/uFilesAndPaths.h"
#include "store/uDatabase.h"
#include "store/uStoreConnection.h"

#include <QList>
#include <QStringList>

#include <functional>

class TData;
class TAppEvents;
class TNoteRecords;
class TClock;

// What the work on the database file needs from the windows above the store.
class IFileWorkHost
{
public:
    virtual ~IFileWorkHost() = default;
    // Stops the idle save and closes every open note window, each saving
    // itself; notes marked to stay open stay unless closeKeptNotes. False when
    // a note that had to close is still open (its save failed).
    virtual bool closeNotesForFileWork(bool closeKeptNotes) = 0;
    // A different database is in place: the skins are scanned into it, the
    // Control Panel's icons rebuilt, the search list marked stale and the
    // tray icon set to the current group.
    virtual void databaseReplaced() = 0;
    virtual void loadLanguages() = 0;
    // Upgrade step 400 ran on the restored file: the user's language files
    // go, so the next load copies the shipped ones.
    virtual void afterStep400() = 0;
    // After the rows were reset: the notes left open (marked to stay) write
    // their window handle and their mark back into their rows, and the notes
    // closed for the work open again where their row is still there. With
    // another file in place, the notes that file marks as open (they were
    // open when it was saved) and the groups shown at start-up open too, as
    // a start of the program would open them.
    virtual void reopenNotes(bool anotherFile, const QStringList &openInFile) = 0;
    // Every open note writes its latest text now. The notes whose text could
    // not be written, by the first line they show.
    virtual QStringList saveOpenNotes() = 0;
};

// Takes the notes store down for work on the database file and brings it up
// again the way the start-up does, without opening the note windows.
//
// Background work that holds a database connection of its own (the reminder
// thread, the automatic backup) registers a stop and a start: every one is
// stopped, and its connection closed, before the file work, and started
// again afterwards.
class TFileWork
{
public:
    TFileWork(TData &data, TRunState &run, TAppEvents &events, TNoteRecords &records,
              IFileWorkHost &host, TClock &clock);

    struct Worker
    {
        std::function<void()> stop; // returns once the worker's connection is closed
        std::function<void()> start;
    };
    void addWorker(Worker worker);

    // Every open note saved where it stands, nothing closed and nothing
    // stopped: a copy of the database taken next holds the latest texts. The
    // notes whose text could not be written, by their first line.
    QStringList saveOpenNotes() { return m_host.saveOpenNotes(); }

    // Reminders held, the notes saved and closed, every worker stopped and
    // the database flushed and closed. False when a note could not be saved
    // and closed; the store is down all the same (reconnect it).
    bool DisconnectForFileWork(bool closeKeptNotes = false);

    enum class Mode {
        SameFile = 1, // the database that was closed is back
        NewFile = 2, // another database file is in place: opened and upgraded
    };
    // Opens the database, prepares the tables and the counters, loads the
    // languages, opens the notes again, then gives back the reminders and
    // starts the workers; beforeReminders runs just before, while no
    // reminder can fire yet. With another file the data module tells every
    // window of it (databaseReplaced). When the file does not open, the
    // store stays down and nothing restarts.
    Database::OpenResult ReconnectAfterFileWork(Mode mode,
                                                const std::function<void()> &beforeReminders = {});

    // Closes what a reconnect whose file did not open left behind, before
    // the caller moves the files back.
    void closeDatabase();

    bool disconnected() const { return m_disconnected; }
    // The files the work is done on, and the connection once it is up.
    const TFilesAndPaths &paths() const;
    TStoreConnection connection() const;

private:
    TData &m_data;
    TRunState &m_run;
    TAppEvents &m_events;
    TNoteRecords &m_records;
    IFileWorkHost &m_host;
    TClock &m_clock;
    QList<Worker> m_workers;
    TRemindersHold m_hold;
    bool m_disconnected = false;
};
