/*
 * Turns the text of a language file into sections and entries and back again. Reading goes from
 * bytes to decoded text to lines, and what the lines hold is kept in lists in file order. Beside
 * the lists, hashes from case-folded names to list positions serve the lookups; entries are
 * appended and never removed or moved, so those positions stay valid. Whether the decoding met
 * invalid UTF-8 is remembered from reading until saving, where it decides if the file may be
 * replaced.
 */
#include "i18n/uLanguageFile.h"

#include "platform/uRegularFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {
// Files saved by some Windows editors start with a UTF-8 byte-order mark;
// left in place it would hide the first section header.
QByteArray withoutByteOrderMark(const QByteArray &data)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    return data.startsWith(bom) ? data.mid(bom.size()) : data;
}

// A line break inside a value would start a new line in the written text, and the rest of the
// value would be lost or read as another entry. Each break character gives its own blank, so
// "a\r\nb" becomes "a", two blanks, "b".
QString singleLine(const QString &text)
{
    QString line = text;
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    return line;
}
} // namespace

bool TLanguageFile::load(const QString &fileName)
{
    *this = TLanguageFile();
    // Language folders are the user's: a FIFO or a link to a device among
    // them must neither hang nor fill the program.
    const std::optional<QByteArray> data = RegularFile::read(fileName, MaxFileBytes);
    if (!data)
        return false;
    *this = fromText(*data);
    return true;
}

bool TLanguageFile::save(const QString &fileName) const
{
    // The flag starts out true, so a document filled through setValue() alone can be saved.
    if (!m_readCleanly)
        return false;
    const QByteArray text = toText();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Leaving before commit() discards the temporary file QSaveFile writes to, and the old file
    // stays as it was.
    if (file.write(text) != text.size())
        return false;
    return file.commit();
}

TLanguageFile TLanguageFile::fromText(const QByteArray &utf8)
{
    TLanguageFile doc;
    // Stateless makes a multi-byte character cut off at the end of the data count as an error
    // instead of being held back for a next call.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(withoutByteOrderMark(utf8));
    doc.m_readCleanly = !decoder.hasError();
    Section *current = nullptr;
    for (const QStringView rawLine : QStringTokenizer(text, u'\n')) {
        // Trimming also takes off the '\r' that Windows line ends leave before the '\n'.
        const QStringView line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        // A line that passes both tests has at least two characters, so the length of the slice is
        // never negative; "[]" opens a section with an empty name.
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = &doc.sectionForWriting(line.sliced(1, line.size() - 2).trimmed().toString());
            continue;
        }
        if (!current)
            continue;
        // Splitting at the first '=' lets a value contain more of them: "a=b=c" gives key "a" and
        // value "b=c".
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.first(eq).trimmed().toString();
        if (key.isEmpty())
            continue;
        addOrSet(*current, key, line.sliced(eq + 1).trimmed().toString(), true);
    }
    return doc;
}

QByteArray TLanguageFile::toText() const
{
    QString out;
    for (const Section &section : m_sections) {
        out += u'[' + section.name + QLatin1String("]\n");
        for (const Entry &entry : section.entries)
            out += entry.key + u'=' + entry.value + u'\n';
        out += u'\n';
    }
    return out.toUtf8();
}

bool TLanguageFile::hasSection(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool TLanguageFile::hasKey(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    return s && s->keyIndex.contains(fold(key));
}

QString TLanguageFile::value(const QString &section, const QString &key,
                             const QString &defaultValue) const
{
    const Section *s = findSection(section);
    if (!s)
        return defaultValue;
    // An entry with nothing after its '=' is present, so its empty value is returned, not the
    // default.
    const auto it = s->keyIndex.constFind(fold(key));
    return it == s->keyIndex.cend() ? defaultValue : s->entries.at(*it).value;
}

void TLanguageFile::setValue(const QString &section, const QString &key, const QString &value)
{
    addOrSet(sectionForWriting(section.trimmed()), key.trimmed(), singleLine(value).trimmed(),
             false);
}

QStringList TLanguageFile::sections() const
{
    QStringList out;
    for (const Section &section : m_sections)
        out << section.name;
    return out;
}

QStringList TLanguageFile::keys(const QString &section) const
{
    QStringList out;
    if (const Section *s = findSection(section)) {
        for (const Entry &entry : s->entries)
            out << entry.key;
    }
    return out;
}

TLanguageFile::Section *TLanguageFile::findSection(const QString &name)
{
    const auto it = m_sectionIndex.constFind(fold(name));
    // The pointer holds until the next section is appended, which may move the list's storage.
    return it == m_sectionIndex.cend() ? nullptr : &m_sections[*it];
}

const TLanguageFile::Section *TLanguageFile::findSection(const QString &name) const
{
    const auto it = m_sectionIndex.constFind(fold(name));
    return it == m_sectionIndex.cend() ? nullptr : &m_sections.at(*it);
}

TLanguageFile::Section &TLanguageFile::sectionForWriting(const QString &name)
{
    if (Section *existing = findSection(name))
        return *existing;
    // The size before the append is the position the new section gets, so the index has to be
    // filled first.
    m_sectionIndex.insert(fold(name), m_sections.size());
    m_sections.append(Section { name, {}, {} });
    return m_sections.last();
}

void TLanguageFile::addOrSet(Section &section, const QString &key, const QString &value,
                             bool keepExisting)
{
    const QString folded = fold(key);
    const auto it = section.keyIndex.constFind(folded);
    if (it != section.keyIndex.cend()) {
        // Only the value changes; the key keeps its place and the spelling it was first stored
        // with.
        if (!keepExisting)
            section.entries[*it].value = value;
        return;
    }
    section.keyIndex.insert(folded, section.entries.size());
    section.entries.append(Entry { key, value });
}
