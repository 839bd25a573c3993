#pragma once

#include "store/uDialogContext.h"

#include <QString>

#include <functional>

class IPrompt;
class QWidget;
class TClock;
class TWindowManager;
struct TNoteContext;

// What a reminder does to the notes on the screen, and the reminder dialog
// of a note: a fired reminder takes its note's reminder icon away, a popup
// (with a beep when set) brings the note forward or opens it, and the
// search window's counts follow.
class TReminderCommands
{
public:
    TReminderCommands(const TDialogContext &dialogContext, TClock &clock, IPrompt &prompt,
                      TWindowManager &windows, TNoteContext &noteContext);

    // A reminder fired for the note: beep when set, then its open window is
    // activated with its reminder icon hidden, or its window is opened.
    void popupNote(const QString &uniqueId);
    // A reminder fired (with or without a popup): an open note drops its
    // reminder icon and the search window's counts are out of date.
    void fired(const QString &uniqueId);
    // The note's "Reminder" command: the dialog, modal, owned by the note.
    void openDialog(QWidget *note, const QString &uniqueId, const QString &subject);
    // What the beep step does; the reminder sound unless a test records it.
    void setSound(std::function<void()> sound) { m_sound = std::move(sound); }

private:
    void refreshSearchCounts();

    TDialogContext m_dialogContext;
    TClock &m_clock;
    IPrompt &m_prompt;
    TWindowManager &m_windows;
    TNoteContext &m_noteContext;
    std::function<void()> m_sound;
};
