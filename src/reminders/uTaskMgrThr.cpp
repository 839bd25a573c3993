#include "uTaskMgrThr.h"

#include "uNoteText.h"
#include "uNoteTextRuns.h"
#include "uSafeTextDocument.h"

#include "uClock.h"
#include "uNotesStore.h"
#include "uReminderRules.h"
#include "uRunState.h"
#include "uTasksStore.h"
#include "uWorkerConnection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

QStringList NoteBodyLines(const QByteArray &noteData)
{
    // The same lines the send-note dialog mails for an open note.
    TSafeTextDocument document;
    NoteText::load(document, noteData);
    return NoteTextRuns(document);
}

// --- TTaskManager -------------------------------------------------------------

TTaskManager::TTaskManager(const TStoreConnection &connection, TRunState &run, TClock &clock,
                           TTaskActions actions, const std::atomic<bool> *stopRequested)
    : m_connection(connection)
    , m_run(run)
    , m_clock(clock)
    , m_actions(std::move(actions))
    , m_stopRequested(stopRequested)
{
}

QString TTaskManager::minuteText(const QDateTime &time)
{
    return ReminderRules::FormatTaskDateTime(time.date(), time.time());
}

bool TTaskManager::stopping() const
{
    return (m_stopRequested && m_stopRequested->load()) || m_run.Closing.load();
}

void TTaskManager::start()
{
    m_run.TasksChanged = true;
    m_pendingHour = m_pendingTen = false;
    m_current = minuteText(m_clock.now());
}

bool TTaskManager::poll()
{
    const QString now = minuteText(m_clock.now());
    // The whole minute is compared, so a clock set forward or back by whole
    // hours still counts as a new minute.
    if (now == m_current)
        return false;
    const bool dayChanged = now.left(8) != m_current.left(8);
    const bool hourChanged = now.mid(8, 2) != m_current.mid(8, 2);
    const bool tensChanged = now[10] != m_current[10];
    if (dayChanged || hourChanged || (tensChanged && m_pendingHour) || m_pendingTen)
        m_run.TasksChanged = true;
    m_current = now;
    if (m_run.TasksChanged)
        TaskPass();
    return true;
}

void TTaskManager::updatePending(const QString &passTime)
{
    // Every reminder of this hour that is still waiting counts, not only the
    // first one in table order: a later row must not wait for the next
    // ten-minute pass because another row of the hour came first.
    TTasksStore tasks(m_connection);
    const std::optional<QStringList> waiting =
            tasks.unfiredTimesBetween(passTime, passTime.left(10) + QStringLiteral("59"));
    if (!waiting)
        return;
    for (const QString &time : *waiting) {
        if (!ReminderRules::ParseTaskDateTime(time))
            continue;
        m_pendingHour = true;
        if (time[10] == passTime[10])
            m_pendingTen = true;
    }
}

void TTaskManager::TaskPass()
{
    m_run.TaskFiring = true;
    m_run.TasksChanged = false;
    m_pendingHour = m_pendingTen = false;

    TTasksStore tasks(m_connection);
    if (!tasks.hasAny())
        return;
    if (stopping())
        return;
    if (m_run.ShowingNotes || m_run.HidingNotes || m_run.RemindersOnHold()) {
        m_run.TasksChanged = true;
        return;
    }
    const QString passTime = m_current;
    updatePending(passTime);

    const std::optional<QList<TTaskRow>> due = tasks.rowsDueBy(passTime);
    if (!due) {
        // The table could not be read (another connection writing): again
        // at the next minute.
        m_run.TasksChanged = true;
        return;
    }
    for (TTaskRow row : *due) {
        if (stopping())
            break;
        // A due time that is not twelve digits is no minute at all: the row
        // stays as it is and is never fired.
        if (!ReminderRules::ParseTaskDateTime(row.TaskDateTime))
            continue;
        if (!row.Executed) {
            FireTask(row);
            // The row goes at once (one write instead of marking it fired and
            // then deleting it); should the delete fail, it is marked, and the
            // next pass or start-up removes it. A reminder fires once.
            if (!tasks.deleteRow(row.rowId))
                tasks.markExecuted(row.rowId);
            m_clock.sleepMs(FiredPauseMs);
            continue;
        }
        tasks.deleteRow(row.rowId);
    }
}

