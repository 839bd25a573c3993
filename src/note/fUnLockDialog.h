#pragma once

#include "note/uNoteLock.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the password of a locked note. Accepted (result 1) when the
// password's digest is the one the note keeps. From the fourth wrong entry
// on the dialog holds off for a growing number of seconds; the rest of the
// program goes on meanwhile.
class TfrmUnLockDialog : public QDialog
{
    Q_OBJECT
public:
    TfrmUnLockDialog(const QString &expectedDigest, QWidget *note);

    // How long one second of the wait lasts (tests shorten it).
    void setSecondMs(int ms) { m_secondMs = ms; }
    const TUnlockAttempts &attempts() const { return m_attempts; }
    bool waiting() const { return m_wait.isActive(); }

    QLineEdit *edtUnLockPW = nullptr;
    QLabel *lblIncorrectPW = nullptr;
    QPushButton *btnUnlock = nullptr;
    QPushButton *btnCancel = nullptr;

    void btnUnlockClick();

signals:
    // A wrong entry made the dialog wait this many seconds.
    void waitStarted(int seconds);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ApplyTexts();
    void setInputEnabled(bool enabled);
    void wrongEntryAnswered();

    QString m_expected;
    TUnlockAttempts m_attempts;
    QTimer m_wait;
    int m_secondMs = 1000;
    QLabel *m_lblPassword = nullptr;
};
