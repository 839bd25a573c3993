/*
 * Turns stored bytes into a document and back, and derives the search form. runs() splits the text
 * by format, runTexts() joins and folds the result, and runTextsOf() does this for stored bytes
 * through a temporary document.
 */
#include "note/uNoteText.h"

#include "note/uSafeTextDocument.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

void NoteText::load(TSafeTextDocument &document, const QByteArray &data)
{
    if (data.isEmpty()) {
        document.clear();
        return;
    }
    const QString text = QString::fromUtf8(data);
    if (Qt::mightBeRichText(text))
        document.setHtml(text);
    else
        document.setPlainText(text);
}

QByteArray NoteText::save(const QTextDocument &document)
{
    return document.toHtml().toUtf8();
}

QStringList NoteText::runs(const QTextDocument &document)
{
    QStringList list;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextCharFormat runFormat;
        bool open = false; // the last entry of list is a run of this block
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            // An object ends the current run, so text of one format on both sides of a picture
            // gives two entries.
            if (format.isImageFormat() || format.objectType() != QTextFormat::NoObject) {
                open = false;
                continue;
            }
            // The document may keep neighbouring pieces of one format apart
            // (after editing); to the reader they are one run.
            if (open && format == runFormat) {
                list.last() += fragment.text();
            } else {
                list << fragment.text();
                runFormat = format;
                open = true;
            }
        }
    }
    return list;
}

TNoteRunTexts NoteText::runTexts(const QTextDocument &document)
{
    // The NUL marks where a run ends: "Ab" and "C" become "ab", NUL, "c".
    const QString packed = runs(document).join(QChar(0)).toCaseFolded();
    return { RunTextsFormat,
             QByteArray(reinterpret_cast<const char *>(packed.utf16()),
                        packed.size() * qsizetype(sizeof(char16_t))) };
}

TNoteRunTexts NoteText::runTextsOf(const QByteArray &storedText)
{
    TSafeTextDocument document;
    load(document, storedText);
    return runTexts(document);
}
