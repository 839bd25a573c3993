#pragma once

#include "uStoreError.h"

#include <QRect>
#include <QString>

class QObject;

// What a note needs from the program around it: the commands that act on
// all notes, the idle-save timer and where the Control Panel is.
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
    virtual void NoteSaveFailed(TStoreError error) = 0;   // a note's write failed; it stays open
    virtual void NoteCreateFailed(TStoreError error) = 0; // a new note's row could not be added
};
