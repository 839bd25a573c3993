#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <memory>

class QThread;
class TClock;

// Once a day, while the program runs, a backup of the notes database goes
// into the backups folder of the data folder, in the format and under the
// name of a backup the user makes, and the newest seven are kept. The work
// runs on a thread of its own with a connection of its own, so typing into a
// note never waits for it. This object owns that thread: the next start,
// suspend() and the destructor wait for it to end.
class TAutoBackup : public QObject
{
    Q_OBJECT
public:
    static constexpr int Keep = 7;
    static constexpr qint64 IntervalSeconds = 24 * 60 * 60;
    // The first look a while after the start, then every hour.
    static constexpr int FirstCheckMs = 2 * 60 * 1000;
    static constexpr int CheckIntervalMs = 60 * 60 * 1000;

    TAutoBackup(const QString &databaseFile, const QString &folder, TClock &clock,
                QObject *parent = nullptr);
    // Waits for a backup under way.
    ~TAutoBackup() override;

    QString folder() const { return m_folder; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool enabled() const { return m_enabled; }

    // Starts the checks of the timer.
    void start();
    // No backup of the folder is younger than a day.
    bool isDue() const;
    // Starts a backup when enabled, not suspended and none is under way;
    // runIfDue() only when one is due. True when a backup started.
    bool runIfDue();
    bool runNow();
    bool isRunning() const { return m_running.load(); }

    // Waits until a backup under way has ended and its connection is
    // closed; none starts until resume(). For work on the database file.
    void suspend();
    void resume();

    // The job itself, on the calling thread: the archive for the time now,
    // then the oldest beyond keep removed. *archive gets the file written.
    static bool writeBackup(const QString &databaseFile, const QString &folder,
                            const QDateTime &now, int keep, QString *archive, QString *error);
    // Removes the oldest automatic archives beyond keep; other files of the
    // folder are never touched. Returns the files removed.
    static QStringList rotate(const QString &folder, int keep);
    // The time of the newest automatic archive of the folder (invalid: none).
    static QDateTime newestBackup(const QString &folder);

signals:
    void backupFinished(bool ok, const QString &archive, const QString &error);

private:
    void joinWorker();

    QString m_databaseFile;
    QString m_folder;
    TClock &m_clock;
    QTimer m_timer;
    bool m_enabled = true;
    bool m_suspended = false;
    std::atomic<bool> m_running { false };
    std::unique_ptr<QThread> m_worker;
};
