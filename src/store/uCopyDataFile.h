#pragma once

#include "uClock.h"

#include <QString>

// Copies source to target byte for byte in 8 KB blocks (target created or
// overwritten). True only when the whole source was copied; a read or write
// error gives false and leaves no half-written target behind.
bool CopyDataFile(const QString &source, const QString &target, TClock &clock = TClock::system());

// Forces the file's content, or the folder's list of names, onto the disk
// (fsync). False when the file or folder cannot be opened or synced.
bool SyncFileToDisk(const QString &path);
bool SyncFolderToDisk(const QString &folder);
