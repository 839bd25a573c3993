#pragma once

#include "store/uStoreConnection.h"
#include "store/uStoreResult.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The search form of a note's text: what the search compares, derived from
// the note's rich text by the code that knows the format (the note's text
// helpers). format says which derivation made it, so that a program that
// derives differently treats an entry it did not make as missing.
struct TNoteRunTexts
{
    int format = 0;
    QByteArray runs;
};

// Which notes a search looks at.
enum class TSearchScopeKind {
    AllNotes = 1,
    WithReminder = 2,
    Locked = 3,
    Group = 99,
};

// A note as a search sees it: its stored search form when that is current,
// otherwise its rich text to derive the form from.
struct TSearchRow
{
    QString uniqueId;
    std::optional<QByteArray> runs; // current entry of the wanted format
    QByteArray text; // RVFData, only when runs is missing
};

// Every statement about the NoteRunTexts table, on one connection. The table
// is a derived copy: losing an entry only costs the next search the time to
// build it again.
class TNoteRunTextsStore
{
public:
    explicit TNoteRunTextsStore(const TStoreConnection &connection);

    // Replaces the entry of a note.
    TStoreResult<void> write(const QString &uniqueId, const TNoteRunTexts &texts);
    // The notes of a scope, newest first (the order of the UniqueID key).
    // groupId is used with TSearchScopeKind::Group only.
    TStoreResult<QList<TSearchRow>> searchRows(TSearchScopeKind kind, int groupId,
                                               int format) const;
    // Nothing when the note has no entry or it cannot be read: either way
    // the form is made again from the text.
    std::optional<TNoteRunTexts> read(const QString &uniqueId) const;

private:
    TStoreConnection m_connection;
};
