#pragma once

class INoteFeatureHost;
struct TNoteContext;

// Finding text in a note: the run's one find dialog is taken over by the
// note, and each "Find next" looks through the note's text from the caret
// (from the top the first time after the dialog opened). Made when the note
// first looks for text.
class TNoteFindFeature
{
public:
    TNoteFindFeature(INoteFeatureHost &note, TNoteContext &context);
    // The dialog leaves the note rather than go with it.
    ~TNoteFindFeature();
    TNoteFindFeature(const TNoteFindFeature &) = delete;
    TNoteFindFeature &operator=(const TNoteFindFeature &) = delete;

    // Opens the find dialog in the note's middle.
    void start();
    // Selects the next match of the dialog's text; none left: the dialog
    // closes and the user is told.
    void findNext();

private:
    INoteFeatureHost &m_note;
    TNoteContext &m_ctx;
    bool m_fromStart = false;
};
