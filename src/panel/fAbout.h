#pragma once

#include "panel/uUpdateCheck.h"
#include "store/uColourThemeSource.h"

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QUrl>

class IPrompt;
class QLabel;
class QPushButton;
class TPanelLabel;

// The build stamp of a program file written at modified: month without a
// leading zero, day with two digits, a full stop and the hour without a
// leading zero, all in UTC ("507.14" for 7 May, 14:30 UTC).
QString BuildStamp(const QDateTime &modified);
// The build stamp of the file at path, or an empty text when the file
// cannot be opened for reading or has no modification time.
QString ProgramFileStamp(const QString &path);

// The About window: name, version and build stamp of the program, the
// thank-you lines and the "Check for updates" link. At most one is open (the
// window manager sees to that); it frees itself when closed.
class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    static constexpr auto WindowName = "frmAbout";
    static constexpr int ClientWidth = 512;
    static constexpr int ClientHeight = 336;

    // The program's version as the user reads it and the update check
    // compares it.
    static QString programVersion();
    // The addresses of the update check and of the setup download: build
    // settings, replaced by the environment variables DD_UPDATE_CHECK_URL and
    // DD_DOWNLOAD_URL when those are set (an empty one counts).
    static QString updateCheckAddress();
    static QString downloadAddress();

    TfrmAbout(const TColourThemeSource &colourThemes, IPrompt &prompt, QWidget *parent = nullptr);
    ~TfrmAbout() override;

    void ApplyTexts();
    // The file whose last-write time makes the build stamp; the running
    // program unless changed.
    void setProgramFile(const QString &path);

    TUpdateCheck &updateCheck() { return m_check; }

    // What a click on the link does.
    void lblCheckUpdatesClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    void showVersion();
    void updateCheckDone(TUpdateOutcome outcome);

    IPrompt &m_prompt;
    QString m_programFile;
    QUrl m_checkAddress;
    QString m_downloadAddress;
    TUpdateCheck m_check;
    bool m_busyCursor = false;

    QWidget *TopPanel = nullptr;
    QLabel *imgLogo = nullptr;
    QLabel *lblProgramName = nullptr;
    QLabel *imgIllustration = nullptr;
    QLabel *lblVersion = nullptr;
    TPanelLabel *lblCheckUpdates = nullptr;
    QLabel *lblThankYou1 = nullptr;
    QLabel *lblThankYou2 = nullptr;
    QLabel *lblThankYou3 = nullptr;
    QLabel *lblThankYou4 = nullptr;
    QPushButton *btnOK = nullptr;
};
