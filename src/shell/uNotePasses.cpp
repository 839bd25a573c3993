#include "uNotePasses.h"

#include "fNote.h"
#include "uData.h"
#include "uNoteRecords.h"
#include "uNoteRegistry.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace {
// Releases the pass lock only if it was taken: a pass that waited in vain
// goes on without it and must not release someone else's hold.
class PassLock
{
public:
    explicit PassLock(TData &data)
        : m_data(data)
        , m_taken(data.tryLockNotesPass())
    {
    }
    ~PassLock()
    {
        if (m_taken)
            m_data.NotesPassLock.unlock();
    }

private:
    TData &m_data;
    bool m_taken;
};

// The writes of a pass (a window handle per opened note, the state of each
// closed one) go to disk together: one commit instead of one per note. A pass
// inside another one joins the outer transaction.
class PassTransaction
{
public:
    explicit PassTransaction(TData &data)
        : m_db(data.database())
        , m_own(m_db.isOpen() && m_db.transaction())
    {
    }
    ~PassTransaction()
    {
        if (m_own && !m_db.commit())
            m_db.rollback();
    }

private:
    QSqlDatabase m_db;
    bool m_own;
};

int groupOf(const QString &which)
{
    bool ok = false;
    const int id = which.trimmed().toInt(&ok);
    return ok ? id : 0;
}
} // namespace

TNotePasses::TNotePasses(TData &data, TNoteRecords &records, TNoteContext &context)
    : m_data(data)
    , m_records(records)
    , m_context(context)
{
}

bool TNotePasses::hasNotes() const
{
    return m_records.NoteCount() > 0;
}

QList<TNotePasses::Row> TNotePasses::rows() const
{
    QList<Row> list;
    QSqlQuery q(m_data.database());
    // A note whose group is gone is drawn with the fallback skin; it opens at
    // start-up too, so no note ever drops out of sight.
    if (!q.exec(QStringLiteral("SELECT n.UniqueID, n.WHandle, n.SkinID, n.DontHide, COALESCE(g.ShowOnStartup, 1)"
                               " FROM Notes n LEFT JOIN Groups g ON g.ID = n.SkinID ORDER BY n.UniqueID DESC")))
        return list;
    while (q.next()) {
        list << Row{q.value(0).toString(), quintptr(q.value(1).toLongLong()), q.value(2).toInt(), q.value(3).toBool(),
                    q.value(4).toBool()};
    }
    return list;
}

void TNotePasses::ShowNotes(const QString &which)
{
    if (!hasNotes() || m_data.ShowingNotes || m_data.Closing)
        return;
    m_data.StopShowing = false;
    m_data.ShowingNotes = true;

    const bool all = which == QLatin1String("ALL");
    const bool onStartup = which == QLatin1String("ONSTARTUP");
    const int group = (all || onStartup) ? 0 : groupOf(which);
    const quintptr activeBefore = m_data.ActiveNoteWindow;
    bool stopped = false;
    {
        PassLock lock(m_data);
        PassTransaction transaction(m_data);
        for (const Row &row : rows()) {
            if (m_data.StopShowing) {
                stopped = true;
                break;
            }
            const bool shown = all || (onStartup ? row.showOnStartup : row.group == group);
            if (!shown)
                continue;
            if (TfrmNote *open = NoteRegistry::findNote(row.id)) {
                open->show();
                open->raise();
                continue;
            }
            m_data.CreatingNewNote = false;
            TfrmNote::CreateRestoredNote(m_context, row.id);
        }
        if (!stopped) {
            if (TfrmNote *previous = NoteRegistry::find(activeBefore)) {
                previous->raise();
                previous->activateWindow();
            }
            m_data.ShowingNotes = false;
            if (!all && !onStartup && m_data.GeneralSettings.HideOthers)
                HideNotes(which, nullptr);
        }
    }
    m_data.StopShowing = false;
    m_data.ShowingNotes = false;
}

void TNotePasses::HideNotes(const QString &which, QObject *caller)
{
    if (m_beforeHide)
        m_beforeHide();
    m_data.NewNoteOffset = 0;
    if (!hasNotes() || m_data.HidingNotes)
        return;
    m_data.StopShowing = true;
    m_data.HidingNotes = true;

    enum class Mode { All, OneGroup, OtherGroups };
    const Mode mode = which == QLatin1String("ALL") ? Mode::All : (caller ? Mode::OneGroup : Mode::OtherGroups);
    const int group = mode == Mode::All ? 0 : groupOf(which);
    {
        // Each note commits its own close: a note whose write fails stays
        // open, and the notes closed before it are on disk already.
        PassLock lock(m_data);
        for (const Row &row : rows()) {
            TfrmNote *note = NoteRegistry::findNote(row.id);
            if (!note)
                continue;
            bool close = false;
            switch (mode) {
            case Mode::All:
                close = !row.dontHide || m_data.Closing;
                break;
            case Mode::OneGroup:
                close = row.group == group;
                break;
            case Mode::OtherGroups:
                close = row.group != group;
                break;
            }
            if (close)
                note->NoteHide();
        }
    }
    m_data.HidingNotes = false;
}

void TNotePasses::SaveNotes()
{
    if (!hasNotes() || m_data.HidingNotes)
        return;
    // Each note commits its own save: a note whose write fails stays marked
    // modified and is saved again next time, the others are on disk already.
    for (const Row &row : rows()) {
        if (TfrmNote *note = NoteRegistry::findNote(row.id))
            note->NoteSave();
    }
}
