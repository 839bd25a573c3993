/*
 * Carries out one command, given as a name and an argument, and answers with a code and a text.
 * The name is compared with the known commands in turn: plain success gives an empty reply, code 1
 * means the work could not be done, and code 2 means a wrong name or argument. The work itself is
 * left to the note passes, the windows, the tray and the importer. A separate function tells the
 * user once that the desktop has no tray.
 */
#include "shell/fMain.h"

#include "appearance/uSkinsAndGroupsData.h"
#include "i18n/uLanguage.h"
#include "note/fNote.h"
#include "note/uNoteEditor.h"
#include "note/uNoteWindow.h"
#include "panel/fTrayMenu.h"
#include "search/fSearch.h"
#include "store/uData.h"

#include <QCursor>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTextCursor>
#include <QTimer>

namespace {
constexpr auto NoticeSection = "TDudodiRedurMainForm";
constexpr auto NoTrayNoticeKey = "NoTrayNotice_Shown";

TInstanceReply wrongArgument(const QString &text)
{
    return { 2, text };
}
} // namespace

TInstanceReply TDudodiRedurMainForm::runCommand(const TInstanceCommand &command)
{
    const QString &name = command.name;
    if (m_shuttingDown || m_shutDown || m_run.Closing)
        return { 1, QStringLiteral("the program is ending") };
    // A command that came in while a pass over the notes runs (its event
    // loop turns) would be dropped by it or cut into it.
    const bool notesCommand = name == QLatin1String("new-note") || name == QLatin1String("show-all")
            || name == QLatin1String("hide-all") || name == QLatin1String("show-group");
    if (notesCommand && (m_run.ShowingNotes || m_run.HidingNotes))
        return { 1, QStringLiteral("the notes are being shown or hidden; try again") };

    if (name == QLatin1String("new-note")) {
        if (m_panel)
            m_panel->close();
        INoteWindow *window = NoteWindows::openNew(m_noteContext, currentGroup());
        // The user has been told why by the note's host already.
        if (!window)
            return { 1, QStringLiteral("the new note could not be created") };
        auto *note = dynamic_cast<TfrmNote *>(window);
        if (note && !command.argument.isEmpty()) {
            // Typed in with the group's typing style, then written at once:
            // the text came from outside and exists nowhere else.
            TNoteEditor *editor = note->editor();
            // A new cursor on a document stands at its start with nothing selected. Moved to the
            // end, it adds the argument after any text already there and replaces none.
            QTextCursor cursor(editor->document());
            cursor.movePosition(QTextCursor::End);
            editor->setTextCursor(cursor);
            editor->insertPlainText(command.argument);
            editor->moveCursor(QTextCursor::Start);
            note->noteSave();
            // The result of the save is read from the note's own mark. On failure the note stays
            // open with the text in it.
            if (note->hasUnsavedChanges())
                return { 1, QStringLiteral("the note is open but its text could not be saved") };
        }
        return {};
    }
    if (name == QLatin1String("show-all")) {
        ShowNotes(QStringLiteral("ALL"));
        return {};
    }
    if (name == QLatin1String("hide-all")) {
        // The hide pass leaves notes marked to stay open on the screen, so success does not mean
        // that no note is left.
        HideNotes(QStringLiteral("ALL"), nullptr);
        return {};
    }
    if (name == QLatin1String("show-group")) {
        // With the argument "3", a group with the custom name "3" and ID 7 wins over the group
        // whose ID is 3.
        const QString wanted = command.argument.trimmed();
        const QList<TGroupRecord> groups = m_skins.groups().allGroupsInOrder();
        // The name the user sees first, then the skin's own name, then the ID.
        std::optional<int> found;
        for (const TGroupRecord &group : groups) {
            if (group.CustomName.trimmed().compare(wanted, Qt::CaseInsensitive) == 0) {
                found = group.ID;
                break;
            }
        }
        // No break is needed: a match sets found, which shuts out later groups, and a custom name
        // found above shuts out this whole loop.
        for (const TGroupRecord &group : groups) {
            if (!found && group.Name.compare(wanted, Qt::CaseInsensitive) == 0)
                found = group.ID;
        }
        bool isNumber = false;
        const int id = wanted.toInt(&isNumber);
        // toInt() gives 0 for text that is no number, so isNumber is tested first; groupById()
        // then refuses a number that no group has.
        if (!found && isNumber && m_skins.groups().groupById(id))
            found = id;
        if (!found)
            return wrongArgument(QStringLiteral("there is no colour group '%1'").arg(wanted));
        // The pass takes the group's ID as text. With HideOthers set, it also hides the notes of
        // the other groups once these are shown.
        ShowNotes(QString::number(*found));
        return {};
    }
    if (name == QLatin1String("search")) {
        auto *search = qobject_cast<TfrmSearch *>(m_windows.window(TWindowKind::Search));
        if (!search)
            return { 1, QStringLiteral("the search window is not available") };
        searchNotes();
        if (!command.argument.isEmpty()) {
            search->findTextBox()->setText(command.argument);
            // After the answer: the search may ask or tell the user something.
            QPointer<TfrmSearch> guard(search);
            // The guard turns null if the search window is deleted before the timer fires, and a
            // window hidden in the meantime starts no search.
            QTimer::singleShot(0, this, [guard] {
                if (guard && guard->isVisible())
                    guard->btnShowClick();
            });
        }
        return {};
    }
    if (name == QLatin1String("control-panel")) {
        if (m_panel && m_panel->isVisible())
            m_panel->close();
        m_tray->popUpControlPanel(QCursor::pos());
        return {};
    }
    if (name == QLatin1String("import-xpad") || name == QLatin1String("import-text")) {
        // The caller's terminal gets the summary instead of a message box
        // nobody at the terminal may see.
        const QString kind = name.mid(int(qstrlen("import-")));
        const TImportSummary summary = m_import.importFolder(kind, command.argument);
        if (summary.folderMissing)
            return { 1, TImportCommands::missingFolderText(kind, command.argument) };
        // A store error gives code 1, yet the text still carries the counts.
        return { summary.error == TStoreError::None ? 0 : 1,
                 TImportCommands::summaryText(summary) };
    }
    return wrongArgument(QStringLiteral("unknown command '%1'").arg(name));
}

bool TDudodiRedurMainForm::tellOnceHowToReachThePanel(bool trayAvailable)
{
    if (trayAvailable)
        return false;
    TSettingsService &settings = m_data.settings();
    const QString section = QLatin1String(NoticeSection);
    const QString key = QLatin1String(NoTrayNoticeKey);
    if (settings.text(section, key) == QLatin1String("True"))
        return false;
    // Written before the box is shown, so that the notice does not come back if the program ends
    // while it is open.
    settings.write(TSettingsChanges().setText(section, key, QStringLiteral("True")));

    // Not modal: the program goes on starting behind it.
    auto *box = new QMessageBox(
            QMessageBox::Information, QStringLiteral("QZ7 DudodiRedur"),
            LangText(QStringLiteral("messages"), QStringLiteral("MSG_NOTRAYAREA"),
                     QStringLiteral("This desktop shows no tray icons, so QZ7 DudodiRedur "
                                    "runs without one. To open the Control Panel, start QZ7 "
                                    "DudodiRedur again from the application menu.")),
            QMessageBox::Ok);
    box->setObjectName(QStringLiteral("noTrayNotice"));
    // Left to itself, Qt could take a translated text for markup; as plain text it is shown as it
    // stands.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    return true;
}
