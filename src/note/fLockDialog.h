#pragma once

#include <QDialog>

class IPrompt;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a new password twice. Accepted (result 1) when both entries agree;
// digest() is then what the note's row keeps. Owned by the note, made for
// one use.
class TfrmLockDialog : public QDialog
{
    Q_OBJECT
public:
    TfrmLockDialog(IPrompt &prompt, QWidget *note);

    QString digest() const { return m_digest; }

    QLineEdit *edtLockPW1 = nullptr;
    QLineEdit *edtLockPW2 = nullptr;
    QPushButton *btnLock = nullptr;
    QPushButton *btnCancel = nullptr;

    void btnLockClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ApplyTexts();

    IPrompt &m_prompt;
    QLabel *m_lblPassword = nullptr;
    QLabel *m_lblRetype = nullptr;
    QString m_digest = QStringLiteral("0");
};
