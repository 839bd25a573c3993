#pragma once

#include "store/uStoreError.h"

#include <QString>

#include <utility>
#include <variant>

class QSqlError;

// Why a store call failed: the kind the user is told about, and the engine's
// own text for messages that quote it and for the log.
struct TStoreFailure
{
    TStoreError kind = TStoreError::Other;
    QString text;
    // A UNIQUE or PRIMARY KEY constraint refused the row: a caller that made
    // the key may make another one and try again.
    bool duplicateKey = false;

    // The failure of a statement; a QSqlError without an error still counts
    // as a failure (Other), since the statement did not do its work.
    static TStoreFailure fromSql(const QSqlError &error);
};

// What a store call gives back: the value, or why there is none. Success
// costs no more than the value itself (nothing is allocated for the empty
// failure), so passes that run many statements pay nothing for it.
template<typename T>
class [[nodiscard]] TStoreResult
{
public:
    TStoreResult(T value) : m_state(std::in_place_index<0>, std::move(value)) { } // NOLINT
    TStoreResult(TStoreFailure failure) // NOLINT: a failure is a result
        : m_state(std::in_place_index<1>, normalised(std::move(failure)))
    {
    }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only on success.
    const T &value() const & { return *std::get_if<0>(&m_state); }
    T &value() & { return *std::get_if<0>(&m_state); }
    T &&value() && { return std::move(*std::get_if<0>(&m_state)); }
    const T &operator*() const & { return value(); }
    T &operator*() & { return value(); }
    const T *operator->() const { return std::get_if<0>(&m_state); }
    T *operator->() { return std::get_if<0>(&m_state); }
    T valueOr(T fallback) const & { return ok() ? value() : std::move(fallback); }
    T valueOr(T fallback) && { return ok() ? std::move(value()) : std::move(fallback); }

    // None on success.
    TStoreError error() const { return ok() ? TStoreError::None : failure().kind; }
    QString errorText() const { return ok() ? QString() : failure().text; }
    bool isDuplicateKey() const { return !ok() && failure().duplicateKey; }
    // Only on failure: to pass it on as the failure of another result.
    const TStoreFailure &failure() const { return *std::get_if<1>(&m_state); }

private:
    static TStoreFailure normalised(TStoreFailure failure)
    {
        if (failure.kind == TStoreError::None)
            failure.kind = TStoreError::Other;
        return failure;
    }

    std::variant<T, TStoreFailure> m_state;
};

// A store call that gives back nothing but whether it worked.
template<>
class [[nodiscard]] TStoreResult<void>
{
public:
    TStoreResult() = default;
    TStoreResult(TStoreFailure failure) // NOLINT: a failure is a result
        : m_failed(true), m_failure(std::move(failure))
    {
        if (m_failure.kind == TStoreError::None)
            m_failure.kind = TStoreError::Other;
    }
    // The outcome of a call whose value the caller does not need.
    template<typename T>
    static TStoreResult of(const TStoreResult<T> &result)
    {
        return result.ok() ? TStoreResult() : TStoreResult(result.failure());
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }

    TStoreError error() const { return m_failed ? m_failure.kind : TStoreError::None; }
    QString errorText() const { return m_failed ? m_failure.text : QString(); }
    bool isDuplicateKey() const { return m_failed && m_failure.duplicateKey; }
    // Only on failure.
    const TStoreFailure &failure() const { return m_failure; }

private:
    bool m_failed = false;
    TStoreFailure m_failure;
};

// The result of a call whose failure the caller does not act on (a best
// effort whose loss the next run repairs): says so where it is made.
template<typename T>
void ignoreStoreResult(const TStoreResult<T> &)
{
}
