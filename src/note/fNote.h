#pragma once

#include "note/uNoteContext.h"
#include "note/uNoteController.h"
#include "note/uNoteFeatureHost.h"
#include "note/uNoteLockFeature.h"
#include "note/uNoteNotify.h"
#include "note/uNotePersistence.h"
#include "note/uNoteWindow.h"

#include <QDateTime>
#include <QDialog>
#include <QImage>
#include <QMargins>
#include <QRect>
#include <QWidget>

#include <memory>

class TNoteEditor;
class TNoteFindFeature;
class TNoteFrame;
class TNoteMenu;
class TNoteShadow;

// A note on the desktop: a frameless window built from the skin's pictures
// around a rich-text editor. The window is a view of its row in the Notes
// table; what it decides about the row lives in its controller, what it
// writes in its persistence, its frame and shadow in their own classes; the
// opener builds it from its row, and its features (menu, formatting, lock,
// find, print) act on it through INoteFeatureHost. This class handles the
// window's events and wires the parts together.
//
// With a compositor the window also carries the note's soft drop shadow in a
// translucent margin around the note. The note's own rectangle (what is
// stored and what the user sees as the note) is noteRect(); the window's
// geometry() includes the margin.
class TfrmNote : public QWidget, public INoteWindow, public INoteFeatureHost
{
    Q_OBJECT
public:
    // Opens a new note in a group: a row is appended at once, the window is
    // shown when its creation has finished (queued), offset by the cascade.
    // nullptr when the row could not be added: no window opens and the host
    // is told why.
    static TfrmNote *CreateNewNote(TNoteContext &context, int groupId);
    // Opens the window of an existing row; nullptr when the row cannot be
    // opened (its row is then left as it was, with WHandle 0).
    static TfrmNote *CreateRestoredNote(TNoteContext &context, const QString &uniqueId);
    // The same with the row already read.
    static TfrmNote *CreateRestoredNote(TNoteContext &context, const TNoteRow &row);

    ~TfrmNote() override;

    const TThisNote &thisNote() const { return m_ctl.state(); }
    TNoteEditor *editor() const { return m_editor; }
    // The popup menu, formatting toolbar and colour palette.
    TNoteMenu *noteMenu() const { return m_menu; }
    // Zero without a compositor: no shadow is drawn then.
    QMargins shadowMargins() const;
    const QImage &shadowPicture() const;
    bool creationFinished() const { return m_creationFinished; }

    // INoteWindow: the messages other parts send to a note.
    quintptr handle() const override { return m_handle; }
    QString uniqueId() const override { return m_ctl.state().NoteID; }
    bool hasUnsavedChanges() const override
    {
        return m_ctl.state().Modified && !m_ctl.state().Deleted;
    }
    void noteSave() override;
    int noteHide() override;
    // Closes the window without writing anything into its row: the row was
    // changed, or moved into the recycle bin, by someone else (the sync).
    void closeWithoutWriting();
    // The note's row went (into the recycle bin, by the sync) while the
    // window held typing not yet saved: the window becomes a new note in its
    // group and at its place, and its text is written there. False when no
    // row could be made; the window then keeps its text and stays open.
    bool keepAsNewNote();
    void noteNotify(TNoteNotify code) override;
    void bringUp() override;
    void activate() override;
    // The note stays where it is. Only a note opened with a compositor can
    // show its shadow again (its window is the translucent kind).
    void setShadowShown(bool shown) override;

    void saveShortcut(); // Ctrl+S
    void ApplyGroup(int groupId, bool change);
    bool SetStayOnTop(bool onTop) override;
    bool IsNoteEmpty() const;
    bool LocateNoteRow() const;
    void NoteMinimizeNormalize() override;
    void pin();
    void unpin();
    void deleteNote();
    void hideAllNotes();
    void hideOtherNotes();
    void hideThisGroup();

