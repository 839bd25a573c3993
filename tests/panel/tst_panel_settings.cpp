// The Program Settings dialog against a real settings file and database.

#include "PanelFixture.h"
#include "TestMain.h"
#include "fProgramSettings.h"
#include "uColourThemes.h"
#include "uMailPassword.h"
#include "uNotesStore.h"
#include "uSettings.h"
#include "uAutoRun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QScreen>
#include <QKeySequenceEdit>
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

// answers false: a keyring that does not answer in time (a locked one
// asking to be unlocked).
class FakeKeyring : public IPasswordKeyring
{
public:
    bool answers = true;
    int changes = 0; // writes and removals asked for
    std::optional<QString> stored;
    std::optional<QString> read() override
    {
        return answers ? std::optional<QString>(stored.value_or(QString())) : std::nullopt;
    }
    bool write(const QString &password) override
    {
        ++changes;
        if (answers)
            stored = password;
        return answers;
    }
    void remove() override
    {
        ++changes;
        if (answers)
            stored.reset();
    }
};

class RecordingSettingsHost : public ISettingsHost
{
public:
    QStringList calls;
    // Hotkeys of the program when they were registered again.
    THotKeys registered {};
    TData *data = nullptr;

    void UnRegisterGlobalHotKeys() override { calls << QStringLiteral("unregister"); }
    void RegisterGlobalHotKeys() override
    {
        calls << QStringLiteral("register");
        registered = data->HotKeys;
    }
    void ShowRegisterGlobalHotKeysResults(QWidget *) override { calls << QStringLiteral("results"); }
    void GroupsReordered() override { calls << QStringLiteral("reordered"); }
    TBackupCommands *backupCommands() override { return nullptr; }
    void HideAllNotes() override { calls << QStringLiteral("hide all"); }
    IPrompt &prompt() override { return scripted; }
    ScriptedPrompt scripted;
};

} // namespace

class TestProgramSettings : public QObject
{
    Q_OBJECT

    struct Setup
    {
        PanelFixture f;
        FakeKeyring keyring;
        RecordingSettingsHost host;
        QPointer<TfrmProgramSettings> dlg;

        Setup() { host.data = f.data.get(); }
        ~Setup() { delete dlg.data(); }

        void writeRaw(const QString &key, const QString &value)
        {
            QVERIFY(WriteSetting(f.data->FilesAndPaths.SettingsFile, key, value));
            f.data->settings().reload();
        }
        TfrmProgramSettings &open()
        {
            dlg = new TfrmProgramSettings(*f.data, *f.skins, host, &keyring);
            dlg->show();
            return *dlg;
        }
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
        QCOMPARE(d.size(), QSize(TfrmProgramSettings::ClientWidth, TfrmProgramSettings::ClientHeight));
        QCOMPARE(d.currentPage(), TfrmProgramSettings::General);
        QVERIFY(s.f.data->run().RemindersOnHold());
        QCOMPARE(s.host.calls, QStringList { QStringLiteral("unregister") });
        for (int p = 0; p < TfrmProgramSettings::PageCount; ++p) {
            d.pageButton(TfrmProgramSettings::Page(p))->click();
            QCOMPARE(int(d.currentPage()), p);
            int down = 0;
            for (int b = 0; b < TfrmProgramSettings::PageCount; ++b)
                down += d.pageButton(TfrmProgramSettings::Page(b))->isChecked() ? 1 : 0;
            QCOMPARE(down, 1);
        }
        s.close();
        QVERIFY(!s.f.data->run().RemindersOnHold());
        QCOMPARE(s.host.calls.mid(1),
                 (QStringList { QStringLiteral("reordered"), QStringLiteral("register"),
                                QStringLiteral("results") }));
    }

    // Closed by the window system instead of Close: nothing stored, hotkeys back.
    void closingOtherwiseStoresNothing()
    {
        Setup s;
        s.open().general_chkBeepSound->setChecked(true);
        s.dlg->close();
        QTRY_VERIFY(s.dlg.isNull());
        QCOMPARE(s.f.setting(QStringLiteral("general_chkBeepSound_Checked")), QStringLiteral("False"));
        QVERIFY(s.host.calls.contains(QStringLiteral("register")));
        QVERIFY(!s.f.data->run().RemindersOnHold());
    }

