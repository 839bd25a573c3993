/*
 * Checks the reminder holds, the note creation count and the notes pass lock of TRunState. Each
 * test builds its own TRunState, so nothing carries over from one test to the next. Holds and pass
 * guards give back what they took when they are destroyed, so a check placed just after a closing
 * brace looks at the state their destructors left. The lock is probed from a second thread,
 * because the thread that holds it can take it again.
 */
#include "TestMain.h"
#include "core/uRunState.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

class TestRunState : public QObject
{
    Q_OBJECT

private slots:
    void holdsNestAndEachGivesBackOnlyItsOwn()
    {
        TRunState state;
        QVERIFY(!state.RemindersOnHold());
        std::optional<TRemindersHold> settings(state.holdReminders());
        {
            // A second dialog opens and closes while the first stays open.
            const TRemindersHold recycleBin = state.holdReminders();
            QVERIFY(state.RemindersOnHold());
        }
        QVERIFY(state.RemindersOnHold());
        settings->release();
        // A second release must change nothing. If it took a count down to -1, the hold taken
        // below would only bring it back to 0 and the last check would fail.
        settings->release();
        QVERIFY(!state.RemindersOnHold());
        // The early release is not counted again at the end of the scope.
        const TRemindersHold other = state.holdReminders();
        settings.reset();
        QVERIFY(state.RemindersOnHold());
    }

    void movedHoldIsGivenBackOnce()
    {
        TRunState state;
        TRemindersHold kept;
        QVERIFY(!kept.holding());
        {
            TRemindersHold scoped = state.holdReminders();
            // From here scoped is empty, so its destruction at the brace must not give back the
            // hold that kept now has.
            kept = std::move(scoped);
        }
        QVERIFY(state.RemindersOnHold());
        // Taking a new hold into a member gives back the one it held.
        kept = state.holdReminders();
        // The new hold is taken before the assignment gives back the old one, so the holds go 1,
        // 2, 1 and this single release ends at 0.
        kept.release();
        QVERIFY(!state.RemindersOnHold());
    }

    void holdIsGivenBackWhenAnExceptionLeavesTheScope()
    {
        TRunState state;
        try {
            const TRemindersHold hold = state.holdReminders();
            throw std::runtime_error("save failed");
        } catch (const std::runtime_error &) {
        }
        QVERIFY(!state.RemindersOnHold());
    }

    void holdsFromSeveralThreadsAddUp()
    {
        TRunState state;
        // Stays held throughout, so 40000 takes and releases in the threads must never bring the
        // state to "not on hold".
        const TRemindersHold outer = state.holdReminders();
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&state] {
                for (int i = 0; i < 10000; ++i) {
                    const TRemindersHold hold = state.holdReminders();
                    // A failed QVERIFY would only return from this lambda; abort() ends the whole
                    // run.
                    if (!state.RemindersOnHold())
                        std::abort();
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QVERIFY(state.RemindersOnHold());
    }

    void noteCreationIsDoneWhenEveryWindowFinished()
    {
        TRunState state;
        QVERIFY(state.NoteCreationDone());
        // A show pass opens two windows before either finishes its creation.
        state.beginNoteCreation();
        state.beginNoteCreation();
        state.finishNoteCreation();
        QVERIFY(!state.NoteCreationDone());
        state.finishNoteCreation();
        QVERIFY(state.NoteCreationDone());
        // A finish without its begin does not hide the next creation.
        state.finishNoteCreation();
        // Were the extra finish counted as -1, this begin would reach 0 and the creation would
        // look done.
        state.beginNoteCreation();
        QVERIFY(!state.NoteCreationDone());
    }

    void passGuardHoldsTheLockForItsScopeOnly()
    {
        TRunState state;
        {
            TNotesPassGuard pass(state);
            QVERIFY(pass.taken());
            // A firing reminder inside a pass of the same thread goes on.
            TNotesPassGuard nested(state);
            QVERIFY(nested.taken());
            QVERIFY(!takenElsewhere(state));
        }
        QVERIFY(takenElsewhere(state));
    }

    void passGuardThatWaitedInVainReleasesNothing()
    {
        TRunState state;
        std::atomic<bool> holding { false };
        std::atomic<bool> release { false };
        std::thread holder([&] {
            state.NotesPassLock.lock();
            holding = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            state.NotesPassLock.unlock();
        });
        // The guard below must meet a lock that is already taken, or it could win the race.
        while (!holding)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        {
            // The constructor has to give up by itself, since release is set only further down.
            TNotesPassGuard pass(state);
            QVERIFY(!pass.taken());
        }
        // The holder still has it: no third party gets in.
        const bool freed = takenElsewhere(state);
        release = true;
        holder.join();
        QVERIFY(!freed);
    }

private:
    // True means the lock was free for another thread. That thread unlocks it again itself, and
    // the join makes taken ready to read.
    static bool takenElsewhere(TRunState &state)
    {
        bool taken = false;
        std::thread([&] {
            taken = state.NotesPassLock.tryLock(0);
            if (taken)
                state.NotesPassLock.unlock();
        }).join();
        return taken;
    }
};

DD_TEST_GUILESS_MAIN(TestRunState)
#include "tst_core_runstate.moc"
