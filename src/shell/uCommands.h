#pragma once

#include <optional>

// Identifiers of the four system-wide hotkeys; the number is also the index
// (plus one) of the hotkey's record in the settings.
enum class THotKeyCommand {
    NewNote = 1,
    SearchNotes = 2,
    ShowAllNotes = 3,
    HideAllNotes = 4,
};

// What a double click on the tray icon does, as the setting stores it.
enum class TTrayDoubleClickAction {
    NewNote = 0,
    ShowCurrentGroup = 1,
};

// The stored setting as an action; older settings files wrote -1 for a new
// note. Any other value means the double click does nothing.
inline std::optional<TTrayDoubleClickAction> trayDoubleClickAction(int setting)
{
    switch (setting) {
    case -1:
    case 0:
        return TTrayDoubleClickAction::NewNote;
    case 1:
        return TTrayDoubleClickAction::ShowCurrentGroup;
    default:
        return std::nullopt;
    }
}

// Why the program ends. Only the user's own exit may be held back by a
// question; the end of the session and a termination signal never wait for
// an answer.
enum class TShutdownReason {
    UserExit,
    SessionEnd,
    TerminationSignal,
};
