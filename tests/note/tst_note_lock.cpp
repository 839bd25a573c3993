/*
 * Tests the password lock from the bottom up: the digest functions, then the lock and unlock
 * dialogs on their own, then whole note windows opened from database rows, and last the count of
 * locked notes. Window tests write a row, open a note from it and arm a timer that works the modal
 * dialog before they issue the command that opens it. They then compare the window's state with
 * the stored row and the running count, which have to agree. The fixture is rebuilt for each test,
 * and note windows are deleted before it goes.
 */
#include "NoteFixture.h"
#include "TestMain.h"
#include "i18n/uLanguage.h"
#include "note/fFindOnNoteDialog.h"
#include "note/fLockDialog.h"
#include "note/fUnLockDialog.h"
#include "note/uNoteEditor.h"
#include "note/uNoteLock.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

class TestNoteLock : public QObject
{
    Q_OBJECT

    std::unique_ptr<NoteFixture> f;

    TfrmNote *openRow(const NoteFixture::Row &row)
    {
        // The row has to exist first, because the note is restored by its id.
        f->addRow(row);
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, row.id);
        // QTRY_VERIFY contains a bare return, which would not compile in a function that returns a
        // pointer, so it sits in a lambda called on the spot. A timeout marks the test as failed
        // but still hands the note back. A null note is passed on for the caller to check.
        if (note)
            [&] { QTRY_VERIFY(note->creationFinished()); }();
        return note;
    }

    QString storedLock(const QString &id) const
    {
        // Reads the row and not the note, so tests can tell a change on screen from one that was
        // written. An unlocked row holds "0"; a missing row gives a different text.
        QSqlQuery q(f->data->database());
        q.prepare(QStringLiteral("SELECT LockData FROM Notes WHERE UniqueID = ?"));
        q.addBindValue(id);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    }

    // Works the note's lock or unlock dialog once it is open (it runs modal).
    static void onDialog(TfrmNote *note, std::function<void(QDialog *)> work)
    {
        // Arm this before the command that opens the dialog, since that command blocks until the
        // dialog closes. The note is asked for its dialog on each tick, as there is none until the
        // command has run.
        auto *poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [poll, note, work] {
            QDialog *dialog = note->lockDialog();
            if (!dialog || !dialog->isVisible())
                return;
            // The work may spin the event loop itself, as noteHide or a key press can, so the
            // timer is stopped first to keep it from running twice.
            poll->stop();
            poll->deleteLater();
            work(dialog);
        });
        poll->start();
    }

    static void lockWith(TfrmNote *note, const QString &first, const QString &second)
    {
        onDialog(note, [=](QDialog *d) {
            auto *lock = qobject_cast<TfrmLockDialog *>(d);
            QVERIFY(lock);
            lock->edtLockPW1->setText(first);
            lock->edtLockPW2->setText(second);
            lock->btnLock->click();
        });
    }

    static void unlockWith(TfrmNote *note, const QString &password)
    {
        onDialog(note, [=](QDialog *d) {
            auto *unlock = qobject_cast<TfrmUnLockDialog *>(d);
            QVERIFY(unlock);
            unlock->edtUnLockPW->setText(password);
            unlock->btnUnlockClick();
            // A right password has already closed the dialog. After a wrong one it is still open
            // and has to be rejected, or the modal call would not return.
            if (unlock->isVisible())
                unlock->reject();
        });
    }