    bool isLocked() const override { return m_lock.isLocked(); }
    // The lock's dialogs; false when the note stays as it was.
    bool LockNote() { return m_lock.lock(); }
    bool UnlockNote() { return m_lock.unlock(); }
    // A click on the lock icon or a double click on a locked note's title.
    void unlockFromTitle() { m_lock.unlockFromTitle(); }
    // The open lock or unlock dialog (null when none is open).
    QDialog *lockDialog() const { return m_lock.dialog(); }

    // Finds the next match of the find dialog's text (WM_NOTEFINDNEXT).
    void noteFindNext();
    bool hasReminder() const;
    // The opacity the window asks for (255 while active or opaque).
    int currentAlpha() const { return m_currentAlpha; }
    QString headerText() const;

    // Serialised editor content as stored in RVFData.
    QByteArray documentData() const;
    void loadDocumentData(const QByteArray &data);

    // INoteFeatureHost
    QWidget *noteWindow() override { return this; }
    TNoteEditor *noteEditor() const override { return m_editor; }
    QTextCursor noteSelection() const override;
    void mergeTypingFormat(const QTextCharFormat &format) override;
    QRect noteRect() const override { return m_ctl.noteRect(); }
    void setNoteRect(const QRect &rect) override;
    QString noteId() const override { return m_ctl.state().NoteID; }
    int noteGroupId() const override { return m_ctl.state().GroupID; }
    void moveToGroup(int groupId) override { ApplyGroup(groupId, true); }
    bool isClosing() const override { return m_closing; }
    bool isCollapsed() const override { return m_ctl.state().Minimized; }
    void showLockState(bool locked) override;
    void showReminderIcon(bool shown) override;
    bool isPinned() const override { return m_ctl.state().OnTop; }
    void hideFormatToolbar() override;
    bool noteCommandAvailable(TNoteCommand command) const override;
    void runNoteCommand(TNoteCommand command) override;

signals:
    void closedAndSaved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    TfrmNote(TNoteContext &context, int groupId, bool isNew);

    // The opener builds the window from its row, through the steps below.
    friend class TNoteOpener;
    void finishCreation();
    // Typing from now on is saved.
    void watchTyping();

    void connectFrame();
    void createMenus();
    // Made when the note first looks for text.
    TNoteFindFeature &findFeature();
    void applyTypingStyle(const QString &fontName, int fontSize, int fontColor);
    void setAlpha(int alpha);
    void onTextChanged();
    void onActivated();
    void onDeactivated();
    void startResize(Qt::Edges edges);
    void syncWindowHandle();
    void windowGeometryChanged();
    void keepShownPlace();
    void layoutBody();
    void applySizeLimits(bool collapsed);
    // Collapses or expands whatever the lock says (the lock itself collapses
    // a note before it shows the lock icon).
    void collapseOrExpand();
    void createWindowHandle();
    QSize withMargins(const QSize &noteSize) const { return noteSize.grownBy(shadowMargins()); }

    TNoteContext &m_ctx;
    TNoteController m_ctl;
    // The note's writes to its row, and the report of one that failed.
    TNotePersistence m_persistence;
    TNoteLockFeature m_lock;
    bool m_isNew;
    quintptr m_handle = 0;
    bool m_closing = false;
    bool m_settling = false; // the program itself is changing the geometry
    bool m_placePending = false; // shown, not yet exposed: see keepShownPlace()
    bool m_creationFinished = false;
    bool m_transparencyOn = false;
    int m_currentAlpha = 255;
    qint64 m_activatedAtMs = -1;
    bool m_pressInTextToDrag = false;

    std::unique_ptr<TNoteShadow> m_shadow;
    QWidget *m_body = nullptr; // the note itself: frame, title and text
    TNoteEditor *m_editor = nullptr;
    TNoteFrame *m_frame = nullptr;
    TNoteMenu *m_menu = nullptr;
    std::unique_ptr<TNoteFindFeature> m_find;
};
