#pragma once

#include "store/uNoteRunTextsStore.h"
#include "store/uStoreConnection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

class TRunState;

// One entry of the search window's scope list.
struct TSearchScope
{
    QString caption; // with the count, e.g. "All notes (12)"
    TSearchScopeKind kind = TSearchScopeKind::AllNotes;
    int value = 1000; // 1000, 1001, 1002, or the group's ID
    int imageIndex = -1; // in the 16-pixel program image list; -1 none
};

// The captions of the three fixed scopes, in the active language.
struct TSearchScopeCaptions
{
    QString allNotes = QStringLiteral("All notes");
    QString withReminder = QStringLiteral("With reminder");
    QString locked = QStringLiteral("Locked");
};

// Finding notes by a piece of their text, without any window.
//
// A note matches when one of its runs (a stretch of one format inside one
// paragraph) contains the text, letters compared by Unicode case folding;
// text running across a change of format or of paragraph is not found. The
// runs come from the note's stored search form (NoteRunTexts), which is made
// again from the note's rich text wherever it is missing or out of date.
class TNoteSearch
{
public:
    // The image list indices of the fixed scopes.
    static constexpr int ReminderImage = 10;
    static constexpr int LockedImage = 12;

    // run: where the counts of notes with a reminder and locked notes are
    // kept while the program runs.
    TNoteSearch(TStoreConnection connection, const TRunState &run);

    // The scope list: all notes, with reminder, locked, then every active
    // group that has notes, in display order.
    QList<TSearchScope> scopes(const TSearchScopeCaptions &captions) const;

    // The notes of the scope that contain text, newest first; an empty text
    // finds every note that has any text. nullopt when the notes could not be
    // read.
    std::optional<QStringList> find(const QString &text, TSearchScopeKind kind, int groupId = 0);

    // How many search forms the last find() had to make from rich text.
    int rebuiltLastTime() const { return m_rebuilt; }

private:
    TStoreConnection m_connection;
    const TRunState &m_run;
    int m_rebuilt = 0;
};
