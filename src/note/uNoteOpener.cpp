/*
 * Creates note windows, either with a new row or from a stored one. Each path makes a TfrmNote and
 * runs initNew() or initRestored() on it; on success CreationFinished is queued to the note, on
 * failure the window is destroyed and the caller gets nullptr. Both paths set the session's
 * current group before the group's looks are applied, and store the window's handle in the row
 * before they succeed. The NoteWindows functions use a temporary TNoteOpener, so nothing queued
 * here may refer to the opener itself.
 */
#include "note/uNoteOpener.h"

#include "appearance/uSkinsAndGroupsData.h"
#include "note/fNote.h"
#include "note/uNoteEditor.h"
#include "note/uNoteFrame.h"
#include "note/uNoteGeometry.h"
#include "note/uNoteHost.h"
#include "store/uNoteRecords.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTextDocument>

namespace {
QList<QRect> screenRects()
{
    QList<QRect> rects;
    for (QScreen *s : QGuiApplication::screens())
        rects << s->geometry();
    return rects;
}

QRect primaryScreenRect()
{
    // Without a primary screen a fixed rectangle stands in, so the placing below always has an
    // area to work with.
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}
} // namespace

TfrmNote *TNoteOpener::openNew(int groupId)
{
    auto *note = new TfrmNote(m_ctx, groupId, true);
    if (const TStoreResult<void> created = initNew(*note); !created) {
        // A window without a row would take typing that is never saved.
        const TStoreError error = created.error();
        discard(note);
        if (m_ctx.host)
            m_ctx.host->noteCreateFailed(error);
        return nullptr;
    }
    finishQueued(note);
    return note;
}

TfrmNote *TNoteOpener::openRestored(const QString &uniqueId)
{
    const std::optional<TNoteRow> row = m_ctx.records.readNoteRow(uniqueId);
    if (!row) {
        // The row could not be read, so no window will stand for it. Clearing the handle is only
        // an attempt: its result is ignored because the caller gets nullptr either way.
        ignoreStoreResult(m_ctx.records.setWindowHandle(uniqueId, 0));
        return nullptr;
    }
    return openRestored(*row);
}

TfrmNote *TNoteOpener::openRestored(const TNoteRow &row)
{
    // Group 0 is only a start; initRestored() takes the real group from the row.
    auto *note = new TfrmNote(m_ctx, 0, false);
    if (!initRestored(*note, row)) {
        ignoreStoreResult(m_ctx.records.setWindowHandle(row.UniqueID, 0));
        discard(note);
        return nullptr;
    }
    finishQueued(note);
    return note;
}

void TNoteOpener::discard(TfrmNote *note)
{
    // Set before the delete, so code reached during the destruction finds the note already
    // closing.
    note->m_closing = true;
    delete note;
}

void TNoteOpener::finishQueued(TfrmNote *note)
{
    // The note is the context object, so the call is dropped if the note is destroyed before the
    // event loop gets to it.
    QMetaObject::invokeMethod(
            note, [note] { note->noteNotify(TNoteNotify::CreationFinished); },
            Qt::QueuedConnection);
}

TStoreResult<void> TNoteOpener::initNew(TfrmNote &note)
{
    TThisNote &t = note.m_ctl.state();
    const QRect panelScreen = m_ctx.host ? m_ctx.host->controlPanelScreen() : QRect();
    // The Control Panel's screen is used only with two or more screens and a valid rectangle from
    // the host. With one screen, or no host, the note opens on the primary one.
    const QRect screen = (QGuiApplication::screens().size() >= 2 && panelScreen.isValid())
            ? panelScreen
            : primaryScreenRect();
    t.Deleted = t.Minimized = t.OnTop = t.Modified = false;
    m_ctx.session.setCurrentGroup(t.GroupID);

    // The handle must exist first because it is written into the new row.
    note.createWindowHandle();
    // The identity is made with the row: one taken meanwhile gets another.
    if (TStoreResult<void> appended = note.m_persistence.appendNewRow(note.m_handle); !appended)
        return appended;
    // From here text changes count as typing, and forgetWindow() no longer touches the row.
    note.m_persistence.setLoaded();

    note.ApplyGroup(t.GroupID, false);
    // When the group is not found, both sides fall back to DefaultSide.
    const std::optional<TGroupRecord> group = m_ctx.skins.groups().groupById(t.GroupID);
    const QSize size(NoteGeometry::GroupWidth(group ? group->Width : NoteGeometry::DefaultSide),
                     NoteGeometry::GroupHeight(group ? group->Height : NoteGeometry::DefaultSide));
    note.setNoteRect(QRect(NoteGeometry::CentredOn(screen, size), size));
    note.m_editor->setFocus();

    // Counted only once the row exists, so a failed creation leaves the group's count as it was.
    note.m_persistence.countInGroup();
    if (group && group->StayOnTop)
        note.pin();
    note.watchTyping();
    return {};
}

