#include "i18n/uNewLanguage.h"

#include "i18n/uLanguage.h"
#include "store/uCopyDataFile.h"
#include "store/uLanguagesStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Longest file name most Linux file systems take, in bytes.
constexpr int MaxFileNameBytes = 255;
const QString Extension = QStringLiteral(".ini");
} // namespace

QString NewLanguageName(const QString &typed)
{
    QString name = typed.trimmed().toLower();
    if (!name.isEmpty() && name.at(0) >= u'a' && name.at(0) <= u'z')
        name[0] = name.at(0).toUpper();
    return name;
}

QString LanguageFileBaseName(const QString &name)
{
    QString base;
    base.reserve(name.size());
    for (const QChar c : name) {
        // A slash would put the file into another folder; a backslash or a
        // control character makes a name no file manager shows sensibly.
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            base += u'_';
        else
            base += c;
    }
    // Room for the largest number and the extension.
    const int room = MaxFileNameBytes - int(Extension.size())
            - int(QString::number(NewLanguage::LastNumber).size());
    while (base.toUtf8().size() > room) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    return base;
}

std::optional<TNewLanguageFile> ChooseNewLanguageFile(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    const QString base = LanguageFileBaseName(name);
    for (int number = 1; number <= NewLanguage::LastNumber; ++number) {
        const QString suffix = number == 1 ? QString() : QString::number(number);
        const QString fileName = dir.filePath(base + suffix + Extension);
        if (!QFileInfo::exists(fileName) && !QFileInfo(fileName).isSymLink())
            return TNewLanguageFile { fileName, name + suffix };
    }
    return std::nullopt;
}

TNewLanguageResult CreateNewLanguage(const TStoreConnection &db, const QString &languagesFolder,
                                     const QString &typedName)
{
    TNewLanguageResult result;
    const QString name = NewLanguageName(typedName);
    if (name.isEmpty()) {
        result.outcome = TNewLanguageResult::NoName;
        return result;
    }
    const std::optional<TNewLanguageFile> target = ChooseNewLanguageFile(languagesFolder, name);
    if (!target) {
        result.outcome = TNewLanguageResult::NameTaken;
        return result;
    }
    TLanguagesStore store(db);
    const std::optional<QString> english = store.fileOf(Language::EnglishId);
    if (!english || !CopyDataFile(*english, target->fileName)) {
        result.outcome = TNewLanguageResult::NoEnglish;
        return result;
    }
    const std::optional<int> maxId = store.maxId();
    const int id = maxId ? *maxId + 1 : 0;
    // The copy says it is English until it names itself; a copy still
    // saying so would be a second English at the next start.
    TLanguageFile copy;
    bool named = maxId && copy.load(target->fileName);
    if (named) {
        const QString general = QLatin1String(Language::GeneralSection);
        copy.setValue(general, QStringLiteral("LanguageID"), QString::number(id));
        copy.setValue(general, QStringLiteral("LanguageName"), target->name);
        named = copy.save(target->fileName);
    }
    if (!named || !store.append({ { id, target->name, target->fileName } })) {
        QFile::remove(target->fileName);
        result.outcome = TNewLanguageResult::StoreFailed;
        return result;
    }
    result.outcome = TNewLanguageResult::Created;
    result.id = id;
    result.name = target->name;
    result.fileName = target->fileName;
    return result;
}
