#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

class TData;
class TClock;

// The geometry and flags a note window writes back into its row.
struct TNotePlacement {
    int left = 0, top = 0, right = 0, bottom = 0;
    int fullHeight = 0, fullWidth = 0; // WPM_H / WPM_W, 0 when not minimized
};

// Rules that keep note rows, reminder rows, recycle-bin rows and the data
// module's counters consistent. Every deletion of a note row goes through
// DeleteNoteRow, so the counters follow whoever deletes a note.
class TNoteRecords : public QObject
{
    Q_OBJECT
public:
    explicit TNoteRecords(TData &data, TClock &clock, QObject *parent = nullptr);

    // "yyyymmddhhnnsszz" cut to 16 characters.
    static QString FormatUniqueID(const QDateTime &time);
    // A new identity from the clock, never equal to the last one made in
    // this run (waits for the clock to move on). The time it was made from
    // is returned through madeAt.
    QString MakeUniqueID(QDateTime *madeAt = nullptr);

    // Appends the row of a new note in the given group with the new-row
    // values; the caller then raises the group's member count.
    bool AppendNewNoteRow(const QString &uniqueId, const QDateTime &created, int groupId, quintptr windowHandle);

    void DeleteExecutedTasks();
    // The per-run clean-up of the Notes table and the counting of notes with
    // reminders and locked notes. False when the table could not be cleaned.
    bool ResetNoteFlags();

    // Deletes a note row after lowering the counters it contributes to.
    bool DeleteNoteRow(const QString &uniqueId);

    void AdjustGroupMemberCount(int groupId, int delta);

    // Copies a note row into the recycle bin with the deletion time.
    bool CopyNoteToRecycleBin(const QString &uniqueId);
    // Keeps only the newest NotesToKeepInRecycleBin recycled notes.
    void TrimRecycleBin();

    bool OpenGroupsTable();
    bool OpenRecycledTable();

    int NoteCount() const;

signals:
    // A group's member count changed: the Control Panel reads fresh counts
    // and the search window's group list is stale.
    void groupCountsChanged();

private:
    TData &m_data;
    TClock &m_clock;
};
