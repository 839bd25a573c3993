#include "reminders/uTaskMgrThr.h"

#include "note/uNoteText.h"
#include "note/uNoteTextRuns.h"
#include "note/uSafeTextDocument.h"

#include "core/uRunState.h"
#include "platform/uClock.h"
#include "reminders/uReminderRules.h"
#include "store/uNotesStore.h"
#include "store/uTasksStore.h"
#include "store/uWorkerConnection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>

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
    const TStoreResult<QStringList> waiting =
            tasks.unfiredTimesBetween(passTime, passTime.left(10) + QStringLiteral("59"));
    if (!waiting) {
        // Unknown whether a reminder waits this hour: look again next minute.
        m_run.TasksChanged = true;
        return;
    }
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
    const TStoreResult<bool> any = tasks.anyRow();
    if (!any) {
        // The table could not be read: try again at the next minute rather
        // than when the hour turns.
        m_run.TasksChanged = true;
        return;
    }
    if (!*any) {
        if (!retryFiredRows())
            m_run.TasksChanged = true;
        return;
    }
    if (stopping())
        return;
    if (m_run.ShowingNotes || m_run.HidingNotes || m_run.RemindersOnHold()) {
        m_run.TasksChanged = true;
        return;
    }
    const QString passTime = m_current;
    if (!retryFiredRows())
        m_run.TasksChanged = true;
    updatePending(passTime);

    const TStoreResult<QList<TTaskRow>> due = tasks.rowsDueBy(passTime);
    if (!due) {
        // The table could not be read (another connection writing): again
        // at the next minute.
        m_run.TasksChanged = true;
        return;
    }
    for (const TTaskRow &row : *due) {
        if (stopping())
            break;
        // A due time that is not twelve digits is no minute at all: the row
        // stays as it is and is never fired.
        if (!ReminderRules::ParseTaskDateTime(row.TaskDateTime))
            continue;
        const QString what = occurrence(row);
        if (std::any_of(m_fired.cbegin(), m_fired.cend(), [&](const TFiredRow &fired) {
                return fired.rowId == row.rowId && !fired.rowGone
                        && (row.Executed || fired.occurrence == what);
            }))
            continue; // fired already; retryFiredRows() keeps trying to remove it
        if (row.Executed) {
            removeFiredRow(row, true);
            continue;
        }
        switch (FireTask(row)) {
        case TFireResult::Fired:
            removeFiredRow(m_firedRow, m_firedFlagCleared);
            m_clock.sleepMs(FiredPauseMs);
            break;
        case TFireResult::NoteGone:
            removeFiredRow(row, true);
            break;
        case TFireResult::LeftForLater:
            m_run.TasksChanged = true;
            break;
        case TFireResult::OnHold:
            m_run.TasksChanged = true;
            return;
        }
    }
}

QString TTaskManager::occurrence(const TTaskRow &row)
{
    // What the user set: the same row edited into another reminder is a new
    // occurrence and fires in its turn.
    return QStringList { row.UniqueID,
                         row.TaskDateTime,
                         QString::number(int(row.DoRemind) | int(row.DoSendEMail) << 1
                                         | int(row.DoExecProgram) << 2),
                         row.EMailTo,
                         row.EMailSubject,
                         row.ExecProgram }
            .join(QChar(0));
}

void TTaskManager::removeFiredRow(const TTaskRow &row, bool flagCleared)
{
    // The row goes at once (it was marked fired as it was taken); should the
    // delete fail, it is remembered for this run and the next minute tries
    // again. A reminder fires once.
    TTasksStore tasks(m_connection);
    const bool deleted = tasks.deleteRow(row.rowId).ok();
    if (deleted && flagCleared)
        return;
    m_fired.append({ row.rowId, occurrence(row), row.UniqueID, deleted, flagCleared });
    m_run.TasksChanged = true;
}

