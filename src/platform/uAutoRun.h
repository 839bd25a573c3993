#pragma once

#include <QString>

// Starting the program with the desktop session, through an XDG autostart
// entry "QZ7 DudodiRedur.desktop" in the user's autostart folder.
namespace AutoRun {
QString EntryPath();

// True when the autostart folder exists (or can be made) and is writable.
bool CanWriteAutoRun();

// on: writes the entry starting the given executable; off: removes it.
// Nothing happens when the folder cannot be written.
void WriteAutoRun(bool on, const QString &executablePath);

bool IsAutoRunEntryPresent();
} // namespace AutoRun
