#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
struct TProgramSettingsValues;
struct TSyncSettings;

// The Sync page of Program Settings: the user's WebDAV server, the account
// (the password goes to the keyring), the remote folder and the interval,
// with Sync now and what the last run came to. What is typed is checked as
// it is typed: a plain http address gets its warning at once.
class TSettingsSyncPage : public QWidget
{
    Q_OBJECT
public:
    explicit TSettingsSyncPage(QWidget *parent = nullptr);

    void applyTexts();
    void load(const TProgramSettingsValues &values);
    void store(TProgramSettingsValues &values) const;
    // The last run, as the settings hold it.
    void showLastResult(const TSyncSettings &sync);
    // A run was asked for and has not ended yet; or (false) none could start.
    void showSyncing(bool started);

    QCheckBox *sync_chkEnabled = nullptr;
    QLineEdit *sync_edtServerUrl = nullptr;
    QLineEdit *sync_edtUser = nullptr;
    QLineEdit *sync_edtPassword = nullptr;
    QLineEdit *sync_edtFolder = nullptr;
    QSpinBox *sync_edtInterval = nullptr;
    QPushButton *btnSyncNow = nullptr;
    // Says what is wrong with the values typed (or that http is plain).
    QLabel *lblSyncCheck = nullptr;
    QLabel *lblSyncLastResult = nullptr;

signals:
    void syncNowRequested();

private:
    QLineEdit *createLine(const char *name, int maxLength);
    void updateCheck();
    void applyPasswordHint();

    bool m_passwordKnown = true;
    QLabel *m_lblServer = nullptr;
    QLabel *m_lblServerHint = nullptr;
    QLabel *m_lblUser = nullptr;
    QLabel *m_lblPassword = nullptr;
    QLabel *m_lblFolder = nullptr;
    QLabel *m_lblInterval = nullptr;
};
