/*
 * Keeps one translation file in memory and answers text lookups from it, adding the English
 * default to the file when a text is missing. LoadLanguages runs the start-up sequence: fill the
 * user folder if needed, scan it, rebuild the table, load the wanted file. SwitchLanguage finds
 * its file through that table, so it depends on the rows having been written. Both act on the one
 * object behind ActiveLanguage, whose mutex keeps path, content and loaded flag consistent between
 * threads.
 */
#include "i18n/uLanguage.h"

#include "files/uFilesAndPaths.h"
#include "platform/uRegularFile.h"
#include "store/uCopyDataFile.h"
#include "store/uLanguagesStore.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

namespace {
const QStringList IniFilter { QStringLiteral("*.ini") };
// With System, Unix listings also hold pipes, devices and broken links, so a listed name is no
// proof of a readable file.
constexpr QDir::Filters AnyFile = QDir::Files | QDir::Hidden | QDir::System;
// This order settles which file wins when two carry the same LanguageID.
constexpr QDir::SortFlags ListingOrder = QDir::Name | QDir::IgnoreCase;

bool isLanguageFile(const TLanguageFile &file)
{
    const QString type =
            file.value(QLatin1String(Language::GeneralSection), QStringLiteral("Type"));
    return type.trimmed().toUpper() == QLatin1String(Language::FileType);
}
} // namespace

bool TLanguage::load(const QString &fileName)
{
    // Read into a local before locking, so lookups in other threads do not wait for the disk.
    TLanguageFile file;
    if (!file.load(fileName))
        return false;
    QMutexLocker lock(&m_mutex);
    m_file = std::move(file);
    m_fileName = fileName;
    m_loaded = true;
    return true;
}

void TLanguage::unload()
{
    QMutexLocker lock(&m_mutex);
    m_file = TLanguageFile();
    m_fileName.clear();
    m_loaded = false;
}

bool TLanguage::isLoaded() const
{
    QMutexLocker lock(&m_mutex);
    return m_loaded;
}

QString TLanguage::fileName() const
{
    QMutexLocker lock(&m_mutex);
    return m_fileName;
}

void TLanguage::fileChanged(const QString &fileName)
{
    QMutexLocker lock(&m_mutex);
    if (!m_loaded)
        return;
    const QFileInfo changed(fileName);
    const QFileInfo mine(m_fileName);
    // Canonical paths resolve links, so two routes to one file match. They are empty for a file
    // that does not exist; absolute paths are compared then.
    const bool same = changed.canonicalFilePath().isEmpty()
            ? changed.absoluteFilePath() == mine.absoluteFilePath()
            : changed.canonicalFilePath() == mine.canonicalFilePath();
    if (!same)
        return;
    TLanguageFile file;
    // A failed or empty read must not replace the copy in hand, or its texts would be lost.
    if (file.load(m_fileName) && !file.isEmpty())
        m_file = std::move(file);
}

QString TLanguage::text(const QString &section, const QString &key, const QString &englishDefault)
{
    // Held through the disk read and write below, so two threads adding texts cannot overwrite
    // each other's entry. The mutex is not recursive: calling another locking member from here
    // would deadlock.
    QMutexLocker lock(&m_mutex);
    if (!m_loaded)
        return englishDefault;
    QString found = m_file.value(section, key);
    if (!found.isEmpty())
        return found;

    // The translation editor writes into the same file while this copy is
    // held. Writing the whole copy back would undo those edits, so pick them
    // up first; the copy on disk is the newer one whenever it can be read.
    TLanguageFile onDisk;
    if (onDisk.load(m_fileName) && !onDisk.isEmpty()) {
        m_file = std::move(onDisk);
        found = m_file.value(section, key);
        if (!found.isEmpty())
            return found;
    }

    // Set before the key, so the description becomes the first entry of the new section.
    if (!m_file.hasSection(section))
        m_file.setValue(section, QLatin1String(Language::DescriptionKey), SectionCaption(section));
    // Memory changes before the write, so the next lookup finds a non-empty default there even if
    // the save fails.
    m_file.setValue(section, key, englishDefault);
    m_file.save(m_fileName); // a failed write only means the miss repeats
    return englishDefault;
}

TLanguage &ActiveLanguage()
{
    static TLanguage language;
    return language;
}

QString LangText(const QString &section, const QString &key, const QString &englishDefault)
{
    return ActiveLanguage().text(section, key, englishDefault);
}

