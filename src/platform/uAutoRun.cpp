#include "platform/uAutoRun.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
QString autostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/autostart");
}

// The Exec value of a desktop entry is read in three layers, and the path
// must come through each intact: the value is a string, so a backslash is
// written "\\" (and a line break "\n"); inside the double quotes that keep
// the path one argument, a quote, backquote, dollar and backslash carry a
// backslash; and "%" starts a field code unless doubled. The quotes also
// cover every other reserved character (space, "'", ">", "&", ...).
QString quotedExec(const QString &path)
{
    QString quoted = QStringLiteral("\"");
    for (QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';

    QString value;
    for (QChar c : quoted) {
        switch (c.unicode()) {
        case '\\':
            value += QLatin1String("\\\\");
            break;
        case '\n':
            value += QLatin1String("\\n");
            break;
        case '\t':
            value += QLatin1String("\\t");
            break;
        case '\r':
            value += QLatin1String("\\r");
            break;
        case '%':
            value += QLatin1String("%%");
            break;
        default:
            value += c;
            break;
        }
    }
    return value;
}
} // namespace

QString AutoRun::EntryPath()
{
    return autostartFolder() + QStringLiteral("/QZ7 DudodiRedur.desktop");
}

bool AutoRun::CanWriteAutoRun()
{
    const QString folder = autostartFolder();
    if (!QDir().mkpath(folder))
        return false;
    return QFileInfo(folder).isWritable();
}

void AutoRun::WriteAutoRun(bool on, const QString &executablePath)
{
    if (!CanWriteAutoRun())
        return;
    if (!on) {
        QFile::remove(EntryPath());
        return;
    }
    QSaveFile file(EntryPath());
    if (!file.open(QIODevice::WriteOnly))
        return;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=QZ7 DudodiRedur\n"
                                         "Comment=Sticky notes on your desktop\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                                  .arg(quotedExec(executablePath));
    file.write(entry.toUtf8());
    file.commit();
}

bool AutoRun::IsAutoRunEntryPresent()
{
    return QFile::exists(EntryPath());
}
