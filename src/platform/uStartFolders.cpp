#include "platform/uStartFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Kept for the run only: a folder remembered across runs may be an
// unmounted drive or a removed folder by the next start.
QString &lastFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString StartFolders::start()
{
    const QString last = lastFolder();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    // Qt names ~/Documents even where it does not exist; a dialog given a
    // folder that does not exist falls back to the working folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void StartFolders::remember(const QString &path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    lastFolder() = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

void StartFolders::forget()
{
    lastFolder().clear();
}
