#include "shell/uNotePasses.h"

#include "appearance/uSkinsAndGroupsData.h"
#include "note/uNoteContext.h"
#include "note/uNotePrint.h"
#include "note/uNoteRegistry.h"
#include "note/uNoteWindow.h"
#include "store/uData.h"
#include "store/uNoteRecords.h"
#include "store/uTransaction.h"

namespace {
int groupOf(const QString &which)
{
    bool ok = false;
    const int id = which.trimmed().toInt(&ok);
    return ok ? id : 0;
}
} // namespace

TNotePasses::TNotePasses(TData &data, TNoteRecords &records, TNoteContext &context)
    : m_data(data), m_records(records), m_context(context)
{
}

bool TNotePasses::hasNotes() const
{
    return m_records.noteCount() > 0;
}

QList<TNotePasses::Row> TNotePasses::rows() const
{
    QList<Row> list;
    for (const TNotePassRow &row : m_records.passRows())
        list << Row { row.id, row.handle, row.group, row.dontHide };
    return list;
}

void TNotePasses::ShowNotes(const QString &which)
{
    if (!hasNotes() || m_context.run.ShowingNotes || m_context.run.Closing)
        return;
    m_context.run.StopShowing = false;
    m_context.run.ShowingNotes = true;

    const bool all = which == QLatin1String("ALL");
    const bool onStartup = which == QLatin1String("ONSTARTUP");
    TNoteShowFilter filter;
    if (onStartup)
        filter.kind = TNoteShowFilter::Kind::OnStartup;
    else if (!all)
        filter = { TNoteShowFilter::Kind::Group, groupOf(which) };
    const quintptr activeBefore = m_context.session.activeNoteWindow();
    bool stopped = false;
    {
        TNotesPassGuard lock(m_context.run);
        // The notes' groups do not change while the pass runs: each group is
        // looked up once, not once per note.
        const TGroupLookupCache groups(m_context.skins);
        {
            // A note that opens writes only its window handle into its row;
            // those writes go to disk together rather than one sync per note.
            // No text is written here, and the transaction ends before any
            // note is closed below, so a failed commit costs no one a save.
            TTransaction handles(m_data.connection());
            // The rows of the notes to open are read together, each note
            // opening with its own rather than reading it again.
            for (const TNoteRow &row : m_records.showRows(filter)) {
                if (m_context.run.StopShowing) {
                    stopped = true;
                    break;
                }
                if (INoteWindow *open = NoteRegistry::findNote(row.UniqueID)) {
                    open->bringUp();
                    continue;
                }
                NoteWindows::openRestored(m_context, row);
            }
            // Open notes are found by their identity; a handle that did not
            // reach the disk is set again when its note is next shown.
            ignoreStoreResult(handles.commit());
        }
        if (!stopped) {
            if (INoteWindow *previous = NoteRegistry::find(activeBefore))
                previous->activate();
            m_context.run.ShowingNotes = false;
            if (!all && !onStartup && m_data.GeneralSettings.HideOthers)
                HideNotes(which, nullptr);
        }
    }
    m_context.run.StopShowing = false;
    m_context.run.ShowingNotes = false;
}

void TNotePasses::HideNotes(const QString &which, QObject *caller)
{
    if (m_beforeHide)
        m_beforeHide();
    m_context.session.restartCascade();
    if (!hasNotes() || m_context.run.HidingNotes)
        return;
    m_context.run.StopShowing = true;
    m_context.run.HidingNotes = true;
    // A note's print dialog would keep its note from closing.
    NotePrint::closeOpenDialog();

    enum class Mode { All, OneGroup, OtherGroups };
    const Mode mode = which == QLatin1String("ALL") ? Mode::All
                                                    : (caller ? Mode::OneGroup : Mode::OtherGroups);
    const int group = mode == Mode::All ? 0 : groupOf(which);
    {
        // Each note commits its own close: a note whose write fails stays
        // open, and the notes closed before it are on disk already.
        TNotesPassGuard lock(m_context.run);
        for (const Row &row : rows()) {
            INoteWindow *note = NoteRegistry::findNote(row.id);
            if (!note)
                continue;
            bool close = false;
            switch (mode) {
            case Mode::All:
                close = !row.dontHide || m_context.run.Closing;
                break;
            case Mode::OneGroup:
                close = row.group == group;
                break;
            case Mode::OtherGroups:
                close = row.group != group;
                break;
            }
            if (close)
                note->noteHide();
        }
    }
    m_context.run.HidingNotes = false;
}

void TNotePasses::SaveNotes()
{
    if (!hasNotes() || m_context.run.HidingNotes)
        return;
    NotePrint::closeOpenDialog();
    // Each note commits its own save: a note whose write fails stays marked
    // modified and is saved again next time, the others are on disk already.
    for (const Row &row : rows()) {
        if (INoteWindow *note = NoteRegistry::findNote(row.id))
            note->noteSave();
    }
}
