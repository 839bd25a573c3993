// The decisions of the Program Settings dialog without its window: what it
// opens with, how the port box remembers a typed port, how Close cleans and
// writes the values, when it warns and when it writes the SMTP password;
// and the cascade "Reset note positions" puts the notes in.

#include "MemoryKeyring.h"
#include "TestMain.h"
#include "files/uMailPassword.h"
#include "files/uSettings.h"
#include "panel/uNoteCascade.h"
#include "panel/uProgramSettingsModel.h"
#include "store/uNotesStore.h"

#include <QFile>
#include <QtTest>

namespace {

// The value a group of changes writes to an entry; null when it leaves the
// entry alone.
QString writtenValue(const TSettingsChanges &changes, TSetting id)
{
    // Entries are matched by the key text used in the settings file, since a change carries that
    // text and not the TSetting it came from. The first match is returned.
    for (const TIniSetting &entry : changes.entries()) {
        if (entry.Key == QLatin1String(Settings::key(id).key))
            return entry.Value;
    }
    // A default QString is null and not merely empty, so callers can tell an entry that was left
    // alone from one written as an empty text.
    return {};
}

} // namespace

class TestProgramSettingsModel : public QObject
{
    Q_OBJECT

    QString m_file;
    MemoryKeyring m_keyring;
    MemoryKeyring m_syncKeyring;

    // A settings file holding only these entries of the dialog's section
    // (a null value: the entry is missing), read into a fresh model.
    void load(TProgramSettingsModel &model, const QList<std::pair<TSetting, QString>> &entries)
    {
        // The path is the same for every row, so the file of the previous row has to go first.
        // Otherwise a row about a missing entry would find the old one.
        QFile::remove(m_file);
        for (const auto &[id, value] : entries) {
            // The test is for null and not for empty: an empty text is written as an entry without
            // a value. The port rows depend on this, as a missing port and an empty port give
            // different results.
            if (!value.isNull())
                QVERIFY(WriteSetting(m_file, QLatin1String(Settings::key(id).key), value));
        }
        // The service is created after the last write, so it sees the finished file. It ends with
        // this function, so the model has to take over everything it needs during load().
        const TSettingsService settings(m_file);
        model.load(settings);
    }

private slots:
    void init()
    {
        m_file = TestMain::environment().root() + QStringLiteral("/settings.ini");
        m_keyring = MemoryKeyring();
        m_syncKeyring = MemoryKeyring();
    }

