// The Program Settings dialog against a real settings file and database.

#include "ProgramData.h"
#include "PanelFixture.h"
#include "MemoryKeyring.h"
#include "TestMain.h"
#include "appearance/uColourThemes.h"
#include "files/uMailPassword.h"
#include "files/uSettings.h"
#include "files/uShortCut.h"
#include "panel/fProgramSettings.h"
#include "panel/uHotKeyEdit.h"
#include "platform/uAutoRun.h"
#include "platform/uGlobalHotKeys.h"
#include "platform/uVirtualKeys.h"
#include "store/uNotesStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontComboBox>
#include <QScreen>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QToolButton>

#include <unistd.h>

namespace {

// Host for the dialog that writes down each call by name and in order instead of touching real
// hotkeys, so that a test can check both which calls came and their sequence. It does not own
// data, and data must be set before RegisterGlobalHotKeys is called; Setup does this in its
// constructor.
class RecordingSettingsHost : public ISettingsHost
{
public:
    QStringList calls;
    // Hotkeys of the program when they were registered again.
    THotKeys registered {};
    TProgramData *data = nullptr;

    void UnRegisterGlobalHotKeys() override { calls << QStringLiteral("unregister"); }
    void RegisterGlobalHotKeys() override
    {
        // Copies the hotkeys at the moment of the call. A later change in the program's data
        // cannot alter what the test sees as registered.
        calls << QStringLiteral("register");
        registered = data->HotKeys;
    }
    void ShowRegisterGlobalHotKeysResults(QWidget *) override
    {
        calls << QStringLiteral("results");
    }
    void groupsReordered() override { calls << QStringLiteral("reordered"); }
    // With no backup commands the dialog has to disable its backup button, which
    // autoBackupCheckBoxIsStored checks.
    TBackupCommands *backupCommands() override { return nullptr; }
    void hideAllNotes() override { calls << QStringLiteral("hide all"); }
    // Questions and warnings go to the scripted prompt, which answers from a list and keeps a log,
    // so no message box blocks a test.
    IPrompt &prompt() override { return scripted; }
    ScriptedPrompt scripted;
};

} // namespace

// Runs the real dialog on a real settings file. The usual path is writeRaw to prepare the file,
// open() to show the dialog, changes through its controls, and close() to store them; then the
// file, the program's data in memory and the recorded host calls are compared. A slot with a _data
// partner runs once per row, with a new Setup each time.
class TestProgramSettings : public QObject
{
    Q_OBJECT

    struct Setup
    {
        // Declared before the dialog's other helpers, so it is destroyed after them; the dialog
        // uses the data and skins in it.
        PanelFixture f;
        MemoryKeyring keyring;
        RecordingSettingsHost host;
        // Turns null by itself when the dialog is deleted, which is how the tests notice that it
        // has closed.
        QPointer<TfrmProgramSettings> dlg;

        Setup() { host.data = f.data.get(); }
        // A test that fails midway or leaves the dialog open ends here. The dialog goes first,
        // while the host, keyring and fixture it refers to still exist; deleting null does nothing
        // if it has closed already.
        ~Setup() { delete dlg.data(); }

        // Changes the file behind the program's back and then reloads the settings, so both agree
        // before open() reads them. A failing QVERIFY in here leaves only this helper; the test
        // goes on but is marked as failed.
        void writeRaw(const QString &key, const QString &value)
        {
            QVERIFY(WriteSetting(f.data->FilesAndPaths.SettingsFile, key, value));
            f.data->settings().reload();
        }
        // Makes a new dialog on each call and overwrites the pointer, so an earlier one must have
        // been closed first. The returned reference is valid only until the dialog closes.
        TfrmProgramSettings &open()
        {
            dlg = new TfrmProgramSettings(f.data->dialogContext(), f.data->FilesAndPaths, *f.skins,
                                          host, &keyring);
            dlg->show();
            return *dlg;
        }
        // Presses the Close button, which is the way that stores the settings. The dialog is
        // deleted some time after the click, so the macro keeps processing events until the
        // pointer is null or its time runs out.
        void close()
        {
            dlg->btnClose->click();
            QTRY_VERIFY(dlg.isNull());
        }
    };

private slots:
    void opensOneWindowOnGeneralPageAndHoldsReminders()
    {
        Setup s;
        TfrmProgramSettings &d = s.open();
        QCOMPARE(d.size(),
                 QSize(TfrmProgramSettings::ClientWidth, TfrmProgramSettings::ClientHeight));
        QCOMPARE(d.currentPage(), TfrmProgramSettings::General);
        QVERIFY(s.f.data->run().RemindersOnHold());
        // Opening must release the hotkeys and do nothing else with the host.
        QCOMPARE(s.host.calls, QStringList { QStringLiteral("unregister") });
        for (int p = 0; p < TfrmProgramSettings::PageCount; ++p) {
            d.pageButton(TfrmProgramSettings::Page(p))->click();
            QCOMPARE(int(d.currentPage()), p);
            // Counts the page buttons that are down after each click: it must be one, whichever
            // page was chosen.
            int down = 0;
            for (int b = 0; b < TfrmProgramSettings::PageCount; ++b)
                down += d.pageButton(TfrmProgramSettings::Page(b))->isChecked() ? 1 : 0;
            QCOMPARE(down, 1);
        }
        s.close();
        QVERIFY(!s.f.data->run().RemindersOnHold());
        // mid(1) leaves out the "unregister" from the opening. The order matters: the hotkeys are
        // registered before their results are shown.
        QCOMPARE(s.host.calls.mid(1),
                 (QStringList { QStringLiteral("reordered"), QStringLiteral("register"),
                                QStringLiteral("results") }));
    }

    // Closed by the window system instead of Close: nothing stored, hotkeys back.
    void closingOtherwiseStoresNothing()
    {
        Setup s;
        s.open().general_chkBeepSound->setChecked(true);
        // QWidget::close(), as the window system would call it, and not Setup::close(), which
        // clicks the button and so stores.
        s.dlg->close();
        QTRY_VERIFY(s.dlg.isNull());
        QCOMPARE(s.f.setting(QStringLiteral("general_chkBeepSound_Checked")),
                 QStringLiteral("False"));
        QVERIFY(s.host.calls.contains(QStringLiteral("register")));
        QVERIFY(!s.f.data->run().RemindersOnHold());
    }

