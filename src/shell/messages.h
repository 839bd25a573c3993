#pragma once

// Numbers of the messages the program's windows exchange. Windows call each
// other's methods directly (for a sent message) or through a queued call
// (for a posted one); the numbers name the contract and travel as the
// payload where a message crosses a process (the single-instance hand-over).
namespace Messages {
inline constexpr unsigned CloseTranslationEditor = 0x406;
inline constexpr unsigned WM_SENDMAILSTATUS = 0x40B;
inline constexpr unsigned WM_NOTESHOWTOOLBAR = 0x40E;
inline constexpr unsigned WM_NOTESAVE = 0x40F;
inline constexpr unsigned WM_NOTEFINDNEXT = 0x410;
inline constexpr unsigned WM_NOTEHIDE = 0x411;
inline constexpr unsigned WM_NOTENOTIFY = 0x412;
inline constexpr unsigned HandOver = 0x8037;

// First parameter of WM_NOTENOTIFY.
inline constexpr int NotifyHideToolbar = 1;
inline constexpr int NotifyHideReminderIcon = 2;
inline constexpr int NotifyCreationFinished = 3;
} // namespace Messages
