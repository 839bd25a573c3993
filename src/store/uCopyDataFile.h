#pragma once

#include "platform/uClock.h"

#include <QString>

// After closing each file the copy pauses 100 ms, so that file indexers and
// backup tools have had their look at it before the caller acts on it
// (deletes the source, opens the target). Copies nobody acts on at once
// need no pause.
enum class TCopyPauses { AfterEachClose, None };

// Copies source to target byte for byte in 8 KB blocks (target created or
// overwritten). True only when the whole source was copied; a read or write
// error gives false and leaves no half-written target behind.
bool CopyDataFile(const QString &source, const QString &target, TClock &clock = TClock::system(),
                  TCopyPauses pauses = TCopyPauses::AfterEachClose);

// Forces the file's content, or the folder's list of names, onto the disk
// (fsync). False when the file or folder cannot be opened or synced.
bool SyncFileToDisk(const QString &path);
bool SyncFolderToDisk(const QString &folder);
