#pragma once

#include "platform/uSingleInstance.h"
#include "sync/uSyncScheduler.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class TClock;
class TSettingsService;
class TTrayController;

// Sync in the running program: owns the scheduler and takes the requests
// for a run (Sync now on the settings page, --sync-now of a later start,
// the end of a hide pass) to it; says what the last run came to through
// the tray hint's text, and answers a waiting --sync-now once its run ends.
class TSyncCommands : public QObject
{
    Q_OBJECT
public:
    TSyncCommands(TSettingsService &settings, TClock &clock, TSyncScheduler::TRunnerFactory factory,
                  TSyncScheduler::TPasswordSource password, QObject *parent = nullptr);
    ~TSyncCommands() override;

    TSyncScheduler &scheduler() { return *m_scheduler; }
    // Starts following the settings (no timer while sync is off).
    void start();

    // Sync now of the settings page; false when sync is off.
    bool syncNow();
    // A hide pass ended: what it saved goes to the server.
    void notesHidden();
    // --sync-now: the answer comes when the run asked for has ended.
    void syncNowFromCommandLine(const TSingleInstance::ReplyFunction &reply);
    // --sync-setup handed over by a later start.
    TInstanceReply setupFromCommandLine(const QString &argument);
    // The end of the program, after the notes are saved; bounded.
    void finish();

    // What the tray hint says about sync: empty unless the last run failed.
    QString problemText() const;
    // The tray hint follows problemText() from now on.
    void showProblemsOn(TTrayController &tray);

signals:
    // The tray hint's sync line changed.
    void problemChanged(const QString &text);

private:
    void runStarted();
    void runFinished(const TSyncOutcome &outcome);

    TSettingsService &m_settings;
    std::unique_ptr<TSyncScheduler> m_scheduler;
    // --sync-now callers waiting for the next run to start, and for the
    // one under way to end.
    QList<TSingleInstance::ReplyFunction> m_waitingNext;
    QList<TSingleInstance::ReplyFunction> m_waitingCurrent;
};
