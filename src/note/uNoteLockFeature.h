#pragma once

#include "note/uNoteFeatureHost.h"
#include "note/uNoteLock.h"

#include <QPointer>
#include <QString>

class QDialog;
class TNotePersistence;
struct TNoteContext;

// Locking a note behind a password: the lock and unlock dialogs, the row's
// LockData, and what a locked note refuses. A locked note shows only its
// title bar with the lock icon until the same password is given again; its
// text stays out of sight and unchanged (no reminder, find, print or link
// into it). The rules of the password are NoteLock's.
class TNoteLockFeature
{
public:
    TNoteLockFeature(INoteFeatureHost &note, TNoteContext &context, TNotePersistence &row);
    TNoteLockFeature(const TNoteLockFeature &) = delete;
    TNoteLockFeature &operator=(const TNoteLockFeature &) = delete;

    bool isLocked() const { return NoteLock::isLocked(m_lockData); }
    // The LockData of the row the note was opened from.
    void setLockData(const QString &lockData) { m_lockData = lockData.trimmed(); }
    // The open lock or unlock dialog (null when none is open).
    QDialog *dialog() const { return m_dialog; }
    // Whether the lock lets a command run now.
    bool allows(TNoteCommand command) const;

    // Ask for a password and write the lock, or take it off; false when the
    // user cancelled, the row could not be written (the user is told) or
    // the note went away meanwhile.
    bool lock();
    bool unlock();
    // The menu's "Lock": locks an unlocked note, unlocks a locked one.
    void toggle();
    // A click on the lock icon or a double click on a locked note's title.
    void unlockFromTitle();

private:
    // Runs a lock dialog modally: a pinned note leaves the top for the time
    // of the dialog. False when the note went away meanwhile.
    bool runModal(QDialog *dialog, int *result);

    INoteFeatureHost &m_note;
    TNoteContext &m_ctx;
    TNotePersistence &m_row;
    QString m_lockData = QString::fromLatin1(NoteLock::Unlocked);
    QPointer<QDialog> m_dialog;
};
