/*
 * Holds and half-created notes are counted in atomics, so several can overlap and the state ends
 * only at zero. The pass guard takes a lock with a time limit instead, and unlocks only what it
 * got.
 */
#include "core/uRunState.h"

#include <utility>

TRemindersHold::TRemindersHold(TRunState &state) : m_state(&state)
{
    m_state->m_reminderHolds.fetch_add(1);
}

TRemindersHold::TRemindersHold(TRemindersHold &&other) noexcept
    : m_state(std::exchange(other.m_state, nullptr))
{
}

TRemindersHold &TRemindersHold::operator=(TRemindersHold &&other) noexcept
{
    if (this != &other) {
        // The old hold goes back first; overwriting the pointer would leave its count raised for
        // good.
        release();
        m_state = std::exchange(other.m_state, nullptr);
    }
    return *this;
}

TRemindersHold::~TRemindersHold()
{
    release();
}

void TRemindersHold::release()
{
    if (TRunState *state = std::exchange(m_state, nullptr))
        state->m_reminderHolds.fetch_sub(1);
}

void TRunState::beginNoteCreation()
{
    m_notesInCreation.fetch_add(1);
}

void TRunState::finishNoteCreation()
{
    // Never below zero: a finish without its begin must not make the next
    // begin look finished.
    int count = m_notesInCreation.load();
    // A failed exchange reloads count, so the zero test runs again on the fresh value.
    while (count > 0 && !m_notesInCreation.compare_exchange_weak(count, count - 1)) { }
}

TNotesPassGuard::TNotesPassGuard(TRunState &state)
    : m_state(state), m_taken(state.NotesPassLock.tryLock(TRunState::NotesPassWaitMs))
{
}

TNotesPassGuard::~TNotesPassGuard()
{
    if (m_taken)
        m_state.NotesPassLock.unlock();
}
