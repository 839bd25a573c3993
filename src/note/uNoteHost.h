#pragma once

#include "store/uStoreError.h"

#include <QRect>
#include <QString>

class QObject;
class QWidget;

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
    virtual void noteTextChanged() = 0;
    // Geometry of the monitor showing the Control Panel (null rect: none).
    virtual QRect controlPanelScreen() const = 0;
    // A note could not write its row (its text, its place, or its deletion);
    // the note stays open with everything it holds.
    virtual void noteSaveFailed(TStoreError error) = 0;
    // A new note could not add its row; it did not open.
    virtual void noteCreateFailed(TStoreError error) = 0;
    // A note's lock or unlock dialog opened, or closed (nullptr). The
    // program counts it among its open dialogs: the idle save waits while
    // one is open, and the end of the program closes it.
    virtual void noteLockDialogChanged(QWidget *dialog) { Q_UNUSED(dialog) }
};
