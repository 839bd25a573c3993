/*
 * Works out where the shipped files and the user's files lie. The executable's folder leads to the
 * program folder by a look on disk for skins or Languages, and the record is then built from that
 * folder and the system's standard locations. Folders get their closing slash first, because names
 * are simply appended to them.
 */
#include "files/uFilesAndPaths.h"

#include "files/uBuildConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString Paths::withTrailingSlash(const QString &folder)
{
    // An empty text stays empty: a slash alone would name the root folder.
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

namespace {

bool holdsShippedFiles(const QString &folder)
{
    return QFileInfo(folder + QStringLiteral("skins")).isDir()
            || QFileInfo(folder + QStringLiteral("Languages")).isDir();
}

} // namespace

QString Paths::programFilesFolder(const QString &executableFolder)
{
    const QString beside = withTrailingSlash(executableFolder);
    if (holdsShippedFiles(beside))
        return beside;
    // From /opt/x/bin/ this gives /opt/x/share/qz7-dudodiredur/; cleanPath drops the closing
    // slash, so it is put back.
    const QString installed =
            withTrailingSlash(QDir::cleanPath(beside + QLatin1String(InstalledDataFolder)));
    if (holdsShippedFiles(installed))
        return installed;
    return beside;
}

QString Paths::helpFile(const QString &programFolder)
{
    const QString page =
            QLatin1String(BuildConfig::DocFolder) + u'/' + QLatin1String(BuildConfig::HelpFileName);
    // The build tree: build/bin/ beside build/share/. An installed copy:
    // <prefix>/share/<package>/, two levels below the prefix.
    const QString built =
            QDir::cleanPath(withTrailingSlash(programFolder) + QLatin1String("../") + page);
    const QString installed =
            QDir::cleanPath(withTrailingSlash(programFolder) + QLatin1String("../../") + page);
    // With both pages present the build tree's wins; the installed one is taken only when it is
    // the sole one found.
    return !QFileInfo(built).isFile() && QFileInfo(installed).isFile() ? installed : built;
}

TFilesAndPaths ComputePaths()
{
    return ComputePaths(Paths::programFilesFolder(QCoreApplication::applicationDirPath()));
}

TFilesAndPaths ComputePaths(const QString &programFolder)
{
    TFilesAndPaths p;
    p.ProgramFolder = Paths::withTrailingSlash(programFolder);

    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    p.DocumentsFolder =
            documents.isEmpty() ? QStringLiteral("none") : Paths::withTrailingSlash(documents);

    QString appData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without a data location from the system, the database and settings paths fall under the
    // program folder.
    appData = appData.isEmpty() ? p.ProgramFolder : Paths::withTrailingSlash(appData);

    p.DataFolder = appData + QLatin1String(Paths::DataSubFolder);
    p.DatabaseFile = p.DataFolder + QLatin1String(Paths::DatabaseFileName);
    p.SettingsFileName = QLatin1String(Paths::SettingsFileName);
    p.SettingsFile = p.DataFolder + p.SettingsFileName;
    p.SkinsFolder = p.ProgramFolder + QStringLiteral("skins/");
    p.LanguagesFolder = p.DataFolder + QStringLiteral("Languages/");
    return p;
}
