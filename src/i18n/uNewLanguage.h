#pragma once

#include "store/uStoreConnection.h"

#include <QString>

#include <optional>

namespace NewLanguage {
// A name can be numbered up to this when files of its name exist already.
inline constexpr int LastNumber = 101;
}

// The name of a new language as typed: trimmed and lower-cased, its first
// character upper-cased when it is a letter a to z. Other scripts keep
// their letters as the lower-casing leaves them.
QString NewLanguageName(const QString &typed);

// The file name (without ".ini") a language name is stored under: the name
// with the characters a file name cannot hold replaced, and short enough
// for the file system with a number and ".ini" added.
QString LanguageFileBaseName(const QString &name);

struct TNewLanguageFile
{
    QString fileName; // full path
    QString name; // the name with the number used, if any
};

// The first free file for the name in folder: "<name>.ini", else
// "<name>2.ini" ... "<name>101.ini". Nothing when every one of them exists:
// an existing file is never chosen.
std::optional<TNewLanguageFile> ChooseNewLanguageFile(const QString &folder, const QString &name);

struct TNewLanguageResult
{
    enum Outcome {
        Created,
        NoName, // empty after trimming
        NameTaken, // the name and all its numbered forms are in use
        NoEnglish, // no English row, or its file cannot be copied
        StoreFailed, // the Languages row could not be added
    };
    Outcome outcome = NoName;
    int id = 0;
    QString name;
    QString fileName;
};

// Creates a language from a typed name: a copy of the English file in the
// user language folder and its row in the Languages table, with the next
// free ID. Nothing is left behind when a step fails.
TNewLanguageResult CreateNewLanguage(const TStoreConnection &db, const QString &languagesFolder,
                                     const QString &typedName);
