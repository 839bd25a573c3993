#pragma once

#include <QList>
#include <QString>

#include <algorithm>

namespace Bench {
template<typename T>
T median(QList<T> values)
{
    if (values.isEmpty())
        return T{};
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
} // namespace Bench
