#pragma once

#include <QList>
#include <QString>

// One phrase of the translation editor: the English text of a key beside its
// translation in the edited language.
struct TTranslationPhrase
{
    QString key;
    QString english;
    QString translation;
};

// One category: a phrase section of the English file.
struct TTranslationCategory
{
    int sectionId = 0; // 1-based position among the English file's sections
    QString section;
    QString description; // the section's Description, "no description" without one
    QList<TTranslationPhrase> phrases; // in the English file's order
};

// What the translation editor works on, without a window: the phrases of the
// English (reference) file with the edited language's translations, and the
// writing of them into the edited file and into a copy on the desktop.
//
// Categories and phrases are kept in the English file's order, which is the
// order they are written in, so new keys land in a translation in the same
// order as in the English file; the editor shows them sorted (see
// categoryOrder() and phraseOrder()).
class TTranslation
{
public:
    struct Inputs
    {
        QString referenceFile;
        QString editedFile;
        int languageId = 0;
        QString languageName;
        QString desktopFolder; // empty: the desktop has no folder
    };

    // Reads both files and writes the edited language's LanguageID and
    // LanguageName into the edited file. False when the English file cannot
    // be read; a failure to write the edited file is left to Save to report.
    bool load(const Inputs &inputs);

    const Inputs &inputs() const { return m_inputs; }
    const QList<TTranslationCategory> &categories() const { return m_categories; }
    const TTranslationPhrase &phrase(int category, int index) const
    {
        return m_categories.at(category).phrases.at(index);
    }
    // Indexes of the categories sorted by description, and of a category's
    // phrases sorted by their English text.
    QList<int> categoryOrder() const;
    QList<int> phraseOrder(int category) const;

    // Stores a translation, trimmed.
    void setTranslation(int category, int index, const QString &text);

    // A phrase still to translate: no translation, no English text, or a
    // translation that is the English text itself.
    static bool needsTranslation(const TTranslationPhrase &phrase);

    // Writes every translation, empty ones too, into the edited file; the
    // running program's language follows when it is the edited one. Fails
    // (and writes nothing) when the file is gone or read-only: a vanished
    // file would come back without its [General] section and no longer be a
    // language file, and a read-only one was made so on purpose.
    bool save();

    bool hasDesktop() const { return !m_inputs.desktopFolder.isEmpty(); }
    // The desktop folder and the edited file's name.
    QString desktopCopyFile() const;
    // Writes every translation into the desktop copy: only the phrase
    // sections, neither [General] nor the Description keys.
    bool saveCopyToDesktop();

private:
    Inputs m_inputs;
    QList<TTranslationCategory> m_categories;
};
