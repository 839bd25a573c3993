#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// One language file held in memory: sections in file order, each with its
// keys in file order. Section and key names match without regard to case.
//
// The text form is deliberately simple so that translators can edit it by
// hand: every line is trimmed; empty lines and lines starting with ';' are
// skipped; "[name]" opens a section; inside a section "key=value" (both
// trimmed, the value is the rest of the line after the first '=') is an
// entry; lines before the first section are skipped. A repeated section
// continues the first one, and for a repeated key the first entry wins.
// Writing gives, per section, "[name]", one "key=value" line per entry and
// an empty line. Comments are not kept.
class TLanguageFile
{
public:
    // A language file is some 16 kB of text: anything past this is not one.
    static constexpr qint64 MaxFileBytes = 1024 * 1024;

    // Replaces the content with the file's; false (and an empty document)
    // when the file cannot be read, is not a regular file or is larger than
    // MaxFileBytes.
    bool load(const QString &fileName);
    // Writes the whole document; false on any error. The file is replaced
    // only once the new content is complete, so a failed write never leaves
    // a truncated language file behind. A document read from text that was
    // not valid UTF-8 is never written: every letter the decoding could not
    // read would be replaced for good.
    bool save(const QString &fileName) const;

    static TLanguageFile fromText(const QByteArray &utf8);
    QByteArray toText() const;

    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    // The value, or defaultValue when the section or the key is missing.
    QString value(const QString &section, const QString &key,
                  const QString &defaultValue = {}) const;
    // Sets the value, adding the section at the end and the key at the end of
    // its section when missing. Line breaks become blanks: a value is one line.
    void setValue(const QString &section, const QString &key, const QString &value);

    QStringList sections() const;
    QStringList keys(const QString &section) const;
    bool isEmpty() const { return m_sections.isEmpty(); }
    // False when the text read was not valid UTF-8 (an older translation in
    // an 8-bit code page): its values are only an approximation then.
    bool readCleanly() const { return m_readCleanly; }

private:
    struct Entry
    {
        QString key;
        QString value;
    };
    struct Section
    {
        QString name;
        QList<Entry> entries;
        QHash<QString, qsizetype> keyIndex; // folded key -> index in entries
    };

    static QString fold(const QString &name) { return name.toCaseFolded(); }
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;
    Section &sectionForWriting(const QString &name);
    static void addOrSet(Section &section, const QString &key, const QString &value,
                         bool keepExisting);

    QList<Section> m_sections;
    QHash<QString, qsizetype> m_sectionIndex; // folded name -> index in m_sections
    bool m_readCleanly = true;
};
