#pragma once

#include "DesktopTools.h"
#include "ProgramProcess.h"
#include "store/uDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QRect>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <functional>
#include <memory>

// A user's profile with its database, filled by the test, and the real
// program started on it on the test desktop. The test reads the database
// through its own connection while the program runs (the journal is WAL).
class NotesProfile
{
public:
    struct Row
    {
        QRect rect; // WP_L/WP_T/WP_R/WP_B with right and bottom exclusive
        quint64 handle = 0;
        QString text;
    };

    NotesProfile(const QString &home, const QString &connection)
        : m_home(home), m_connection(connection)
    {
    }

    ~NotesProfile()
    {
        m_program.reset();
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }

    QString home() const { return m_home; }
    QString dataFolder() const
    {
        return m_home + QStringLiteral("/.local/share/QZ7 Software/QZ7 DudodiRedur/");
    }
    QString databasePath() const { return dataFolder() + QStringLiteral("QZ7DudodiRedur.data"); }
    QSqlDatabase db() const { return QSqlDatabase::database(m_connection); }

    // Creates the database as the program would and opens the test's
    // connection to it.
    bool create()
    {
        QDir().mkpath(dataFolder());
        return Database::OpenDatabase(m_connection, databasePath()).versionAfter == 400;
    }

    static QString idOf(int i)
    {
        return QStringLiteral("2026010100%1").arg(i, 6, 10, QLatin1Char('0'));
    }

    bool addNote(int i, const QRect &rect, const QString &html, int group = 1)
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("INSERT INTO Notes (UniqueID, RVFData, SkinID, WHandle, LockData, "
                                 "HasTask, Minimized, DontHide,"
                                 " StayOnTop, WP_L, WP_T, WP_R, WP_B, WPM_H, WPM_W) VALUES (?, ?, "
                                 "?, 0, '0', 0, 0, 0, 0, ?, ?, ?, ?, 0, 0)"));
        q.addBindValue(idOf(i));
        q.addBindValue(html.toUtf8());
        q.addBindValue(group);
        q.addBindValue(rect.left());
        q.addBindValue(rect.top());
        q.addBindValue(rect.left() + rect.width());
        q.addBindValue(rect.top() + rect.height());
        if (!q.exec()) {
            qWarning() << q.lastError().text();
            return false;
        }
        return true;
    }

    QHash<QString, Row> rows() const
    {
        QHash<QString, Row> result;
        QSqlQuery q(db());
        if (!q.exec(QStringLiteral(
                    "SELECT UniqueID, WP_L, WP_T, WP_R, WP_B, WHandle, RVFData FROM Notes")))
            return result;
        while (q.next()) {
            Row row;
            row.rect = QRect(QPoint(q.value(1).toInt(), q.value(2).toInt()),
                             QPoint(q.value(3).toInt() - 1, q.value(4).toInt() - 1));
            row.handle = q.value(5).toULongLong();
            row.text = QString::fromUtf8(q.value(6).toByteArray());
            result.insert(q.value(0).toString(), row);
        }
        return result;
    }

    QString integrityCheck() const
    {
        QSqlQuery q(db());
        if (!q.exec(QStringLiteral("PRAGMA integrity_check")))
            return q.lastError().text();
        QStringList lines;
        while (q.next())
            lines << q.value(0).toString();
        return lines.join(u'\n');
    }

    // --- The program ---------------------------------------------------------

    bool start()
    {
        m_program = std::make_unique<ProgramProcess>(m_home, QString());
        m_program->setEnv(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        for (auto it = m_extraEnv.cbegin(); it != m_extraEnv.cend(); ++it)
            m_program->setEnv(it.key(), it.value());
        // For a look at what the program said: DD_E2E_PROGRAM_LOG names a
        // file its error output is appended to.
        if (qEnvironmentVariableIsSet("DD_E2E_PROGRAM_LOG"))
            m_program->process().setStandardErrorFile(qEnvironmentVariable("DD_E2E_PROGRAM_LOG"),
                                                      QIODevice::Append);
        return m_program->start();
    }

    void setEnv(const QString &name, const QString &value) { m_extraEnv.insert(name, value); }

    ProgramProcess *program() { return m_program.get(); }

    // SIGTERM, the orderly end; true when the program ended cleanly in time.
    bool terminate(int ms = 30000)
    {
        if (!m_program)
            return true;
        m_program->terminate();
        const bool ended = m_program->waitForEnd(ms);
        const bool clean = ended && !m_program->crashed() && m_program->exitCode() == 0;
        m_program.reset();
        return clean;
    }

    // SIGKILL: no chance to save anything.
    void kill()
    {
        if (!m_program)
            return;
        m_program->process().kill();
        m_program->waitForEnd(10000);
        m_program.reset();
    }

    // Waits until every note of the profile has an open, viewable window.
    bool waitUntilAllShown(int ms)
    {
        return waitFor(ms, [this] {
            const QHash<QString, Row> all = rows();
            QSet<quint64> handles;
            for (const Row &row : all) {
                if (!row.handle)
                    return false;
                handles.insert(row.handle);
            }
            const QSet<quint64> visible = visibleNoteWindows();
            for (quint64 h : handles) {
                if (!visible.contains(h))
                    return false;
            }
            return true;
        });
    }

    // Waits until every note has been closed (its row says so).
    bool waitUntilAllHidden(int ms)
    {
        return waitFor(ms, [this] {
            const QHash<QString, Row> all = rows();
            for (const Row &row : all) {
                if (row.handle)
                    return false;
            }
            return true;
        });
    }

    static QSet<quint64> visibleNoteWindows()
    {
        QSet<quint64> ids;
        const QString out =
                Desktop::run(QStringLiteral("xdotool"),
                             { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                               QStringLiteral("--name"), QStringLiteral("^QZ7 DudodiRedur$") });
        for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts))
            ids.insert(line.toULongLong());
        return ids;
    }

    static void hotkey(const QString &keys) { Desktop::xdotool({ QStringLiteral("key"), keys }); }

    static quint64 activeWindow()
    {
        return Desktop::run(QStringLiteral("xdotool"), { QStringLiteral("getactivewindow") })
                .toULongLong();
    }

    // Clicks into the text of the note with the given window, waits until it
    // has the focus, and types the text at the end of the note. False when
    // the note did not take the focus (nothing was typed then).
    static bool typeInto(quint64 window, const QRect &note, const QString &text)
    {
        const QPoint inText = note.center() + QPoint(0, 10);
        Desktop::xdotool({ QStringLiteral("mousemove"), QString::number(inText.x()),
                           QString::number(inText.y()) });
        Desktop::xdotool({ QStringLiteral("click"), QStringLiteral("1") });
        if (!waitFor(3000, [window] { return activeWindow() == window; }))
            return false;
        Desktop::xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+End") });
        Desktop::xdotool(
                { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text });
        return true;
    }

    static bool waitFor(int ms, const std::function<bool()> &condition)
    {
        QElapsedTimer t;
        t.start();
        while (!condition()) {
            if (t.elapsed() > ms)
                return false;
            QTest::qWait(100);
        }
        return true;
    }

private:
    QString m_home;
    QString m_connection;
    QHash<QString, QString> m_extraEnv;
    std::unique_ptr<ProgramProcess> m_program;
};
