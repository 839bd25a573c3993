#pragma once

#include <QString>

#include <functional>

class QObject;
class TData;
class TNoteRecords;
struct TNoteContext;

// The commands that walk every note: show, hide and save. A pass takes the
// list of notes (newest first) when it starts, a show pass with the rows the
// notes open with, and visits each one; passes never run inside each other,
// and a hide stops a running show at its next note.
class TNotePasses
{
public:
    TNotePasses(TData &data, TNoteRecords &records, TNoteContext &context);

    // "ALL", "ONSTARTUP" or a group ID in decimal (0 when not a number).
    void ShowNotes(const QString &which);
    // "ALL" or a group ID; with a caller the notes of that group close, without
    // one the notes of every other group close. Notes marked not to be hidden
    // stay open in the "ALL" mode unless the program is closing.
    void HideNotes(const QString &which, QObject *caller);
    // Every open note saves its text if it changed.
    void SaveNotes();

    // Called before a hide pass starts (the main form stops its idle timer
    // and closes the Control Panel there).
    void setBeforeHide(std::function<void()> f) { m_beforeHide = std::move(f); }

private:
    struct Row
    {
        QString id;
        quintptr handle;
        int group;
        bool dontHide;
    };
    QList<Row> rows() const;
    bool hasNotes() const;

    TData &m_data;
    TNoteRecords &m_records;
    TNoteContext &m_context;
    std::function<void()> m_beforeHide;
};