private slots:
    void init() { f = std::make_unique<NoteFixture>(); }
    void cleanup()
    {
        // The windows were created with the fixture's context, so they have to go before the
        // fixture does.
        for (TfrmNote *n : openNoteWindows())
            delete n;
        f.reset();
    }

    void lockDigest_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << QString() << "D41D8CD98F00B204E9800998ECF8427E";
        QTest::newRow("secret") << "secret"
                                << "5EF50BDFAEBA5BE9DABDC9804099A663";
        // Same digest as the row above: blanks around an entry are dropped before it is hashed.
        QTest::newRow("blanks around") << " secret "
                                       << "5EF50BDFAEBA5BE9DABDC9804099A663";
        // The rows beyond ASCII pin down the encoding. Hashing the same text in another encoding
        // would give another digest, and notes locked earlier would no longer open.
        QTest::newRow("utf-8 bytes")
                << QStringLiteral("pässwörd") << "12841E4BA5E37D2FBFC78458C6714ADE";
        QTest::newRow("cyrillic, han, emoji")
                << QStringLiteral("пароль密码🔒") << "0B1E5127899020112C7C90E167CA9E97";
        // As long as the lock dialog's field allows, so the longest entry is hashed in full.
        QTest::newRow("36 characters") << QString(36, u'x') << "7C3F98F113332D38D08B5E9014792BA0";
    }
    void lockDigest()
    {
        QFETCH(QString, entry);
        QFETCH(QString, digest);
        QCOMPARE(NoteLock::lockDigest(entry), digest);
        // The entry is trimmed here because opens does not trim what is typed: " secret " is
        // stored as the digest of "secret", and only "secret" opens it.
        QVERIFY(NoteLock::opens(entry.trimmed(), digest));
    }

    void opens_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("opens");
        // The tolerance is one-sided. The stored digest may differ in letter case or carry blanks
        // around it, but the typed password has to match exactly.
        const QString secret = QStringLiteral("5EF50BDFAEBA5BE9DABDC9804099A663");
        QTest::newRow("right") << "secret" << secret << true;
        QTest::newRow("lower-case digest") << "secret" << secret.toLower() << true;
        QTest::newRow("digest edited with blanks") << "secret"
                                                   << " " + secret + "  " << true;
        QTest::newRow("leading blank typed") << " secret" << secret << false;
        QTest::newRow("case of the password") << "Secret" << secret << false;
        // An empty password is a password like any other as long as the stored value is its
        // digest.
        QTest::newRow("empty opens empty")
                << QString() << QStringLiteral("D41D8CD98F00B204E9800998ECF8427E") << true;
        // A value that is not a digest is opened by nothing, and the empty password in the last
        // row is no exception.
        QTest::newRow("not a digest") << "secret"
                                      << "not a digest" << false;
        QTest::newRow("empty against garbage") << QString() << "ZZ" << false;
    }
    void opens()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, opens);
        QCOMPARE(NoteLock::opens(typed, stored), opens);
    }

    void lockDialogKeysAndMismatch()
    {
        QWidget owner;
        TfrmLockDialog dialog(f->prompt, &owner);
        dialog.show();
        // The focus checks below need a window that is exposed and active.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        QCOMPARE(dialog.edtLockPW1->maxLength(), 36);
        QCOMPARE(dialog.edtLockPW1->echoMode(), QLineEdit::Password);

        dialog.edtLockPW1->setFocus();
        QTest::keyClicks(dialog.edtLockPW1, QStringLiteral("one"));
        // Return in the first field moves on to the second and does not submit.
        QTest::keyClick(dialog.edtLockPW1, Qt::Key_Return);
        QVERIFY(dialog.edtLockPW2->hasFocus());
        // Up and Down walk the chain of first field, second field and Lock button.
        QTest::keyClick(dialog.edtLockPW2, Qt::Key_Up);
        QVERIFY(dialog.edtLockPW1->hasFocus());
        QTest::keyClick(dialog.edtLockPW1, Qt::Key_Down);
        QVERIFY(dialog.edtLockPW2->hasFocus());
        QTest::keyClick(dialog.edtLockPW2, Qt::Key_Down);
        QVERIFY(dialog.btnLock->hasFocus());
        dialog.edtLockPW2->setFocus();
        // The first field still holds "one", so submitting "two" here is a mismatch.
        QTest::keyClicks(dialog.edtLockPW2, QStringLiteral("two"));
        QTest::keyClick(dialog.edtLockPW2, Qt::Key_Return); // clicks Lock

        QCOMPARE(f->prompt.count(ScriptedPrompt::Kind::Warning), 1);
        QCOMPARE(f->prompt.log.last().caption, QStringLiteral("Warning"));
        QCOMPARE(f->prompt.log.last().text,
                 QStringLiteral("Passwords you entered do not match\n"
                                "Please enter same password to both fields"));
        // A mismatch warns once and keeps the dialog open with both fields emptied and editable.
        // The result is still 0, as the dialog has not been finished.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), 0);
        QVERIFY(dialog.edtLockPW1->text().isEmpty());
        QVERIFY(dialog.edtLockPW2->text().isEmpty());
        QVERIFY(!dialog.edtLockPW1->isReadOnly());
        // No digest has been taken: "0" is the value an unlocked row holds.
        QCOMPARE(dialog.digest(), QStringLiteral("0"));

        // Blanks around either entry do not count.
        dialog.edtLockPW1->setText(QStringLiteral(" secret"));
        dialog.edtLockPW2->setText(QStringLiteral("secret "));
        dialog.btnLock->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // " secret" and "secret " are both trimmed to "secret" before they are compared and
        // hashed, so this is the digest of "secret".
        QCOMPARE(dialog.digest(), QStringLiteral("5EF50BDFAEBA5BE9DABDC9804099A663"));
    }

    void unlockDialogWaitsLongerFromTheFourthFailure()
    {
        TfrmUnLockDialog dialog(NoteLock::digest(QStringLiteral("right")), nullptr);
        dialog.setSecondMs(40); // a test second
        QSignalSpy waits(&dialog, &TfrmUnLockDialog::waitStarted);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.lblIncorrectPW->isHidden());

        // The text stays in the field, so each click below repeats the same wrong password.
        dialog.edtUnLockPW->setText(QStringLiteral("wrong"));
        // The first three failures are answered at once.
        for (int i = 0; i < 3; ++i) {
            dialog.btnUnlockClick();
            QVERIFY(!dialog.waiting());
        }
        QVERIFY(!dialog.lblIncorrectPW->isHidden());
        QCOMPARE(waits.count(), 0);

        QElapsedTimer clock;
        // Started before the click, so the time measured cannot come out shorter than the wait
        // itself.
        clock.start();
        dialog.btnUnlockClick(); // the fourth
        QCOMPARE(waits.count(), 1);
        // The wait is one less than the number of failures: the fourth gives 3 test seconds, or 3
        // * 40 = 120 ms, and the fifth gives 4, or 160 ms.
        QCOMPARE(waits.last().first().toInt(), 3);
        QVERIFY(!dialog.edtUnLockPW->isEnabled());
        QVERIFY(!dialog.btnUnlock->isEnabled());
        // Cancel is disabled as well, so the dialog's buttons are no way round the wait.
        QVERIFY(!dialog.btnCancel->isEnabled());
        // Clicking during the wait counts for nothing.
        dialog.btnUnlockClick();
        QCOMPARE(waits.count(), 1);
        QTRY_VERIFY(dialog.edtUnLockPW->isEnabled());
        QVERIFY(clock.elapsed() >= 3 * 40);
        QVERIFY(dialog.btnUnlock->isEnabled() && dialog.btnCancel->isEnabled());

        dialog.btnUnlockClick(); // the fifth
        QCOMPARE(waits.last().first().toInt(), 4);
        QTRY_VERIFY(dialog.edtUnLockPW->isEnabled());
        // Three quick failures, the fourth and the fifth make 5; the click made during the wait
        // was not counted.
        QCOMPARE(dialog.attempts().failures(), 5);

        // An emptied field hides the message; the right password opens.
        dialog.edtUnLockPW->clear();
        dialog.edtUnLockPW->setFocus();
        // The field is already empty, so this key changes no text, yet the message has to be gone
        // after it.
        QTest::keyClick(dialog.edtUnLockPW, Qt::Key_Backspace);
        QVERIFY(dialog.lblIncorrectPW->isHidden());
        QTest::keyClicks(dialog.edtUnLockPW, QStringLiteral("right"));
        QTest::keyClick(dialog.edtUnLockPW, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // After a wrong password the field holds it selected: the next try
    // types over it, whether the answer came at once or after the wait.
    void wrongPasswordIsSelectedForTheNextTry_data()
    {
        // The number of failures made before the one under test. With 3, the Return key makes the
        // fourth, which is the first to start a wait.
        QTest::addColumn<int>("failedBefore");
        QTest::newRow("first failure, answered at once") << 0;
        QTest::newRow("fourth failure, answered after the wait") << 3;
    }
    void wrongPasswordIsSelectedForTheNextTry()
    {
        QFETCH(int, failedBefore);
        TfrmUnLockDialog dialog(NoteLock::digest(QStringLiteral("right")), nullptr);
        // Makes the wait after the fourth failure 3 * 10 = 30 ms.
        dialog.setSecondMs(10);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        dialog.edtUnLockPW->setText(QStringLiteral("wrong"));
        for (int i = 0; i < failedBefore; ++i)
            dialog.btnUnlockClick();
        dialog.edtUnLockPW->setFocus();
        // Setting the text drops any selection left by the earlier failures, so the one checked
        // below comes from this failure.
        dialog.edtUnLockPW->setText(QStringLiteral("wrong"));
        QTest::keyClick(dialog.edtUnLockPW, Qt::Key_Return);
        // A disabled field loses the focus, so after a wait the dialog has to enable the field and
        // give the focus back.
        QTRY_VERIFY(dialog.edtUnLockPW->isEnabled() && dialog.edtUnLockPW->hasFocus());
        QVERIFY(!dialog.lblIncorrectPW->isHidden());
        QCOMPARE(dialog.edtUnLockPW->selectionStart(), 0);
        QCOMPARE(dialog.edtUnLockPW->selectionLength(), 5);
        // Typing replaces the five selected characters. Without the selection the field would read
        // "wrongright".
        QTest::keyClicks(dialog.edtUnLockPW, QStringLiteral("right"));
        QCOMPARE(dialog.edtUnLockPW->text(), QStringLiteral("right"));
        QTest::keyClick(dialog.edtUnLockPW, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // In every shipped language the buttons of the lock, unlock and find
    // dialogs are wide enough for their captions and stay inside the dialog;
    // the English dialogs keep their sizes.
    void buttonsFitTheirCaptions_data()
    {
        QTest::addColumn<QString>("language");
        for (const char *name : { "english", "german", "french", "spanish" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void buttonsFitTheirCaptions()
    {
        QFETCH(QString, language);
        QVERIFY(ActiveLanguage().load(QStringLiteral(DD_SOURCE_DIR "/data/Languages/") + language
                                      + QStringLiteral(".ini")));
        // The loaded language outlives this function, so the guard unloads it even when a failed
        // check returns early. Otherwise later tests would see translated texts.
        auto unload = qScopeGuard([] { ActiveLanguage().unload(); });
        QWidget owner;
        TfrmLockDialog lock(f->prompt, &owner);
        TfrmUnLockDialog unlock(NoteLock::digest(QStringLiteral("x")), nullptr);
        TfrmFindOnNoteDialog *find = TfrmFindOnNoteDialog::instance();
        // The find dialog is a shared instance that may have been built under another language, so
        // its captions are set again after the load.
        find->ApplyTexts();
        if (language == "english") {
            QCOMPARE(lock.size(), QSize(381, 104));
            QCOMPARE(unlock.size(), QSize(341, 88));
        }
        for (QDialog *dialog : std::initializer_list<QDialog *> { &lock, &unlock, find }) {
            const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
            // Without a button the loop below would pass while checking nothing.
            QVERIFY(!buttons.isEmpty());
            for (QPushButton *b : buttons) {
                // The caption and a few pixels of frame on each side.
                const int text = b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width();
                // The 8 pixels leave 4 on each side of a centred caption: one 60 pixels wide needs
                // a button of at least 68.
                QVERIFY2(text + 8 <= b->width(), qPrintable(b->text()));
                // A button's geometry is relative to its parent, so it can be compared with the
                // dialog's own rectangle.
                QVERIFY2(dialog->rect().contains(b->geometry()), qPrintable(b->text()));
            }
        }
    }

    // The whole road of a note: locked from its menu command, refusing to
    // expand or be deleted, locked again after a restart, unlocked from its
    // title.
    void lockedNoteRoad()
    {
        TfrmNote *note = openRow({ .id = QStringLiteral("2026010101010101"),
                                   .rect = QRect(100, 100, 250, 200),
                                   .html = QStringLiteral("<p>private words</p>") });
        QVERIFY(note);
        QVERIFY(note->noteCommandAvailable(TNoteCommand::Lock));
        // Both entries match, so the command on the next line comes back with the note locked.
        lockWith(note, QStringLiteral("pw"), QStringLiteral("pw"));
        note->runNoteCommand(TNoteCommand::Lock);

        const QString id = note->uniqueId();
        QVERIFY(note->isLocked());
        QCOMPARE(storedLock(id), NoteLock::digest(QStringLiteral("pw")));
        QCOMPARE(f->data->run().LockedNoteCount.load(), 1);
        QVERIFY(note->thisNote().Minimized);
        // Locking collapses the note from its height of 200 to 20. The header is blank too, so
        // none of the text shows there.
        QCOMPARE(note->noteRect().height(), 20);
        QVERIFY(note->headerText().isEmpty());
        QVERIFY(!note->editor()->isEnabled());
        QVERIFY(!note->noteCommandAvailable(TNoteCommand::FindText));
        QVERIFY(!note->noteCommandAvailable(TNoteCommand::Print));
        QVERIFY(framePieceShown(note, QStringLiteral("imgLock")));

        // Neither call reports anything to its caller, so the refusals show in the state: the note
        // stays collapsed, the row still exists and Deleted is not set.
        note->NoteMinimizeNormalize();
        QVERIFY(note->thisNote().Minimized);
        note->deleteNote();
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), 1);
        QVERIFY(!note->thisNote().Deleted);

        // Closing deletes the window, possibly not until the event loop runs. The guarded pointer
        // turns null when that has happened.
        QPointer<TfrmNote> guard(note);
        note->close();
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(f->scalar("SELECT Minimized FROM Notes"), 1);

        // The row is already there, so the note is restored directly. The checks that follow do
        // not wait for the creation to finish: the text has to be out of reach from the start.
        note = TfrmNote::CreateRestoredNote(*f->context, id);
        QVERIFY(note);
        QVERIFY(note->isLocked());
        QVERIFY(note->thisNote().Minimized);
        QVERIFY(note->headerText().isEmpty());
        QVERIFY(!note->editor()->isEnabled());

        // A wrong password changes nothing.
        unlockWith(note, QStringLiteral("PW"));
        note->unlockFromTitle();
        QVERIFY(note->isLocked());
        QCOMPARE(f->data->run().LockedNoteCount.load(), 1);

        unlockWith(note, QStringLiteral("pw"));
        note->unlockFromTitle();
        QVERIFY(!note->isLocked());
        QCOMPARE(storedLock(id), QStringLiteral("0"));
        QCOMPARE(f->data->run().LockedNoteCount.load(), 0);
        // Unlocking expands the note again, clears the stored lock and lowers the count to 0.
        QVERIFY(!note->thisNote().Minimized);
        QVERIFY(note->editor()->isEnabled());
        QVERIFY(!noteFrame(note)->isPieceVisible(framePiece(QStringLiteral("imgLock"))));
        // The text has come through the lock, the restart and the unlock unchanged.
        QCOMPARE(note->editor()->toPlainText(), QStringLiteral("private words"));
    }

    void cancelledLockChangesNothing()
    {
        TfrmNote *note = openRow(
                { .id = QStringLiteral("2026010101010102"), .rect = QRect(100, 100, 250, 200) });
        // Escape goes to whichever widget has the focus, as a user's key press would.
        onDialog(note, [](QDialog *d) { QTest::keyClick(d->focusWidget(), Qt::Key_Escape); });
        note->runNoteCommand(TNoteCommand::Lock);
        QVERIFY(!note->isLocked());
        QVERIFY(!note->thisNote().Minimized);
        QCOMPARE(storedLock(note->uniqueId()), QStringLiteral("0"));
        QCOMPARE(f->data->run().LockedNoteCount.load(), 0);
    }

    void pinnedNoteLeavesTheTopWhileItsDialogIsOpen()
    {
        TfrmNote *note = openRow(
                { .id = QStringLiteral("2026010101010103"), .rect = QRect(100, 100, 250, 200) });
        note->pin();
        // The starting values are the opposite of what is expected, so the test fails if the
        // dialog never opens. Capturing them by reference works because the command returns only
        // after the dialog has closed.
        bool onTopDuringDialog = true;
        bool remindersHeld = false;
        bool registered = false;
        onDialog(note, [&](QDialog *d) {
            // The state is sampled while the dialog is open and checked afterwards, since being
            // pinned and holding reminders are both back to normal by then.
            registered = f->host.lockDialogs == QList<QWidget *> { d };
            onTopDuringDialog = note->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            remindersHeld = f->data->run().RemindersOnHold();
            d->reject();
        });
        note->runNoteCommand(TNoteCommand::Lock);
        QVERIFY(!onTopDuringDialog);
        QVERIFY(remindersHeld);
        // The program knew the dialog while it was open.
        QVERIFY(registered);
        // The host is told twice: the dialog itself when it opens and a null pointer when it
        // closes.
        QCOMPARE(f->host.lockDialogs.size(), 2);
        QCOMPARE(f->host.lockDialogs.last(), nullptr);
        QVERIFY(note->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!f->data->run().RemindersOnHold());
    }

    // Hiding all notes while a note asks for its password closes the dialog
    // and the note, and writes the note as it is.
    void closingTheNoteClosesItsDialog()
    {
        const QString digest = NoteLock::digest(QStringLiteral("pw"));
        TfrmNote *note = openRow({ .id = QStringLiteral("2026010101010104"),
                                   .rect = QRect(100, 100, 250, 200),
                                   .minimized = true,
                                   .lock = digest });
        QPointer<TfrmNote> guard(note);
        // Hides the note from inside its own dialog's event loop, so unlockFromTitle has to unwind
        // while its note is being closed.
        onDialog(note, [note](QDialog *) { note->noteHide(); });
        note->unlockFromTitle();
        // The note must not be used after the call above; only the guard may be asked. The checks
        // that follow go to the row by its literal id for the same reason.
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(storedLock(QStringLiteral("2026010101010104")), digest);
        QCOMPARE(f->scalar("SELECT WHandle FROM Notes"), 0);
    }

    void lockedRowsOpenCollapsed_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<bool>("minimized");
        // The row claims to be expanded, but the lock takes precedence and the note opens
        // collapsed.
        QTest::newRow("digest, row not minimized")
                << NoteLock::digest(QStringLiteral("pw")) << false;
        // A value that is no digest still locks the note, and so does one made of blanks. Damaged
        // lock data must not lay the text open.
        QTest::newRow("not a digest") << "garbage!" << true;
        QTest::newRow("blanks only") << "   " << true;
    }
    void lockedRowsOpenCollapsed()
    {
        QFETCH(QString, lock);
        QFETCH(bool, minimized);
        TfrmNote *note = openRow({ .id = QStringLiteral("2026010101010105"),
                                   .rect = QRect(100, 100, 250, 200),
                                   .minimized = minimized,
                                   .lock = lock });
        QVERIFY(note);
        QVERIFY(note->isLocked());
        QVERIFY(note->thisNote().Minimized);
        QCOMPARE(note->noteRect().height(), 20);
        QVERIFY(note->headerText().isEmpty());
        // No password opens a note whose value is not a digest of one.
        unlockWith(note, QString());
        note->unlockFromTitle();
        QCOMPARE(note->isLocked(), true);
    }

    void lockedCountStaysWithinBounds()
    {
        const QString id = f->addRow(
                { .id = QStringLiteral("2026010101010106"), .rect = QRect(10, 10, 200, 200) });
        // Already as many locked notes as there are notes: no more.
        f->data->run().LockedNoteCount = 1;
        QVERIFY(f->records->lockNoteRow(id, NoteLock::digest(QStringLiteral("a"))));
        // Locking would make it 2, but it stops at the single note there is.
        QCOMPARE(f->data->run().LockedNoteCount.load(), 1);
        QVERIFY(f->records->unlockNoteRow(id));
        QCOMPARE(f->data->run().LockedNoteCount.load(), 0);
        // Unlocking a row that is not locked still succeeds, but the count stays at 0 and does not
        // turn negative.
        QVERIFY(f->records->unlockNoteRow(id));
        QCOMPARE(f->data->run().LockedNoteCount.load(), 0);
        // A row that is gone is not written and counts nothing.
        QVERIFY(!f->records->lockNoteRow(QStringLiteral("nosuchnote"), QStringLiteral("AB")));
        QCOMPARE(f->data->run().LockedNoteCount.load(), 0);
    }
};

DD_TEST_MAIN(TestNoteLock)
#include "tst_note_lock.moc"