    // The default-port flag in the last column follows from the port: True whenever the result is
    // 25, False for 587 and 2525. Blank text and stored values that are no valid port all end as
    // 25.
    void portRules_data()
    {
        QTest::addColumn<QString>("storedPort");
        QTest::addColumn<QString>("typed"); // "-" types nothing
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("defaultPort");
        QTest::newRow("cleared") << "587"
                                 << ""
                                 << "25"
                                 << "True";
        QTest::newRow("blank") << "587"
                               << "   "
                               << "25"
                               << "True";
        QTest::newRow("kept") << "587"
                              << "-"
                              << "587"
                              << "False";
        QTest::newRow("typed 25") << "587"
                                  << "25"
                                  << "25"
                                  << "True";
        // The spaces around the number must be removed before it is stored.
        QTest::newRow("typed 2525") << "587"
                                    << " 2525 "
                                    << "2525"
                                    << "False";
        QTest::newRow("stored abc") << "abc"
                                    << "-"
                                    << "25"
                                    << "True";
        QTest::newRow("stored 0") << "0"
                                  << "-"
                                  << "25"
                                  << "True";
        // TCP port numbers end at 65535, so this one is replaced by 25 just like text or 0.
        QTest::newRow("stored 99999") << "99999"
                                      << "-"
                                      << "25"
                                      << "True";
    }
    void portRules()
    {
        QFETCH(QString, storedPort);
        QFETCH(QString, typed);
        Setup s;
        s.writeRaw(QStringLiteral("email_edtSMTPPort_Text"), storedPort);
        // Switched off so that the stored or typed port counts and not the check box.
        s.writeRaw(QStringLiteral("email_chkSMTPdefaultPort_Checked"), QStringLiteral("False"));
        TfrmProgramSettings &d = s.open();
        if (typed != QLatin1String("-"))
            d.email_edtSMTPPort->setText(typed);
        s.close();
        QTEST(s.f.setting(QStringLiteral("email_edtSMTPPort_Text")), "port");
        QTEST(s.f.setting(QStringLiteral("email_chkSMTPdefaultPort_Checked")), "defaultPort");
        // The value in memory must match the file, so that mail uses the new port without a
        // restart.
        QCOMPARE(s.f.data->EMailSettings.SMTPPort,
                 s.f.setting(QStringLiteral("email_edtSMTPPort_Text")).toInt());
    }

    // Ticking the box shows 25 and locks the field, but the port typed before is remembered. Here
    // "587 " is typed, ticking shows 25, and unticking brings back 587 without the space.
    void defaultPortCheckBoxBringsTypedPortBack()
    {
        Setup s;
        s.writeRaw(QStringLiteral("email_chkSMTPdefaultPort_Checked"), QStringLiteral("True"));
        TfrmProgramSettings &d = s.open();
        QVERIFY(!d.email_edtSMTPPort->isEnabled());
        QCOMPARE(d.email_edtSMTPPort->text(), QStringLiteral("25"));
        d.email_chkSMTPdefaultPort->click();
        QVERIFY(d.email_edtSMTPPort->isEnabled());
        // No other port has been typed or stored so far, so unticking has nothing but 25 to show.
        QCOMPARE(d.email_edtSMTPPort->text(), QStringLiteral("25"));
        d.email_edtSMTPPort->setText(QStringLiteral("587 "));
        d.email_chkSMTPdefaultPort->click();
        QCOMPARE(d.email_edtSMTPPort->text(), QStringLiteral("25"));
        QVERIFY(!d.email_edtSMTPPort->isEnabled());
        d.email_chkSMTPdefaultPort->click();
        QCOMPARE(d.email_edtSMTPPort->text(), QStringLiteral("587"));
    }

