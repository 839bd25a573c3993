#pragma once

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QMargins>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <optional>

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

// Input goes through XTEST to whatever has the focus: events aimed at one
// window (xdotool's --window) change the X keyboard map for every later test
// on the same desktop. Both wait for the program to have taken the event.
inline void click(const QPoint &p, const QString &button = QStringLiteral("1"))
{
    xdotool({ QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()) });
    QTest::qWait(150);
    xdotool({ QStringLiteral("click"), button });
    QTest::qWait(300);
}

inline void key(const QString &combination)
{
    xdotool({ QStringLiteral("key"), combination });
    QTest::qWait(300);
}

// The first visible window whose title matches the pattern; empty if none.
inline QString windowNamed(const QString &pattern)
{
    return run(QStringLiteral("xdotool"),
               { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--name"), pattern })
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            .value(0)
            .trimmed();
}

// The window's outer rectangle on the root window (frameless windows: the
// client itself).
inline QRect geometry(quint64 window)
{
    const QString info =
            run(QStringLiteral("xwininfo"), { QStringLiteral("-id"), QString::number(window) });
    auto grab = [&](const char *label) {
        const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    return QRect(grab("Absolute upper-left X"), grab("Absolute upper-left Y"), grab("Width"),
                 grab("Height"));
}

// The test desktop runs a compositor: a note's window carries its shadow
// in a margin of 11 pixels left and top and 15 right and bottom.
inline constexpr QMargins NoteShadowRoom { 11, 11, 15, 15 };

// A note's own rectangle on the screen, from its window.
inline QRect noteRect(quint64 window)
{
    return geometry(window).marginsRemoved(NoteShadowRoom);
}

inline bool isViewable(quint64 window)
{
    return run(QStringLiteral("xwininfo"), { QStringLiteral("-id"), QString::number(window) })
            .contains(QStringLiteral("IsViewable"));
}

// Client windows from bottom to top, as the window manager stacks them.
inline QList<quint64> stacking()
{
    const QString out =
            run(QStringLiteral("xprop"),
                { QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING") });
    QList<quint64> ids;
    const QRegularExpression re(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = re.globalMatch(out); it.hasNext();)
        ids << it.next().captured(0).toULongLong(nullptr, 16);
    return ids;
}

// Every mapped top-level window with its rectangle (for finding the shadow).
inline QList<std::pair<quint64, QRect>> topLevels()
{
    const QString out = run(QStringLiteral("xwininfo"),
                            { QStringLiteral("-root"), QStringLiteral("-children") });
    QList<std::pair<quint64, QRect>> list;
    const QRegularExpression re(
            QStringLiteral("(0x[0-9a-f]+) .*?(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)"));
    for (const QString &line : out.split(u'\n')) {
        const auto m = re.match(line);
        if (m.hasMatch()) {
            list.append({ m.captured(1).toULongLong(nullptr, 16),
                          QRect(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(2).toInt(),
                                m.captured(3).toInt()) });
        }
    }
    return list;
}

// The top-level window the pointer is over at a point of the screen (the
// window manager's frame for a managed window, the root over the desktop).
inline quint64 windowAt(const QPoint &point)
{
    xdotool({ QStringLiteral("mousemove"), QString::number(point.x()),
              QString::number(point.y()) });
    QTest::qWait(100);
    const QString out = run(QStringLiteral("xdotool"), { QStringLiteral("getmouselocation") });
    return QRegularExpression(QStringLiteral("window:(\\d+)")).match(out).captured(1).toULongLong();
}

// Processes of a program that run on this test desktop (their DISPLAY is
// ours), so that other desktops on the machine are left alone.
inline QList<qint64> processesOnThisDisplay(const QString &program)
{
    QList<qint64> pids;
    const QByteArray display = "DISPLAY=" + qgetenv("DISPLAY");
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != program.toUtf8())
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(display))
            pids << pid;
    }
    return pids;
}

inline QImage screenshot(const QString &path)
{
    run(QStringLiteral("/usr/bin/import"),
        { QStringLiteral("-window"), QStringLiteral("root"), path }, 20000);
    return QImage(path);
}

inline QString artifactsFolder()
{
    const QString dir = QStringLiteral(DD_BIN_DIR "/../artifacts");
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

// The program's icon inside trayer (16 to 32 pixels square).
inline std::optional<QRect> trayIcon()
{
    const QString trayer = run(QStringLiteral("xdotool"),
                               { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--class"), QStringLiteral("trayer") })
                                   .split(u'\n')
                                   .value(0);
    if (trayer.isEmpty())
        return std::nullopt;
    const QString tree = run(QStringLiteral("xwininfo"),
                             { QStringLiteral("-id"), trayer, QStringLiteral("-tree") });
    const QRegularExpression re(QStringLiteral(
            "(0x[0-9a-f]+) .*?(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)\\s+\\+(-?\\d+)\\+(-?\\d+)"));
    for (const QString &line : tree.split(u'\n')) {
        const auto m = re.match(line);
        if (m.hasMatch() && m.captured(2).toInt() >= 16 && m.captured(2).toInt() <= 32)
            return QRect(m.captured(6).toInt(), m.captured(7).toInt(), m.captured(2).toInt(),
                         m.captured(3).toInt());
    }
    return std::nullopt;
}

// The Control Panel: the one viewable top-level window of its size.
inline std::optional<QRect> controlPanel()
{
    for (const auto &[id, rect] : topLevels()) {
        if (rect.size() == QSize(267, 174) && isViewable(id))
            return rect;
    }
    return std::nullopt;
}

// For a test of a desktop without an XEmbed tray: on the usual test desktop
// (which has one) the test runs itself again on a desktop of its own without
// it and gives that run's exit code; nothing when the test is to run here.
inline std::optional<int> rerunWithoutTray(int argc, char **argv)
{
    if (!available() || qgetenv("DD_DESKTOP_NO_TRAY") == "1")
        return std::nullopt;
    QStringList arguments { QString::fromLocal8Bit(argv[0]) };
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QProcess again;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DD_DESKTOP_NO_TRAY"), QStringLiteral("1"));
    again.setProcessEnvironment(env);
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    again.start(QStringLiteral(DD_SOURCE_DIR "/scripts/with-desktop"), arguments);
    if (!again.waitForFinished(240000)) {
        again.kill();
        again.waitForFinished();
        return 1;
    }
    return again.exitStatus() == QProcess::NormalExit ? again.exitCode() : 1;
}

} // namespace Desktop
