#pragma once

#include "store/uStoreResult.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

class INoteFeatureHost;
class TNoteController;
struct TNoteContext;

// A note's row while its window is open: everything the note writes to the
// Notes table goes through here, and so does telling the user when a write
// failed. What is written, and when, is the controller's decision; the text
// is the note's editor's. A failed write never costs the note its text: the
// note stays open and modified, and the user hears of it once.
class TNotePersistence
{
public:
    TNotePersistence(INoteFeatureHost &note, TNoteController &controller, TNoteContext &context);
    TNotePersistence(const TNotePersistence &) = delete;
    TNotePersistence &operator=(const TNotePersistence &) = delete;

    // --- The row ---
    // A new note's row, made with its identity (a taken one is replaced).
    TStoreResult<void> appendNewRow(quintptr windowHandle);
    // The new note counts in its group.
    void countInGroup();
    bool rowExists() const;
    TStoreResult<void> setWindowHandle(quintptr handle);
    TStoreResult<void> setDontHide(bool dontHide);
    // Group, lock: false (and the user told) when the row kept its old value.
    bool moveToGroup(int groupId);
    bool lockRow(const QString &digest);
    bool unlockRow();
    // Tells the user why a write failed.
    void reportFailure(TStoreError error);

    // --- The text ---
    // The row's text is in the editor: what changes from now on is typing.
    bool loaded() const { return m_loaded; }
    void setLoaded() { m_loaded = true; }
    // The editor's content as stored in RVFData, and back.
    QByteArray documentData() const;
    void loadDocumentData(const QByteArray &data);
    // The text changed: one delayed save per burst of typing.
    void textChanged();
    // The periodic save (text, group, pinned state) and Ctrl+S (the text).
    void save();
    void saveText();

    // --- Closing and deleting ---
    // The window of a note that never loaded leaves its row untouched but
    // for the window handle.
    void forgetWindow();
    // The close's write: place, state and any unsaved text. A failure
    // leaves the note open and modified, and the caller tells the user
    // (reportFailure()) once the note is open again.
    TStoreResult<void> writeOnClose(bool stayOnTop);
    // The row goes, and a note that holds something goes to the recycle bin
    // in the same step: either both happen or neither. False (and the user
    // told) when the note stays.
    bool deleteRow(bool empty, bool stayOnTop);
    void stopAutoSave() { m_autoSave.stop(); }

private:
    INoteFeatureHost &m_note;
    TNoteController &m_ctl;
    TNoteContext &m_ctx;
    bool m_loaded = false;
    QTimer m_autoSave;
};
