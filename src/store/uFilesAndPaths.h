#pragma once

#include <QString>

// The program's folders and files, computed once at start-up. Every folder
// ends with '/'.
struct TFilesAndPaths
{
    QString DocumentsFolder; // "none" when the system cannot tell it
    QString DataFolder; // <app data>/QZ7 Software/QZ7 DudodiRedur/
    QString DatabaseFile; // DataFolder + "QZ7DudodiRedur.data"
    QString ProgramFolder; // folder of the executable
    QString SettingsFileName; // "dudodiredur.ini"
    QString SettingsFile; // DataFolder + SettingsFileName
    QString SkinsFolder; // ProgramFolder + "skins/"
    QString LanguagesFolder; // DataFolder + "Languages/"
};

// Fills the record from QStandardPaths and the executable's folder.
// Nothing is created on disk.
TFilesAndPaths ComputePaths();

// Same, with the program folder given (tests and tools that are not the
// program itself use this).
TFilesAndPaths ComputePaths(const QString &programFolder);

namespace Paths {
inline constexpr auto DataSubFolder = "QZ7 Software/QZ7 DudodiRedur/";
inline constexpr auto DatabaseFileName = "QZ7DudodiRedur.data";
inline constexpr auto SettingsFileName = "dudodiredur.ini";
inline constexpr auto LegacyDatabaseFileName = "QZ7 QuilpyNotes Database.data";

// Appends '/' when missing.
QString withTrailingSlash(const QString &folder);
} // namespace Paths
