#pragma once

#include "store/uStoreError.h"

#include <QList>
#include <QString>

#include <functional>

class IPrompt;
class QWidget;

// Tells the user about notes that could not be written, without a flood of
// messages: a pass over the notes (hide, save, exit) collects the failures
// of all its notes and says so once after the pass; a failure outside a pass
// (a note closed by the user, a note saving itself) is told once, and
// further failures stay quiet until saving works again.
class TSaveFailures
{
public:
    explicit TSaveFailures(IPrompt &prompt);

    // Runs a pass and returns the kinds of the writes that failed in it, each
    // kind once, in the order they first happened. A pass run inside another
    // one returns nothing: the outer pass collects for both.
    QList<TStoreError> collect(const std::function<void()> &pass);
    bool collecting() const { return m_depth > 0; }

    // A note's write failed: collected inside a pass, else told at once
    // unless the user has already been told and no save has worked since.
    void noteSaveFailed(TStoreError error);
    // A new note could not get its row: always told.
    void noteCreateFailed(TStoreError error);

    // The one message for the failures of a pass (none: nothing is shown).
    void reportPass(const QList<TStoreError> &errors);
    // At exit: whether to quit although these notes were not saved.
    bool askQuitAnyway(const QList<TStoreError> &errors);

    // Saving works again: the next failure is told.
    void savesSucceeded() { m_told = false; }
    // The user was told and nothing has been saved since.
    bool quiet() const { return m_told; }

    void setParentWindow(QWidget *parent) { m_parent = parent; }

    // "The disk is full." and so on: one sentence per kind.
    static QString reasonText(TStoreError error);

private:
    QString reasons(const QList<TStoreError> &errors) const;

    IPrompt &m_prompt;
    QWidget *m_parent = nullptr;
    int m_depth = 0;
    QList<TStoreError> m_collected;
    bool m_told = false;
};