    // Each row stores at most one entry and names the text expected for that same entry. The
    // setting travels through the table as an int and is cast back in the test, so the enum needs
    // no registration as a metatype.
    void openedAndClosedWritesWhatWasRead_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<QString>("stored"); // null: no entry
        QTest::addColumn<QString>("written");
        // The typed parameters turn the plain literals into QString before they reach the columns,
        // and they let a null QString pass through unchanged.
        const auto row = [](const char *name, TSetting id, const QString &stored,
                            const QString &written) {
            QTest::newRow(name) << int(id) << stored << written;
        };
        // Null, so load() leaves the entry out. An empty literal here would write an entry without
        // a value instead.
        const QString missing;
        row("flag True", TSetting::BeepSound, "True", "True");
        row("flag in small letters", TSetting::HideOthers, "true", "True");
        row("flag False", TSetting::MatchColor, "FALSE", "False");
        // A damaged or missing flag is the box's initial state, whatever the
        // program reads for it.
        row("damaged flag, initially off", TSetting::ConfirmDelete, "yes", "False");
        row("missing flag, initially off", TSetting::AutoRun, missing, "False");
        row("damaged flag, initially on", TSetting::MatchColor, "1", "True");
        row("missing flag, initially on", TSetting::AutoBackup, missing, "True");
        // A hotkey goes back as it was, even one without a known key.
        row("hotkey", TSetting::HotKeyNewNote, "49230", "49230");
        row("hotkey of no known key", TSetting::HotKeySearch, "65535", "65535");
        // The limit is exact: 65535 above comes back unchanged, while 65536 no longer fits in 16
        // bits and becomes 0. A negative number, a text and a missing entry end at the same 0.
        row("hotkey above 16 bits", TSetting::HotKeyShowNotes, "65536", "0");
        row("negative hotkey", TSetting::HotKeyHideNotes, "-1", "0");
        row("hotkey as text", TSetting::HotKeyNewNote, "Ctrl+Alt+N", "0");
        row("missing hotkey", TSetting::HotKeyNewNote, missing, "0");
        // A list index outside the list is its first item.
        row("last tray action", TSetting::TrayIconDblClickAction, "1", "1");
        row("tray action past the list", TSetting::TrayIconDblClickAction, "2", "0");
        row("last theme", TSetting::ProgramColorTheme, "8", "8");
        row("theme past the list", TSetting::ProgramColorTheme, "9", "0");
        row("negative security", TSetting::SMTPSecurity, "-1", "0");
        row("security as text", TSetting::SMTPSecurity, "SSL", "0");
        row("server with spaces", TSetting::SMTPServer, "smtp. example .org", "smtp.example.org");
        // Too long a text is cut and not rejected: of 300 letters the first 256 are written.
        row("name too long", TSetting::FromName, QString(300, u'n'), QString(256, u'n'));
        row("language", TSetting::LanguageID, "2", "2");
        // A missing language gives 1, not the 0 that the list settings above fall back to.
        row("missing language", TSetting::LanguageID, missing, "1");
    }
    void openedAndClosedWritesWhatWasRead()
    {
        QFETCH(int, setting);
        QFETCH(QString, stored);
        const TSetting id = TSetting(setting);
        TProgramSettingsModel model(&m_keyring);
        // The changes are taken straight after loading, without validate(), so the cleaned values
        // expected here must come from load() and changes() alone.
        load(model, { { id, stored } });
        // QString treats null and empty as equal, so a row expecting an empty text would also pass
        // when nothing was written. No row in the table expects one.
        QTEST(writtenValue(model.changes(), id), "written");
    }

    void portOnOpening_data()
    {
        QTest::addColumn<QString>("storedPort"); // null: no entry
        QTest::addColumn<QString>("storedDefault");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("useDefault");
        // What the box shows once "default port" is unticked, which reveals the port the model
        // remembered while loading.
        QTest::addColumn<QString>("portWhenUnticked");
        QTest::newRow("own port") << "587"
                                  << "False"
                                  << "587" << false << "587";
        // Only a port in use counts as typed before.
        QTest::newRow("default port ticked") << "587"
                                             << "True"
                                             << "25" << true << "25";
        QTest::newRow("port 25 untouched") << "25"
                                           << "False"
                                           << "25" << false << "25";
        // A missing entry and an empty one differ. Both show 25, but a missing port leaves the
        // tick as stored, while an empty, zero, too large or non-numeric one sets the tick even
        // though the file says False.
        QTest::newRow("no port entry") << QString() << "False"
                                       << "25" << false << "25";
        QTest::newRow("empty port") << ""
                                    << "False"
                                    << "25" << true << "25";
        QTest::newRow("port 0") << "0"
                                << "False"
                                << "25" << true << "25";
        // Five characters fit the box, so this one is refused for its range. The row "port too
        // long" is cut first, from 5870000 to 58700, and that is a valid port below 65536, so it
        // stays the user's own.
        QTest::newRow("port above 65535") << "99999"
                                          << "False"
                                          << "25" << true << "25";
        QTest::newRow("port as text") << "abc"
                                      << "False"
                                      << "25" << true << "25";
        // The box holds five characters: the rest of a longer entry is cut.
        QTest::newRow("port too long") << "5870000"
                                       << "False"
                                       << "58700" << false << "58700";
        // A tick that is neither True nor False counts as not ticked, so the stored 587 remains in
        // use.
        QTest::newRow("damaged tick") << "587"
                                      << "maybe"
                                      << "587" << false << "587";
    }
    void portOnOpening()
    {
        QFETCH(QString, storedPort);
        QFETCH(QString, storedDefault);
        QFETCH(bool, useDefault);
        TProgramSettingsModel model(&m_keyring);
        load(model,
             { { TSetting::SMTPPort, storedPort }, { TSetting::SMTPDefaultPort, storedDefault } });
        QTEST(model.values().smtpPort, "port");
        QCOMPARE(model.values().smtpDefaultPort, useDefault);
        // The arguments are the new state of the tick, the text in the box, and whether the box
        // could be edited until now. It is editable just when the default port was not ticked,
        // hence the negation.
        QTEST(model.defaultPortToggled(false, model.values().smtpPort, !useDefault),
              "portWhenUnticked");
    }

    // The port box as the user ticks and unticks "default port".
    void defaultPortBringsTheTypedPortBack()
    {
        TProgramSettingsModel model(&m_keyring);
        load(model, { { TSetting::SMTPPort, "587" }, { TSetting::SMTPDefaultPort, "True" } });
        // The stored 587 was not in use because the default was ticked, so nothing but 25 can come
        // back.
        QCOMPARE(model.defaultPortToggled(false, QStringLiteral("25"), false),
                 QStringLiteral("25"));
        // This reports a finished entry. The port is remembered without its spaces, which shows
        // two steps later when unticking returns 2525.
        model.portTyped(QStringLiteral(" 2525 "));
        QCOMPARE(model.defaultPortToggled(true, QStringLiteral(" 2525 "), true),
                 QStringLiteral("25"));
        QCOMPARE(model.defaultPortToggled(false, QStringLiteral("25"), false),
                 QStringLiteral("2525"));
        // Ticked again over a port typed but not finished: that one is kept.
        QCOMPARE(model.defaultPortToggled(true, QStringLiteral("465"), true), QStringLiteral("25"));
        // 465 was never passed to portTyped(). The model can only have picked it up from the box
        // text given when the tick was set.
        QCOMPARE(model.defaultPortToggled(false, QStringLiteral("25"), false),
                 QStringLiteral("465"));
        // 25 itself, a blank box or one that could not be edited leave the
        // remembered port.
        for (const auto &[shown, editable] :
             { std::pair { "25", true }, std::pair { " ", true }, std::pair { "110", false } }) {
            // The rounds build on the 465 remembered just above, so they have to stay after it.
            // 110 would be a proper port, but the box was not editable, so its text is not the
            // user's and is ignored.
            QCOMPARE(model.defaultPortToggled(true, QLatin1String(shown), editable),
                     QStringLiteral("25"));
            QCOMPARE(model.defaultPortToggled(false, QStringLiteral("25"), false),
                     QStringLiteral("465"));
        }
    }

    void validatedPort_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("useDefault");
        QTest::addColumn<QString>("validPort");
        QTest::addColumn<bool>("validUseDefault");
        QTest::newRow("empty") << "" << false << "25" << true;
        QTest::newRow("blank") << "   " << false << "25" << true;
        QTest::newRow("0") << "0" << false << "25" << true;
        // Typing exactly 25 sets the tick, because it says the same as the default port.
        QTest::newRow("25") << "25" << false << "25" << true;
        // Written as a number, but not "the default port": the box stays.
        QTest::newRow("0025") << "0025" << false << "25" << false;
        // The highest port there is; the next row is one above it and falls back to 25 with the
        // tick set.
        QTest::newRow("65535") << "65535" << false << "65535" << false;
        QTest::newRow("65536") << "65536" << false << "25" << true;
        QTest::newRow("abc") << "abc" << false << "25" << true;
        QTest::newRow("spaces around") << " 587 " << false << "587" << false;
        QTest::newRow("leading zero") << "0587" << false << "587" << false;
        // With the tick set, a valid port is left as it is and not replaced by 25, so the number
        // and the tick are checked independently.
        QTest::newRow("ticked with a port") << "587" << true << "587" << true;
    }
    void validatedPort()
    {
        QFETCH(QString, port);
        QFETCH(bool, useDefault);
        TProgramSettingsModel model(&m_keyring);
        // The model was never loaded: it starts with its own initial values, and only these two
        // are set as if the user had left them in the dialog.
        model.values().smtpPort = port;
        model.values().smtpDefaultPort = useDefault;
        const TProgramSettingsValues &valid = model.validate();
        QTEST(valid.smtpPort, "validPort");
        QTEST(valid.smtpDefaultPort, "validUseDefault");
        // Taken after validate(), so what goes to the file must agree with the values the dialog
        // would show.
        const TSettingsChanges changes = model.changes();
        QTEST(writtenValue(changes, TSetting::SMTPPort), "validPort");
        // The flag is stored as a word. Comparing it with True gives the bool the column holds;
        // any other text, or no entry at all, counts as false.
        QTEST(writtenValue(changes, TSetting::SMTPDefaultPort) == QLatin1String("True"),
              "validUseDefault");
    }

    void validatedAccount_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<bool>("auth");
        QTest::addColumn<QString>("validUserName");
        QTest::addColumn<bool>("validAuth");
        QTest::newRow("login") << "bob" << true << "bob" << true;
        QTest::newRow("login with spaces") << "  bob  " << true << "bob" << true;
        // A login without a name cannot work, so it is switched off. The name is trimmed first,
        // which is why three blanks in the next row have the same result.
        QTest::newRow("login without a user name") << "" << true << "" << false;
        QTest::newRow("login with a blank user name") << "   " << true << "" << false;
        // The name is trimmed and kept even when no login is wanted.
        QTest::newRow("no login") << " bob" << false << "bob" << false;
    }
    void validatedAccount()
    {
        QFETCH(QString, userName);
        QFETCH(bool, auth);
        TProgramSettingsModel model(&m_keyring);
        TProgramSettingsValues &v = model.values();
        v.smtpUserName = userName;
        v.smtpAuth = auth;
        // Blanks and tabs go at both ends, while the blank inside "Bob Smith" must survive.
        v.fromName = QStringLiteral("  Bob Smith ");
        v.fromAddress = QStringLiteral("\tbob@example.org ");
        v.smtpServer = QStringLiteral(" smtp.example.org");
        const TProgramSettingsValues &valid = model.validate();
        QTEST(valid.smtpUserName, "validUserName");
        QTEST(valid.smtpAuth, "validAuth");
        QCOMPARE(valid.fromName, QStringLiteral("Bob Smith"));
        QCOMPARE(valid.fromAddress, QStringLiteral("bob@example.org"));
        QCOMPARE(valid.smtpServer, QStringLiteral("smtp.example.org"));
    }

    void validatedSync_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("check");
        QTest::addColumn<bool>("validEnabled");
        QTest::addColumn<QString>("validFolder");
        QTest::addColumn<int>("validInterval");
        const QString nc = QStringLiteral(" https://cloud.example/remote.php/dav/files/ann/ ");
        const auto row = [](const char *name, bool enabled, const QString &server, const char *user,
                            const char *folder, int interval, TSyncCheck check, bool validEnabled,
                            const char *validFolder, int validInterval) {
            QTest::newRow(name) << enabled << server << QString::fromUtf8(user)
                                << QString::fromUtf8(folder) << interval << int(check)
                                << validEnabled << QString::fromUtf8(validFolder) << validInterval;
        };
        row("https", true, nc, " ann ", "/Notes/", 5, TSyncCheck::Ok, true, "Notes", 5);
        row("nested folder", true, nc, "ann", "Documents/Notes", 15, TSyncCheck::Ok, true,
            "Documents/Notes", 15);
        row("empty folder", true, nc, "ann", "  ", 5, TSyncCheck::Ok, true, "Notes", 5);
        row("http, warned", true, QStringLiteral("http://127.0.0.1:8080/dav/"), "ann", "Notes", 5,
            TSyncCheck::PlainServer, true, "Notes", 5);
        row("interval below a minute", true, nc, "ann", "Notes", 0, TSyncCheck::Ok, true, "Notes",
            1);
        row("interval above a day", true, nc, "ann", "Notes", 5000, TSyncCheck::Ok, true, "Notes",
            24 * 60);
        row("no server", true, QString(), "ann", "Notes", 5, TSyncCheck::NoServer, false, "Notes",
            5);
        row("not a web address", true, QStringLiteral("ftp://cloud.example/"), "ann", "Notes", 5,
            TSyncCheck::InvalidServer, false, "Notes", 5);
        row("no host", true, QStringLiteral("https:///dav/"), "ann", "Notes", 5,
            TSyncCheck::InvalidServer, false, "Notes", 5);
        row("password in the address", true, QStringLiteral("https://ann:secret@cloud.example/"),
            "ann", "Notes", 5, TSyncCheck::InvalidServer, false, "Notes", 5);
        row("no user", true, nc, "  ", "Notes", 5, TSyncCheck::NoUser, false, "Notes", 5);
        row("folder out of the account", true, nc, "ann", "Notes/../../other", 5,
            TSyncCheck::InvalidFolder, false, "Notes/../../other", 5);
        row("folder with a backslash", true, nc, "ann", "a\\b", 5, TSyncCheck::InvalidFolder, false,
            "a\\b", 5);
        row("off stays off", false, nc, "ann", "Notes", 5, TSyncCheck::Ok, false, "Notes", 5);
    }
    void validatedSync()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, folder);
        QFETCH(int, interval);
        TProgramSettingsModel model(&m_keyring, &m_syncKeyring);
        TProgramSettingsValues &v = model.values();
        v.syncEnabled = enabled;
        v.syncServerUrl = server;
        v.syncUser = user;
        v.syncFolder = folder;
        v.syncIntervalMinutes = interval;
        QTEST(int(model.syncCheck()), "check");
        const TProgramSettingsValues &valid = model.validate();
        QTEST(valid.syncEnabled, "validEnabled");
        QTEST(valid.syncFolder, "validFolder");
        QTEST(valid.syncIntervalMinutes, "validInterval");
        QCOMPARE(valid.syncServerUrl, server.trimmed());
        QCOMPARE(valid.syncUser, user.trimmed());
    }

    // A profile that never set sync up gets no entries and asks no keyring;
    // a typed password goes to the sync entry of the keyring, never to the
    // file; a keyring that takes nothing is said, not covered up.
    void syncEntriesAndPassword()
    {
        {
            TProgramSettingsModel model(&m_keyring, &m_syncKeyring);
            load(model, {});
            QVERIFY(model.syncChanges().isEmpty());
            QVERIFY(writtenValue(model.changes(), TSetting::SyncEnabled).isNull());
            QCOMPARE(m_syncKeyring.changes, 0);
        }
        TProgramSettingsModel model(&m_keyring, &m_syncKeyring);
        load(model, {});
        TProgramSettingsValues &v = model.values();
        v.syncEnabled = true;
        v.syncServerUrl = QStringLiteral("https://cloud.example/remote.php/dav/files/ann/");
        v.syncUser = QStringLiteral("ann");
        v.syncPassword = QStringLiteral("s3cret");
        v.syncPasswordEdited = true;
        model.validate();
        TSettingsService settings(m_file);
        settings.reload();
        QVERIFY(settings.write(model.changes()));
        QVERIFY(!model.syncPasswordLost());
        QCOMPARE(m_syncKeyring.stored.value_or(QString()), QStringLiteral("s3cret"));
        QVERIFY(!m_keyring.stored);
        const TSyncSettings stored = ReadSyncSettings(m_file);
        QVERIFY(stored.runs());
        QCOMPARE(stored.Folder, QStringLiteral("Notes"));
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("[Sync]"));
        QVERIFY(!text.contains("s3cret"));

        // Opened again: the password is read back, and written only if typed.
        TProgramSettingsModel again(&m_keyring, &m_syncKeyring);
        again.load(settings);
        QCOMPARE(again.values().syncPassword, QStringLiteral("s3cret"));
        const int changes = m_syncKeyring.changes;
        again.changes();
        QCOMPARE(m_syncKeyring.changes, changes);

        m_syncKeyring.answers = false;
        again.values().syncPassword = QStringLiteral("other");
        again.values().syncPasswordEdited = true;
        again.changes();
        QVERIFY(again.syncPasswordLost());
    }

    void plainLoginWarning_data()
    {
        QTest::addColumn<bool>("auth");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<int>("security"); // item index of the list
        QTest::addColumn<bool>("pageSeen");
        QTest::addColumn<bool>("warned");
        QTest::newRow("login, no security") << true << "bob" << 0 << true << true;
        // A combo box reports -1 when no item is selected. That counts as no security, just like
        // item 0.
        QTest::newRow("login, nothing chosen") << true << "bob" << -1 << true << true;
        QTest::newRow("login, TLS") << true << "bob" << 1 << true << false;
        QTest::newRow("login, TLS if available") << true << "bob" << 2 << true << false;
        QTest::newRow("login, SSL") << true << "bob" << 3 << true << false;
        QTest::newRow("no login") << false << "bob" << 0 << true << false;
        // Validation would drop this login for its blank name, so no password would be sent and
        // there is nothing to warn about.
        QTest::newRow("login with a blank user name") << true << "  " << 0 << true << false;
        // The same values as in the first row: only the page that was not opened makes the
        // difference.
        QTest::newRow("e-mail page not looked at") << true << "bob" << 0 << false << false;
    }
    void plainLoginWarning()
    {
        QFETCH(bool, auth);
        QFETCH(QString, userName);
        QFETCH(int, security);
        QFETCH(bool, pageSeen);
        TProgramSettingsModel model(&m_keyring);
        model.values().smtpAuth = auth;
        model.values().smtpUserName = userName;
        model.values().smtpSecurity = security;
        // The values are asked about as typed, without validate() before, so a blank user name has
        // to be recognised here too.
        QTEST(model.plainLoginWarningDue(pageSeen), "warned");
    }

    // A password nobody has seen (the keyring did not answer) is neither
    // written nor removed, unless the user types a new one.
    void passwordWrittenOnlyWhenKnownOrTyped_data()
    {
        QTest::addColumn<bool>("keyringAnswers");
        QTest::addColumn<bool>("inFile"); // scrambled in the file, not in the keyring
        QTest::addColumn<QString>("typed"); // null: the field is not touched
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("written");
        QTest::newRow("read, untouched") << true << false << QString() << "pw" << true;
        QTest::newRow("read, new one typed") << true << false << "new"
                                             << "pw" << true;
        // Emptied by the user: the text is empty but not null, so the test treats the field as
        // edited and expects the removal to be written.
        QTest::newRow("read, cleared") << true << false << ""
                                       << "pw" << true;
        QTest::newRow("not read, untouched") << false << false << QString() << "" << false;
        QTest::newRow("not read, new one typed") << false << false << "new"
                                                 << "" << true;
        // The password comes from the file entry, so it is known although the keyring is silent,
        // and it is written again.
        QTest::newRow("in the file, keyring silent") << false << true << QString() << "old" << true;
    }
    void passwordWrittenOnlyWhenKnownOrTyped()
    {
        QFETCH(bool, keyringAnswers);
        QFETCH(bool, inFile);
        QFETCH(QString, typed);
        QFETCH(bool, written);
        m_keyring.stored = QStringLiteral("pw");
        // Set before the model loads, because loading is the moment the password is looked up.
        m_keyring.answers = keyringAnswers;
        TProgramSettingsModel model(&m_keyring);
        load(model,
             { { TSetting::Password,
                 inFile ? ScramblePassword(QStringLiteral("E"), QStringLiteral("old"))
                        : QString() } });
        QTEST(model.values().smtpPassword, "shown");
        // Null means the field was left alone; an empty text is an edit that clears the password.
        // Testing for empty would mix up the two.
        if (!typed.isNull()) {
            model.values().smtpPassword = typed;
            // There is no input field here to notice the typing, so the edit is flagged by hand
            // together with the new text.
            model.values().passwordEdited = true;
        }
        QCOMPARE(model.writesPassword(), written);
        const QString entry = writtenValue(model.changes(), TSetting::Password);
        // An entry written with an empty value also counts as written, which is why the check is
        // for null.
        QCOMPARE(!entry.isNull(), written);
        // With nothing written, the keyring must not have been touched either, neither by storing
        // nor by removing.
        if (!written) {
            QCOMPARE(m_keyring.changes, 0);
            return;
        }
        // What the program sends from now on, once the keyring answers.
        m_keyring.answers = true;
        const QString kept = typed.isNull() ? model.values().smtpPassword : typed;
        // A second reader gets the written entry and the same keyring, so the check holds wherever
        // the password was put. For the untouched row with "old" in the file, "old" must come back
        // and not the "pw" of the keyring.
        QCOMPARE(TMailPassword(&m_keyring).read(entry), kept);
    }

    void cascadeResizesWhatCannotBeSeen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("placed");
        QTest::newRow("good size") << QSize(300, 150) << QSize(300, 150);
        // Both limits are exclusive: 131 by 61 is kept, while a width of 130 or a height of 60 is
        // not. One bad side replaces both, so 300 by 60 becomes 200 by 200.
        QTest::newRow("smallest kept") << QSize(131, 61) << QSize(131, 61);
        QTest::newRow("too narrow") << QSize(130, 150) << QSize(200, 200);
        QTest::newRow("too low") << QSize(300, 60) << QSize(200, 200);
        // The note must be smaller than the screen: 1000 on a screen 1000 wide is already too
        // much.
        QTest::newRow("as wide as the screen") << QSize(1000, 150) << QSize(200, 200);
        QTest::newRow("as high as the screen") << QSize(300, 800) << QSize(200, 200);
        QTest::newRow("upside down") << QSize(-300, -150) << QSize(200, 200);
    }
    void cascadeResizesWhatCannotBeSeen()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, placed);
        const QSize screen(1000, 800);
        // The note starts far off the screen, so a cascade that left it in place would fail. Right
        // and bottom are computed from the size, which puts them before left and top in the row
        // with negative sizes.
        QList<TNotePosition> positions { { QStringLiteral("n"), 5000, -70, 5000 + size.width(),
                                           -70 + size.height() } };
        CascadeNotePositions(positions, screen);
        const TNotePosition &p = positions.first();
        QCOMPARE(QSize(p.right - p.left, p.bottom - p.top), placed);
        // The first note is centred on the screen.
        QVERIFY(qAbs(p.left + p.right - screen.width()) <= 1);
        // Top plus bottom is twice the centre, so it equals the screen height when centred. An odd
        // size leaves one pixel over: a height of 61 on 800 gives 369 and 430, together 799.
        QVERIFY(qAbs(p.top + p.bottom - screen.height()) <= 1);
    }

    void cascadeStartsOverAfter100()
    {
        const QSize screen(1000, 800);
        QList<TNotePosition> positions;
        // Eight notes are two more than one run of the cascade holds, so the restart is seen as
        // well as the step after it.
        for (int i = 0; i < 8; ++i)
            positions.append({ QStringLiteral("n%1").arg(i), 0, 0, 300, 150 });
        CascadeNotePositions(positions, screen);
        // Each note lies 20 further than the one before, up to 100. The seventh starts at 0 again
        // and covers the first exactly.
        const int offsets[] = { 0, 20, 40, 60, 80, 100, 0, 20 };
        for (int i = 0; i < 8; ++i) {
            // 350 is the centred left edge, (1000 - 300) / 2, and 325 the centred top, (800 - 150)
            // / 2.
            QCOMPARE(positions[i].left, 350 + offsets[i]);
            QCOMPARE(positions[i].top, 325 + offsets[i]);
            QCOMPARE(positions[i].right - positions[i].left, 300);
        }
    }
};

// The moc output is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
DD_TEST_MAIN(TestProgramSettingsModel)

#include "tst_panel_settingsmodel.moc"
