/*
 * Picks a font family from a skin's candidate list. The one-argument PickSkinFont() collects the
 * installed families and passes them to the other overload, which tries its two fixed fonts and
 * then the names from SplitFontCandidates() in order.
 */
#include "appearance/uSkinFont.h"

#include <QFontDatabase>
#include <QGuiApplication>

QStringList SplitFontCandidates(const QString &candidates)
{
    constexpr QChar quote = u'#';
    QStringList names;
    QString current;
    bool quoted = false;
    bool wasQuoted = false;
    const auto finish = [&] {
        const QString name = wasQuoted ? current : current.trimmed();
        if (!name.isEmpty())
            names.append(name);
        current.clear();
        wasQuoted = false;
    };
    // The text "#A, B#, C" gives "A, B" and "C": the comma between the quotes is kept as part of
    // the name, the one after them ends it.
    for (const QChar c : candidates) {
        if (c == quote) {
            if (!quoted && !wasQuoted && current.trimmed().isEmpty())
                current.clear(); // blanks before an opening quote
            quoted = !quoted;
            wasQuoted = true;
        } else if (c == u',' && !quoted) {
            finish();
        } else if (quoted || !wasQuoted) {
            current.append(c);
        }
        // Text after a closing quote and before the next comma is dropped.
    }
    // No comma follows the last name, so it is added here.
    finish();
    return names;
}

QString PickSkinFont(const QString &candidates, const QStringList &installedFamilies)
{
    const auto installed = [&](const QString &family) {
        // Case is ignored, and the caller gets the candidate's spelling, not the system's.
        return installedFamilies.contains(family, Qt::CaseInsensitive);
    };
    for (const QString &unicodeFont :
         { QStringLiteral("Arial Unicode MS"), QStringLiteral("Lucida Sans Unicode") }) {
        if (installed(unicodeFont))
            return unicodeFont;
    }
    for (const QString &candidate : SplitFontCandidates(candidates)) {
        if (installed(candidate))
            return candidate;
    }
    return QStringLiteral("Arial");
}

QString PickSkinFont(const QString &candidates)
{
    QStringList families;
    // The cast gives null for a plain QCoreApplication and for no application at all; the list
    // then stays empty and the result is "Arial".
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        families = QFontDatabase::families();
    return PickSkinFont(candidates, families);
}
