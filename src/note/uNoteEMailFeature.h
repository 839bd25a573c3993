#pragma once

class INoteFeatureHost;
struct TNoteContext;

// "Send to e-mail": the note's first run as the subject and its runs as the
// lines go to the send-note dialog the program fills in. Without e-mail
// settings the user is asked to make them first. Made for each use.
class TNoteEMailFeature
{
public:
    TNoteEMailFeature(INoteFeatureHost &note, TNoteContext &context) : m_note(note), m_ctx(context)
    {
    }

    void send();

private:
    INoteFeatureHost &m_note;
    TNoteContext &m_ctx;
};
