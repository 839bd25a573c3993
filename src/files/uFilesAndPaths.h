#pragma once

#include <QString>

// The program's folders and files, computed once at start-up. Every folder
// ends with '/'.
struct TFilesAndPaths
{
    QString DocumentsFolder; // "none" when the system cannot tell it
    QString DataFolder; // <app data>/QZ7 Software/QZ7 DudodiRedur/
    QString DatabaseFile; // DataFolder + "QZ7DudodiRedur.data"
    QString ProgramFolder; // folder of the shipped files (see Paths::programFilesFolder)
    QString SettingsFileName; // "dudodiredur.ini"
    QString SettingsFile; // DataFolder + SettingsFileName
    QString SkinsFolder; // ProgramFolder + "skins/" (Languages/ is beside it)
    QString LanguagesFolder; // DataFolder + "Languages/"
};

// Fills the record from QStandardPaths and the executable's folder (through
// Paths::programFilesFolder). Nothing is created on disk.
TFilesAndPaths ComputePaths();

// Same, with the folder of the shipped files given as it is (tests and tools
// that are not the program itself use this).
TFilesAndPaths ComputePaths(const QString &programFolder);

namespace Paths {
inline constexpr auto DataSubFolder = "QZ7 Software/QZ7 DudodiRedur/";
inline constexpr auto DatabaseFileName = "QZ7DudodiRedur.data";
inline constexpr auto SettingsFileName = "dudodiredur.ini";
inline constexpr auto LegacyDatabaseFileName = "QZ7 QuilpyNotes Database.data";

// Where an installed copy keeps skins/ and Languages/, relative to the
// folder of its executable (<prefix>/bin -> <prefix>/share/qz7-dudodiredur).
inline constexpr auto InstalledDataFolder = "../share/qz7-dudodiredur/";

// Appends '/' when missing.
QString withTrailingSlash(const QString &folder);

// The folder holding the shipped skins/ and Languages/ for an executable in
// executableFolder: the executable's own folder when either is beside it
// (the build tree, an unpacked copy), else InstalledDataFolder when that
// holds either, else the executable's folder again, so that a broken
// install is reported against the place the program looked first.
QString programFilesFolder(const QString &executableFolder);

// The help page that ships with the program, for the folder of the shipped
// files (TFilesAndPaths::ProgramFolder): <prefix>/share/doc/<package>/ of an
// installed copy, build/share/doc/<package>/ of the build tree. Where
// neither exists, the place the build tree would have it.
QString helpFile(const QString &programFolder);
} // namespace Paths
