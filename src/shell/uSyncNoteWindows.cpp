#include "shell/uSyncNoteWindows.h"

#include "appearance/uSkinsAndGroupsData.h"
#include "note/fNote.h"
#include "note/uNoteRegistry.h"
#include "note/uNoteWindow.h"
#include "shell/fMain.h"
#include "store/uNoteRecords.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QSemaphore>

#include <algorithm>
#include <memory>

namespace {
// The open window of a note, or nullptr; a window closed and waiting for
// its deferred deletion does not count.
TfrmNote *openWindow(const QString &uniqueId)
{
    auto *note = dynamic_cast<TfrmNote *>(NoteRegistry::findNote(uniqueId));
    if (!note || note->isClosing() || !note->isVisible())
        return nullptr;
    return note;
}

bool hasOpenDialog(const QWidget *window)
{
    const QList<QDialog *> dialogs = window->findChildren<QDialog *>();
    return std::any_of(dialogs.cbegin(), dialogs.cend(),
                       [](const QDialog *dialog) { return dialog->isVisible(); });
}
} // namespace

// --- TSyncNoteWindows --------------------------------------------------------

TSyncNoteWindows::TSyncNoteWindows(TNoteRecords &records, TSkinsAndGroupsData &skins,
                                   TDudodiRedurMainForm &mainForm, QObject *parent)
    : QObject(parent), m_records(records), m_skins(skins), m_mainForm(mainForm)
{
    m_countsChanged.setSingleShot(true);
    m_countsChanged.setInterval(0);
    connect(&m_countsChanged, &QTimer::timeout, this, [this] {
        emit m_records.groupCountsChanged();
        emit m_records.recycledChanged();
    });
}

void TSyncNoteWindows::saveOpenNotes()
{
    // Only the text typed since the last save is written: the Control Panel
    // stays open and nothing else of the notes changes.
    for (INoteWindow *note : NoteRegistry::all()) {
        if (note->hasUnsavedChanges())
            note->noteSave();
    }
}

void TSyncNoteWindows::saveNote(const QString &uniqueId)
{
    if (INoteWindow *note = NoteRegistry::findNote(uniqueId); note && note->hasUnsavedChanges())
        note->noteSave();
}

void TSyncNoteWindows::noteChanged(const TSyncNoteChange &change)
{
    switch (change.kind) {
    case TSyncNoteChange::Kind::Changed:
        reload(change.uniqueId);
        break;
    case TSyncNoteChange::Kind::Added:
        openAdded(change.uniqueId);
        break;
    case TSyncNoteChange::Kind::Removed:
        closeRemoved(change.uniqueId);
        break;
    }
    m_countsChanged.start();
}

void TSyncNoteWindows::reload(const QString &uniqueId)
{
    TfrmNote *note = openWindow(uniqueId);
    // Typed since the sync wrote the row: the window keeps its text, and
    // the next run finds the note changed on both sides and keeps both. A
    // dialog of the note (lock, reminder, e-mail) would be cancelled by
    // closing it: that note too waits for the next run.
    if (!note || note->hasUnsavedChanges() || hasOpenDialog(note))
        return;
    // The row is the truth: the window goes without writing anything and
    // opens again from it, with its text, group looks, place and lock.
    note->closeWithoutWriting();
    if (note->isVisible())
        return;
    delete note;
    NoteWindows::openRestored(m_mainForm.noteContext(), uniqueId);
}

void TSyncNoteWindows::openAdded(const QString &uniqueId)
{
    if (NoteRegistry::findNote(uniqueId))
        return;
    const std::optional<TNoteRow> row = m_records.readNoteRow(uniqueId);
    if (!row)
        return;
    // A note comes up as it would at the next start: when its group shows
    // then (or its group is gone). The place is its row's, moved onto this
    // screen when it would be off it.
    const std::optional<TGroupRecord> group = m_skins.groupById(row->SkinID);
    if (group && !group->ShowOnStartup)
        return;
    NoteWindows::openRestored(m_mainForm.noteContext(), *row);
}

void TSyncNoteWindows::closeRemoved(const QString &uniqueId)
{
    TfrmNote *note = openWindow(uniqueId);
    if (!note)
        return;
    // The row is in the recycle bin already, with the text the sync saved.
    // What was typed since then is not dropped: that window goes on as a new
    // note holding it (or, should no row be made, stays open with it).
    if (note->hasUnsavedChanges()) {
        note->keepAsNewNote();
        return;
    }
    note->closeWithoutWriting();
}

// --- TSyncLocalNotesBridge ---------------------------------------------------

TSyncLocalNotesBridge::TSyncLocalNotesBridge(QObject *receiver, THandlers handlers)
    : m_receiver(receiver), m_handlers(std::move(handlers))
{
}

TSyncLocalNotesBridge::TSyncLocalNotesBridge(TSyncNoteWindows *windows)
    : TSyncLocalNotesBridge(
            windows,
            { [windows] { windows->saveOpenNotes(); },
              [windows](const QString &uniqueId) { windows->saveNote(uniqueId); },
              [windows](const TSyncNoteChange &change) { windows->noteChanged(change); } })
{
}

void TSyncLocalNotesBridge::saveOpenNotes()
{
    callAndWait([this] { m_handlers.saveOpenNotes(); });
}

void TSyncLocalNotesBridge::saveNote(const QString &uniqueId)
{
    callAndWait([this, uniqueId] { m_handlers.saveNote(uniqueId); });
}

void TSyncLocalNotesBridge::noteChanged(const TSyncNoteChange &change)
{
    const std::lock_guard lock(m_mutex);
    if (!m_receiver)
        return;
    // Posted to the receiver: dropped with it should it go first.
    QMetaObject::invokeMethod(
            m_receiver, [this, change] { m_handlers.noteChanged(change); }, Qt::QueuedConnection);
}

bool TSyncLocalNotesBridge::callAndWait(std::function<void()> work)
{
    struct TCall
    {
        QSemaphore done;
        std::atomic<bool> abandoned { false };
    };
    const auto call = std::make_shared<TCall>();
    {
        // Posting and holdOff() exclude each other: once holdOff() has
        // returned, nothing more is posted for the waiting thread to run.
        const std::lock_guard lock(m_mutex);
        if (!m_receiver || m_holdOff > 0)
            return false;
        // Not a blocking queued call: this thread has to be able to give up
        // waiting when the user-interface thread starts waiting for it.
        QMetaObject::invokeMethod(
                m_receiver,
                [call, work = std::move(work)] {
                    if (!call->abandoned)
                        work();
                    call->done.release();
                },
                Qt::QueuedConnection);
    }
    const QDeadlineTimer deadline(SaveWaitMs);
    while (!call->done.tryAcquire(1, 20)) {
        if (m_holdOff > 0 || deadline.hasExpired()) {
            call->abandoned = true;
            return false;
        }
    }
    return true;
}

void TSyncLocalNotesBridge::holdOff()
{
    const std::lock_guard lock(m_mutex);
    ++m_holdOff;
}

void TSyncLocalNotesBridge::allowWaits()
{
    const std::lock_guard lock(m_mutex);
    if (m_holdOff > 0 && !m_detached)
        --m_holdOff;
}

void TSyncLocalNotesBridge::detach()
{
    const std::lock_guard lock(m_mutex);
    ++m_holdOff;
    m_detached = true;
    m_receiver = nullptr;
}
