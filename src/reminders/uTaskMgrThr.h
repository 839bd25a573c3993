#pragma once

#include "store/uStoreConnection.h"
#include "store/uTasksStore.h"

#include <QByteArray>
#include <QList>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>

class TClock;
class TRunState;

// What a firing reminder does besides changing its rows. Each may be empty.
struct TTaskActions
{
    // Starts the program, document or command of a task (the shell-open
    // worker). Called on the reminder thread; must not wait for the program.
    std::function<void(const QString &program)> execProgram;
    // Brings the note up on screen: beep when set, hide the reminder icon of
    // an open note and activate it, or open a closed one. The thread runs it
    // on the user-interface thread and waits for it.
    std::function<void(const QString &uniqueId)> popupNote;
    // Sends the note's text by e-mail without a status window.
    std::function<void(const QString &to, const QString &subject, const QString &body)> sendEMail;
    // The note's reminder has fired (its HasTask is down): an open note
    // drops its reminder icon, also when the reminder pops nothing up. The
    // thread hands it to the user-interface thread and does not wait.
    std::function<void(const QString &uniqueId)> reminderFired;
};

// The stored text of a note as the lines of an e-mail (see NoteTextRuns).
QStringList NoteBodyLines(const QByteArray &noteData);

// The decisions of the reminder thread, without the thread: which minute it
// last saw, when a pass over the task rows is due, and what a pass does. The
// thread calls poll() every three seconds; tests call it after moving a
// manual clock.
class TTaskManager
{
public:
    TTaskManager(const TStoreConnection &connection, TRunState &run, TClock &clock,
                 TTaskActions actions, const std::atomic<bool> *stopRequested = nullptr);

    // The clock as the thread reads it: "yyyymmddhhnn".
    static QString minuteText(const QDateTime &time);

    // The thread starts: a pass is asked for at the first minute change.
    void start();
    // One reading of the clock; true when the minute changed (a pass may
    // have run), false when the thread should wait before the next reading.
    bool poll();

    void TaskPass();

    enum class TFireResult {
        Fired, // the actions ran; the row is to go
        NoteGone, // no such note: the row goes without any action
        LeftForLater, // the note could not be read, or the row changed meanwhile
        OnHold, // a window that works on the database opened meanwhile
    };
    // Fires one task row that has not fired yet. The row is taken in the
    // database first (marked fired while it is still the row that was read),
    // so the reminder dialog and the firing never both act on it.
    TFireResult FireTask(const TTaskRow &task);

    bool pendingThisHour() const { return m_pendingHour; }
    bool pendingThisTenMinutes() const { return m_pendingTen; }
    QString currentMinute() const { return m_current; }

    static constexpr int FiredPauseMs = 200;
    static constexpr int PopupPauseMs = 100;
    static constexpr int MailPauseMs = 200;

private:
    bool stopping() const;
    void updatePending(const QString &passTime);
    // Removes a row that has fired; a row the database keeps (the delete
    // failed) is remembered so that it never fires again in this run.
    void removeFiredRow(const TTaskRow &row, bool flagCleared);
    // Writes again what a firing could not write; true when nothing is left.
    bool retryFiredRows();
    static QString occurrence(const TTaskRow &row);

    TStoreConnection m_connection;
    TRunState &m_run;
    TClock &m_clock;
    TTaskActions m_actions;
    const std::atomic<bool> *m_stopRequested;
    QString m_current;
    bool m_pendingHour = false;
    bool m_pendingTen = false;

    // Rows that fired in this run but are still stored because their delete
    // failed (a full disk): one occurrence never fires twice.
    struct TFiredRow
    {
        qint64 rowId = 0;
        QString occurrence;
        QString uniqueId;
        bool rowGone = false;
        bool flagCleared = false;
    };
    QList<TFiredRow> m_fired;
    // What the last FireTask fired (the row as read when it was taken).
    TTaskRow m_firedRow;
    bool m_firedFlagCleared = false;
};

// The reminder thread: one per run, stopped and started again around a
// restore. It opens its own connection to the database file, reads the clock
// every three seconds and fires due reminders. It gives TaskThreadDone as it
// ends; its owner waits for that (bounded) and then deletes it.
class TTaskManagerThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int PollIntervalMs = 3000;
    static constexpr int StopWaitMs = 10000;
    static constexpr int SessionEndStopWaitMs = 6000;

    TTaskManagerThread(const QString &databaseFile, TRunState &run, TClock &clock,
                       TTaskActions actions, QObject *parent = nullptr);
    // Stops a thread still running (bounded by StopWaitMs).
    ~TTaskManagerThread() override;

    // Asks the thread to stop and waits for TaskThreadDone at most waitMs,
    // meanwhile running the thread's calls into the user-interface thread
    // so neither waits for the other. True when the thread has ended.
    bool stop(int waitMs = StopWaitMs);

protected:
    void run() override;

private:
    QString m_databaseFile;
    TRunState &m_run;
    TClock &m_clock;
    TTaskActions m_actions;
    std::atomic<bool> m_stop { false };
    QSemaphore m_wake;
};
