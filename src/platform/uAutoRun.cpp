#include "uAutoRun.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
QString autostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

// Exec lines quote arguments with double quotes; a quote, backslash, dollar
// or backquote inside the path is escaped so the path stays one argument.
QString quotedExec(const QString &path)
{
    QString escaped;
    for (QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return u'"' + escaped + u'"';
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
