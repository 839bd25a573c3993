#include "shell/uFileWorkHost.h"

#include "appearance/uSkinsAndGroupsData.h"
#include "i18n/uLanguage.h"
#include "note/fNote.h"
#include "note/uNoteEditor.h"
#include "note/uNoteRegistry.h"
#include "note/uNoteWindow.h"
#include "panel/fTrayMenu.h"
#include "shell/fMain.h"
#include "store/uData.h"
#include "store/uNoteRecords.h"

#include <QDialog>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>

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

// Deletes the windows of closed notes now rather than when the event loop
// gets to them: a note whose old window is still registered would not open
// again. Their rows are written. A hidden window is a closed one if it was
// open (on the screen before, or its creation finished); a window with a
// dialog still on the screen (in its modal loop, further down the stack) is
// left to the event loop.
void deleteClosedNotes(const QList<QWidget *> &wereOpen = {})
{
    for (INoteWindow *note : NoteRegistry::all()) {
        auto *window = dynamic_cast<TfrmNote *>(note);
        if (!window || window->isVisible()
            || !(window->creationFinished() || wereOpen.contains(window)))
            continue;
        const QList<QDialog *> dialogs = window->findChildren<QDialog *>();
        if (std::none_of(dialogs.cbegin(), dialogs.cend(),
                         [](const QDialog *dialog) { return dialog->isVisible(); }))
            delete window;
    }
}
} // namespace

TFileWorkHost::TFileWorkHost(TData &data, TNoteRecords &records, TSkinsAndGroupsData &skins,
                             TDudodiRedurMainForm &mainForm, TfrmTrayMenu *panel)
    : m_data(data), m_records(records), m_skins(skins), m_mainForm(mainForm), m_panel(panel)
{
}

bool TFileWorkHost::closeNotesForFileWork(bool closeKeptNotes)
{
    m_openBefore.clear();
    QList<QWidget *> windows;
    for (INoteWindow *note : openNotes()) {
        m_openBefore << note->uniqueId();
        windows << dynamic_cast<QWidget *>(note);
    }
    // Every note's text is on disk before the file is copied or replaced,
    // those that stay open included.
    m_mainForm.SaveNotes();
    m_mainForm.HideNotes(QStringLiteral("ALL"), nullptr);
    if (closeKeptNotes) {
        // Another database comes: a window must not stay bound to a row
        // that may not exist in it.
        for (INoteWindow *note : openNotes())
            note->noteHide();
    }
    deleteClosedNotes(windows);
    m_keptOpen.clear();
    bool allSaved = true;
    for (INoteWindow *note : openNotes()) {
        if (note->hasUnsavedChanges() || closeKeptNotes)
            allSaved = false;
        const std::optional<TNoteRow> row = m_records.readNoteRow(note->uniqueId());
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
    m_mainForm.currentGroupChanged(m_panel ? m_panel->currentGroup()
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

void TFileWorkHost::reopenNotes(bool anotherFile, const QStringList &openInFile)
{
    for (INoteWindow *note : openNotes()) {
        const QString id = note->uniqueId();
        if (!m_records.noteRowExists(id))
            continue;
        // Not checked, like the handles the passes write: open notes are
        // found by their identity, and a handle that did not reach the disk
        // is written again when its note is next shown.
        ignoreStoreResult(m_records.setWindowHandle(id, note->handle()));
        if (m_keptOpen.value(id, false))
            ignoreStoreResult(m_records.setDontHide(id, true));
    }
    m_keptOpen.clear();

    // Nobody has to look for the notes after a backup or a restore: what
    // was on the screen comes back, now showing the rows of the file in use.
    deleteClosedNotes();
    QStringList toOpen;
    toOpen.swap(m_openBefore);
    if (anotherFile) {
        for (const QString &id : openInFile) {
            if (!toOpen.contains(id))
                toOpen << id;
        }
        if (m_skins.startupGroupCount() != 0)
            m_mainForm.ShowNotes(QStringLiteral("ONSTARTUP"));
    }
    for (const QString &id : std::as_const(toOpen)) {
        if (NoteRegistry::findNote(id) || !m_records.noteRowExists(id))
            continue;
        NoteWindows::openRestored(m_mainForm.noteContext(), id);
    }
}

QStringList TFileWorkHost::saveOpenNotes()
{
    m_mainForm.SaveNotes();
    QStringList unsaved;
    for (INoteWindow *note : openNotes()) {
        if (!note->hasUnsavedChanges())
            continue;
        // Named by its first line; a locked note's text stays hidden.
        const auto *window = dynamic_cast<const TfrmNote *>(note);
        if (window && window->isLocked())
            unsaved << LangText(QStringLiteral("messages"), QStringLiteral("MSG_LOCKEDNOTE"),
                                QStringLiteral("(a locked note)"));
        else
            unsaved << (window ? window->editor()->document()->firstBlock().text().simplified()
                               : QString());
    }
    return unsaved;
}
