#pragma once

#include <QString>

// Where the program's file dialogs start (backup, restore, import, link to
// file): the folder the user last chose a file or folder in during this run,
// else the user's documents folder when it exists, else the home folder.
// Never the folder the program happened to be started from.
namespace StartFolders {

QString start();

// The user chose path in a file dialog: its folder (path itself for a
// folder) is where the next dialog starts.
void remember(const QString &path);

// Forgets the folder of the last choice (for tests).
void forget();

} // namespace StartFolders
