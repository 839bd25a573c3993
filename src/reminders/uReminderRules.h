#pragma once

#include "store/uStoreConnection.h"
#include "store/uTasksStore.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

class TRunState;

namespace ReminderRules {
// A recipient address the program accepts: after trimming, not empty,
// neither starting nor ending with "@" or ".", exactly one "@", no blank.
bool IsValidAddress(const QString &address);
// "yyyymmddhhnn" of a date and a time.
QString FormatTaskDateTime(const QDate &date, const QTime &time);
// The minute of a stored due time: twelve digits of a real date and time.
std::optional<QDateTime> ParseTaskDateTime(const QString &text);
} // namespace ReminderRules

// What the reminder dialog shows and the user edits.
struct TReminderForm
{
    QDate date;
    QTime time;
    bool remind = false;
    bool sendEMail = false;
    bool execProgram = false;
    QString emailTo;
    QString subject;
    QString program;
};

// The reminder of one note as the dialog reads and writes it: the note's
// HasTask and its one task row. No widgets, so the rules can be tried
// against a real database file.
class TReminderRecords
{
public:
    TReminderRecords(const TStoreConnection &connection, TRunState &run);

    // Reads the note's reminder. A note marked as having a reminder without
    // a task row is repaired (HasTask cleared at once) and opens as one
    // without a reminder, except that "Popup on screen" starts cleared. A
    // note or reminder that cannot be read opens the same way, is left as
    // it is, and refuses to be saved (StoreFailed).
    TReminderForm open(const QString &uniqueId, const QDateTime &now, const QString &lastAddress);
    bool taskFound() const { return m_found.has_value(); }

    enum class SaveResult {
        Saved,
        BadAddress, // e-mail is on and the address fails the check: nothing saved
        StoreFailed, // the database refused: nothing saved
        // The reminder fired while the form was open: nothing saved; saving
        // again sets the form as a new reminder.
        FiredMeanwhile,
    };
    // Saves the form (the program action is switched off in the form when
    // its text is blank) and tells whether the note now has a reminder.
    SaveResult save(TReminderForm &form);
    bool hasTask() const { return m_hasTask; }

    // The address to remember after a save: the typed one when it is valid,
    // whether or not the e-mail action is on.
    static std::optional<QString> lastAddressAfterSave(const TReminderForm &form);

    QStringList addressBook() const;

private:
    TStoreConnection m_connection;
    TRunState &m_run;
    QString m_uniqueId;
    std::optional<TTaskRow> m_found;
    bool m_hasTask = false;
    bool m_readFailed = false;
};
