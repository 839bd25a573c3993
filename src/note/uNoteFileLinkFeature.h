#pragma once

class INoteFeatureHost;

// "Insert link to file": the user picks a file and its name goes into the
// note at the caret as a link to it (the link rules are NoteLinks'). The
// folder the dialog starts in is remembered for the next time. Made for
// each use.
class TNoteFileLinkFeature
{
public:
    explicit TNoteFileLinkFeature(INoteFeatureHost &note) : m_note(note) { }

    void insert();

private:
    INoteFeatureHost &m_note;
};
