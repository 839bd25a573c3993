// The send-note dialog on a real desktop while its message is on the way:
// a picture of it for the eye, and the status part really shown.

#include "../e2e/DesktopTools.h"
#include "NoteFixture.h"
#include "SmtpTestServer.h"
#include "TestMain.h"
#include "mail/fSendEMailDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

class TestMailSendEMailDesktop : public QObject
{
    Q_OBJECT
private slots:
    void dialogWhileSending()
    {
        // QSKIP leaves the test and reports it as skipped, so a run without that desktop does not
        // fail.
        if (!Desktop::available())
            QSKIP("needs the private desktop of scripts/with-desktop");
        NoteFixture f;
        SmtpTestServer::Options o;
        // A server that never answers holds the dialog at "Connecting to server...", which gives a
        // steady state to photograph.
        o.mode = QStringLiteral("silent");
        SmtpTestServer server(o);
        QVERIFY(server.port() > 0);
        f.data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.email.SMTPServer = QStringLiteral("127.0.0.1"); });
        f.data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.email.SMTPPort = server.port(); });
        f.data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.email.FromName = QStringLiteral("Nina"); });
        f.data->settings().applyUnsaved([&](TSettingsSnapshot &s) {
            s.email.FromAddress = QStringLiteral("nina@example.org");
        });

        TfrmSendEMail dialog(f.data->dialogContext(), f.prompt, QStringLiteral("Shopping list"),
                             { QStringLiteral("milk"), QStringLiteral("eggs") });
        // Long enough for the picture, which follows about 300 ms after the dialog has grown, and
        // short enough for the sender to give up within the 10 second wait at the end.
        dialog.setSendTimeoutSeconds(4);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const int before = dialog.frameGeometry().height();
        dialog.cbEMailTo()->setEditText(QStringLiteral("rick@example.net"));
        dialog.btnSendClick();
        QTRY_COMPARE(dialog.lblProgressText()->text(), QStringLiteral("Connecting to server..."));
        QTRY_VERIFY(dialog.frameGeometry().height() > before);
        // The new height can be known before the window is repainted, so the desktop gets a moment
        // to show the status part.
        QTest::qWait(300);
        const QImage shot = Desktop::screenshot(Desktop::artifactsFolder()
                                                + QStringLiteral("/send-dialog-sending.png"));
        QVERIFY(!shot.isNull());
        // Close is still disabled after the picture was taken, so the picture shows a send in
        // progress and not its end.
        QVERIFY(!dialog.btnClose()->isEnabled());
        // Waits for the sender to time out, since the dialog can't be closed before that.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.btnClose()->isEnabled(), 10000);
        dialog.btnClose()->click();
        QVERIFY(!dialog.isVisible());
    }
};

DD_TEST_MAIN(TestMailSendEMailDesktop)
#include "tst_mail_sendemaildlg_desktop.moc"
