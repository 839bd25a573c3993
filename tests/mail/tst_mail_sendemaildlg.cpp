// The send-note dialog with a real server, and a note's "Send to e-mail".

#include "ProgramData.h"
#include "NoteFixture.h"
#include "SmtpTestServer.h"
#include "TestMain.h"
#include "mail/fSendEMailDlg.h"
#include "note/uNoteEditor.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>

namespace {
// Fills in the server, sender name and sender address, without which a note only asks for e-mail
// settings, plus the port. The server is the loopback address, so the port decides which test
// server gets the mail.
void configure(TProgramData &data, int port)
{
    data.settings().applyUnsaved(
            [&](TSettingsSnapshot &s) { s.email.SMTPServer = QStringLiteral("127.0.0.1"); });
    data.settings().applyUnsaved([&](TSettingsSnapshot &s) { s.email.SMTPPort = port; });
    data.settings().applyUnsaved(
            [&](TSettingsSnapshot &s) { s.email.FromName = QStringLiteral("Nina"); });
    data.settings().applyUnsaved([&](TSettingsSnapshot &s) {
        s.email.FromAddress = QStringLiteral("nina@example.org");
    });
}

// Reads the table itself rather than the dialog's combo box, so the tests see what was stored.
// Ordering by ID keeps the result stable for comparison with a list.
QStringList addressBook(const NoteFixture &f)
{
    QSqlQuery q(f.data->database());
    q.exec(QStringLiteral("SELECT Address FROM Addressbook ORDER BY ID"));
    QStringList list;
    while (q.next())
        list << q.value(0).toString();
    return list;
}
} // namespace

class TestMailSendEMailDlg : public QObject
{
    Q_OBJECT
private slots:
    // One send per dialog; Close and Esc wait for the sender; the address is
    // remembered once, in any letter case, and kept as the last one.
    void sendsOnceAndRemembersTheAddress()
    {
        // Declared before the server and the dialogs: locals are destroyed in reverse order, so
        // the data that the dialogs work with outlives them.
        NoteFixture f;
        SmtpTestServer server({});
        QVERIFY(server.port() > 0);
        configure(*f.data, server.port());

        TfrmSendEMail dialog(f.data->dialogContext(), f.prompt, QStringLiteral("Shopping"),
                             { QStringLiteral("milk"), QStringLiteral("eggs") });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.statusPart()->isHidden());
        const int shortHeight = dialog.height();
        dialog.cbEMailTo()->setEditText(QStringLiteral("  Rick@Example.net "));
        dialog.btnSendClick();

        // Checked without running the event loop in between, so btnSendClick() itself must lock
        // both buttons before it returns. Otherwise a quick second click could start another send.
        QVERIFY(dialog.sending());
        QVERIFY(!dialog.btnSend()->isEnabled());
        QVERIFY(!dialog.btnClose()->isEnabled());
        QVERIFY(dialog.statusPart()->isVisible());
        // Polled because the window may take its new height only after pending events are handled.
        // The comparison height was taken while the status part was still hidden.
        QTRY_VERIFY(dialog.height() > shortHeight);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        QVERIFY(dialog.isVisible());

        // The Close button coming back marks the end of the send. The 20 seconds are an upper
        // limit, not a fixed wait.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.btnClose()->isEnabled(), 20000);
        QCOMPARE(dialog.lblProgressText()->text(), QStringLiteral("Message sent successfully"));
        QVERIFY(!dialog.btnSend()->isEnabled());
        QCOMPARE(dialog.progressBar()->value(), dialog.progressBar()->maximum());
        QCOMPARE(addressBook(f), QStringList { QStringLiteral("Rick@Example.net") });
        QCOMPARE(server.received().size(), 1);
        // The last address is written when the dialog closes.
        QCOMPARE(TSettingsService(f.data->settings().fileName())
                         .text(TSetting::SendEMailLastAddress),
                 QString());
        dialog.btnClose()->click();
        QVERIFY(!dialog.isVisible());
        // A second settings object on the same file shows what was written there, independent of
        // the values the running program holds in memory.
        TSettingsService file(f.data->settings().fileName());
        file.reload();
        QCOMPARE(file.text(TSetting::SendEMailLastAddress), QStringLiteral("Rick@Example.net"));