    void portRules_data()
    {
        QTest::addColumn<QString>("storedPort");
        QTest::addColumn<QString>("typed"); // "-" types nothing
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("defaultPort");
        QTest::newRow("cleared") << "587" << "" << "25" << "True";
        QTest::newRow("blank") << "587" << "   " << "25" << "True";
        QTest::newRow("kept") << "587" << "-" << "587" << "False";
        QTest::newRow("typed 25") << "587" << "25" << "25" << "True";
        QTest::newRow("typed 2525") << "587" << " 2525 " << "2525" << "False";
        QTest::newRow("stored abc") << "abc" << "-" << "25" << "True";
        QTest::newRow("stored 0") << "0" << "-" << "25" << "True";
        QTest::newRow("stored 99999") << "99999" << "-" << "25" << "True";
    }
    void portRules()
    {
        QFETCH(QString, storedPort);
        QFETCH(QString, typed);
        Setup s;
        s.writeRaw(QStringLiteral("email_edtSMTPPort_Text"), storedPort);
        s.writeRaw(QStringLiteral("email_chkSMTPdefaultPort_Checked"), QStringLiteral("False"));
        TfrmProgramSettings &d = s.open();
        if (typed != QLatin1String("-"))
            d.email_edtSMTPPort->setText(typed);
        s.close();
        QTEST(s.f.setting(QStringLiteral("email_edtSMTPPort_Text")), "port");
        QTEST(s.f.setting(QStringLiteral("email_chkSMTPdefaultPort_Checked")), "defaultPort");
        QCOMPARE(s.f.data->EMailSettings.SMTPPort, s.f.setting(QStringLiteral("email_edtSMTPPort_Text")).toInt());
    }

    void defaultPortCheckBoxBringsTypedPortBack()
    {
        Setup s;
        s.writeRaw(QStringLiteral("email_chkSMTPdefaultPort_Checked"), QStringLiteral("True"));
        TfrmProgramSettings &d = s.open();
        QVERIFY(!d.email_edtSMTPPort->isEnabled());
        QCOMPARE(d.email_edtSMTPPort->text(), QStringLiteral("25"));
        d.email_chkSMTPdefaultPort->click();
        QVERIFY(d.email_edtSMTPPort->isEnabled());
        QCOMPARE(d.email_edtSMTPPort->text(), QStringLiteral("25"));
        d.email_edtSMTPPort->setText(QStringLiteral("587 "));
        d.email_chkSMTPdefaultPort->click();
        QCOMPARE(d.email_edtSMTPPort->text(), QStringLiteral("25"));
        QVERIFY(!d.email_edtSMTPPort->isEnabled());
        d.email_chkSMTPdefaultPort->click();
        QCOMPARE(d.email_edtSMTPPort->text(), QStringLiteral("587"));
    }

