// The Sync page of Program Settings in the dialog: the plain-http warning
// as the address is typed, Close keeping a broken setup off (and saying
// why), Sync now storing the page and asking for a run, and a run's result
// shown while the dialog is open.

#include "MemoryKeyring.h"
#include "PanelFixture.h"
#include "QuietSettingsHost.h"
#include "TestMain.h"
#include "files/uSettings.h"
#include "panel/fProgramSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {

class SyncSettingsHost : public QuietSettingsHost
{
public:
    using QuietSettingsHost::QuietSettingsHost;
    int syncRequests = 0;
    bool syncOn = true;
    bool syncNow() override
    {
        ++syncRequests;
        return syncOn;
    }
};

} // namespace

class TestSyncPage : public QObject
{
    Q_OBJECT

    struct Setup
    {
        PanelFixture f;
        MemoryKeyring keyring;
        MemoryKeyring syncKeyring;
        ScriptedPrompt prompt;
        SyncSettingsHost host { prompt };
        QPointer<TfrmProgramSettings> dlg;

        ~Setup() { delete dlg.data(); }
        TfrmProgramSettings &open()
        {
            dlg = new TfrmProgramSettings(f.data->dialogContext(), f.data->FilesAndPaths, *f.skins,
                                          host, &keyring, nullptr, &syncKeyring);
            dlg->show();
            dlg->pageButton(TfrmProgramSettings::Sync)->click();
            return *dlg;
        }
        TSyncSettings stored() const
        {
            return ReadSyncSettings(f.data->FilesAndPaths.SettingsFile);
        }
    };

    static void type(QLineEdit *edit, const QString &text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

private slots:
    void plainHttpIsWarnedAsTyped_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("said");
        QTest::newRow("https") << "https://cloud.example/dav/"
                               << "";
        QTest::newRow("http") << "http://192.168.1.5/dav/"
                              << "unencrypted";
        QTest::newRow("not an address") << "cloud.example"
                                        << "https://";
    }
    void plainHttpIsWarnedAsTyped()
    {
        QFETCH(QString, address);
        QFETCH(QString, said);
        Setup s;
        TfrmProgramSettings &d = s.open();
        QVERIFY(d.lblSyncCheck->isHidden());
        type(d.sync_edtServerUrl, address);
        QCOMPARE(d.lblSyncCheck->isHidden(), said.isEmpty());
        if (!said.isEmpty())
            QVERIFY2(d.lblSyncCheck->text().contains(said), qPrintable(d.lblSyncCheck->text()));
    }

    // Ticked without a user name: Close says why and keeps sync off; the
    // rest of what was typed is stored.
    void closeKeepsABrokenSetupOff()
    {
        Setup s;
        TfrmProgramSettings &d = s.open();
        d.sync_chkEnabled->setChecked(true);
        type(d.sync_edtServerUrl, QStringLiteral("https://cloud.example/dav/"));
        d.pageButton(TfrmProgramSettings::General)->click();
        d.btnClose->click();
        QTRY_VERIFY(s.dlg.isNull());
        QCOMPARE(s.prompt.count(ScriptedPrompt::Kind::Warning), 1);
        QVERIFY(s.prompt.log.first().text.contains(QStringLiteral("user name")));
        const TSyncSettings stored = s.stored();
        QVERIFY(!stored.Enabled);
        QCOMPARE(stored.ServerUrl, QStringLiteral("https://cloud.example/dav/"));
        QCOMPARE(s.host.syncRequests, 0);
    }

    // Sync now tries what is on the page: it is stored (password to the
    // keyring), then a run is asked for; its result shows when it ends.
    void syncNowStoresThePageAndShowsTheResult()
    {
        Setup s;
        TfrmProgramSettings &d = s.open();
        d.sync_chkEnabled->setChecked(true);
        type(d.sync_edtServerUrl,
             QStringLiteral("https://cloud.example/remote.php/dav/files/ann/"));
        type(d.sync_edtUser, QStringLiteral("ann"));
        type(d.sync_edtPassword, QStringLiteral("s3cret"));
        type(d.sync_edtFolder, QStringLiteral("/Work/Notes/"));
        d.btnSyncNow->click();
        QCOMPARE(s.host.syncRequests, 1);
        QVERIFY(s.stored().runs());
        QCOMPARE(s.stored().Folder, QStringLiteral("Work/Notes"));
        QCOMPARE(d.sync_edtFolder->text(), QStringLiteral("Work/Notes"));
        QCOMPARE(s.syncKeyring.stored.value_or(QString()), QStringLiteral("s3cret"));
        QVERIFY(!s.keyring.stored);
        QVERIFY(!d.btnSyncNow->isEnabled());

        s.f.data->settings().write(
                TSettingsChanges()
                        .setText(TSetting::SyncLastResult,
                                 QStringLiteral("The server answered 507: storage full"))
                        .setFlag(TSetting::SyncLastResultOk, false)
                        .setText(TSetting::SyncLastResultTime,
                                 QStringLiteral("2026-05-06T10:00:00Z")));
        QVERIFY(d.btnSyncNow->isEnabled());
        QVERIFY2(d.lblSyncLastResult->text().contains(QStringLiteral("failed")),
                 qPrintable(d.lblSyncLastResult->text()));
        QVERIFY(d.lblSyncLastResult->text().contains(QStringLiteral("507: storage full")));

        // Without a keyring the password is kept nowhere, and the user is told.
        s.syncKeyring.answers = false;
        type(d.sync_edtPassword, QStringLiteral("other"));
        d.btnSyncNow->click();
        QCOMPARE(s.host.syncRequests, 1);
        QCOMPARE(s.prompt.count(ScriptedPrompt::Kind::Warning), 1);
        QVERIFY(s.prompt.log.last().text.contains(QStringLiteral("keyring")));
    }
};

DD_TEST_MAIN(TestSyncPage)
#include "tst_panel_syncpage.moc"
