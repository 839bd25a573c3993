/*
 * Joins the program's paths as plain text from two roots, the executable's folder and the system's
 * shared data location, so a folder needs its slash before a name is appended.
 */
#include "uFilesAndPaths.h"

#include <QCoreApplication>
#include <QStandardPaths>

QString Paths::withTrailingSlash(const QString &folder)
{
    // An empty folder stays empty, because a slash alone would name the root of the file system.
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

TFilesAndPaths ComputePaths()
{
    return ComputePaths(QCoreApplication::applicationDirPath());
}

TFilesAndPaths ComputePaths(const QString &programFolder)
{
    TFilesAndPaths p;
    p.ProgramFolder = Paths::withTrailingSlash(programFolder);

    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    p.DocumentsFolder =
            documents.isEmpty() ? QStringLiteral("none") : Paths::withTrailingSlash(documents);

    QString appData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without a known data location the data goes below the program folder.
    appData = appData.isEmpty() ? p.ProgramFolder : Paths::withTrailingSlash(appData);

    p.DataFolder = appData + QLatin1String(Paths::DataSubFolder);
    p.DatabaseFile = p.DataFolder + QLatin1String(Paths::DatabaseFileName);
    p.SettingsFileName = QLatin1String(Paths::SettingsFileName);
    p.SettingsFile = p.DataFolder + p.SettingsFileName;
    p.SkinsFolder = p.ProgramFolder + QStringLiteral("skins/");
    p.LanguagesFolder = p.DataFolder + QStringLiteral("Languages/");
    return p;
}