void TTaskManager::FireTask(const TTaskRow &task)
{
    if (stopping())
        return;
    m_run.TaskFiring = true;
    const bool locked = m_run.tryLockNotesPass();

    TNotesStore notes(m_connection);
    const std::optional<TNoteRow> note = notes.readRow(task.UniqueID);
    if (note) {
        notes.setHasTask(task.UniqueID, false);
        if (note->HasTask) {
            int count = m_run.TaskNoteCount.load();
            while (count > 0 && !m_run.TaskNoteCount.compare_exchange_weak(count, count - 1)) { }
        }
        // The order is fixed: program, popup, e-mail.
        const QString program = task.ExecProgram.trimmed();
        if (task.DoExecProgram && !program.isEmpty() && m_actions.execProgram)
            m_actions.execProgram(program);
        if (task.DoRemind && m_actions.popupNote) {
            m_actions.popupNote(task.UniqueID);
            m_clock.sleepMs(PopupPauseMs);
        }
        if (task.DoSendEMail && m_actions.sendEMail) {
            const QString body = NoteBodyLines(note->RVFData).join(u'\n');
            m_actions.sendEMail(task.EMailTo, task.EMailSubject, body);
            m_clock.sleepMs(MailPauseMs);
        }
    }
    if (locked)
        m_run.NotesPassLock.unlock();
}

// --- TTaskManagerThread -------------------------------------------------------

TTaskManagerThread::TTaskManagerThread(const QString &databaseFile, TRunState &run, TClock &clock,
                                       TTaskActions actions, QObject *parent)
    : QThread(parent)
    , m_databaseFile(databaseFile)
    , m_run(run)
    , m_clock(clock)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("ReminderThread"));
    // The popup runs on the user-interface thread (this object lives there)
    // while the reminder thread waits for it.
    if (m_actions.popupNote) {
        auto popup = m_actions.popupNote;
        m_actions.popupNote = [this, popup](const QString &uniqueId) {
            if (m_stop)
                return;
            QMetaObject::invokeMethod(
                    this,
                    [this, popup, uniqueId] {
                        if (!m_stop)
                            popup(uniqueId);
                    },
                    Qt::BlockingQueuedConnection);
        };
    }
}

TTaskManagerThread::~TTaskManagerThread()
{
    if (isRunning() && !Stop(StopWaitMs))
        wait(); // deleting a running thread would end the program
}

bool TTaskManagerThread::Stop(int waitMs)
{
    m_stop = true;
    m_wake.release();
    if (!isRunning() && !m_run.TaskThreadDone.available())
        return true;
    const QDeadlineTimer deadline(waitMs);
    while (!m_run.TaskThreadDone.tryAcquire(1, 20)) {
        // A popup the thread is waiting for runs now; it sees the stop and
        // does nothing.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (deadline.hasExpired())
            return false;
    }
    wait(1000);
    return true;
}

void TTaskManagerThread::run()
{
    {
        TWorkerConnection connection(m_databaseFile);
        if (connection.isOpen()) {
            TTaskManager manager(connection.connection(), m_run, m_clock, m_actions, &m_stop);
            manager.start();
            while (!m_stop && !m_run.Closing) {
                try {
                    if (manager.poll())
                        continue;
                } catch (...) {
                    // Background work swallows its errors and goes on.
                }
                m_wake.tryAcquire(1, PollIntervalMs);
                m_run.TaskFiring = false;
            }
        }
        m_run.TaskFiring = false;
    }
    m_run.TaskThreadDone.release();
}