bool TTaskManager::retryFiredRows()
{
    TTasksStore tasks(m_connection);
    TNotesStore notes(m_connection);
    for (auto it = m_fired.begin(); it != m_fired.end();) {
        if (!it->rowGone) {
            const TStoreResult<std::optional<TTaskRow>> read = tasks.rowById(it->rowId);
            if (!read) {
                ++it;
                continue;
            }
            const std::optional<TTaskRow> &stored = *read;
            // Removed by someone else, or edited into another reminder: no
            // longer this occurrence, and its flag is no longer ours either.
            if (!stored || (!stored->Executed && occurrence(*stored) != it->occurrence)) {
                it = m_fired.erase(it);
                continue;
            }
            if (!tasks.deleteRow(it->rowId)) {
                ++it;
                continue;
            }
            it->rowGone = true;
        }
        if (!it->flagCleared) {
            // Unless the note has a new reminder by now.
            const TStoreResult<std::optional<TTaskRow>> newer = tasks.findByNote(it->uniqueId);
            if (!newer || *newer || !notes.setHasTask(it->uniqueId, false)) {
                if (newer && *newer)
                    it = m_fired.erase(it);
                else
                    ++it;
                continue;
            }
        }
        it = m_fired.erase(it);
    }
    return m_fired.isEmpty();
}

TTaskManager::TFireResult TTaskManager::FireTask(const TTaskRow &task)
{
    if (stopping())
        return TFireResult::LeftForLater;
    m_run.TaskFiring = true;
    const TNotesPassGuard passLock(m_run);

    TNotesStore notes(m_connection);
    const TStoreResult<std::optional<TNoteRow>> read = notes.readRow(task.UniqueID);
    if (!read || !*read) {
        // Only a note that is really gone makes the task an orphan; one that
        // could not be read now is tried again at the next pass.
        return read ? TFireResult::NoteGone : TFireResult::LeftForLater;
    }
    const TNoteRow &note = **read;
    // The pass read its rows before firing the ones before this; a window
    // that works on the database may have opened since.
    if (m_run.ShowingNotes || m_run.HidingNotes || m_run.RemindersOnHold())
        return TFireResult::OnHold;

    TTasksStore tasks(m_connection);
    m_firedRow = task;
    const TStoreResult<bool> taken = tasks.claimForFiring(task);
    if (taken && !*taken)
        return TFireResult::LeftForLater; // edited or removed since it was read
    if (taken) {
        // The row as the dialog may have left it just before it was taken.
        if (const std::optional<TTaskRow> stored = tasks.rowById(task.rowId).valueOr(std::nullopt))
            m_firedRow = *stored;
    }
    // A row that could not be marked (a full disk) still fires: the pass
    // remembers it, so it fires once.
    m_firedFlagCleared = notes.setHasTask(task.UniqueID, false).ok();
    if (note.HasTask) {
        int count = m_run.TaskNoteCount.load();
        while (count > 0 && !m_run.TaskNoteCount.compare_exchange_weak(count, count - 1)) { }
    }
    if (m_actions.reminderFired)
        m_actions.reminderFired(task.UniqueID);

    // The order is fixed: program, popup, e-mail.
    const TTaskRow &row = m_firedRow;
    const QString program = row.ExecProgram.trimmed();
    if (row.DoExecProgram && !program.isEmpty() && m_actions.execProgram)
        m_actions.execProgram(program);
    if (row.DoRemind && m_actions.popupNote) {
        m_actions.popupNote(row.UniqueID);
        m_clock.sleepMs(PopupPauseMs);
    }
    if (row.DoSendEMail && m_actions.sendEMail) {
        const QString body = NoteBodyLines(note.RVFData).join(u'\n');
        m_actions.sendEMail(row.EMailTo, row.EMailSubject, body);
        m_clock.sleepMs(MailPauseMs);
    }
    return TFireResult::Fired;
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
    if (m_actions.reminderFired) {
        auto fired = m_actions.reminderFired;
        m_actions.reminderFired = [this, fired](const QString &uniqueId) {
            QMetaObject::invokeMethod(
                    this,
                    [this, fired, uniqueId] {
                        if (!m_stop)
                            fired(uniqueId);
                    },
                    Qt::QueuedConnection);
        };
    }
}

TTaskManagerThread::~TTaskManagerThread()
{
    if (isRunning() && !stop(StopWaitMs))
        wait(); // deleting a running thread would end the program
}

bool TTaskManagerThread::stop(int waitMs)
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
