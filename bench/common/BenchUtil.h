#pragma once

#include "files/uFilesAndPaths.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>

#include <algorithm>

namespace Bench {
template<typename T>
T median(QList<T> values)
{
    if (values.isEmpty())
        return T {};
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Peak resident memory of a process in KiB (VmHWM), 0 when unknown.
qint64 peakResidentKiB(qint64 pid);
// Current resident memory of a process in KiB (VmRSS), 0 when unknown.
qint64 residentKiB(qint64 pid);

// Writes a database with the given number of notes into the data folder of
// home, through the program's own schema code.
bool makeNotesDatabase(const QString &home, int notes, int groupId = 1);

QString dataFolder(const QString &home);

// Puts the shipped language files into the profile, as the first start of
// the program does, so that a measured start is an ordinary one.
bool primeLanguageFiles(const QString &home);

// Writes the settings file as the first start leaves it once the user has
// gone through the quick-start guide: a later start is an ordinary one,
// without the guide that only a new profile opens.
bool primeSettings(const QString &home);

// The environment of a program run with its own HOME and XDG folders under
// home (the runtime folder is made, private to the user).
QProcessEnvironment profileEnvironment(const QString &home);

// The program's paths for a profile under home, with the skins and language
// files of this build.
TFilesAndPaths benchPaths(const QString &home);
} // namespace Bench
