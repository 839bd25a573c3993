#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reading a file that came from elsewhere (a language file, a file to
// import) without trusting what its name promises. A FIFO named x.ini would
// block open() for ever, beyond even SIGTERM's reach; a link to /dev/zero
// would fill memory; a directory named like a file reads as nothing useful.
namespace RegularFile {

// The whole content of a regular file of at most maxBytes bytes, or nothing
// for anything else (a FIFO, a device, a socket, a directory, a link to one
// of those, a file that is too large or that cannot be read). The file is
// opened without blocking and its kind checked on the open descriptor, so a
// name swapped between a look at it and the open changes nothing.
std::optional<QByteArray> read(const QString &path, qint64 maxBytes);

// Whether the path names a regular file (following links) right now; for
// listings, before anything is opened. read() checks again.
bool isRegular(const QString &path);

} // namespace RegularFile