        // A new dialog on the same data starts with the last address already filled in and offers
        // the single address book entry.
        TfrmSendEMail again(f.data->dialogContext(), f.prompt, QString(), { QStringLiteral("x") });
        QCOMPARE(again.cbEMailTo()->currentText(), QStringLiteral("Rick@Example.net"));
        QCOMPARE(again.cbEMailTo()->count(), 1);
        // Differs from the stored address in letter case alone. The send succeeds or fails on its
        // own terms, but the address book must still hold one entry, not two.
        again.cbEMailTo()->setEditText(QStringLiteral("rick@example.NET"));
        again.btnSendClick();
        QTRY_VERIFY_WITH_TIMEOUT(again.btnClose()->isEnabled(), 20000);
        QCOMPARE(addressBook(f).size(), 1);
    }

    // A server that never answers: the dialog stays closed to Close and Esc
    // until the sender gives up, then nothing is remembered.
    void failedSendRemembersNothing()
    {
        NoteFixture f;
        SmtpTestServer::Options o;
        o.mode = QStringLiteral("silent");
        SmtpTestServer server(o);
        QVERIFY(server.port() > 0);
        configure(*f.data, server.port());

        TfrmSendEMail dialog(f.data->dialogContext(), f.prompt, QStringLiteral("s"),
                             { QStringLiteral("b") });
        // The short limit keeps the test quick but must stay longer than the 500 ms pause below:
        // the refusals are checked at about half a second, the sender gives up at two, and the
        // test waits up to ten.
        dialog.setSendTimeoutSeconds(2);
        dialog.show();
        dialog.cbEMailTo()->setEditText(QStringLiteral("rick@example.net"));
        dialog.btnSendClick();
        QTest::qWait(500);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        // QDialog turns Esc into reject(). Calling it directly as well covers the refusal even if
        // the key press did not reach the dialog.
        dialog.reject();
        QVERIFY(dialog.isVisible());
        // The running send also blocks the program from closing, through a flag shared by the
        // whole run and not just by this dialog.
        QVERIFY(!f.data->run().CanClose);

        QTRY_VERIFY_WITH_TIMEOUT(dialog.btnClose()->isEnabled(), 10000);
        QCOMPARE(dialog.lblProgressText()->text(),
                 QStringLiteral("An error occured while sending message!"));
        // Polled separately from the button, since the flag may be released a little later than
        // the dialog is unlocked.
        QTRY_VERIFY(f.data->run().CanClose);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        // A failed send must leave both stores alone: the address book table and the last address
        // in the settings file.
        QVERIFY(addressBook(f).isEmpty());
        TSettingsService file(f.data->settings().fileName());
        file.reload();
        QCOMPARE(file.text(TSetting::SendEMailLastAddress), QString());
    }

    void refusesABadAddress()
    {
        NoteFixture f;
        // The port is never contacted, as the address is refused before a sender starts.
        configure(*f.data, 25);
        TfrmSendEMail dialog(f.data->dialogContext(), f.prompt, QStringLiteral("s"),
                             { QStringLiteral("b") });
        QSignalSpy started(&dialog, &TfrmSendEMail::senderStarted);
        dialog.cbEMailTo()->setEditText(QStringLiteral("rick@@example.net"));
        dialog.btnSendClick();
        // Counting the signal shows that no sender was started at all, rather than one that
        // started and failed. Send stays enabled so that the user can correct the address and try
        // again.
        QCOMPARE(started.size(), 0);
        QCOMPARE(f.prompt.log.size(), 1);
        QCOMPARE(f.prompt.log[0].text, QStringLiteral("Please enter correct recipient address!"));
        QVERIFY(dialog.btnSend()->isEnabled());
        QVERIFY(!dialog.sending());
    }

    // The note hands its runs over and stays on screen while the dialog is
    // open; without complete settings it only says so.
    void noteSendsItsRuns_data()
    {
        // Each incomplete row spoils one of the three required settings. Two of them use blanks
        // instead of an empty string, so a value made only of spaces must count as missing.
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::newRow("complete") << "mail.example"
                                  << "Nina"
                                  << "nina@example.org";
        QTest::newRow("no server") << "  "
                                   << "Nina"
                                   << "nina@example.org";
        QTest::newRow("no name") << "mail.example"
                                 << ""
                                 << "nina@example.org";
        QTest::newRow("no address") << "mail.example"
                                    << "Nina"
                                    << " ";
    }
    void noteSendsItsRuns()
    {
        QFETCH(QString, server);
        QFETCH(QString, name);
        QFETCH(QString, address);
        NoteFixture f;
        f.data->settings().applyUnsaved([&](TSettingsSnapshot &s) { s.email.SMTPServer = server; });
        f.data->settings().applyUnsaved([&](TSettingsSnapshot &s) { s.email.FromName = name; });
        f.data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.email.FromAddress = address; });
        f.addRow({ .id = QStringLiteral("n1"),
                   .rect = QRect(100, 100, 240, 200),
                   .html = QStringLiteral("<p>old</p>") });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f.context, QStringLiteral("n1"));
        QVERIFY(note);
        // The stored text is replaced by a document built by hand, so that its runs are known
        // exactly.
        note->editor()->clear();
        QTextCursor c(note->editor()->document());
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        c.insertText(QStringLiteral("Title"), bold);
        c.insertText(QStringLiteral(" rest"), QTextCharFormat());
        c.insertBlock();
        c.insertBlock();
        c.insertText(QStringLiteral("Line 3"));
        // The command is offered only once the context has a sendEMail handler, which is set
        // below.
        QVERIFY(!note->noteCommandAvailable(TNoteCommand::SendEMail));

        QString subject;
        QStringList body;
        // Starts at -1 because 0 and 1 are both real column values, so a handler that never ran
        // cannot pass for either.
        int dontHideWhileOpen = -1;
        int calls = 0;
        // Takes the place of the dialog. DontHide has to be read inside the handler, the only time
        // at which the dialog counts as open; afterwards the column is back to 0. The count goes
        // up first because a failing QCOMPARE returns from the lambda alone, not from the test.
        f.context->sendEMail = [&](QWidget *owner, const QString &s, const QStringList &b) {
            ++calls;
            QCOMPARE(owner, note);
            subject = s;
            body = b;
            dontHideWhileOpen =
                    f.scalar(QStringLiteral("SELECT DontHide FROM Notes WHERE UniqueID = 'n1'"));
        };
        QVERIFY(note->noteCommandAvailable(TNoteCommand::SendEMail));
        note->runNoteCommand(TNoteCommand::SendEMail);

        // The tag is a plain char pointer; wrapping the literal makes this a comparison of text
        // and not of addresses.
        if (QTest::currentDataTag() == QLatin1String("complete")) {
            QCOMPARE(calls, 1);
            // The subject is the first run only, "Title", not the whole first line "Title rest".
            // The body still repeats that run.
            QCOMPARE(subject, QStringLiteral("Title"));
            QCOMPARE(body,
                     (QStringList { QStringLiteral("Title"), QStringLiteral(" rest"), QString(),
                                    QStringLiteral("Line 3") }));
            QCOMPARE(dontHideWhileOpen, 1);
            QVERIFY(f.prompt.log.isEmpty());
        } else {
            QCOMPARE(calls, 0);
            QCOMPARE(f.prompt.log.size(), 1);
            QCOMPARE(f.prompt.log[0].text,
                     QStringLiteral("Please configure e-mail settings first"));
        }
        QCOMPARE(f.scalar(QStringLiteral("SELECT DontHide FROM Notes WHERE UniqueID = 'n1'")), 0);
        // The window goes before the fixture it works with.
        QPointer<TfrmNote> closing(note);
        // The QPointer turns null when the note object is destroyed, which can happen after
        // close() has returned, hence the polling.
        note->close();
        QTRY_VERIFY(!closing);
    }

    // An empty first paragraph gives an empty subject.
    void emptyFirstLineGivesEmptySubject()
    {
        NoteFixture f;
        // Complete settings are needed here, or the command would stop at its message and never
        // reach the handler.
        configure(*f.data, 25);
        f.addRow({ .id = QStringLiteral("n2"),
                   .rect = QRect(100, 100, 240, 200),
                   .html = QStringLiteral("<p>old</p>") });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f.context, QStringLiteral("n2"));
        QVERIFY(note);
        note->editor()->clear();
        QTextCursor c(note->editor()->document());
        // In the cleared document this leaves the first paragraph empty and puts "second" into the
        // next one. The subject must not be taken from there.
        c.insertBlock();
        c.insertText(QStringLiteral("second"));
        // A value other than empty, so that an empty subject handed over differs from a handler
        // that was not called.
        QString subject = QStringLiteral("unset");
        f.context->sendEMail = [&](QWidget *, const QString &s, const QStringList &) {
            subject = s;
        };
        note->runNoteCommand(TNoteCommand::SendEMail);
        QCOMPARE(subject, QString());
        // The window goes before the fixture it works with.
        QPointer<TfrmNote> closing(note);
        note->close();
        QTRY_VERIFY(!closing);
    }
};

// The class with Q_OBJECT lives in a .cpp file, so its generated moc code has to be included after
// it; without that the test would not link.
DD_TEST_MAIN(TestMailSendEMailDlg)
#include "tst_mail_sendemaildlg.moc"
