#pragma once

#include <QRect>
#include <QString>

class QTextCharFormat;
class QTextCursor;
class QWidget;
class TNoteEditor;

// The note commands that features bring along. The menu and the keyboard ask
// the note whether a command can run now and run it through the note, so a
// command whose feature is missing or not allowed (a locked note takes no
// reminder) shows disabled instead of doing nothing.
enum class TNoteCommand {
    Reminder,
    Lock,
    FindText,
    Print,
    SendEMail,
    InsertLinkToFile,
};

// What a feature of a note (its menu, the formatting toolbar and palette,
// links, locking, find, print, the reminder icon, e-mail) may do to the note
// it belongs to. Features see the note only through this, so each one stays
// in its own class and can be tried against a small fake note.
class INoteFeatureHost
{
public:
    virtual ~INoteFeatureHost() = default;

    // The note's window: the parent of a feature's dialogs and menus.
    virtual QWidget *noteWindow() = 0;
    virtual TNoteEditor *noteEditor() const = 0;

    // The selection (a cursor without one stands where text is typed next).
    virtual QTextCursor noteSelection() const = 0;
    // Formats the selection, or the text typed next when nothing is selected.
    virtual void mergeTypingFormat(const QTextCharFormat &format) = 0;

    // The note's own rectangle on the screen, without its shadow.
    virtual QRect noteRect() const = 0;
    virtual void setNoteRect(const QRect &rect) = 0;

    // The note's row: its identity and its colour group.
    virtual QString noteId() const = 0;
    virtual int noteGroupId() const = 0;
    // Moves the note into another group and takes that group's looks.
    virtual void moveToGroup(int groupId) = 0;

    // A locked note keeps its text out of sight and unchanged.
    virtual bool isLocked() const = 0;
    // The close has begun: a feature back from a dialog leaves the note alone.
    virtual bool isClosing() const = 0;
    // Collapsed to its title bar.
    virtual bool isCollapsed() const = 0;
    // The note takes the looks of a locked note (collapsed to its title bar,
    // the lock icon, no title text) or loses the lock icon (still collapsed).
    virtual void showLockState(bool locked) = 0;
    // Collapses or expands the note (not a locked one).
    virtual void NoteMinimizeNormalize() = 0;
    // Pinned by the user; SetStayOnTop() changes only the window, so a
    // pinned note can leave the top while its dialog is open.
    virtual bool isPinned() const = 0;
    virtual bool SetStayOnTop(bool onTop) = 0;
    // The reminder icon in the title bar.
    virtual void showReminderIcon(bool shown) = 0;
    // The floating toolbar would stand over a feature's dialog.
    virtual void hideFormatToolbar() = 0;

    virtual bool noteCommandAvailable(TNoteCommand command) const = 0;
    virtual void runNoteCommand(TNoteCommand command) = 0;
};
