#include "reminders/uReminderRules.h"

#include "core/uRunState.h"
#include "store/uNotesStore.h"
#include "store/uTransaction.h"

namespace ReminderRules {

// A check of shape only: blanks around the address are ignored, and a domain without a dot passes.
// The empty case must leave first, because front() and back() need a character.
bool IsValidAddress(const QString &address)
{
    const QString a = address.trimmed();
    if (a.isEmpty())
        return false;
    for (const QChar edge : { a.front(), a.back() }) {
        if (edge == u'@' || edge == u'.')
            return false;
    }
    if (a.count(u'@') != 1)
        return false;
    for (const QChar c : a) {
        if (c.isSpace())
            return false;
    }
    return true;
}

// Fixed widths let ParseTaskDateTime read by position: 5 March 2024, 9:07 gives "202403050907".
// Seconds are lost.
QString FormatTaskDateTime(const QDate &date, const QTime &time)
{
    return date.toString(QStringLiteral("yyyyMMdd")) + time.toString(QStringLiteral("HHmm"));
}

std::optional<QDateTime> ParseTaskDateTime(const QString &text)
{
    if (text.size() != 12)
        return std::nullopt;
    // toInt() would also accept a sign or a leading blank, so "+5" could pass as a month without
    // this test.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // Read by position, never through the locale's date format.
    const QDate date(text.mid(0, 4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
    const QTime time(text.mid(8, 2).toInt(), text.mid(10, 2).toInt());
    // Twelve digits can still name no real day or time: "202402301200" asks for 30 February and is
    // refused.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

} // namespace ReminderRules

TReminderRecords::TReminderRecords(const TStoreConnection &connection, TRunState &run)
    : m_connection(connection), m_run(run)
{
}

TReminderForm TReminderRecords::open(const QString &uniqueId, const QDateTime &now,
                                     const QString &lastAddress)
{
    m_uniqueId = uniqueId;
    m_found.reset();
    m_readFailed = false;
    TReminderForm form;
    form.date = now.date();
    form.time = QTime(now.time().hour(), now.time().minute());
    form.emailTo = lastAddress;

    TNotesStore notes(m_connection);
    const TStoreResult<std::optional<TNoteRow>> note = notes.readRow(uniqueId);
    // A reminder that cannot be read is not a missing one: saving the form
    // would then add a second reminder beside it, so saving is refused.
    m_readFailed = !note.ok();
    m_hasTask = note.ok() && *note && (*note)->HasTask;
    if (!m_hasTask) {
        form.remind = true;
        return form;
    }
    const TStoreResult<std::optional<TTaskRow>> task =
            TTasksStore(m_connection).findByNote(uniqueId);
    if (!task.ok()) {
        m_readFailed = true;
        return form;
    }
    m_found = *task;
    if (!m_found) {
        // The flag promised a reminder the table does not hold; a flag
        // that cannot be cleared now is found again at the next opening.
        ignoreStoreResult(notes.setHasTask(uniqueId, false));
        m_hasTask = false;
        return form;
    }
    form.remind = m_found->DoRemind;
    form.sendEMail = m_found->DoSendEMail;
    form.execProgram = m_found->DoExecProgram;
    form.subject = m_found->EMailSubject;
    form.emailTo = m_found->EMailTo;
    form.program = m_found->ExecProgram;
    if (const std::optional<QDateTime> due =
                ReminderRules::ParseTaskDateTime(m_found->TaskDateTime)) {
        form.date = due->date();
        form.time = due->time();
    }
    return form;
}

std::optional<QString> TReminderRecords::lastAddressAfterSave(const TReminderForm &form)
{
    if (!ReminderRules::IsValidAddress(form.emailTo))
        return std::nullopt;
    return form.emailTo.trimmed();
}

TReminderRecords::SaveResult TReminderRecords::save(TReminderForm &form)
{
    if (m_readFailed)
        return SaveResult::StoreFailed;
    if (form.sendEMail && !ReminderRules::IsValidAddress(form.emailTo))
        return SaveResult::BadAddress;
    form.program = form.program.trimmed();
    if (form.program.isEmpty())
        form.execProgram = false;
    const bool hasTask = form.remind || form.sendEMail || form.execProgram;

    // The flag and the row change together, so HasTask never promises a
    // reminder that is not there.
    TTransaction transaction(m_connection);
    TNotesStore notes(m_connection);
    TTasksStore tasks(m_connection);
    bool appended = false, deleted = false;
    std::optional<TTaskRow> stored;
    if (!transaction.isActive())
        return SaveResult::StoreFailed;
    if (!notes.setHasTask(m_uniqueId, hasTask))
        return SaveResult::StoreFailed;

    if (hasTask) {
        TTaskRow row = m_found.value_or(TTaskRow());
        row.UniqueID = m_uniqueId;
        row.TaskDateTime = ReminderRules::FormatTaskDateTime(form.date, form.time);
        row.DoRemind = form.remind;
        row.DoSendEMail = form.sendEMail;
        row.DoExecProgram = form.execProgram;
        row.Executed = false;
        if (form.sendEMail) {
            row.EMailTo = form.emailTo;
            row.EMailSubject = form.subject;
        }
        if (form.execProgram)
            row.ExecProgram = form.program;
        if (m_found) {
            const TStoreResult<bool> written = tasks.updateUnfired(row);
            if (!written)
                return SaveResult::StoreFailed;
            if (!*written) {
                // The reminder went off while the dialog was open (the
                // reminder thread took the row first). Nothing is saved; the
                // next save sets the form as a new reminder.
                transaction.rollback();
                m_found.reset();
                m_hasTask = false;
                return SaveResult::FiredMeanwhile;
            }
        } else {
            if (!tasks.append(row))
                return SaveResult::StoreFailed;
            appended = true;
        }
        stored = row;
    } else if (m_found) {
        if (!tasks.deleteRow(m_found->rowId))
            return SaveResult::StoreFailed;
        deleted = true;
    }
    if (!transaction.commit())
        return SaveResult::StoreFailed;
    m_found = stored;

    m_hasTask = hasTask;
    if (appended) {
        // Counts notes with a reminder: never more than there are notes.
        if (m_run.TaskNoteCount.load() < notes.count())
            ++m_run.TaskNoteCount;
    } else if (deleted) {
        int count = m_run.TaskNoteCount.load();
        while (count > 0 && !m_run.TaskNoteCount.compare_exchange_weak(count, count - 1)) { }
    }
    m_run.TasksChanged = true;
    return SaveResult::Saved;
}

QStringList TReminderRecords::addressBook() const
{
    return TTasksStore(m_connection).addressBook();
}