    // A login needs a user name. With only blanks as the name, the ticked login box is stored as
    // False.
    void mailAccountIsTrimmedAndPasswordKept_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("auth");
        QTest::newRow("user") << "  bob  "
                              << "True";
        QTest::newRow("no user") << "   "
                                 << "False";
    }
    void mailAccountIsTrimmedAndPasswordKept()
    {
        QFETCH(QString, userName);
        Setup s;
        TfrmProgramSettings &d = s.open();
        QCOMPARE(d.email_edtSMTPPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(d.email_edtSMTPPassword->maxLength(), 128);
        d.email_edtFromName->setText(QStringLiteral("  Bob Smith "));
        d.email_edtSMTPServer->setText(QStringLiteral("smtp.example.org"));
        d.email_edtSMTPUserName->setText(userName);
        // Ticked in both rows, so a stored False can only come from the blank user name.
        d.email_chkSMTPAuth->setChecked(true);
        // The last character is not ASCII, so the password must also survive as more than plain
        // Latin letters and digits.
        d.email_edtSMTPPassword->setText(QStringLiteral("s3cret ü"));
        s.close();
        QCOMPARE(s.f.setting(QStringLiteral("email_edtFromName_Text")),
                 QStringLiteral("Bob Smith"));
        QCOMPARE(s.f.setting(QStringLiteral("email_edtSMTPUserName_Text")), userName.trimmed());
        QTEST(s.f.setting(QStringLiteral("email_chkSMTPAuth_Checked")), "auth");
        QCOMPARE(s.f.data->EMailSettings.SMTPServer, QStringLiteral("smtp.example.org"));
        // The password lives in the keyring; the file holds no trace of it.
        QCOMPARE(s.keyring.stored.value_or(QString()), QStringLiteral("s3cret ü"));
        // This setting is what TMailPassword::read gets besides the keyring, as in
        // passwordNotReadIsLeftAlone. Its plain text "Label10" must not change when the keyring
        // takes the password.
        QCOMPARE(s.f.setting(QStringLiteral("Label10_Caption")), QStringLiteral("Label10"));
        // A second dialog has to find the password again, which shows that it is read from the
        // keyring and not kept in the first window.
        TfrmProgramSettings &again = s.open();
        QCOMPARE(again.email_edtSMTPPassword->text(), QStringLiteral("s3cret ü"));
    }

    // A login without connection security is kept, with a warning to
    // whoever looked at the e-mail settings before closing.
    void loginWithoutSecurityWarnsOnClose_data()
    {
        QTest::addColumn<bool>("auth");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<int>("security"); // item index of the list
        QTest::addColumn<bool>("pageShown");
        QTest::addColumn<bool>("warned");
        QTest::newRow("login, no security") << true << "bob" << 0 << true << true;
        QTest::newRow("login, TLS") << true << "bob" << 1 << true << false;
        QTest::newRow("login, TLS if available") << true << "bob" << 2 << true << false;
        QTest::newRow("login, SSL") << true << "bob" << 3 << true << false;
        QTest::newRow("no login, no security") << false << "bob" << 0 << true << false;
        QTest::newRow("login without a user name") << true << " " << 0 << true << false;
        QTest::newRow("e-mail page not looked at") << true << "bob" << 0 << false << false;
    }
    void loginWithoutSecurityWarnsOnClose()
    {
        QFETCH(bool, auth);
        QFETCH(QString, userName);
        QFETCH(int, security);
        QFETCH(bool, pageShown);
        QFETCH(bool, warned);
        Setup s;
        s.writeRaw(QStringLiteral("email_chkSMTPAuth_Checked"),
                   auth ? QStringLiteral("True") : QStringLiteral("False"));
        s.writeRaw(QStringLiteral("email_edtSMTPUserName_Text"), userName);
        // Stored as the index of the list item, the form in which the dialog reads it back.
        s.writeRaw(QStringLiteral("email_cbSMTPSecurity_ItemIndex"), QString::number(security));
        TfrmProgramSettings &d = s.open();
        // Clicking the page button is what counts as looking at the e-mail settings; the other
        // rows close from the first page.
        if (pageShown)
            d.pageButton(TfrmProgramSettings::EMail)->click();
        s.close();
        QCOMPARE(s.host.scripted.count(ScriptedPrompt::Kind::Warning), warned ? 1 : 0);
        if (warned) {
            QCOMPARE(s.host.scripted.log.first().caption, QStringLiteral("Warning"));
            QVERIFY(s.host.scripted.log.first().text.contains(QStringLiteral("unencrypted")));
        }
        // Warned or not, what the user chose is stored.
        QCOMPARE(s.f.setting(QStringLiteral("email_cbSMTPSecurity_ItemIndex")),
                 QString::number(security));
        // A blank user name switches the login off in memory even though the box was ticked.
        QCOMPARE(s.f.data->EMailSettings.SMTPAuth, auth && !userName.trimmed().isEmpty());
    }

    // A password the dialog never got from the keyring is neither written
    // nor removed by Close; one the user types is kept.
    void passwordNotReadIsLeftAlone_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("typed"); // "-" clears the field
        QTest::addColumn<QString>("password"); // the one kept afterwards
        QTest::newRow("read, untouched") << true << ""
                                         << "pw";
        QTest::newRow("read, cleared") << true << "-"
                                       << "";
        QTest::newRow("read, new one typed") << true << "new"
                                             << "new";
        QTest::newRow("not read, untouched") << false << ""
                                             << "pw";
        QTest::newRow("not read, new one typed") << false << "new"
                                                 << "new";
    }
    void passwordNotReadIsLeftAlone()
    {
        QFETCH(bool, answers);
        QFETCH(QString, typed);
        Setup s;
        // The password is in the keyring in all rows; only the readiness to hand it out differs.
        s.keyring.stored = QStringLiteral("pw");
        s.keyring.answers = answers;
        TfrmProgramSettings &d = s.open();
        d.pageButton(TfrmProgramSettings::EMail)->click();
        QCOMPARE(d.email_edtSMTPPassword->text(), answers ? QStringLiteral("pw") : QString());
        // Empty for a reason the user can read.
        QCOMPARE(d.email_edtSMTPPassword->placeholderText().isEmpty(), answers);
        if (typed == QLatin1String("-")) {
            // Real key presses are used here: QLineEdit emits textEdited for them but not for
            // setText().
            d.email_edtSMTPPassword->selectAll();
            QTest::keyClick(d.email_edtSMTPPassword, Qt::Key_Backspace);
        } else if (!typed.isEmpty()) {
            d.email_edtSMTPPassword->selectAll(); // typed over the old one
            QTest::keyClicks(d.email_edtSMTPPassword, typed);
        }
        s.close();
        if (!answers && typed.isEmpty()) {
            // Not a single write or removal may have reached the keyring.
            QCOMPARE(s.keyring.changes, 0);
            QCOMPARE(s.f.setting(QStringLiteral("Label10_Caption")), QStringLiteral("Label10"));
        }
        // What the program sends from now on, once the keyring answers.
        s.keyring.answers = true;
        // Reads through a new TMailPassword with both the keyring and the setting, so the check
        // holds wherever of the two the password was put.
        QTEST(TMailPassword(&s.keyring).read(s.f.setting(QStringLiteral("Label10_Caption"))),
              "password");
    }

    // Every entry damaged: the dialog shows its initial states and Close
    // writes values the program reads back.
    void garbageSettingsOpenWithDefaults()
    {
        Setup s;
        // Covers the keys of the dialog's own section and leaves other sections alone. The value
        // contains a quotation mark, so it is neither a number nor True or False and also needs
        // care when the file is read.
        for (const TSettingKey &k : Settings::Keys) {
            if (QLatin1String(k.section) == QLatin1String(Settings::Section))
                s.writeRaw(QLatin1String(k.key), QStringLiteral("x\"garbage"));
        }
        TfrmProgramSettings &d = s.open();
        QVERIFY(d.appearance_chkMatchColor->isChecked());
        QVERIFY(!d.general_chkBeepSound->isChecked());
        QCOMPARE(d.appearance_ProgramColorTheme->currentIndex(), 0);
        // 0 stands for a box without a hotkey.
        QCOMPARE(d.hotkeys_hkNewNote->shortCut(), quint16(0));
        QCOMPARE(d.email_edtSMTPPort->text(), QStringLiteral("25"));
        QVERIFY(d.email_edtSMTPPassword->text().isEmpty());
        s.close();
        // Close must replace the garbage by values of the right form: an index, a shortcut number,
        // True or False.
        QCOMPARE(s.f.setting(QStringLiteral("appearance_ProgramColorTheme_ItemIndex")),
                 QStringLiteral("0"));
        QCOMPARE(s.f.setting(QStringLiteral("hotkeys_hkNewNote_HotKey")), QStringLiteral("0"));
        QCOMPARE(s.f.setting(QStringLiteral("email_cbSMTPSecurity_ItemIndex")),
                 QStringLiteral("0"));
        QCOMPARE(s.f.setting(QStringLiteral("general_chkAutoRun_Checked")),
                 QStringLiteral("False"));
        QCOMPARE(s.f.setting(QStringLiteral("Label10_Caption")), QStringLiteral("Label10"));
    }

    // The theme takes effect as soon as it is picked, in the window and in memory, while the file
    // changes only with Close.
    void blackThemeRecoloursAtOnceAndIsStored()
    {
        Setup s;
        TfrmProgramSettings &d = s.open();
        QCOMPARE(d.appliedTheme(), ColourThemes::Default);
        const QColor before = d.palette().color(QPalette::Window);
        d.appearance_ProgramColorTheme->setCurrentIndex(ColourThemes::Black);
        // setCurrentIndex() changes the index without emitting activated(), which QComboBox sends
        // only for a choice by the user, so the test sends it by hand.
        emit d.appearance_ProgramColorTheme->activated(ColourThemes::Black);
        QCOMPARE(d.appliedTheme(), ColourThemes::Black);
        QVERIFY(d.palette().color(QPalette::Window) != before);
        QCOMPARE(s.f.data->GeneralSettings.ProgramColorTheme, ColourThemes::Black);
        s.close();
        // The file holds the index of the theme in the list; "1" is the Black one.
        QCOMPARE(s.f.setting(QStringLiteral("appearance_ProgramColorTheme_ItemIndex")),
                 QStringLiteral("1"));
    }

    // Starts with the confirmation off, so that its tick can only come from switching on deletion
    // at closing.
    void deleteOnCloseTicksConfirmation()
    {
        Setup s;
        s.writeRaw(QStringLiteral("general_chkConfirmDelete_Checked"), QStringLiteral("False"));
        TfrmProgramSettings &d = s.open();
        QVERIFY(!d.general_chkConfirmDelete->isChecked());
        d.general_chkDeleteOnClose->click();
        QVERIFY(d.general_chkConfirmDelete->isChecked());
    }

    // A stored shortcut is one number: a key code in the low byte plus 0x2000 for Shift, 0x4000
    // for Ctrl and 0x8000 for Alt. Ctrl+Alt+N is 0x8000 + 0x4000 + 0x4E = 49230.
    void shortCutRoundTrip_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QKeySequence>("sequence");
        QTest::newRow("Ctrl+Alt+N") << 49230 << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N);
        QTest::newRow("Ctrl+Alt+F") << 49222 << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F);
        QTest::newRow("Shift+F5") << (0x2000 | 0x74) << QKeySequence(Qt::SHIFT | Qt::Key_F5);
        QTest::newRow("Ctrl+Shift+Alt+1")
                << (0xE000 | 0x31) << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_1);
        // The 1 on the number pad has its own code, 0x61 instead of 0x31. In Qt the two differ
        // only by KeypadModifier, so losing that flag would turn one key into the other.
        QTest::newRow("Ctrl+Alt+Num 1")
                << (0xC000 | 0x61)
                << QKeySequence(Qt::CTRL | Qt::ALT | Qt::KeypadModifier | Qt::Key_1);
        QTest::newRow("Ctrl+Alt+[")
                << (0xC000 | 0xDB) << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_BracketLeft);
        QTest::newRow("Alt+Pause") << (0x8000 | 0x13) << QKeySequence(Qt::ALT | Qt::Key_Pause);
        QTest::newRow("Ctrl+Alt+-")
                << (0xC000 | 0xBD) << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Minus);
        QTest::newRow("Ctrl+Alt+Num -")
                << (0xC000 | 0x6D)
                << QKeySequence(Qt::CTRL | Qt::ALT | Qt::KeypadModifier | Qt::Key_Minus);
        // Zero and the empty sequence stand for each other, so a cleared hotkey survives the
        // conversion too.
        QTest::newRow("none") << 0 << QKeySequence();
    }
    // Converts in both directions, since an error in one of them would change a hotkey that the
    // user never touched.
    void shortCutRoundTrip()
    {
        QFETCH(int, value);
        QFETCH(QKeySequence, sequence);
        QCOMPARE(TfrmProgramSettings::sequenceOfShortCut(quint16(value)), sequence);
        QCOMPARE(int(TfrmProgramSettings::ShortCutOfSequence(sequence)), value);
    }

    void typedHotKeyIsStoredAndRegistered()
    {
        Setup s;
        TfrmProgramSettings &d = s.open();
        d.pageButton(TfrmProgramSettings::HotKeys)->click();
        // Puts all four boxes into a known state first. Only the first is typed over, so the
        // others must be stored as the defaults: 49222 is Ctrl+Alt+F, 49235 Ctrl+Alt+S and 49224
        // Ctrl+Alt+H.
        d.btnSetDefaults->click();
        d.hotkeys_hkNewNote->setFocus();
        QTest::keyClick(d.hotkeys_hkNewNote, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
        // Ctrl+Alt is 0xC000 or 49152, and M is 77, which makes 49229.
        QCOMPARE(d.hotkeys_hkNewNote->shortCut(), quint16(49229));
        QCOMPARE(d.hotkeys_hkNewNote->text(), QStringLiteral("Ctrl+Alt+M"));
        s.close();
        QCOMPARE(s.f.setting(QStringLiteral("hotkeys_hkNewNote_HotKey")), QStringLiteral("49229"));
        QCOMPARE(s.f.setting(QStringLiteral("hotkeys_hkSearch_HotKey")), QStringLiteral("49222"));
        QCOMPARE(s.f.setting(QStringLiteral("hotkeys_hkShowNotes_HotKey")),
                 QStringLiteral("49235"));
        QCOMPARE(s.f.setting(QStringLiteral("hotkeys_hkHideNotes_HotKey")),
                 QStringLiteral("49224"));
        // The program registered the new combination, not the old one.
        QCOMPARE(s.host.registered[0].ShortCut, quint16(49229));
    }

    // A key press in a hotkey box that starts as Ctrl+Alt+N: what the box
    // keeps, what it says, and what Close stores.
    void hotKeyBoxTakesOnlyWhatIsSafeToGrab_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("hint"); // a word of the message shown; empty: none
        const int ctrlAlt = int(Qt::ControlModifier | Qt::AltModifier);
        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        // The value in the box before the key press. Rows that expect it again are those whose key
        // is refused.
        const int before = 49230;
        // Only a word or two of the message, so its full wording may change.
        const QString needs = QStringLiteral("Ctrl or Alt");
        const QString super = QStringLiteral("Super");
        QTest::newRow("Ctrl+Alt+M") << int(Qt::Key_M) << ctrlAlt << 49229 << QString();
        QTest::newRow("Alt+F5") << int(Qt::Key_F5) << int(Qt::AltModifier) << (0x8000 | 0x74)
                                << QString();
        QTest::newRow("Ctrl+Alt+Del")
                << int(Qt::Key_Delete) << ctrlAlt << (0xC000 | 0x2E) << QString();
        QTest::newRow("Ctrl+Alt+Num 1") << int(Qt::Key_1) << (ctrlAlt | int(Qt::KeypadModifier))
                                        << (0xC000 | 0x61) << QString();
        // With Shift held, the key arrives as the character it prints, here a brace. The box has
        // to go back to the key itself, [ with code 0xDB, and keep Shift: 0x6000 is Ctrl 0x4000
        // plus Shift 0x2000.
        QTest::newRow("Ctrl+Shift+{ is the key [")
                << int(Qt::Key_BraceLeft) << ctrlShift << (0x6000 | 0xDB) << QString();
        QTest::newRow("Ctrl+Shift+! is the key 1")
                << int(Qt::Key_Exclam) << ctrlShift << (0x6000 | 0x31) << QString();
        QTest::newRow("Ctrl+Alt+Pause")
                << int(Qt::Key_Pause) << ctrlAlt << (0xC000 | 0x13) << QString();
        // A key without Ctrl or Alt would be taken from all other programs while typing, so the
        // box keeps its old value and tells what is needed. Shift alone is not enough either.
        QTest::newRow("plain letter") << int(Qt::Key_Q) << 0 << before << needs;
        QTest::newRow("Shift+letter")
                << int(Qt::Key_Q) << int(Qt::ShiftModifier) << before << needs;
        QTest::newRow("plain F5") << int(Qt::Key_F5) << 0 << before << needs;
        QTest::newRow("plain Space") << int(Qt::Key_Space) << 0 << before << needs;
        // Backspace and Delete empty the box when pressed alone, and no hint appears. With
        // Ctrl+Alt, Delete is an ordinary hotkey, as the row further up shows.
        QTest::newRow("Backspace empties") << int(Qt::Key_Backspace) << 0 << 0 << QString();
        QTest::newRow("Delete empties") << int(Qt::Key_Delete) << 0 << 0 << QString();
        // The stored number has bits for Shift, Ctrl and Alt only. Super cannot be expressed, so
        // it is refused even next to Ctrl+Alt instead of being dropped silently.
        QTest::newRow("Super+N") << int(Qt::Key_N) << int(Qt::MetaModifier) << before << super;
        QTest::newRow("Ctrl+Alt+Super+N")
                << int(Qt::Key_N) << (ctrlAlt | int(Qt::MetaModifier)) << before << super;
        QTest::newRow("Ctrl+Alt+a key without a code")
                << int(Qt::Key_Eacute) << ctrlAlt << before << QStringLiteral("cannot");
        // A modifier going down is only the start of a combination: the old value stays, and no
        // complaint is shown yet.
        QTest::newRow("Ctrl alone")
                << int(Qt::Key_Control) << int(Qt::ControlModifier) << before << QString();
    }
    void hotKeyBoxTakesOnlyWhatIsSafeToGrab()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, stored);
        QFETCH(QString, hint);
        Setup s;
        s.writeRaw(QStringLiteral("hotkeys_hkNewNote_HotKey"), QStringLiteral("49230"));
        TfrmProgramSettings &d = s.open();
        d.pageButton(TfrmProgramSettings::HotKeys)->click();
        THotKeyEdit *box = d.hotkeys_hkNewNote;
        box->setFocus();
        QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The key press must not have reached the dialog as a command that closes it.
        QVERIFY(!s.dlg.isNull());
        QCOMPARE(int(box->shortCut()), stored);
        // Compares the shown text with the text made from the expected number, so display and
        // value cannot drift apart.
        QCOMPARE(box->text(), ShortCutText(quint16(stored)));
        if (hint.isEmpty())
            QVERIFY2(d.lblHotKeyHint->text().isEmpty(), qPrintable(d.lblHotKeyHint->text()));
        else
            QVERIFY2(d.lblHotKeyHint->text().contains(hint), qPrintable(d.lblHotKeyHint->text()));
        s.close();
        QCOMPARE(s.f.setting(QStringLiteral("hotkeys_hkNewNote_HotKey")), QString::number(stored));
    }

    // Every key of the key table: its name, its X key, a key press of it and
    // a stored value of it through the dialog and back unchanged.
    void everyKeyOfTheTableRoundTrips()
    {
        const QList<quint16> keys = VirtualKeys::all();
        // A lower bound, so that the loop below cannot pass on an empty or badly shortened table.
        QVERIFY(keys.size() >= 100);
        for (quint16 wanted : { 0xDB, 0xDC, 0xDD, 0xDE, 0x13, 0x2C, 0x90, 0x91, 0x5D })
            QVERIFY2(keys.contains(wanted), qPrintable(QString::number(wanted, 16)));
        THotKeyEdit box;
        QList<quint16> codes;
        for (quint16 vk : keys) {
            const QString what = QStringLiteral("key 0x%1").arg(vk, 2, 16, QLatin1Char('0'));
            QVERIFY2(!VirtualKeyName(vk).isEmpty(), qPrintable(what));
            // The registration layer finds the same key.
            QVERIFY2(TGlobalHotKeys::virtualKeyToKeySym(vk) != 0, qPrintable(what));
            QCOMPARE(VirtualKeys::fromKeySym(TGlobalHotKeys::virtualKeyToKeySym(vk)), vk);
            // Ctrl+Alt goes with each key, because the box refuses most keys without a modifier.
            const quint16 code = quint16(0xC000 | vk);
            const QKeySequence sequence = TfrmProgramSettings::sequenceOfShortCut(code);
            QVERIFY2(!sequence.isEmpty(), qPrintable(what));
            QCOMPARE(TfrmProgramSettings::ShortCutOfSequence(sequence), code);
            // Emptied before each press; otherwise a press that is ignored could pass unnoticed on
            // the value of the key before.
            box.setShortCut(0);
            QTest::keyClick(&box, sequence[0].key(), sequence[0].keyboardModifiers());
            QVERIFY2(box.shortCut() == code, qPrintable(what));
            QCOMPARE(box.text(), ShortCutText(code));
            codes << code;
        }
        // A legacy value without Ctrl or Alt and one of a key without a name
        // are kept as they are too.
        codes << quint16(0x2000 | 0x71) << quint16(0xC000 | 0xE5);

        static constexpr const char *Keys[] = { "hotkeys_hkNewNote_HotKey",
                                                "hotkeys_hkSearch_HotKey",
                                                "hotkeys_hkShowNotes_HotKey",
                                                "hotkeys_hkHideNotes_HotKey" };
        Setup s;
        // There are four hotkey settings, so the codes go through the dialog four at a time. In a
        // last round that is not full, value() fills the rest with 0: 102 codes would end with two
        // codes and two zeros.
        for (qsizetype first = 0; first < codes.size(); first += 4) {
            QStringList written;
            for (int i = 0; i < 4; ++i) {
                const quint16 code = codes.value(first + i, 0);
                written << QString::number(code);
                s.writeRaw(QLatin1String(Keys[i]), written.last());
            }
            // Opened and closed without touching a box, so Close has to write back exactly what
            // was loaded.
            s.open();
            s.close();
            for (int i = 0; i < 4; ++i)
                QCOMPARE(s.f.setting(QLatin1String(Keys[i])), written[i]);
        }
    }

    // Only the Close button stores. The other ways out must undo what was tried, in the program as
    // well as on the screen.
    void everyWayOfClosing_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Close button") << "button" << true;
        QTest::newRow("Esc") << "esc" << false;
        QTest::newRow("Esc in a hotkey box") << "esc in box" << false;
        QTest::newRow("rejected") << "reject" << false;
        QTest::newRow("window's close button") << "close" << false;
    }
    // A theme tried and a hotkey typed, then the dialog left: the hotkeys
    // are registered again once, with what the file holds; the theme on
    // screen is the saved one; the reminders run again.
    void everyWayOfClosing()
    {
        QFETCH(QString, way);
        QFETCH(bool, saved);
        Setup s;
        // Brings the program's data in line with the file first, so that the old hotkey 49230 is
        // known before the dialog changes anything.
        s.f.data->readSettings();
        TfrmProgramSettings &d = s.open();
        d.appearance_ProgramColorTheme->setCurrentIndex(ColourThemes::Black);
        emit d.appearance_ProgramColorTheme->activated(ColourThemes::Black);
        QCOMPARE(s.f.data->GeneralSettings.ProgramColorTheme, int(ColourThemes::Black));
        d.pageButton(TfrmProgramSettings::HotKeys)->click();
        d.hotkeys_hkNewNote->setFocus();
        QTest::keyClick(d.hotkeys_hkNewNote, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(d.hotkeys_hkNewNote->shortCut(), quint16(49229));

        if (way == QLatin1String("button"))
            d.btnClose->click();
        else if (way == QLatin1String("esc"))
            QTest::keyClick(&d, Qt::Key_Escape);
        else if (way == QLatin1String("esc in box"))
            QTest::keyClick(d.hotkeys_hkNewNote, Qt::Key_Escape);
        else if (way == QLatin1String("reject"))
            d.reject();
        else
            d.close();
        QTRY_VERIFY(s.dlg.isNull());

        // Exactly once, since closing can run through more than one handler and a second
        // registration of the same keys would conflict with the first.
        QCOMPARE(s.host.calls.count(QStringLiteral("register")), 1);
        QVERIFY(s.host.calls.indexOf(QStringLiteral("register"))
                > s.host.calls.indexOf(QStringLiteral("unregister")));
        // Entry 0 is the new-note hotkey: Ctrl+Alt+M after saving, otherwise Ctrl+Alt+N as in the
        // file.
        QCOMPARE(s.host.registered[0].ShortCut, quint16(saved ? 49229 : 49230));
        QVERIFY(!s.f.data->run().RemindersOnHold());
        QCOMPARE(s.f.data->GeneralSettings.ProgramColorTheme,
                 saved ? int(ColourThemes::Black) : int(ColourThemes::Default));
        QCOMPARE(s.f.setting(QStringLiteral("hotkeys_hkNewNote_HotKey")),
                 saved ? QStringLiteral("49229") : QStringLiteral("49230"));
        // No busy cursor may stay behind after the dialog has gone.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void failedWriteKeepsTheDialogOpen_data()
    {
        QTest::addColumn<bool>("closeAgain"); // else Esc
        QTest::newRow("fixed, then Close") << true;
        QTest::newRow("then Esc") << false;
    }
    // The settings file cannot be replaced (a folder stands in its place):
    // Close says so and keeps the dialog with the user's values; nothing
    // is read back over them.
    void failedWriteKeepsTheDialogOpen()
    {
        QFETCH(bool, closeAgain);
        Setup s;
        TfrmProgramSettings &d = s.open();
        // One check box and one hotkey are changed, so that later checks can tell the user's
        // values from those in the file.
        d.general_chkBeepSound->setChecked(true);
        d.pageButton(TfrmProgramSettings::HotKeys)->click();
        d.hotkeys_hkNewNote->setFocus();
        QTest::keyClick(d.hotkeys_hkNewNote, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);

        const QString file = s.f.data->settings().fileName();
        QFile original(file);
        QVERIFY(original.open(QIODevice::ReadOnly));
        // Kept in memory, because the file is deleted next and has to be put back afterwards.
        const QByteArray content = original.readAll();
        original.close();
        QVERIFY(QFile::remove(file));
        // A folder with the file's name makes writing fail for root too, which taking away write
        // permission would not.
        QVERIFY(QDir().mkdir(file));

        // Clicks the button directly. Setup::close() would wait for the dialog to disappear, and
        // here it must stay.
        d.btnClose->click();
        // Gives a deferred deletion time to happen, so that the check for a living dialog does not
        // pass merely because it came too early.
        QTest::qWait(50);
        QVERIFY(!s.dlg.isNull());
        QVERIFY(d.isVisible());
        QCOMPARE(s.host.scripted.count(ScriptedPrompt::Kind::Error), 1);
        QVERIFY(s.host.scripted.log.last().text.contains(file));
        QVERIFY(d.general_chkBeepSound->isChecked());
        QCOMPARE(d.hotkeys_hkNewNote->shortCut(), quint16(49229));
        // As the dialog is still open, the hotkeys stay released and the reminders on hold.
        QVERIFY(!s.host.calls.contains(QStringLiteral("register")));
        QVERIFY(s.f.data->run().RemindersOnHold());
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        // The file can be written again (or at least read).
        QVERIFY(QDir().rmdir(file));
        QVERIFY(original.open(QIODevice::WriteOnly));
        original.write(content);
        original.close();
        if (closeAgain) {
            // The second Close stores the values that were kept in the dialog, without their being
            // entered again.
            s.close();
            QCOMPARE(s.f.setting(QStringLiteral("general_chkBeepSound_Checked")),
                     QStringLiteral("True"));
            QCOMPARE(s.f.setting(QStringLiteral("hotkeys_hkNewNote_HotKey")),
                     QStringLiteral("49229"));
            QVERIFY(s.f.data->GeneralSettings.BeepSound);
        } else {
            QTest::keyClick(&d, Qt::Key_Escape);
            QTRY_VERIFY(s.dlg.isNull());
            // What the file holds is what the program follows again.
            QVERIFY(!s.f.data->GeneralSettings.BeepSound);
            QCOMPARE(s.f.data->HotKeys[0].ShortCut, quint16(49230));
            QCOMPARE(s.host.registered[0].ShortCut, quint16(49230));
        }
        // The failed attempt must not have registered the hotkeys, so there is one registration in
        // total, from the closing that worked.
        QCOMPARE(s.host.calls.count(QStringLiteral("register")), 1);
        QVERIFY(!s.f.data->run().RemindersOnHold());
    }

    // Moving a group and renaming it are checked together: the selection follows the moved group,
    // so the name typed afterwards belongs to the group that was first.
    void movedGroupsGetNewOrderOnClose()
    {
        Setup s;
        TfrmProgramSettings &d = s.open();
        d.pageButton(TfrmProgramSettings::Groups)->click();
        QVERIFY(d.NoteGroupsListView->count() >= 2);
        QCOMPARE(d.NoteGroupsListView->currentRow(), 0);
        const int first = d.NoteGroupsListView->item(0)->data(Qt::UserRole).toInt();
        const int second = d.NoteGroupsListView->item(1)->data(Qt::UserRole).toInt();
        // Must be ignored instead of moving the group out of the list or to its end.
        d.btnMoveGroupUp->click(); // nothing above the first
        QCOMPARE(d.NoteGroupsListView->item(0)->data(Qt::UserRole).toInt(), first);
        d.btnMoveGroupDown->click();
        QCOMPARE(d.NoteGroupsListView->currentRow(), 1);
        // A long name with quotes and other scripts reaches the list and the row.
        const QString name = QStringLiteral("\"Заметки\" 'ノート' ") + QString(64, u'x');
        d.edtGroupName->setText(name);
        // setText() does not send editingFinished, which QLineEdit emits on Enter or when it loses
        // the focus.
        emit d.edtGroupName->editingFinished();
        QCOMPARE(d.NoteGroupsListView->item(1)->text(), name.left(64));
        s.close();
        TGroupsStore store = s.f.skins->groups();
        // The two groups have changed places: the former first has order number 1, the other 0.
        // The new name belongs to the moved group.
        QCOMPARE(store.groupById(first)->OrderNumber, 1);
        QCOMPARE(store.groupById(second)->OrderNumber, 0);
        QCOMPARE(store.groupById(first)->CustomName, name.left(64));
        QVERIFY(s.host.calls.contains(QStringLiteral("reordered")));
    }

    // The record is read back while the dialog is still open, so the values must have been written
    // with each edit and not with Close.
    void groupDefaultsGoStraightIntoTheRow()
    {
        Setup s;
        TfrmProgramSettings &d = s.open();
        d.pageButton(TfrmProgramSettings::Groups)->click();
        const int id = d.NoteGroupsListView->item(0)->data(Qt::UserRole).toInt();
        // The spin box cuts the value to its maximum, so 60 is expected in the row.
        d.edtTransparency->setValue(75); // beyond the maximum
        d.chkStayOnTop->setChecked(false);
        d.cbFontSize->setCurrentText(QStringLiteral("14"));
        QCOMPARE(d.edtWidth->maxLength(), 4);
        d.edtWidth->setText(QStringLiteral("321"));
        emit d.edtWidth->editingFinished();
        const TGroupRecord g = *s.f.skins->groups().groupById(id);
        QCOMPARE(g.Transparency, 60);
        QCOMPARE(g.StayOnTop, false);
        QCOMPARE(g.FontSize, 14);
        QCOMPARE(g.Width, 321);
    }

    // Each row makes one edit on the groups page. Only picking a font may change the stored font
    // name; a write caused by another control must carry the missing font along unchanged.
    void groupFontNotInstalledKeepsItsName_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("font size") << "size";
        QTest::newRow("width") << "width";
        QTest::newRow("transparency") << "transparency";
        QTest::newRow("stay on top") << "top";
        QTest::newRow("font picked") << "font";
    }
    // The group's font is not installed here: the list shows the stored name,
    // and only a font the user picks replaces it.
    void groupFontNotInstalledKeepsItsName()
    {
        QFETCH(QString, edit);
        const QString missing = QStringLiteral("Nowhere Installed Sans");
        Setup s;
        // The font is put into the row before the dialog opens, so the dialog meets it as it would
        // on another computer.
        TGroupsStore store = s.f.skins->groups();
        TGroupRecord group = store.allGroupsInOrder().first();
        group.FontName = missing;
        group.FontSize = 10;
        QVERIFY(store.updateGroupDefaults(group));

        TfrmProgramSettings &d = s.open();
        d.pageButton(TfrmProgramSettings::Groups)->click();
        // Makes sure the group shown first is the one that was prepared; the edits below apply to
        // it.
        QCOMPARE(d.NoteGroupsListView->item(0)->data(Qt::UserRole).toInt(), group.ID);
        QCOMPARE(d.cbFontName->currentText(), missing);
        QString expected = missing;
        if (edit == QLatin1String("size")) {
            d.cbFontSize->setCurrentText(QStringLiteral("14"));
        } else if (edit == QLatin1String("width")) {
            d.edtWidth->setText(QStringLiteral("333"));
            emit d.edtWidth->editingFinished();
        } else if (edit == QLatin1String("transparency")) {
            d.edtTransparency->setValue(30);
        } else if (edit == QLatin1String("top")) {
            d.chkStayOnTop->toggle();
        } else {
            QVERIFY(d.cbFontName->count() > 0);
            // Setting the index alone does not count as a choice by the user, so activated() is
            // sent as well.
            d.cbFontName->setCurrentIndex(0);
            emit d.cbFontName->activated(0);
            expected = d.cbFontName->currentFont().family();
            // If the chosen font had the missing name, the check below could not tell a replaced
            // name from a kept one.
            QVERIFY(expected != missing);
        }
        const TGroupRecord after = *store.groupById(group.ID);
        QCOMPARE(after.FontName, expected);
        // The edit itself was written.
        if (edit == QLatin1String("size"))
            QCOMPARE(after.FontSize, 14);
        else if (edit == QLatin1String("width"))
            QCOMPARE(after.Width, 333);
        else if (edit == QLatin1String("transparency"))
            QCOMPARE(after.Transparency, 30);
        else if (edit == QLatin1String("top"))
            QCOMPARE(after.StayOnTop, !group.StayOnTop);
        s.close();
        // Close must not write the name of a substitute font either.
        QCOMPARE(store.groupById(group.ID)->FontName, expected);
    }

    // A picture of every page for the build's artefacts, in the Default and
    // the Black theme.
    void picturesOfEveryPage()
    {
        // Checks only that each page can be drawn and saved; what the pictures show is left to
        // whoever looks at them.
        Setup s;
        TfrmProgramSettings &d = s.open();
        const QString dir = QStringLiteral(DD_BIN_DIR "/../artifacts");
        QVERIFY(QDir().mkpath(dir));
        // In the order of the dialog's pages, because the page number is the index. A new page
        // needs a name here, or the loop reads past the end.
        static constexpr const char *Names[] = { "general", "groups", "hotkeys",
                                                 "email",   "sync",   "advanced" };
        for (int p = 0; p < TfrmProgramSettings::PageCount; ++p) {
            d.pageButton(TfrmProgramSettings::Page(p))->click();
            QVERIFY(d.grab().save(
                    dir
                    + QStringLiteral("/settings-offscreen-%1.png").arg(QLatin1String(Names[p]))));
        }
        d.appearance_ProgramColorTheme->setCurrentIndex(ColourThemes::Black);
        emit d.appearance_ProgramColorTheme->activated(ColourThemes::Black);
        // The loop ends on the last page, so the first one is chosen again for the picture in the
        // Black theme.
        d.pageButton(TfrmProgramSettings::General)->click();
        QVERIFY(d.grab().save(dir + QStringLiteral("/settings-offscreen-general-black.png")));
    }

    // With the answer "no", neither the notes' positions nor their windows may be touched.
    void resetNotePositions_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    // Seven notes of 100 x 50 and one of a good size: the small ones become
    // 200 x 200, all in a cascade from the middle that starts over after 100.
    void resetNotePositions()
    {
        QFETCH(bool, answer);
        Setup s;
        TNotesStore store(s.f.data->connection());
        for (int i = 0; i < 8; ++i) {
            const QString id = QStringLiteral("N%1").arg(i);
            QVERIFY(store.insertNewRow(id, QDateTime::currentDateTime(), 1, 0));
            // Notes 0 to 6 are 100 x 50, and note 7 is 300 x 150, the one that must keep its size.
            const int w = i == 7 ? 300 : 100;
            const int h = i == 7 ? 150 : 50;
            // The four numbers are left, top, right and bottom, so a small note lies at 5, 5, 105,
            // 55.
            QVERIFY(store.setPosition({ id, 5, 5, 5 + w, 5 + h }));
        }
        s.host.scripted.answers = { answer };
        // Calls the handler itself; the question it asks gets the answer set above.
        s.open().resetPositionsClick();
        QCOMPARE(s.host.calls.contains(QStringLiteral("hide all")), answer);
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        const QList<TNotePosition> after = store.positions();
        QCOMPARE(after.size(), 8);
        // The shift grows by 20 for each note up to 100 and then starts again, so note 6 has 0 and
        // note 7 has 20.
        const int offsets[] = { 0, 20, 40, 60, 80, 100, 0, 20 };
        for (int i = 0; i < 8; ++i) {
            const TNotePosition &p = after[i];
            if (!answer) {
                // Refused: the corner is still where the test put it.
                QCOMPARE(p.left, 5);
                continue;
            }
            const int w = i == 7 ? 300 : 200;
            const int h = i == 7 ? 150 : 200;
            QCOMPARE(p.right - p.left, w);
            QCOMPARE(p.bottom - p.top, h);
            // Each note is centred on the middle of the screen plus its shift. On a screen 800
            // wide, note 1 starts at 400 + 20 - 100 = 320 and note 7 at 400 + 20 - 150 = 270.
            QCOMPARE(p.left, screen.width() / 2 + offsets[i] - w / 2);
            QCOMPARE(p.top, screen.height() / 2 + offsets[i] - h / 2);
        }
        QVERIFY(s.f.data->run().RemindersOnHold()); // the dialog's own hold stays
    }

    // The box is on without any stored choice having been made by the test, so switching it off is
    // the change that must reach both the file and the memory.
    void autoBackupCheckBoxIsStored()
    {
        Setup s;
        TfrmProgramSettings &d = s.open();
        QVERIFY(d.advanced_chkAutoBackup->isChecked());
        QVERIFY(!d.btnCreateBackup->isEnabled()); // no file work in this run
        d.advanced_chkAutoBackup->setChecked(false);
        s.close();
        QCOMPARE(s.f.setting(QStringLiteral("advanced_chkAutoBackup_Checked")),
                 QStringLiteral("False"));
        QVERIFY(!s.f.data->GeneralSettings.AutoBackup);
    }

    // The setting and the autostart entry may disagree. The rows cover all four combinations, and
    // the entry decides in each.
    void autoRunBoxShowsTheDesktop_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("entry");
        QTest::newRow("both on") << "True" << true;
        QTest::newRow("entry removed by the desktop") << "True" << false;
        QTest::newRow("entry made by the desktop") << "False" << true;
        QTest::newRow("both off") << "False" << false;
    }
    // The box says what happens at the next log-in, whatever changed the
    // autostart folder since the box was saved; its text says it in words
    // of this system.
    void autoRunBoxShowsTheDesktop()
    {
        QFETCH(QString, setting);
        QFETCH(bool, entry);
        Setup s;
        // The path comes from AutoRun and not from the fixture, so an entry left by an earlier row
        // has to be removed first.
        QFile::remove(AutoRun::EntryPath());
        if (entry)
            AutoRun::WriteAutoRun(true, QStringLiteral("/usr/bin/true"));
        QCOMPARE(AutoRun::IsAutoRunEntryPresent(), entry);
        s.writeRaw(QStringLiteral("general_chkAutoRun_Checked"), setting);
        TfrmProgramSettings &d = s.open();
        QVERIFY(d.general_chkAutoRun->isEnabled());
        QCOMPARE(d.general_chkAutoRun->isChecked(), entry);
        QCOMPARE(d.general_chkAutoRun->text(),
                 QStringLiteral("Run QZ7 DudodiRedur when you log in"));
        s.close();
        // Close stores what the box showed, so a setting that disagreed is corrected to match the
        // entry.
        QCOMPARE(s.f.setting(QStringLiteral("general_chkAutoRun_Checked")),
                 entry ? QStringLiteral("True") : QStringLiteral("False"));
        // Opening and closing without a click must neither create nor delete the entry.
        QCOMPARE(AutoRun::IsAutoRunEntryPresent(), entry);
        QFile::remove(AutoRun::EntryPath());
    }

    // In the last two rows the entry cannot be written, so the box is disabled and the click on it
    // has no effect.
    void autoRunEntryFollowsTheBox_data()
    {
        QTest::addColumn<QString>("folder"); // writable, readonly, file
        QTest::addColumn<bool>("entryBefore");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("entryAfter");
        QTest::newRow("ticked writes the entry") << "writable" << false << true << true;
        QTest::newRow("unticked removes it") << "writable" << true << true << false;
        QTest::newRow("read-only folder") << "readonly" << false << false << false;
        QTest::newRow("a file in the folder's place") << "file" << false << false << false;
    }
    // The box is clicked once: on where it was off, off where the entry was
    // there before.
    void autoRunEntryFollowsTheBox()
    {
        QFETCH(QString, folder);
        QFETCH(bool, entryBefore);
        Setup s;
        const QString autostart =
                QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                + QStringLiteral("/autostart");
        // What an earlier test left at this path may be a folder or a plain file; the two calls
        // cover both.
        QDir(autostart).removeRecursively();
        QFile::remove(autostart);
        bool mounted = false;
        // Runs however the test ends, including a failed check or a skip. The order counts: the
        // mount has to go first, and the permissions have to be back before the folder can be
        // emptied and deleted.
        auto restore = qScopeGuard([&] {
            if (mounted)
                QProcess::execute(QStringLiteral("umount"), { QStringLiteral("-l"), autostart });
            QFile::setPermissions(autostart,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner);
            QFile::remove(autostart);
            QDir(autostart).removeRecursively();
        });
        if (folder == QLatin1String("file")) {
            // A plain file with the folder's name keeps the folder from being created, and so any
            // entry in it.
            QFile file(autostart);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(autostart));
        }
        if (entryBefore) {
            // Has to happen while the folder is still writable. It names another program, so it
            // differs from an entry that the dialog would write for itself.
            AutoRun::WriteAutoRun(true, QStringLiteral("/usr/bin/true"));
            QVERIFY(AutoRun::IsAutoRunEntryPresent());
        }
        if (folder == QLatin1String("readonly")) {
            // Permissions do not stop root: a read-only file system does.
            if (::geteuid() == 0) {
                const auto mount = [](const QStringList &args) {
                    return QProcess::execute(QStringLiteral("mount"), args) == 0;
                };
                // Mounted read-only at once, unlike in the backup test, because this row needs no
                // file in the folder beforehand.
                if (!mount({ QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                             QStringLiteral("size=1m,ro"), QStringLiteral("tmpfs"), autostart }))
                    QSKIP("a file system cannot be mounted here");
                mounted = true;
            } else {
                QVERIFY(QFile::setPermissions(autostart,
                                              QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            }
        }
        // The setting agrees with the entry here; only the effect of the click is tested, and
        // autoRunBoxShowsTheDesktop deals with the disagreement.
        s.writeRaw(QStringLiteral("general_chkAutoRun_Checked"),
                   entryBefore ? QStringLiteral("True") : QStringLiteral("False"));

        TfrmProgramSettings &d = s.open();
        QTEST(d.general_chkAutoRun->isEnabled(), "enabled");
        // click() does nothing on a disabled box, so the rows without a usable folder end as they
        // began.
        d.general_chkAutoRun->click();
        s.close();
        QTEST(AutoRun::IsAutoRunEntryPresent(), "entryAfter");
        // An entry exists here only in the "ticked" row, where the dialog wrote it. It must start
        // this very program, with the path in quotes so that a space in it does not split the
        // command.
        if (AutoRun::IsAutoRunEntryPresent()) {
            QFile entry(AutoRun::EntryPath());
            QVERIFY(entry.open(QIODevice::ReadOnly));
            QVERIFY(QString::fromUtf8(entry.readAll())
                            .contains(QStringLiteral("Exec=\"%1\"\n")
                                              .arg(QCoreApplication::applicationFilePath())));
        }
    }
};

// Q_OBJECT is used in a .cpp file here, so the generated moc code is included below, after the
// class it belongs to.
DD_TEST_MAIN(TestProgramSettings)

#include "tst_panel_settings.moc"
