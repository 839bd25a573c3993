#include "note/uNoteTextRuns.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

namespace {
QString runText(const QTextFragment &fragment)
{
    QString text = fragment.text();
    // A picture stands in the text as one object character: no text.
    text.remove(QChar::ObjectReplacementCharacter);
    // A line break inside a paragraph (Shift+Enter) stays a line break.
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}
} // namespace

QStringList NoteTextRuns(const QTextDocument &document)
{
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        bool any = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            lines << runText(fragment);
            any = true;
        }
        if (!any)
            lines << QString();
    }
    return lines;
}

QString FirstTextRun(const QTextDocument &document)
{
    const QTextBlock first = document.begin();
    if (!first.isValid())
        return {};
    for (auto it = first.begin(); !it.atEnd(); ++it) {
        if (it.fragment().isValid())
            return runText(it.fragment());
    }
    return {};
}
