#pragma once

#include <QMutex>
#include <QRecursiveMutex>
#include <QSemaphore>
#include <QString>

#include <atomic>

class TRunState;

// Keeps the reminders from firing while it lives: a dialog that works on the
// database, the idle save or a standby holds one. Holds add up, so two
// dialogs open at once do not release each other's hold; the reminders run
// again when the last one is gone.
class [[nodiscard]] TRemindersHold
{
public:
    TRemindersHold() = default;
    explicit TRemindersHold(TRunState &state);
    TRemindersHold(TRemindersHold &&other) noexcept;
    TRemindersHold &operator=(TRemindersHold &&other) noexcept;
    TRemindersHold(const TRemindersHold &) = delete;
    TRemindersHold &operator=(const TRemindersHold &) = delete;
    ~TRemindersHold();

    // Gives the hold back before the end of the scope; once only.
    void release();
    bool holding() const { return m_state != nullptr; }

private:
    TRunState *m_state = nullptr;
};

// Holds the pass lock for its scope. A pass that waited in vain goes on
// without it (a stuck holder must not stop the program) and then releases
// nothing, so it never frees someone else's hold.
class [[nodiscard]] TNotesPassGuard
{
public:
    explicit TNotesPassGuard(TRunState &state);
    TNotesPassGuard(const TNotesPassGuard &) = delete;
    TNotesPassGuard &operator=(const TNotesPassGuard &) = delete;
    ~TNotesPassGuard();

    bool taken() const { return m_taken; }

private:
    TRunState &m_state;
    bool m_taken;
};

// The state the user-interface thread shares with the worker threads (the
// reminder thread, the e-mail threads). Plain flags are written by one side
// and polled by the other; what needs more than a flag has its operations.
class TRunState
{
public:
    TRunState() = default;
    TRunState(const TRunState &) = delete;
    TRunState &operator=(const TRunState &) = delete;

    std::atomic<bool> Closing { false };
    std::atomic<bool> CanClose { true };
    std::atomic<bool> ShowingNotes { false };
    std::atomic<bool> HidingNotes { false };
    std::atomic<bool> StopShowing { false };
    std::atomic<bool> TasksChanged { true };
    std::atomic<bool> TaskFiring { false };

    std::atomic<int> TaskNoteCount { 0 };
    std::atomic<int> LockedNoteCount { 0 };

    // --- Reminders on hold ---
    // The reminder thread fires nothing while a hold is held.
    TRemindersHold holdReminders() { return TRemindersHold(*this); }
    bool RemindersOnHold() const { return m_reminderHolds.load() > 0; }

    // --- Creating a note window ---
    // A note window is half created from its construction until its creation
    // finished or it was destroyed; a new note is not started meanwhile (the
    // tray's double click is not doubled). Counted, so the windows a show
    // pass opens one after another are all waited for.
    void beginNoteCreation();
    void finishNoteCreation();
    bool NoteCreationDone() const { return m_notesInCreation.load() == 0; }

    // --- Locks ---
    // Serialises the passes over the notes (show, hide, a firing reminder);
    // taken through TNotesPassGuard. Every wait is bounded: a waiter gives
    // up after NotesPassWaitMs and goes on.
    QRecursiveMutex NotesPassLock;
    static constexpr int NotesPassWaitMs = 5000;

    QMutex MailLock; // one e-mail at a time
    QSemaphore TaskThreadDone; // released by the reminder thread as it ends

private:
    friend class TRemindersHold;
    std::atomic<int> m_reminderHolds { 0 };
    std::atomic<int> m_notesInCreation { 0 };
};
