#include "uFileWorkHost.h"

#include "fMain.h"
#include "fTrayMenu.h"
#include "uData.h"
#include "uLanguage.h"
#include "uNoteRecords.h"
#include "uNoteRegistry.h"
#include "uNoteWindow.h"
#include "uSkinsAndGroupsData.h"

#include <QWidget>

namespace {
// A closed note lingers in the registry until its deferred deletion: only
// the windows still on screen are open.
QList<INoteWindow *> openNotes()
{
    QList<INoteWindow *> open;
    for (INoteWindow *note : NoteRegistry::all()) {
        const auto *window = dynamic_cast<const QWidget *>(note);
        if (!window || window->isVisible())
            open << note;
    }
    return open;
}
} // namespace

TFileWorkHost::TFileWorkHost(TData &data, TNoteRecords &records, TSkinsAndGroupsData &skins,
                             TDudodiRedurMainForm &mainForm, TfrmTrayMenu *panel)
    : m_data(data), m_records(records), m_skins(skins), m_mainForm(mainForm), m_panel(panel)
{
}

bool TFileWorkHost::closeNotesForFileWork(bool closeKeptNotes)
{
    // Every note's text is on disk before the file is copied or replaced,
    // those that stay open included.
    m_mainForm.SaveNotes();
    m_mainForm.HideNotes(QStringLiteral("ALL"), nullptr);
    if (closeKeptNotes) {
        // Another database comes: a window must not stay bound to a row
        // that may not exist in it.
        for (INoteWindow *note : openNotes())
            note->NoteHide();
    }
    m_keptOpen.clear();
    bool allSaved = true;
    for (INoteWindow *note : openNotes()) {
        if (note->hasUnsavedChanges() || closeKeptNotes)
            allSaved = false;
        const std::optional<TNoteRow> row = m_records.ReadNoteRow(note->uniqueId());
        m_keptOpen.insert(note->uniqueId(), row && row->DontHide);
    }
    return allSaved;
}

void TFileWorkHost::databaseReplaced()
{
    m_skins.ScanSkinFolders();
    if (m_panel)
        m_panel->RebuildGroupIcons();
    // Fresh group counts for the Control Panel, a stale list for the search.
    emit m_records.groupCountsChanged();
    m_mainForm.CurrentGroupChanged(m_panel ? m_panel->currentGroup()
                                           : m_data.GeneralSettings.NewNoteGroup);
}

void TFileWorkHost::loadLanguages()
{
    LoadLanguages(m_data.connection(), m_data.FilesAndPaths, m_data.GeneralSettings.LanguageID);
}

void TFileWorkHost::afterStep400()
{
    DeleteLanguageFiles(m_data.FilesAndPaths);
}

void TFileWorkHost::reattachOpenNotes()
{
    for (INoteWindow *note : openNotes()) {
        const QString id = note->uniqueId();
        if (!m_records.NoteRowExists(id))
            continue;
        m_records.SetWindowHandle(id, note->handle());
        if (m_keptOpen.value(id, false))
            m_records.SetDontHide(id, true);
    }
    m_keptOpen.clear();
}
