#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

// The kinds of window the program keeps at most one of. The first six are
// program-wide dialogs the window manager owns; the last three belong to a
// note (opened from its menu) and are only known here by their handle.
enum class TWindowKind {
    Settings,
    RecycleBin,
    About,
    QuickStartGuide,
    Search,
    Translate,
    LockDialog,
    ReminderDialog,
    SendMailDialog,
};

// Knows every open dialog: brings an open one forward instead of making a
// second, tells whether a dialog that edits the notes database is open (the
// idle save and the reminders wait for those), and closes them all at exit.
// It works with any QWidget, so the dialogs only register themselves.
class TWindowManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int KindCount = int(TWindowKind::SendMailDialog) + 1;

    explicit TWindowManager(QObject *parent = nullptr);
    // Deletes the program-wide dialogs still alive.
    ~TWindowManager() override;

    // Registers the open window of a kind (nullptr forgets it). The entry
    // clears itself when the window is destroyed. A program-wide dialog
    // replaced by another one is deleted.
    void setWindow(TWindowKind kind, QWidget *window);
    QWidget *window(TWindowKind kind) const;
    bool isOpen(TWindowKind kind) const { return window(kind) != nullptr; }

    // The open window of the kind brought to the front, or one made by
    // create, registered and shown. A program-wide dialog frees itself when
    // closed, except the search window, which lives hidden until the end.
    QWidget *bringUp(TWindowKind kind, const std::function<QWidget *()> &create);

    // True for the kinds that change the notes database while open: the
    // recycle bin and the lock, reminder and send-mail dialogs.
    static bool worksOnDatabase(TWindowKind kind);
    bool databaseDialogOpen() const;

    // Closes every registered window, the translation editor first (it asks
    // nothing then: the program is ending).
    void closeAll();

    static bool ownedByManager(TWindowKind kind)
    {
        return int(kind) <= int(TWindowKind::Translate);
    }

signals:
    // A window of the kind was registered or went away.
    void windowChanged(TWindowKind kind);

private:
    std::array<QPointer<QWidget>, KindCount> m_windows;
};
