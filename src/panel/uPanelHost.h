#pragma once

#include <QString>

class QObject;

// The commands the Control Panel asks the main form to carry out.
class IPanelHost
{
public:
    virtual ~IPanelHost() = default;
    virtual void NewNote(int groupId) = 0;
    // "ALL" or a group ID in decimal.
    virtual void ShowNotes(const QString &which) = 0;
    // caller: the control that asked (one-group mode), or nullptr.
    virtual void HideNotes(const QString &which, QObject *caller) = 0;
    // The user confirmed the exit question.
    virtual void ExitProgram() = 0;
    // A double click on a group icon: the tray icon's double-click action
    // for that group.
    virtual void trayDoubleClickAction() = 0;
    // The current group changed: the tray icon shows its small icon.
    virtual void currentGroupChanged(int groupId) = 0;
    // The panel was shown (the tray hint then shows the note count) and
    // closed (the tray icon may pop it up again only after a short pause).
    virtual void panelShown() = 0;
    virtual void panelClosed() = 0;
    virtual int noteCount() const = 0;
    // A search window exists to answer Search Notes.
    virtual bool searchAvailable() const = 0;
};
