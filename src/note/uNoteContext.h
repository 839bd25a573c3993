#pragma once

#include "appearance/uColourThemes.h"
#include "core/uRunState.h"
#include "files/uFilesAndPaths.h"
#include "files/uSettingsRecords.h"
#include "note/uNoteController.h"

#include <QStringList>
#include <QString>

#include <functional>

class IPrompt;
class QWidget;
class INoteHost;
class TClock;
class TNoteRecords;
class TSkinsAndGroupsData;
class QWidget;

// Everything a note window works with, handed over by whoever opens notes.
struct TNoteContext
{
    // The state the program's threads share, and what the user is working
    // with (the active note, the current group, the cascade of new notes).
    TRunState &run;
    TSession &session;
    // The settings as the program runs with them, and its folders.
    const TGeneralSettings &general;
    const TEMailSettings &email;
    const TFilesAndPaths &paths;
    TNoteRecords &records;
    TSkinsAndGroupsData &skins;
    TClock &clock;
    INoteHost *host = nullptr;
    // A compositing manager runs: notes get a shadow and may be translucent.
    bool compositing = false;
    // The notes are synced with other computers: a note whose place is off
    // this screen opens moved onto it and keeps its place in its row until
    // the user moves it (TNoteController::keepRowPlace).
    bool sharedWithOtherScreens = false;
    // Questions to the user; the program's message boxes when null.
    IPrompt *prompt = nullptr;
    // How long typed text may stay unsaved while the user keeps typing.
    int autoSaveDelayMs = TNoteController::AutoSaveDelayMs;
    // Shows the send-note dialog (modal) for a note's subject and lines and
    // returns when it has closed; the program fills it in. Without it a
    // note offers no "Send to e-mail".
    std::function<void(QWidget *owner, const QString &subject, const QStringList &body)>
            sendEMail {};
    // Shows the reminder dialog of a note modally, owned by the note window,
    // with the subject the note offers. The dialogs live above the notes, so
    // the program fills this in; a note without it offers no reminder.
    std::function<void(QWidget *note, const QString &uniqueId, const QString &subject)>
            openReminderDialog = nullptr;

    TColourThemeSource colourThemes() const { return { general, session, paths }; }
};