    void mailAccountIsTrimmedAndPasswordKept_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("auth");
        QTest::newRow("user") << "  bob  " << "True";
        QTest::newRow("no user") << "   " << "False";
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
        d.email_chkSMTPAuth->setChecked(true);
        d.email_edtSMTPPassword->setText(QStringLiteral("s3cret ü"));
        s.close();
        QCOMPARE(s.f.setting(QStringLiteral("email_edtFromName_Text")), QStringLiteral("Bob Smith"));
        QCOMPARE(s.f.setting(QStringLiteral("email_edtSMTPUserName_Text")), userName.trimmed());
        QTEST(s.f.setting(QStringLiteral("email_chkSMTPAuth_Checked")), "auth");
        QCOMPARE(s.f.data->EMailSettings.SMTPServer, QStringLiteral("smtp.example.org"));
        // The password lives in the keyring; the file holds no trace of it.
        QCOMPARE(s.keyring.stored.value_or(QString()), QStringLiteral("s3cret ü"));
        QCOMPARE(s.f.setting(QStringLiteral("Label10_Caption")), QStringLiteral("Label10"));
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
        s.writeRaw(QStringLiteral("email_cbSMTPSecurity_ItemIndex"), QString::number(security));
        TfrmProgramSettings &d = s.open();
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
        QCOMPARE(s.f.data->EMailSettings.SMTPAuth, auth && !userName.trimmed().isEmpty());
    }

    // A password the dialog never got from the keyring is neither written
    // nor removed by Close; one the user types is kept.
    void passwordNotReadIsLeftAlone_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("typed"); // "-" clears the field
        QTest::addColumn<QString>("password"); // the one kept afterwards
        QTest::newRow("read, untouched") << true << "" << "pw";
        QTest::newRow("read, cleared") << true << "-" << "";
        QTest::newRow("read, new one typed") << true << "new" << "new";
        QTest::newRow("not read, untouched") << false << "" << "pw";
        QTest::newRow("not read, new one typed") << false << "new" << "new";
    }
    void passwordNotReadIsLeftAlone()
    {
        QFETCH(bool, answers);
        QFETCH(QString, typed);
        Setup s;
        s.keyring.stored = QStringLiteral("pw");
        s.keyring.answers = answers;
        TfrmProgramSettings &d = s.open();
        d.pageButton(TfrmProgramSettings::EMail)->click();
        QCOMPARE(d.email_edtSMTPPassword->text(), answers ? QStringLiteral("pw") : QString());
        // Empty for a reason the user can read.
        QCOMPARE(d.email_edtSMTPPassword->placeholderText().isEmpty(), answers);
        if (typed == QLatin1String("-")) {
            d.email_edtSMTPPassword->selectAll();
            QTest::keyClick(d.email_edtSMTPPassword, Qt::Key_Backspace);
        } else if (!typed.isEmpty()) {
            d.email_edtSMTPPassword->selectAll(); // typed over the old one
            QTest::keyClicks(d.email_edtSMTPPassword, typed);
        }
        s.close();
        if (!answers && typed.isEmpty()) {
            QCOMPARE(s.keyring.changes, 0);
            QCOMPARE(s.f.setting(QStringLiteral("Label10_Caption")), QStringLiteral("Label10"));
        }
        // What the program sends from now on, once the keyring answers.
        s.keyring.answers = true;
        QTEST(TMailPassword(&s.keyring).read(s.f.setting(QStringLiteral("Label10_Caption"))),
              "password");
    }

    // Every entry damaged: the dialog shows its initial states and Close
    // writes values the program reads back.
    void garbageSettingsOpenWithDefaults()
    {
        Setup s;
        for (const TSettingKey &k : Settings::Keys) {
            if (QLatin1String(k.section) == QLatin1String(Settings::Section))
                s.writeRaw(QLatin1String(k.key), QStringLiteral("x\"garbage"));
        }
        TfrmProgramSettings &d = s.open();
        QVERIFY(d.appearance_chkMatchColor->isChecked());
        QVERIFY(!d.general_chkBeepSound->isChecked());
        QCOMPARE(d.appearance_ProgramColorTheme->currentIndex(), 0);
        QVERIFY(d.hotkeys_hkNewNote->keySequence().isEmpty());
        QCOMPARE(d.email_edtSMTPPort->text(), QStringLiteral("25"));
        QVERIFY(d.email_edtSMTPPassword->text().isEmpty());
        s.close();
        QCOMPARE(s.f.setting(QStringLiteral("appearance_ProgramColorTheme_ItemIndex")), QStringLiteral("0"));
        QCOMPARE(s.f.setting(QStringLiteral("hotkeys_hkNewNote_HotKey")), QStringLiteral("0"));
        QCOMPARE(s.f.setting(QStringLiteral("email_cbSMTPSecurity_ItemIndex")), QStringLiteral("0"));
        QCOMPARE(s.f.setting(QStringLiteral("general_chkAutoRun_Checked")), QStringLiteral("False"));
        QCOMPARE(s.f.setting(QStringLiteral("Label10_Caption")), QStringLiteral("Label10"));
    }

    void blackThemeRecoloursAtOnceAndIsStored()
    {
        Setup s;
        TfrmProgramSettings &d = s.open();
        QCOMPARE(d.appliedTheme(), ColourThemes::Default);
        const QColor before = d.palette().color(QPalette::Window);
        d.appearance_ProgramColorTheme->setCurrentIndex(ColourThemes::Black);
        emit d.appearance_ProgramColorTheme->activated(ColourThemes::Black);
        QCOMPARE(d.appliedTheme(), ColourThemes::Black);
        QVERIFY(d.palette().color(QPalette::Window) != before);
        QCOMPARE(s.f.data->GeneralSettings.ProgramColorTheme, ColourThemes::Black);
        s.close();
        QCOMPARE(s.f.setting(QStringLiteral("appearance_ProgramColorTheme_ItemIndex")), QStringLiteral("1"));
    }

    void deleteOnCloseTicksConfirmation()
    {
        Setup s;
        s.writeRaw(QStringLiteral("general_chkConfirmDelete_Checked"), QStringLiteral("False"));
        TfrmProgramSettings &d = s.open();
        QVERIFY(!d.general_chkConfirmDelete->isChecked());
        d.general_chkDeleteOnClose->click();
        QVERIFY(d.general_chkConfirmDelete->isChecked());
    }

    void shortCutRoundTrip_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QKeySequence>("sequence");
        QTest::newRow("Ctrl+Alt+N") << 49230 << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N);
        QTest::newRow("Ctrl+Alt+F") << 49222 << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F);
        QTest::newRow("Shift+F5") << (0x2000 | 0x74) << QKeySequence(Qt::SHIFT | Qt::Key_F5);
        QTest::newRow("Ctrl+Shift+Alt+1") << (0xE000 | 0x31)
                                          << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_1);
        QTest::newRow("none") << 0 << QKeySequence();
    }
    void shortCutRoundTrip()
    {
        QFETCH(int, value);
        QFETCH(QKeySequence, sequence);
        QCOMPARE(TfrmProgramSettings::SequenceOfShortCut(quint16(value)), sequence);
        QCOMPARE(int(TfrmProgramSettings::ShortCutOfSequence(sequence)), value);
    }

    void typedHotKeyIsStoredAndRegistered()
    {
        Setup s;
        TfrmProgramSettings &d = s.open();
        d.pageButton(TfrmProgramSettings::HotKeys)->click();
        d.btnSetDefaults->click();
        d.hotkeys_hkNewNote->setFocus();
        d.hotkeys_hkNewNote->clear();
        QTest::keyClick(d.hotkeys_hkNewNote, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE(d.hotkeys_hkNewNote->keySequence(),
                     QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
        s.close();
        QCOMPARE(s.f.setting(QStringLiteral("hotkeys_hkNewNote_HotKey")), QStringLiteral("49229"));
        QCOMPARE(s.f.setting(QStringLiteral("hotkeys_hkSearch_HotKey")), QStringLiteral("49222"));
        QCOMPARE(s.f.setting(QStringLiteral("hotkeys_hkShowNotes_HotKey")), QStringLiteral("49235"));
        QCOMPARE(s.f.setting(QStringLiteral("hotkeys_hkHideNotes_HotKey")), QStringLiteral("49224"));
        // The program registered the new combination, not the old one.
        QCOMPARE(s.host.registered[0].ShortCut, quint16(49229));
    }

    void movedGroupsGetNewOrderOnClose()
    {
        Setup s;
        TfrmProgramSettings &d = s.open();
        d.pageButton(TfrmProgramSettings::Groups)->click();
        QVERIFY(d.NoteGroupsListView->count() >= 2);
        QCOMPARE(d.NoteGroupsListView->currentRow(), 0);
        const int first = d.NoteGroupsListView->item(0)->data(Qt::UserRole).toInt();
        const int second = d.NoteGroupsListView->item(1)->data(Qt::UserRole).toInt();
        d.btnMoveGroupUp->click(); // nothing above the first
        QCOMPARE(d.NoteGroupsListView->item(0)->data(Qt::UserRole).toInt(), first);
        d.btnMoveGroupDown->click();
        QCOMPARE(d.NoteGroupsListView->currentRow(), 1);
        // A long name with quotes and other scripts reaches the list and the row.
        const QString name = QStringLiteral("\"Заметки\" 'ノート' ") + QString(64, u'x');
        d.edtGroupName->setText(name);
        emit d.edtGroupName->editingFinished();
        QCOMPARE(d.NoteGroupsListView->item(1)->text(), name.left(64));
        s.close();
        TGroupsStore store = s.f.skins->groups();
        QCOMPARE(store.groupById(first)->OrderNumber, 1);
        QCOMPARE(store.groupById(second)->OrderNumber, 0);
        QCOMPARE(store.groupById(first)->CustomName, name.left(64));
        QVERIFY(s.host.calls.contains(QStringLiteral("reordered")));
    }

    void groupDefaultsGoStraightIntoTheRow()
    {
        Setup s;
        TfrmProgramSettings &d = s.open();
        d.pageButton(TfrmProgramSettings::Groups)->click();
        const int id = d.NoteGroupsListView->item(0)->data(Qt::UserRole).toInt();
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

    // A picture of every page for the build's artefacts, in the Default and
    // the Black theme.
    void picturesOfEveryPage()
    {
        Setup s;
        TfrmProgramSettings &d = s.open();
        const QString dir = QStringLiteral(DD_BIN_DIR "/../artifacts");
        QVERIFY(QDir().mkpath(dir));
        static constexpr const char *Names[] = { "general", "groups", "hotkeys", "email",
                                                 "advanced" };
        for (int p = 0; p < TfrmProgramSettings::PageCount; ++p) {
            d.pageButton(TfrmProgramSettings::Page(p))->click();
            QVERIFY(d.grab().save(dir + QStringLiteral("/settings-offscreen-%1.png").arg(QLatin1String(Names[p]))));
        }
        d.appearance_ProgramColorTheme->setCurrentIndex(ColourThemes::Black);
        emit d.appearance_ProgramColorTheme->activated(ColourThemes::Black);
        d.pageButton(TfrmProgramSettings::General)->click();
        QVERIFY(d.grab().save(dir + QStringLiteral("/settings-offscreen-general-black.png")));
    }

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
            const int w = i == 7 ? 300 : 100;
            const int h = i == 7 ? 150 : 50;
            QVERIFY(store.setPosition({ id, 5, 5, 5 + w, 5 + h }));
        }
        s.host.scripted.answers = { answer };
        s.open().ResetPositionsClick();
        QCOMPARE(s.host.calls.contains(QStringLiteral("hide all")), answer);
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        const QList<TNotePosition> after = store.positions();
        QCOMPARE(after.size(), 8);
        const int offsets[] = { 0, 20, 40, 60, 80, 100, 0, 20 };
        for (int i = 0; i < 8; ++i) {
            const TNotePosition &p = after[i];
            if (!answer) {
                QCOMPARE(p.left, 5);
                continue;
            }
            const int w = i == 7 ? 300 : 200;
            const int h = i == 7 ? 150 : 200;
            QCOMPARE(p.right - p.left, w);
            QCOMPARE(p.bottom - p.top, h);
            QCOMPARE(p.left, screen.width() / 2 + offsets[i] - w / 2);
            QCOMPARE(p.top, screen.height() / 2 + offsets[i] - h / 2);
        }
        QVERIFY(s.f.data->run().RemindersOnHold()); // the dialog's own hold stays
    }

    void autoBackupCheckBoxIsStored()
    {
        Setup s;
        TfrmProgramSettings &d = s.open();
        QVERIFY(d.advanced_chkAutoBackup->isChecked());
        QVERIFY(!d.btnCreateBackup->isEnabled()); // no file work in this run
        d.advanced_chkAutoBackup->setChecked(false);
        s.close();
        QCOMPARE(s.f.setting(QStringLiteral("advanced_chkAutoBackup_Checked")), QStringLiteral("False"));
        QVERIFY(!s.f.data->GeneralSettings.AutoBackup);
    }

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
        QDir(autostart).removeRecursively();
        QFile::remove(autostart);
        bool mounted = false;
        auto restore = qScopeGuard([&] {
            if (mounted)
                QProcess::execute(QStringLiteral("umount"), { QStringLiteral("-l"), autostart });
            QFile::setPermissions(autostart, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                     | QFileDevice::ExeOwner);
            QFile::remove(autostart);
            QDir(autostart).removeRecursively();
        });
        if (folder == QLatin1String("file")) {
            QFile file(autostart);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(autostart));
        }
        if (entryBefore) {
            AutoRun::WriteAutoRun(true, QStringLiteral("/usr/bin/true"));
            QVERIFY(AutoRun::IsAutoRunEntryPresent());
        }
        if (folder == QLatin1String("readonly")) {
            // Permissions do not stop root: a read-only file system does.
            if (::geteuid() == 0) {
                const auto mount = [](const QStringList &args) {
                    return QProcess::execute(QStringLiteral("mount"), args) == 0;
                };
                if (!mount({ QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                             QStringLiteral("size=1m,ro"), QStringLiteral("tmpfs"), autostart }))
                    QSKIP("a file system cannot be mounted here");
                mounted = true;
            } else {
                QVERIFY(QFile::setPermissions(autostart,
                                              QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            }
        }
        s.writeRaw(QStringLiteral("general_chkAutoRun_Checked"),
                   entryBefore ? QStringLiteral("True") : QStringLiteral("False"));

        TfrmProgramSettings &d = s.open();
        QTEST(d.general_chkAutoRun->isEnabled(), "enabled");
        d.general_chkAutoRun->click();
        s.close();
        QTEST(AutoRun::IsAutoRunEntryPresent(), "entryAfter");
        if (AutoRun::IsAutoRunEntryPresent()) {
            QFile entry(AutoRun::EntryPath());
            QVERIFY(entry.open(QIODevice::ReadOnly));
            QVERIFY(QString::fromUtf8(entry.readAll())
                            .contains(QStringLiteral("Exec=\"%1\"\n")
                                              .arg(QCoreApplication::applicationFilePath())));
        }
    }
};

DD_TEST_MAIN(TestProgramSettings)

#include "tst_panel_settings.moc"
