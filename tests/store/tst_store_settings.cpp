/*
 * Tests how the settings file is written, read and kept in step with the values in memory, and how
 * the SMTP password is scrambled. Many tests put exact bytes into a settings.ini that init() has
 * removed beforehand, then call a read function and compare the converted values. Others go
 * through the settings service, where a write() changes the records in memory, sends a signal and
 * saves the file; they check these effects down to the inode and mode of the file. The path is the
 * same from test to test, so each one has to create the contents it needs.
 */
#include "ProgramData.h"
#include "TestMain.h"
#include "files/uBuildConfig.h"
#include "files/uIniFile.h"
#include "files/uSettings.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

class TestSettings : public QObject
{
    Q_OBJECT

private:
    const TestEnvironment &m_env = TestMain::environment();
    // Set by init(), which also deletes the file. Two tests work on other paths, and init() does
    // not clean those.
    QString m_file;

    void writeFile(const QByteArray &contents)
    {
        // An existing file is emptied in place and so keeps its permissions. It is closed on
        // return, so a reader that follows sees the full contents.
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contents);
    }

    QByteArray fileContents() const
    {
        QFile f(m_file);
        // A file that cannot be opened gives the same result as an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The inode number belongs to the file itself, not to its path. A save that puts a new file in
    // place of the old one shows up as another number, even if the contents are equal. 0 means
    // that stat failed.
    static ino_t inodeOf(const QString &path)
    {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
    }

    // The mask keeps the permission bits and drops the file type, which st_mode holds as well. The
    // -1 for a failed stat matches no real mode.
    static int modeOf(const QString &path)
    {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }

private slots:
    void init()
    {
        m_file = m_env.root() + QStringLiteral("/settings.ini");
        QFile::remove(m_file);
    }

    void newFileGetsTheDefaultsInOrder()
    {
        WriteSettingsDefaults(m_file);
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The whole text is compared, so a default that is added, renamed or moved has to be
        // changed here too.
        QCOMPARE(QString::fromUtf8(f.readAll()),
                 QStringLiteral("[frmSettings]\n"
                                "general_TrayIconDblClickAction_ItemIndex=0\n"
                                "general_LanguageFile=english.ini\n"
                                "general_chkAutoOpenNotes_Checked=True\n"
                                "general_chkBeepSound_Checked=False\n"
                                "general_chkAutoRun_Checked=True\n"
                                "general_chkDeleteOnClose_Checked=False\n"
                                "general_chkHideOthers_Checked=False\n"
                                "general_chkConfirmDelete_Checked=True\n"
                                "general_PopupQuickStart=1\n"
                                "lblLanguageID_Caption=1\n"
                                "appearance_ProgramColorTheme_ItemIndex=0\n"
                                "appearance_chkMatchColor_Checked=True\n"
                                "hotkeys_hkNewNote_HotKey=49230\n"
                                "hotkeys_hkSearch_HotKey=49222\n"
                                "hotkeys_hkShowNotes_HotKey=49235\n"
                                "hotkeys_hkHideNotes_HotKey=49224\n"
                                "email_edtFromAddress_Text=\n"
                                "email_edtFromName_Text=\n"
                                "email_edtSMTPServer_Text=\n"
                                "email_edtSMTPPort_Text=25\n"
                                "email_edtSMTPUserName_Text=\n"
                                "email_chkSMTPAuth_Checked=False\n"
                                "email_chkSMTPdefaultPort_Checked=True\n"
                                "email_cbSMTPSecurity_ItemIndex=0\n"
                                "Label10_Caption=Label10\n"));

        const TGeneralSettings g = ReadGeneralSettings(m_file);
        QCOMPARE(g.TrayIconDblClickAction, 0);
        QCOMPARE(g.BeepSound, false);
        QCOMPARE(g.AutoRun, true);
        QCOMPARE(g.DeleteOnClose, false);
        QCOMPARE(g.HideOthers, false);
        QCOMPARE(g.ConfirmDelete, true);
        QCOMPARE(g.PopupQuickStart, 1);
        QCOMPARE(g.LanguageID, 1);
        QCOMPARE(g.ProgramColorTheme, 0);
        QCOMPARE(g.MatchColor, true);
        // Neither this key nor the bin limit is in the file just written. The values 1 and 15 are
        // the reader's own fallbacks.
        QCOMPARE(g.NewNoteGroup, 1);
        QCOMPARE(int(g.NotesToKeepInRecycleBin), 15);
        // Empty unless the build names a support site: the shipped help then.
        QCOMPARE(g.SupportPage, QString::fromUtf8(BuildConfig::SupportPage).trimmed());

        const TEMailSettings e = ReadEMailSettings(m_file);
        QCOMPARE(e.SMTPPort, 25);
        QCOMPARE(e.SMTPAuth, false);
        QCOMPARE(int(e.SMTPSecurity), 0);
        // Reading hands back the stored text as it is; decoding a password is a separate step.
        QCOMPARE(e.SMTPPassword, QStringLiteral("Label10"));

        const THotKeys h = ReadHotKeys(m_file);
        // A stored hotkey is a key code plus modifier bits: 49230 = 32768 (Alt) + 16384 (Ctrl) +
        // 78, the code of N. The texts follow the order of the array: new, search, show, hide.
        const QStringList texts { "Ctrl+Alt+N", "Ctrl+Alt+F", "Ctrl+Alt+S", "Ctrl+Alt+H" };
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(h[i].ShortCutText, texts[i]);
            // Modifiers has a numbering of its own, apart from the bits in the file: Alt is 1 and
            // Ctrl 2, and the hotKeys() rows add Shift as 4.
            QCOMPARE(h[i].Modifiers, 1 + 2);
            // This works for letters, whose key code equals their character code. A function key
            // such as F2 would not pass it.
            QCOMPARE(int(h[i].Key), int(texts[i].back().unicode()));
        }
    }

    // The file holds the scrambled SMTP password: only its owner may read it,
    // whether the program creates it or replaces one made with looser rights.
    void settingsFileIsOwnerOnly()
    {
        WriteSettingsDefaults(m_file);
        QCOMPARE(modeOf(m_file), 0600);

        writeFile("[frmSettings]\nLabel10_Caption=Label10\n");
        // writeFile() has reused the file made above, which was still 0600, so the looser rights
        // have to be set by hand. They add up to 0644.
        QVERIFY(QFile::setPermissions(m_file,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        TSettingsService service(m_file);
        // Building the service leaves the file as it is; the rights are tightened by the write
        // that follows.
        QCOMPARE(modeOf(m_file), 0644);
        QVERIFY(service.write(
                TSettingsChanges().setText(TSetting::Password, QStringLiteral("00112233"))));
        QCOMPARE(modeOf(m_file), 0600);
    }

    void aGroupOfChangesIsOneWriteAndRefreshesItsRecords()
    {
        TProgramData data(ComputePaths(m_env.root() + QStringLiteral("/program/")));
        QDir().mkpath(data.FilesAndPaths.DataFolder);
        // init() deletes the settings.ini in the root folder, not the one under program/, so an
        // older file is removed here.
        QFile::remove(data.FilesAndPaths.SettingsFile);
        data.WriteSettingsDefaults();
        data.readSettings();
        // Stands for a value the running program holds apart from the file.
        data.settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.hotKeys[0].ErrorText = QStringLiteral("taken"); });

        QSignalSpy spy(&data.settings(), &TSettingsService::changed);
        // Two of these changes belong to the general record and one to e-mail. NormPos, given by
        // section and key, belongs to none of the records named in the signal, yet it is saved in
        // the same write.
        QVERIFY(data.settings().write(
                TSettingsChanges()
                        .setFlag(TSetting::BeepSound, true)
                        .setNumber(TSetting::NewNoteGroup, 4)
                        .setText(TSetting::SMTPServer, QStringLiteral("mail.example"))
                        .setText(QStringLiteral("frmSettings"), QStringLiteral("NormPos"),
                                 QStringLiteral("1,2,3,4"))));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().value<TSettingsRecords>(),
                 TSettingsRecord::General | TSettingsRecord::EMail);

        QCOMPARE(data.GeneralSettings.BeepSound, true);
        QCOMPARE(data.GeneralSettings.NewNoteGroup, 4);
        QCOMPARE(data.EMailSettings.SMTPServer, QStringLiteral("mail.example"));
        // The write did not concern the hotkeys, so a text that exists in memory alone has to
        // survive it. Reloading the hotkeys from the file would lose it.
        QCOMPARE(data.HotKeys[0].ErrorText, QStringLiteral("taken"));

        const QString file = data.FilesAndPaths.SettingsFile;
        const QByteArray text = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(text.contains("\ngeneral_chkBeepSound_Checked=True\n"));
        // Keys the file already had keep their place, while new ones go to the end of the section
        // in the order they were set.
        QVERIFY(text.endsWith("Label10_Caption=Label10\nbtnNewNote_Tag=4\nNormPos=1,2,3,4\n"));
        QCOMPARE(ReadEMailSettings(file).SMTPServer, QStringLiteral("mail.example"));

        // The same values again: the file is left alone and nobody is told.
        const ino_t before = inodeOf(file);
        // Having nothing to write counts as success, so true is returned here without a new file
        // or a signal.
        QVERIFY(data.settings().write(TSettingsChanges()
                                              .setFlag(TSetting::BeepSound, true)
                                              .setNumber(TSetting::NewNoteGroup, 4)));
        QCOMPARE(inodeOf(file), before);
        QCOMPARE(spy.size(), 1);

        // A hotkey change refreshes the hotkeys.
        QVERIFY(data.settings().write(TSettingsChanges().setNumber(TSetting::HotKeyNewNote, 0)));
        QCOMPARE(spy.size(), 2);
        // A stored 0 switches off this hotkey and leaves the next one working. A value that is no
        // number is different: it disables all four.
        QCOMPARE(data.HotKeys[0].ShortCut, quint16(0));
        QCOMPARE(data.HotKeys[1].ShortCutText, QStringLiteral("Ctrl+Alt+F"));
    }

    void writeBeforeAnyReadKeepsTheOtherEntries()
    {
        // lblLastAddress_Caption is used in two sections, so an entry has to be found by section
        // and key together.
        writeFile("[frmSettings]\nlblLanguageID_Caption=7\n[frmSendEMail]\nlblLastAddress_Caption="
                  "a@b.example\n");
        // Nothing has been read through this service yet. write() has to take in the file first,
        // or the language and the other address would be lost.
        TSettingsService service(m_file);
        QVERIFY(service.write(TSettingsChanges().setText(TSetting::ReminderLastAddress,
                                                         QStringLiteral("c@d.example"))));
        // Saving puts two blank lines before each section after the first, although the input had
        // none.
        QCOMPARE(fileContents(),
                 QByteArray("[frmSettings]\nlblLanguageID_Caption=7\n\n\n[frmSendEMail]\n"
                            "lblLastAddress_Caption=a@b.example\n\n\n[frmReminderDialog]\n"
                            "lblLastAddress_Caption=c@d.example\n"));
        QCOMPARE(service.text(TSetting::SendEMailLastAddress), QStringLiteral("a@b.example"));
    }

    // A settings file that cannot be written does not stop the running
    // program from following the user's choice; the caller learns the file
    // was not written, and the next write that succeeds takes it along.
    void unwritableFileStillChangesTheRunningProgram()
    {
        // A folder that is not there stands for any failed write; permissions
        // would not stop a test run as root.
        const QString folder = m_env.root() + QStringLiteral("/gone");
        const QString file = folder + QStringLiteral("/settings.ini");
        TSettingsService service(file);
        QSignalSpy spy(&service, &TSettingsService::changed);
        QVERIFY(!service.write(TSettingsChanges().setNumber(TSetting::NewNoteGroup, 3)));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(service.general().NewNoteGroup, 3);
        QVERIFY(!QFile::exists(file));

        QVERIFY(QDir().mkpath(folder));
        // HideOthers is the one change given here, yet the group number 3 from the failed write
        // has to reach the disk with it.
        QVERIFY(service.write(TSettingsChanges().setFlag(TSetting::HideOthers, true)));
        // Read from the disk by a separate function, so the service's memory cannot supply the
        // answer.
        const TGeneralSettings onDisk = ReadGeneralSettings(file);
        QCOMPARE(onDisk.NewNoteGroup, 3);
        QCOMPARE(onDisk.HideOthers, true);

        // The same changes tried again once the file can be written (Close
        // pressed a second time): written, though memory already has them.
        QVERIFY(QDir(folder).removeRecursively());
        const TSettingsChanges again = TSettingsChanges().setNumber(TSetting::NewNoteGroup, 5);
        QVERIFY(!service.write(again));
        QVERIFY(QDir().mkpath(folder));
        // Memory has held 5 since the failed try, so a comparison with memory alone would skip
        // this write. Being equal is a reason to skip only when the file has the values too, as in
        // the test that compares inodes.
        QVERIFY(service.write(again));
        QCOMPARE(ReadGeneralSettings(file).NewNoteGroup, 5);
    }

    void onlyMissingKeysAreWrittenAndAnExistingFileIsLeftAlone()
    {
        // The other defaults are missing from this file and stay missing: WriteSettingsDefaults()
        // adds nothing to a file that exists, and the readers fill the gaps with their fallbacks.
        writeFile("[FRMSETTINGS]\nGENERAL_CHKBEEPSOUND_CHECKED=yes\n");
        WriteSettingsDefaults(m_file);
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("[FRMSETTINGS]\nGENERAL_CHKBEEPSOUND_CHECKED=yes\n"));
        // Keys and sections match without regard to case.
        QCOMPARE(ReadGeneralSettings(m_file).BeepSound, true);
    }

    void generalConversions_data()
    {
        // A row stores one key and names the one field to look at. The expected value is an int,
        // so flags and numbers fit in the same table.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("expected");

        // Flags that are off only for "False", and flags on only for "True".
        QTest::newRow("beep yes") << "general_chkBeepSound_Checked"
                                  << "yes"
                                  << "BeepSound" << 1;
        // Blanks around the word and its case do not matter, so this still counts as False.
        QTest::newRow("beep ' false '") << "general_chkBeepSound_Checked"
                                        << " false "
                                        << "BeepSound" << 0;
        // The same "yes" turns BeepSound on and AutoRun off, so the two kinds of flag cannot share
        // one conversion.
        QTest::newRow("autorun yes") << "general_chkAutoRun_Checked"
                                     << "yes"
                                     << "AutoRun" << 0;
        QTest::newRow("autorun true") << "general_chkAutoRun_Checked"
                                      << "true"
                                      << "AutoRun" << 1;
        QTest::newRow("confirm 1") << "general_chkConfirmDelete_Checked"
                                   << "1"
                                   << "ConfirmDelete" << 0;
        QTest::newRow("hideothers x") << "general_chkHideOthers_Checked"
                                      << "x"
                                      << "HideOthers" << 1;
        QTest::newRow("match FALSE") << "appearance_chkMatchColor_Checked"
                                     << "FALSE"
                                     << "MatchColor" << 0;
        QTest::newRow("deleteonclose TRUE") << "general_chkDeleteOnClose_Checked"
                                            << "TRUE"
                                            << "DeleteOnClose" << 1;
        // A negative index becomes 0, and so does text that is no number.
        QTest::newRow("dblclick -1") << "general_TrayIconDblClickAction_ItemIndex"
                                     << "-1"
                                     << "TrayIconDblClickAction" << 0;
        QTest::newRow("dblclick 1") << "general_TrayIconDblClickAction_ItemIndex"
                                    << "1"
                                    << "TrayIconDblClickAction" << 1;
        QTest::newRow("dblclick text") << "general_TrayIconDblClickAction_ItemIndex"
                                       << "show"
                                       << "TrayIconDblClickAction" << 0;
        QTest::newRow("theme text") << "appearance_ProgramColorTheme_ItemIndex"
                                    << "blue"
                                    << "ProgramColorTheme" << 0;
        QTest::newRow("language text") << "lblLanguageID_Caption"
                                       << "en"
                                       << "LanguageID" << 1;
        QTest::newRow("language 9") << "lblLanguageID_Caption"
                                    << "9"
                                    << "LanguageID" << 9;
        QTest::newRow("group text") << "btnNewNote_Tag"
                                    << "?"
                                    << "NewNoteGroup" << 1;
        QTest::newRow("group 5") << "btnNewNote_Tag"
                                 << "5"
                                 << "NewNoteGroup" << 5;
        // Text that is no number gives 0 here, not the 1 that the default file contains.
        QTest::newRow("quickstart text") << "general_PopupQuickStart"
                                         << "x"
                                         << "PopupQuickStart" << 0;
        // A number outside 0 to 30 gives 30 on either side, so -1 becomes the maximum and not 0.
        // Text that is no number gives 15, just as a missing key does.
        QTest::newRow("bin -1") << "general_lblNotesToKeepInRecycleBin_Caption"
                                << "-1"
                                << "NotesToKeepInRecycleBin" << 30;
        QTest::newRow("bin 31") << "general_lblNotesToKeepInRecycleBin_Caption"
                                << "31"
                                << "NotesToKeepInRecycleBin" << 30;
        QTest::newRow("bin 0") << "general_lblNotesToKeepInRecycleBin_Caption"
                               << "0"
                               << "NotesToKeepInRecycleBin" << 0;
        QTest::newRow("bin 3") << "general_lblNotesToKeepInRecycleBin_Caption"
                               << "3"
                               << "NotesToKeepInRecycleBin" << 3;
        QTest::newRow("bin text") << "general_lblNotesToKeepInRecycleBin_Caption"
                                  << "many"
                                  << "NotesToKeepInRecycleBin" << 15;
    }

    void generalConversions()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, field);
        QFETCH(int, expected);
        writeFile("[frmSettings]\n" + key.toUtf8() + "=" + stored.toUtf8() + "\n");
        const TGeneralSettings g = ReadGeneralSettings(m_file);
        const QHash<QString, int> values { { "BeepSound", g.BeepSound },
                                           { "AutoRun", g.AutoRun },
                                           { "ConfirmDelete", g.ConfirmDelete },
                                           { "HideOthers", g.HideOthers },
                                           { "MatchColor", g.MatchColor },
                                           { "DeleteOnClose", g.DeleteOnClose },
                                           { "TrayIconDblClickAction", g.TrayIconDblClickAction },
                                           { "ProgramColorTheme", g.ProgramColorTheme },
                                           { "LanguageID", g.LanguageID },
                                           { "NewNoteGroup", g.NewNoteGroup },
                                           { "PopupQuickStart", g.PopupQuickStart },
                                           { "NotesToKeepInRecycleBin",
                                             g.NotesToKeepInRecycleBin } };
        // No row expects -999, so a misspelt field name fails. Without it the hash would return 0,
        // which matches several rows.
        QCOMPARE(values.value(field, -999), expected);
    }

    void supportPageFollowsLanguageNine()
    {
        writeFile("[frmSettings]\nlblLanguageID_Caption=9\n");
        const QString nine = ReadGeneralSettings(m_file).SupportPage;
        writeFile("[frmSettings]\nlblLanguageID_Caption=2\n");
        const QString other = ReadGeneralSettings(m_file).SupportPage;
        const QString page = QString::fromUtf8(BuildConfig::SupportPage).trimmed();
        const QString alternate = QString::fromUtf8(BuildConfig::SupportPageAlternate).trimmed();
        QCOMPARE(other, page);
        // Language 9 gets the alternate page if the build sets one, and otherwise the same page as
        // language 2. Comparing with the build's own constants lets the test hold for both kinds
        // of build.
        QCOMPARE(nine, alternate.isEmpty() ? page : alternate);
    }

    void emailConversions_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("security");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("auth");
        QTest::newRow("index 0") << QByteArray("email_cbSMTPSecurity_ItemIndex=0") << 0 << 25
                                 << false;
        // The stored list index is not the enum value: 0, 1, 2 and 3 become 0, 2, 3 and 1. A plain
        // cast would mix up the security modes.
        QTest::newRow("index 1 is STARTTLS")
                << QByteArray("email_cbSMTPSecurity_ItemIndex=1") << 2 << 25 << false;
        QTest::newRow("index 2 is STARTTLS if offered")
                << QByteArray("email_cbSMTPSecurity_ItemIndex=2") << 3 << 25 << false;
        QTest::newRow("index 3 is implicit TLS")
                << QByteArray("email_cbSMTPSecurity_ItemIndex=3") << 1 << 25 << false;
        // An index past the end of the list falls back to 0, as does one that is no number.
        QTest::newRow("index 7") << QByteArray("email_cbSMTPSecurity_ItemIndex=7") << 0 << 25
                                 << false;
        QTest::newRow("index text")
                << QByteArray("email_cbSMTPSecurity_ItemIndex=tls") << 0 << 25 << false;
        QTest::newRow("port text does not stop")
                << QByteArray("email_edtSMTPPort_Text=smtp") << 0 << 25 << false;
        QTest::newRow("port 587") << QByteArray("email_edtSMTPPort_Text=587") << 0 << 587 << false;
        QTest::newRow("auth ' True '")
                << QByteArray("email_chkSMTPAuth_Checked= True ") << 0 << 25 << true;
        // This flag is on for the word True alone; "yes", which turns BeepSound on, leaves it off.
        QTest::newRow("auth yes") << QByteArray("email_chkSMTPAuth_Checked=yes") << 0 << 25
                                  << false;
    }

    void emailConversions()
    {
        QFETCH(QByteArray, contents);
        QFETCH(int, security);
        QFETCH(int, port);
        QFETCH(bool, auth);
        // One key is stored per row, so the remaining expected values test the fallbacks: security
        // 0, port 25 and no login.
        writeFile("[frmSettings]\n" + contents + "\n");
        const TEMailSettings e = ReadEMailSettings(m_file);
        QCOMPARE(int(e.SMTPSecurity), security);
        QCOMPARE(e.SMTPPort, port);
        QCOMPARE(e.SMTPAuth, auth);
    }

    void hotKeys_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("modifiers");
        // Without stored keys there are no hotkeys. The Ctrl+Alt combinations come from the
        // default file, not from the reader.
        QTest::newRow("file without hotkey keys")
                << QByteArray("[frmSettings]\nx=1\n") << QStringList { "", "", "", "" }
                << QList<int> { 0, 0, 0, 0 };
        // 49230 would be Ctrl+Alt+N by itself, yet with "abc" beside it that hotkey is empty as
        // well.
        QTest::newRow("one value not a number disables all") << QByteArray(
                "[frmSettings]\nhotkeys_hkNewNote_HotKey=49230\nhotkeys_hkSearch_HotKey=abc\n")
                                                             << QStringList { "", "", "", "" }
                                                             << QList<int> { 0, 0, 0, 0 };
        // 8305 = 8192 (Shift) + 113 (F2), 57427 = 8192 + 16384 + 32768 + 83 (S), and 16449 = 16384
        // (Ctrl) + 65 (A). Their modifiers are 4, 4 + 2 + 1 = 7 and 2.
        QTest::newRow("mixed modifiers") << QByteArray(
                "[frmSettings]\nhotkeys_hkNewNote_HotKey=8305\nhotkeys_hkSearch_HotKey=0\n"
                "hotkeys_hkShowNotes_HotKey=57427\nhotkeys_hkHideNotes_HotKey=16449\n")
                                         << QStringList { "Shift+F2", "", "Shift+Ctrl+Alt+S",
                                                          "Ctrl+A" }
                                         << QList<int> { 4, 0, 7, 2 };
    }

    void hotKeys()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, modifiers);
        writeFile(contents);
        const THotKeys h = ReadHotKeys(m_file);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(h[i].ShortCutText, texts[i]);
            QCOMPARE(h[i].Modifiers, modifiers[i]);
            // The number has to be 0 exactly where the text is empty, so the 49230 of the disabled
            // row may not stay behind in ShortCut.
            QCOMPARE(h[i].ShortCut == 0, texts[i].isEmpty());
        }
    }

    void scrambleRoundTrip_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("short") << "a";
        QTest::newRow("word") << "secret";
        QTest::newRow("longer than the key") << "correct horse battery staple";
        // These seven characters take 1 + 2 + 1 + 1 + 2 + 2 + 3 = 12 bytes in UTF-8, so the
        // scrambled form has 26 digits.
        QTest::newRow("high characters") << QStringLiteral("p\u00e4ss\u00fc\u00ff\u20ac");
        QTest::newRow("empty") << "";
    }

    void scrambleRoundTrip()
    {
        QFETCH(QString, password);
        const QString a = ScramblePassword(QStringLiteral("E"), password);
        // Two results for one password can differ, so both are decoded and they are not compared
        // with each other.
        const QString b = ScramblePassword(QStringLiteral("E"), password);
        // Two hex digits for each UTF-8 byte and two more: "a" gives 4, "secret" 14 and the empty
        // password 2. Counting characters instead of bytes would be wrong for the row with high
        // characters.
        QCOMPARE(a.size(), 2 + 2 * int(password.toUtf8().size()));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]+$")).match(a).hasMatch());
        QCOMPARE(ScramblePassword(QStringLiteral("D"), a), password);
        QCOMPARE(ScramblePassword(QStringLiteral("D"), b), password);
        // Digits are written in lower case but accepted in either.
        QCOMPARE(ScramblePassword(QStringLiteral("D"), a.toUpper()), password);
    }

    void scrambleStartsFromARandomValue()
    {
        QSet<QString> forms;
        // Two results can be equal by chance, as two extra hex digits leave room for at most 256
        // start values. The test therefore asks only that eight results are not all the same.
        for (int i = 0; i < 8; ++i)
            forms.insert(ScramblePassword(QStringLiteral("E"), QStringLiteral("same password")));
        QVERIFY(forms.size() > 1);
    }

    void scrambleRejectsBadInput()
    {
        // The mode letter is case-sensitive, and an unknown one gives an empty result. So does
        // text to decode that is not hex, or that has an odd number of digits, like the three of
        // "abc".
        QCOMPARE(ScramblePassword(QStringLiteral("X"), QStringLiteral("abc")), QString());
        QCOMPARE(ScramblePassword(QStringLiteral("e"), QStringLiteral("abc")), QString());
        QCOMPARE(ScramblePassword(QStringLiteral("D"), QStringLiteral("Label10")), QString());
        QCOMPARE(ScramblePassword(QStringLiteral("D"), QStringLiteral("abc")), QString());
    }

    void emptyPasswordPlaceholderReadsAsEmpty()
    {
        WriteSettingsDefaults(m_file);
        const TEMailSettings e = ReadEMailSettings(m_file);
        // The dialog only decodes a stored value other than the placeholder.
        QCOMPARE(e.SMTPPassword, QLatin1String(Settings::EmptyPasswordPlaceholder));
        // The placeholder is not hex, so decoding it yields nothing instead of a wrong password.
        QCOMPARE(ScramblePassword(QStringLiteral("D"), e.SMTPPassword), QString());
    }

    void booleansAreWrittenAsTrueAndFalse()
    {
        TIniFile ini(m_file);
        ini.writeBool(QStringLiteral("frmSettings"), QStringLiteral("a"), true);
        ini.writeBool(QStringLiteral("frmSettings"), QStringLiteral("b"), false);
        // Checked before the file is opened, so that a failed save is reported as such and not as
        // missing text.
        QVERIFY(ini.save());
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // The spelling matters to the reader: flags such as AutoRun are on for True alone, so a 1
        // or "yes" in its place would read as off.
        QVERIFY(text.contains("a=True\n"));
        QVERIFY(text.contains("b=False\n"));
    }
};

DD_TEST_GUILESS_MAIN(TestSettings)
#include "tst_store_settings.moc"
