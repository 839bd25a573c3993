#pragma once

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtTest>

// Small helpers around the X tools the desktop tests drive the program with.
namespace Desktop {

inline bool available()
{
    return qEnvironmentVariableIsSet("DISPLAY") && qEnvironmentVariableIsSet("DD_TEST_DESKTOP");
}

inline QString run(const QString &program, const QStringList &args, int timeoutMs = 10000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs))
        p.kill();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

inline void xdotool(const QStringList &args)
{
    run(QStringLiteral("xdotool"), args);
}

// The window's outer rectangle on the root window (frameless windows: the
// client itself).
inline QRect geometry(quint64 window)
{
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    auto grab = [&](const char *label) {
        const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    return QRect(grab("Absolute upper-left X"), grab("Absolute upper-left Y"), grab("Width"), grab("Height"));
}

inline bool isViewable(quint64 window)
{
    return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)}).contains(QStringLiteral("IsViewable"));
}

// Client windows from bottom to top, as the window manager stacks them.
inline QList<quint64> stacking()
{
    const QString out = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QList<quint64> ids;
    const QRegularExpression re(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = re.globalMatch(out); it.hasNext();)
        ids << it.next().captured(0).toULongLong(nullptr, 16);
    return ids;
}

// Every mapped top-level window with its rectangle (for finding the shadow).
inline QList<std::pair<quint64, QRect>> topLevels()
{
    const QString out = run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    QList<std::pair<quint64, QRect>> list;
    const QRegularExpression re(QStringLiteral("(0x[0-9a-f]+) .*?(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)"));
    for (const QString &line : out.split(u'\n')) {
        const auto m = re.match(line);
        if (m.hasMatch()) {
            list.append({m.captured(1).toULongLong(nullptr, 16),
                         QRect(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(2).toInt(), m.captured(3).toInt())});
        }
    }
    return list;
}

inline QImage screenshot(const QString &path)
{
    run(QStringLiteral("/usr/bin/import"), {QStringLiteral("-window"), QStringLiteral("root"), path}, 20000);
    return QImage(path);
}

inline QString artifactsFolder()
{
    const QString dir = QStringLiteral(DD_BIN_DIR "/../artifacts");
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

} // namespace Desktop
