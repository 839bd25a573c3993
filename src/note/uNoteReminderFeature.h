#pragma once

class INoteFeatureHost;
struct TNoteContext;

// A note's reminder: the reminder dialog the program fills in, opened for
// the note with its first line as the subject; afterwards the reminder icon
// shows whether the row has a reminder now. A locked note's reminder stays
// as it is. Made for each use.
class TNoteReminderFeature
{
public:
    TNoteReminderFeature(INoteFeatureHost &note, TNoteContext &context)
        : m_note(note), m_ctx(context)
    {
    }

    void open();

private:
    INoteFeatureHost &m_note;
    TNoteContext &m_ctx;
};
