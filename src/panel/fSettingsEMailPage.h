#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TProgramSettingsModel;
struct TProgramSettingsValues;

// The E-Mail page of Program Settings: the sender and the outgoing server.
// The port box follows the model's port rules as it is edited.
class TSettingsEMailPage : public QWidget
{
    Q_OBJECT
public:
    explicit TSettingsEMailPage(TProgramSettingsModel &model, QWidget *parent = nullptr);

    void applyTexts();
    void load(const TProgramSettingsValues &values);
    void store(TProgramSettingsValues &values) const;
    // Close cleaned what was typed: the boxes show what is stored.
    void showCleaned(const TProgramSettingsValues &values);

    // Controls, named as their stored properties.
    QLineEdit *email_edtFromName = nullptr;
    QLineEdit *email_edtFromAddress = nullptr;
    QLineEdit *email_edtSMTPServer = nullptr;
    QLineEdit *email_edtSMTPPort = nullptr;
    QCheckBox *email_chkSMTPdefaultPort = nullptr;
    QCheckBox *email_chkSMTPAuth = nullptr;
    QLineEdit *email_edtSMTPUserName = nullptr;
    QLineEdit *email_edtSMTPPassword = nullptr;
    QComboBox *email_cbSMTPSecurity = nullptr;

private:
    QLineEdit *createLine(const char *name, int maxLength);
    void defaultPortToggled(bool checked);
    void applyPasswordHint();

    TProgramSettingsModel &m_model;
    // The keyring gave the stored password; else the empty field says why.
    bool m_passwordKnown = true;
    QLabel *m_lblYourName = nullptr;
    QLabel *m_lblEMailAddress = nullptr;
    QLabel *m_lblSMTP = nullptr;
    QLabel *m_lblPort = nullptr;
    QLabel *m_lblUserName = nullptr;
    QLabel *m_lblPassword = nullptr;
    QLabel *m_lblSMTPSecurity = nullptr;
};
