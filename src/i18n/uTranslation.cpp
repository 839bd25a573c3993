/*
 * Pairs the phrases of the reference file with the texts of the edited file, holds the changes in
 * memory, and merges them into files on request. Loading comes first, since it fills the
 * categories the other methods address by position. Those positions follow the reference file; the
 * sorted orders are lists of positions and leave the data where it is. Saving reads the target
 * file again and sets the phrases in it, so its other contents are kept.
 */
#include "i18n/uTranslation.h"

#include "i18n/uLanguage.h"
#include "i18n/uLanguageFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <numeric>

namespace {
// The grids sort as a reader expects: letters without regard to case, then
// the exact text, so that the order never depends on the table's history.
bool sortsBefore(const QString &a, const QString &b)
{
    // "apple" and "Apple" compare equal here, and the exact comparison then puts "Apple" first.
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}
} // namespace

bool TTranslation::load(const Inputs &inputs)
{
    m_inputs = inputs;
    // After a failed load the new inputs are in place but there are no categories.
    m_categories.clear();

    TLanguageFile reference;
    if (!reference.load(inputs.referenceFile))
        return false;

    const QString general = QLatin1String(Language::GeneralSection);
    TLanguageFile edited;
    const bool editedRead = edited.load(inputs.editedFile);
    const QFileInfo editedInfo(inputs.editedFile);
    // An edited file that could not be read leaves an empty document, and saving that would
    // replace the file with a lone [General] section. Loading still goes on, with every
    // translation empty.
    if (editedRead && editedInfo.isWritable() && editedInfo.permission(QFileDevice::WriteOwner)) {
        edited.setValue(general, QStringLiteral("LanguageID"), QString::number(inputs.languageId));
        edited.setValue(general, QStringLiteral("LanguageName"), inputs.languageName);
        if (edited.save(inputs.editedFile))
            ActiveLanguage().fileChanged(inputs.editedFile);
    }

    const QStringList sections = reference.sections();
    for (int i = 0; i < sections.size(); ++i) {
        const QString &section = sections.at(i);
        if (section.trimmed().toUpper() == QLatin1String("GENERAL"))
            continue;
        TTranslationCategory category;
        // The number counts the skipped [General] too: with sections General and Captions,
        // Captions gets 2 although it is the first category.
        category.sectionId = i + 1;
        category.section = section;
        category.description = reference.value(section, QLatin1String(Language::DescriptionKey));
        if (category.description.isEmpty())
            category.description = QStringLiteral("no description");
        const QStringList keys = reference.keys(section);
        category.phrases.reserve(keys.size());
        for (const QString &key : keys) {
            // Description keys never become phrases, so saving leaves those of the edited file
            // untouched.
            if (key.trimmed().toUpper() == QLatin1String("DESCRIPTION"))
                continue;
            category.phrases.append(
                    { key, reference.value(section, key), edited.value(section, key) });
        }
        m_categories.append(std::move(category));
    }
    return true;
}

QList<int> TTranslation::categoryOrder() const
{
    QList<int> order(m_categories.size());
    std::iota(order.begin(), order.end(), 0);
    // Categories with equal descriptions stay in file order. Descriptions "b", "A" give the order
    // 1, 0.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return sortsBefore(m_categories.at(a).description, m_categories.at(b).description);
    });
    return order;
}

QList<int> TTranslation::phraseOrder(int category) const
{
    const QList<TTranslationPhrase> &phrases = m_categories.at(category).phrases;
    QList<int> order(phrases.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&phrases](int a, int b) {
        return sortsBefore(phrases.at(a).english, phrases.at(b).english);
    });
    return order;
}

void TTranslation::setTranslation(int category, int index, const QString &text)
{
    // The index is a position in file order, so a row of a sorted grid has to be mapped through
    // phraseOrder() first. That order depends on the English text and does not change here.
    m_categories[category].phrases[index].translation = text.trimmed();
}

bool TTranslation::needsTranslation(const TTranslationPhrase &phrase)
{
    // The comparison is exact: "Ok" for "OK" counts as translated.
    return phrase.translation.isEmpty() || phrase.english.isEmpty()
            || phrase.translation == phrase.english;
}

bool TTranslation::save()
{
    const QString &fileName = m_inputs.editedFile;
    const QFileInfo info(fileName);
    // The owner's write bit too: the file is replaced by a new one, which
    // a read-only mark would not stop (nor would it stop the superuser).
    if (!info.isFile() || !info.isWritable() || !info.permission(QFileDevice::WriteOwner))
        return false;
    // Reading the file afresh keeps [General], the descriptions and any key added to it since
    // load().
    TLanguageFile file;
    if (!file.load(fileName))
        return false;
    for (const TTranslationCategory &category : m_categories) {
        for (const TTranslationPhrase &phrase : category.phrases)
            file.setValue(category.section, phrase.key, phrase.translation);
    }
    if (!file.save(fileName))
        return false;
    // Told only after a successful save, because the active language then reads the file from disk
    // again.
    ActiveLanguage().fileChanged(fileName);
    return true;
}

QString TTranslation::desktopCopyFile() const
{
    if (!hasDesktop())
        return {};
    return QDir(m_inputs.desktopFolder).filePath(QFileInfo(m_inputs.editedFile).fileName());
}

bool TTranslation::saveCopyToDesktop()
{
    if (!hasDesktop())
        return false;
    const QString fileName = desktopCopyFile();
    // A copy saved before keeps what it had besides the phrases.
    TLanguageFile file;
    // Without an earlier copy the document starts empty; one that exists but cannot be read is
    // left alone instead of being overwritten.
    if (QFileInfo::exists(fileName) && !file.load(fileName))
        return false;
    for (const TTranslationCategory &category : m_categories) {
        for (const TTranslationPhrase &phrase : category.phrases)
            file.setValue(category.section, phrase.key, phrase.translation);
    }
    return file.save(fileName);
}
