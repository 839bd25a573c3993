#pragma once

#include "sync/uSyncLocalNotes.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>

class TDudodiRedurMainForm;
class TNoteRecords;
class TSkinsAndGroupsData;

// What the sync does to the note windows, on the user-interface thread:
// saving what was typed before a run, reloading a window whose row the
// sync wrote, opening a note that came from the server and closing one
// that went into the recycle bin. Lives on the user-interface thread.
class TSyncNoteWindows : public QObject
{
    Q_OBJECT
public:
    TSyncNoteWindows(TNoteRecords &records, TSkinsAndGroupsData &skins,
                     TDudodiRedurMainForm &mainForm, QObject *parent = nullptr);

    void saveOpenNotes();
    void saveNote(const QString &uniqueId);
    void noteChanged(const TSyncNoteChange &change);

private:
    void reload(const QString &uniqueId);
    void openAdded(const QString &uniqueId);
    void closeRemoved(const QString &uniqueId);

    TNoteRecords &m_records;
    TSkinsAndGroupsData &m_skins;
    TDudodiRedurMainForm &m_mainForm;
    // Many notes of one run make one refresh of the counts and lists.
    QTimer m_countsChanged;
};

// The sync thread's way to the note windows. Its saves hop to the
// user-interface thread and wait there (bounded); while the user-interface
// thread itself waits for the sync thread (the end of the program, a
// restore), holdOff() makes every save return at once instead, so neither
// waits for the other. Thread-safe; shared with the runs, which may
// outlive the windows: after detach() nothing reaches them.
class TSyncLocalNotesBridge : public ISyncLocalNotes
{
public:
    // How long a run waits for the windows to save (a modal dialog's loop
    // still runs the saves; a frozen one does not).
    static constexpr int SaveWaitMs = 10000;

    // What the calls do, run on the receiver's thread (the windows').
    struct THandlers
    {
        std::function<void()> saveOpenNotes;
        std::function<void(const QString &uniqueId)> saveNote;
        std::function<void(const TSyncNoteChange &change)> noteChanged;
    };
    TSyncLocalNotesBridge(QObject *receiver, THandlers handlers);
    // The windows' own calls.
    explicit TSyncLocalNotesBridge(TSyncNoteWindows *windows);

    void saveOpenNotes() override;
    void saveNote(const QString &uniqueId) override;
    void noteChanged(const TSyncNoteChange &change) override;

    // On the user-interface thread, before it waits for the sync thread:
    // from now on the saves return at once, and one waiting returns.
    void holdOff();
    // The user-interface thread takes the saves again (after as many
    // allowWaits() as there were holdOff()).
    void allowWaits();
    // The windows are going: nothing is posted to them any more.
    void detach();

private:
    // Runs `work` on the user-interface thread and waits for it; false when
    // it did not run (held off, detached, or the wait ran out).
    bool callAndWait(std::function<void()> work);

    std::mutex m_mutex;
    QObject *m_receiver = nullptr;
    const THandlers m_handlers;
    std::atomic<int> m_holdOff { 0 }; // how many holdOff() are not yet allowed again
    bool m_detached = false;
};

// Holds a bridge off while the user-interface thread waits for a sync run.
class TSyncHoldOff
{
public:
    explicit TSyncHoldOff(TSyncLocalNotesBridge *bridge) : m_bridge(bridge)
    {
        if (m_bridge)
            m_bridge->holdOff();
    }
    ~TSyncHoldOff()
    {
        if (m_bridge)
            m_bridge->allowWaits();
    }
    TSyncHoldOff(const TSyncHoldOff &) = delete;
    TSyncHoldOff &operator=(const TSyncHoldOff &) = delete;

private:
    TSyncLocalNotesBridge *m_bridge;
};