bool TNoteOpener::initRestored(TfrmNote &note, const TNoteRow &row)
{
    TThisNote &t = note.m_ctl.state();
    t.NoteID = row.UniqueID;
    t.GroupID = quint16(row.SkinID);
    m_ctx.session.setCurrentGroup(row.SkinID);
    // Given to the lock before isLocked() is asked below, since that answer decides whether the
    // note opens collapsed.
    note.m_lock.setLockData(row.LockData);

    t.Placement = NoteGeometry::RestoredRect(row.WP_L, row.WP_T, row.WP_R, row.WP_B,
                                             primaryScreenRect(), screenRects());
    note.ApplyGroup(t.GroupID, false);

    QRect placement = t.Placement;
    const bool locked = note.isLocked();
    // A locked note shows no text: it opens collapsed even when its row
    // says otherwise (a row written by hand or by an older copy).
    if (row.Minimized || locked) {
        t.Minimized = true;
        // FullPlacement is what the note expands to. A minimized row keeps the open size apart in
        // WPM_W and WPM_H; any other row's own place is already the full one. A locked note
        // restored at 200 by 150 keeps those numbers here while its window gets CollapsedHeight.
        t.FullPlacement = row.Minimized
                ? QRect(placement.topLeft(),
                        NoteGeometry::ExpandedSize(row.WPM_W, row.WPM_H, placement.width()))
                : placement;
        placement.setHeight(NoteGeometry::CollapsedHeight);
        note.m_frame->setCollapsed(true, locked);
        note.applySizeLimits(true);
    }
    note.setNoteRect(placement);
    // A row whose place is no place at all (the program put the note in
    // the middle) is written anew.
    const bool rowPlaced =
            row.WP_R > 0 && row.WP_B > 0 && row.WP_R > row.WP_L && row.WP_B > row.WP_T;
    const QPoint rowTopLeft(row.WP_L, row.WP_T);
    // The row's own corner is kept when this screen forced the note elsewhere. If the row says
    // 2500,100 and the note was put at 800,100, the controller is told 2500,100.
    if (m_ctx.sharedWithOtherScreens && rowPlaced && t.Placement.topLeft() != rowTopLeft)
        note.m_ctl.keepRowPlace(rowTopLeft);
    note.createWindowHandle();
    // Fails before show(), so a note whose handle cannot be stored is never seen.
    if (!note.m_persistence.setWindowHandle(note.m_handle))
        return false;

    note.m_frame->setReminderShown(row.HasTask, t.Minimized);
    note.m_frame->setLocked(locked, t.Minimized);
    if (row.StayOnTop)
        note.pin();

    // The text is loaded before the event loop runs again, so the window
    // is first painted with it: a "Loading data..." placeholder set here
    // would never reach the screen, and its layout cost every note's show.
    note.show();
    note.m_persistence.loadDocumentData(row.RVFData);
    // Marked only after the text is in, so loading it is not taken for typing.
    note.m_persistence.setLoaded();
    // Needs the loaded text, so it comes after loadDocumentData(). A locked note is left out
    // because its first line would show in the header.
    if (t.Minimized && !locked)
        note.m_frame->header()->setText(note.m_editor->firstItemText());
    note.m_editor->setFocus();
    note.watchTyping();
    return true;
}

INoteWindow *NoteWindows::openNew(TNoteContext &context, int groupId)
{
    return TNoteOpener(context).openNew(groupId);
}

INoteWindow *NoteWindows::openRestored(TNoteContext &context, const QString &uniqueId)
{
    return TNoteOpener(context).openRestored(uniqueId);
}

INoteWindow *NoteWindows::openRestored(TNoteContext &context, const TNoteRow &row)
{
    return TNoteOpener(context).openRestored(row);
}
