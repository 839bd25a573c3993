#pragma once

class INoteFeatureHost;

// Printing a note from its menu: the print dialog owned by the note, then
// the note's text on the chosen printer (the page rules are NotePrint's).
// Made for each use.
class TNotePrintFeature
{
public:
    explicit TNotePrintFeature(INoteFeatureHost &note) : m_note(note) { }

    void print();

private:
    INoteFeatureHost &m_note;
};
