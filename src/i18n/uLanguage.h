#pragma once

#include "i18n/uLanguageFile.h"
#include "platform/uClock.h"
#include "store/uStoreConnection.h"

#include <QList>
#include <QMutex>
#include <QString>

struct TFilesAndPaths;

namespace Language {
// The [General] Type every language file must carry (compared after trimming
// and upper-casing); files with another Type are not language files.
inline constexpr auto FileType = "QZ7 DUDODIREDUR LANGUAGE FILE";
inline constexpr auto GeneralSection = "General";
inline constexpr auto DescriptionKey = "Description";
inline constexpr int EnglishId = 1;
} // namespace Language

// The language the program shows: one language file read whole into memory.
// Every text of every window goes through text(); a text missing from the
// file is added to it with its English default, so a language file grows to
// the full set of phrases and translators see every phrase there is.
//
// The user-interface thread and the e-mail sender both look texts up, so all
// access goes through one mutex.
class TLanguage
{
public:
    // Reads the file as the new language; on failure the current one stays.
    bool load(const QString &fileName);
    // Drops the in-memory copy without writing it (every change was written
    // when it was made).
    void unload();
    bool isLoaded() const;
    QString fileName() const;
    // Someone else wrote the file (the translation editor). When it is this
    // language's file the copy in memory is read again, so the new texts are
    // shown and a later write-back of a missing key keeps them.
    void fileChanged(const QString &fileName);

    // The value of key in section; when it is missing or empty, englishDefault,
    // which is then written into the file. Writing errors are ignored: the
    // default is shown and the miss simply repeats next time. With no
    // language loaded, the default and nothing written.
    QString text(const QString &section, const QString &key, const QString &englishDefault);

private:
    mutable QMutex m_mutex;
    bool m_loaded = false;
    QString m_fileName;
    TLanguageFile m_file;
};

// The language of this process.
TLanguage &ActiveLanguage();

// ActiveLanguage().text(...): the text every window shows. Values are data:
// callers never use them as format strings.
QString LangText(const QString &section, const QString &key, const QString &englishDefault);

// The Description written into a section the lookup creates ("Captions" for
// "captions", ...; "no description" for any other), matched without regard
// to case.
QString SectionCaption(const QString &section);

// One valid language file of the user language folder.
struct TLanguageInfo
{
    int id = Language::EnglishId;
    QString name;
    QString fileName; // full path
};

// The valid language files in folder ("*.ini" whose [General] Type is the
// language-file type), in name order. LanguageID defaults to 1 and
// LanguageName to "English".
QList<TLanguageInfo> ScanLanguageFiles(const QString &folder);

// Copies the "*.ini" of the shipped folder (ProgramFolder + "Languages/")
// into the user language folder when that folder is missing or holds no
// "*.ini". The first failed copy ends the copying. The copies are read
// later by this program alone: they are made without the pauses for file
// indexers, which made a first start 800 ms slower.
void CopyShippedLanguageFiles(const TFilesAndPaths &paths, TClock &clock = TClock::system());

// Rebuilds the Languages table (ID, Name, File = full path, Version) from the
// user language folder, copying the shipped files there first when needed,
// and makes the first language with activeLanguageId the active one. With
// no such language, none is active and every text is its English default.
// True when a language is active afterwards.
bool LoadLanguages(const TStoreConnection &db, const TFilesAndPaths &paths, int activeLanguageId);

// Makes the first language of the Languages table with this id the active
// one. False, with the previous language still active, when there is no
// such row or its file is gone or unreadable.
bool SwitchLanguage(const TStoreConnection &db, int languageId);

// Deletes every "*.ini" of the user language folder, so the next
// LoadLanguages copies the shipped files afresh.
void DeleteLanguageFiles(const TFilesAndPaths &paths);

// Drops the active language at program end.
void ReleaseActiveLanguage();
