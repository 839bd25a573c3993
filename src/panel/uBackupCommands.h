#pragma once

#include <QString>

class QWidget;
class TFileWork;
class IPrompt;
class IFileDialogs;
class TClock;

// The Create and Restore buttons of the settings' Advanced page: the file
// dialogs, the questions and messages, and the work on the database file
// between DisconnectForFileWork and ReconnectAfterFileWork.
class TBackupCommands
{
public:
    TBackupCommands(TFileWork &fileWork, IPrompt &prompt, IFileDialogs &dialogs, TClock &clock);

    // Saves the notes database into a zip archive the user names.
    void createBackup(QWidget *owner);
    // Puts the notes database of an archive in place of the current one.
    // The archive is read and checked before anything is changed: a bad
    // archive leaves the current database in use exactly as it was.
    void restoreBackup(QWidget *owner);

    // The last command's archive work failed.
    bool failed() const { return m_failed; }

    static QString fileFilter();

private:
    enum class Replaced { Done, CannotMoveCurrent, CannotPlace, CannotOpen };
    // Puts the checked file in place and opens it; the current database
    // becomes the safety copy. On failure the previous database is back in
    // use.
    Replaced replaceDatabase(QWidget *owner, const QString &checkedFile, QString *openError);
    void reconnectSameFile(QWidget *owner);
    // After a restore, before any reminder can fire: the restored reminders
    // that are due already and would run a program or send e-mail are
    // listed, and with No they keep only their popups.
    void reviewDueActions(QWidget *owner);

    TFileWork &m_fileWork;
    IPrompt &m_prompt;
    IFileDialogs &m_dialogs;
    TClock &m_clock;
    bool m_failed = false;
};
