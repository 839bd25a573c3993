#pragma once

#include "store/uGroupsStore.h"
#include "store/uNotesStore.h"
#include "store/uStoreConnection.h"
#include "store/uSyncStateStore.h"
#include "store/uTasksStore.h"
#include "sync/uSyncNoteFile.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class TClock;
class TRunState;

// A note of this database as the sync compares it.
struct TSyncLocalNote
{
    TNoteRow row;
    TSyncNoteContent content;
    QString hash;
};

// The local side of a sync run: reads the notes as sync content and writes
// what came from the server, each note with its state row in one
// transaction, under the pass lock, keeping the counters the program shows.
class TSyncLocal
{
public:
    // What a write did when it did not fail.
    enum class Outcome { Done, ChangedMeanwhile };

    TSyncLocal(const TStoreConnection &connection, TRunState &run, TClock &clock,
               const QString &serverKey, int keepInRecycleBin, int defaultGroupId);

    // Reads the groups; false when they cannot be read.
    bool load();
    std::optional<QHash<QString, TSyncLocalNote>> readAll() const;
    std::optional<TSyncLocalNote> read(const QString &uniqueId) const;
    // The group a note from elsewhere joins: by name, then skin folder, then
    // number, then the default group.
    int groupFor(const TSyncNoteContent &content) const;
    // The group whose folder name is this (a Markdown file made elsewhere).
    int groupForFolder(const QString &folderName) const;
    // The content as it would be stored here: the group as this database
    // has it, so that the same note compares equal on both computers.
    TSyncNoteContent localized(const TSyncNoteContent &content) const;
    // A note identity not used here yet.
    QString newUniqueId() const;
    QDateTime now() const;

    // A note new here (with the identity in content). On success, state
    // (when given) holds the hash of the note as it is now stored and is
    // written.
    TStoreResult<void> add(const TSyncNoteContent &content, TSyncStateRow *state);
    // A note changed elsewhere; nothing happens when the note's hash is no
    // longer expectedHash (it was changed here meanwhile).
    TStoreResult<Outcome> replace(const TSyncNoteContent &content, const QString &expectedHash,
                                  TSyncStateRow &state);
    // A note deleted elsewhere goes into the recycle bin, unless it changed here.
    TStoreResult<Outcome> recycle(const QString &uniqueId, const QString &expectedHash);

    TSyncStateStore &state() { return m_state; }

private:
    TSyncNoteContent contentOf(const TNoteRow &row, const QList<TTaskRow> &tasks) const;
    TNoteRow rowOf(const TSyncNoteContent &content) const;
    bool writeReminders(const QString &uniqueId, const QList<TSyncReminder> &reminders);
    // Reads the note back and records its hash in state.
    TStoreResult<void> recordState(const QString &uniqueId, TSyncStateRow &state);

    TStoreConnection m_connection;
    TRunState &m_run;
    TClock &m_clock;
    TSyncStateStore m_state;
    int m_keepInRecycleBin;
    int m_defaultGroupId;
    QList<TGroupRecord> m_groups;
};
