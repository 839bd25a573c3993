#pragma once

#include "uStoreError.h"

#include <QRect>
#include <QString>

class QObject;

// What a note needs from the program around it: the commands that act on
// all notes, the idle-save timer, where the Control Panel is, and someone to
// tell when the note's row could not be written.
class INoteHost
{
public:
    virtual ~INoteHost() = default;
    // "ALL" or a group ID in decimal; caller is the control that asked.
    virtual void HideNotes(const QString &what, QObject *caller) = 0;
    // The text of a note changed: start the idle-save timer.
    virtual void NoteTextChanged() = 0;
    // Geometry of the monitor showing the Control Panel (null rect: none).
    virtual QRect ControlPanelScreen() const = 0;
    // A note could not write its row (its text, its place, or its deletion);
    // the note stays open with everything it holds.
    virtual void NoteSaveFailed(TStoreError error) = 0;
    // A new note could not add its row; it did not open.
    virtual void NoteCreateFailed(TStoreError error) = 0;
};