QString SectionCaption(const QString &section)
{
    // Keys must be upper case, because the lookup upper-cases the section name.
    static const QHash<QString, QString> captions {
        { QStringLiteral("CAPTIONS"), QStringLiteral("Captions") },
        { QStringLiteral("LABELS"), QStringLiteral("Text labels") },
        { QStringLiteral("BUTTONS"), QStringLiteral("Buttons") },
        { QStringLiteral("MENUS"), QStringLiteral("Menu items") },
        { QStringLiteral("MESSAGES"), QStringLiteral("Messages") },
        { QStringLiteral("INFOLABELS"), QStringLiteral("Info,about,upgrade") },
        { QStringLiteral("GROUPS"), QStringLiteral("Group names") },
        { QStringLiteral("COLORS"), QStringLiteral("Colors and skin names") },
    };
    return captions.value(section.toUpper(), QStringLiteral("no description"));
}

QList<TLanguageInfo> ScanLanguageFiles(const QString &folder)
{
    QList<TLanguageInfo> found;
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(IniFilter, AnyFile, ListingOrder);
    for (const QFileInfo &info : files) {
        TLanguageFile file;
        if (!file.load(info.absoluteFilePath()) || !isLanguageFile(file))
            continue;
        const QString general = QLatin1String(Language::GeneralSection);
        bool isNumber = false;
        const int id = file.value(general, QStringLiteral("LanguageID")).toInt(&isNumber);
        TLanguageInfo language;
        // "LanguageID=3" gives 3; a missing value or "3x" does not convert and gives EnglishId.
        language.id = isNumber ? id : Language::EnglishId;
        language.name = file.hasKey(general, QStringLiteral("LanguageName"))
                ? file.value(general, QStringLiteral("LanguageName"))
                : QStringLiteral("English");
        language.fileName = info.absoluteFilePath();
        found.append(language);
    }
    return found;
}

void CopyShippedLanguageFiles(const TFilesAndPaths &paths, TClock &clock)
{
    const QDir userFolder(paths.LanguagesFolder);
    // One "*.ini" of whatever Type is enough to leave the folder as it is.
    if (userFolder.exists() && !userFolder.entryList(IniFilter, AnyFile).isEmpty())
        return;
    const QDir shippedFolder(paths.ProgramFolder + QStringLiteral("Languages/"));
    if (!shippedFolder.exists())
        return;
    if (!QDir().mkpath(paths.LanguagesFolder))
        return;
    const QFileInfoList shipped = shippedFolder.entryInfoList(IniFilter, AnyFile, ListingOrder);
    for (const QFileInfo &file : shipped) {
        // Something other than a regular file is passed over and does not end the copying.
        if (!RegularFile::isRegular(file.absoluteFilePath()))
            continue;
        if (!CopyDataFile(file.absoluteFilePath(), userFolder.filePath(file.fileName()), clock,
                          TCopyPauses::None))
            return;
    }
}

bool LoadLanguages(const TStoreConnection &db, const TFilesAndPaths &paths, int activeLanguageId)
{
    // The table is an index rebuilt at every start: when it cannot be
    // written, the language in hand still loads and the next start tries
    // again.
    TLanguagesStore store(db);
    ignoreStoreResult(store.recreate());

    // Has to precede the scan, so that a first start finds the copied files.
    CopyShippedLanguageFiles(paths);

    const QList<TLanguageInfo> languages = ScanLanguageFiles(paths.LanguagesFolder);
    QList<TLanguagesStore::Entry> entries;
    for (const TLanguageInfo &language : languages)
        entries.append({ language.id, language.name, language.fileName });
    ignoreStoreResult(store.append(entries));

    // Dropped first, so an ID without a file leaves no earlier language active.
    ActiveLanguage().unload();
    // The same rule as every lookup by ID: the first file with it wins. The
    // list in hand is the table's content, so the load does not depend on
    // the table having been written.
    for (const TLanguageInfo &language : languages) {
        // With IDs 1, 3, 3 and 3 wanted, the second file is loaded; if that fails, the third is
        // not tried.
        if (language.id == activeLanguageId)
            return QFileInfo::exists(language.fileName) && ActiveLanguage().load(language.fileName);
    }
    return false;
}

bool SwitchLanguage(const TStoreConnection &db, int languageId)
{
    const std::optional<QString> file = TLanguagesStore(db).fileOf(languageId);
    if (!file)
        return false;
    const QString fileName = *file;
    if (!QFileInfo(fileName).isFile())
        return false;
    // No unload beforehand: load swaps the content only after a successful read.
    return ActiveLanguage().load(fileName);
}

void DeleteLanguageFiles(const TFilesAndPaths &paths)
{
    // Touches the disk only: the active language stays in memory until it is unloaded or replaced.
    QDir folder(paths.LanguagesFolder);
    const QStringList files = folder.entryList(IniFilter, AnyFile);
    for (const QString &name : files)
        folder.remove(name);
}

void ReleaseActiveLanguage()
{
    ActiveLanguage().unload();
}
