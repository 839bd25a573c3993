/*
 * Checks the note search and the window around it on a database of eleven notes, built anew before
 * each test and thrown away after it. The search tests compare the identities found and count how
 * many stored forms, the rows of NoteRunTexts, a search had to make again. The window tests put a
 * search window on the same fixture and look at its scope list, the note windows it opens, the
 * messages caught by the scripted prompt and the hold on reminders. What a search finds depends on
 * runs, the stretches of text with one format, because a match must lie within a single run.
 */
#include "NoteFixture.h"
#include "TestMain.h"
#include "note/uNoteEditor.h"
#include "note/uNoteText.h"
#include "search/fSearch.h"
#include "search/uNoteSearch.h"
#include "store/uNoteRunTextsStore.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>

namespace {
// Notes of the small database, newest first by identity.
const QString Damaged = QStringLiteral("2026010100000012");
const QString Unicode = QStringLiteral("2026010100000011");
const QString Paragraphs = QStringLiteral("2026010100000010");
const QString Regex = QStringLiteral("2026010100000009");
const QString Empty = QStringLiteral("2026010100000007");
const QString Reminder = QStringLiteral("2026010100000006");
const QString LockedOther = QStringLiteral("2026010100000005");
const QString LockedPlan = QStringLiteral("2026010100000004");
const QString Split = QStringLiteral("2026010100000003");
const QString Shouting = QStringLiteral("2026010100000002");
const QString Quick = QStringLiteral("2026010100000001");
} // namespace

// Qt calls init and cleanup around each data row as well, so a test may delete notes or rename
// tables without putting them back.
class TestSearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<NoteFixture> f;

    // The text goes in by a plain UPDATE, without a stored form beside it, so the first search has
    // to derive one. A lock other than "0" puts the note in the Locked scope. A failed check here
    // leaves only this helper, with the test marked as failed.
    void addNote(const QString &id, int group, const QByteArray &data, bool hasTask = false,
                 const QString &lock = QStringLiteral("0"))
    {
        NoteFixture::Row row;
        row.id = id;
        row.group = group;
        row.hasTask = hasTask;
        row.lock = lock;
        row.rect = QRect(100, 100, 200, 150);
        f->addRow(row);
        QSqlQuery q(f->data->database());
        q.prepare("UPDATE Notes SET RVFData = ? WHERE UniqueID = ?");
        q.addBindValue(data);
        q.addBindValue(id);
        QVERIFY(q.exec());
    }

    // Makes a new search object each time, so a second call can reuse only what the first left in
    // the database. A search that fails gives "<error>", which keeps it apart from one that finds
    // nothing.
    QStringList find(const QString &text, TSearchScopeKind kind, int group = 0)
    {
        TNoteSearch search(f->data->connection(), f->data->run());
        const std::optional<QStringList> found = search.find(text, kind, group);
        return found ? *found : QStringList { QStringLiteral("<error>") };
    }

private slots:
    void init()
    {
        f = std::make_unique<NoteFixture>();
        addNote(Quick, 1, "<p>The quick brown fox</p>");
        addNote(Shouting, 2, "<p>SHOUTING WORDS</p>");
        // The bold "blue" and the plain "berry" look like one word but are two runs.
        addNote(Split, 1, "<p><b>blue</b>berry</p>");
        addNote(LockedPlan, 1, "<p>secret plan</p>", false, QStringLiteral("0123456789abcdef"));
        addNote(LockedOther, 2, "<p>other</p>", false, QStringLiteral("fedcba9876543210"));
        addNote(Reminder, 1, "<p>call mum</p>", true);
        // The array is empty but not null, so the note gets an empty text and not an SQL NULL.
        addNote(Empty, 1, QByteArray(""));
        addNote(Regex, 3, "<p>a.*b (regex) [x]+ \\d</p>");
        addNote(Paragraphs, 3, "<p>first</p><p>second</p>");
        addNote(Unicode, 3, "<p>Ärger über ÖL and ΣΊΣΥΦΟΣ</p>");
        // The length is given because the third byte is zero: without it the array would end after
        // two bytes and not hold all 13.
        addNote(Damaged, 3, QByteArray("\xff\xfe\x00<p\x01 broken", 13));
        QVERIFY(f->skins->groups().recountMembers());
    }
    // The note windows were opened with the fixture's context, so they have to go before the
    // fixture does. This also clears up after a test that failed halfway.
    void cleanup()
    {
        for (TfrmNote *note : openNoteWindows())
            delete note;
        f.reset();
    }

    void finds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("group");
        QTest::addColumn<QStringList>("expected");
        // The scope travels through the int column as a number, and finds() casts it back.
        const int all = int(TSearchScopeKind::AllNotes);
        QTest::newRow("capitals find small letters")
                << "QUICK" << all << 0 << QStringList { Quick };
        QTest::newRow("small letters find capitals")
                << "shouting" << all << 0 << QStringList { Shouting };
        QTest::newRow("folding beyond ASCII")
                << "ärger ÜBER öl" << all << 0 << QStringList { Unicode };
        // The search text ends in the small final sigma, while the capital at the end of the
        // note's word folds to the ordinary small one. Both must fold to the same letter for a
        // match.
        QTest::newRow("final sigma folds") << "σίσυφος" << all << 0 << QStringList { Unicode };
        // No run holds the whole word: one ends after "blue" and the next begins with "berry".
        QTest::newRow("word split between bold and plain")
                << "blueberry" << all << 0 << QStringList {};
        QTest::newRow("one run of the split word") << "BERRY" << all << 0 << QStringList { Split };
        QTest::newRow("across two paragraphs") << "firstsecond" << all << 0 << QStringList {};
        // Brackets, star, plus and backslash must be found just as they are typed.
        QTest::newRow("regular-expression characters are literal")
                << "a.*b (regex) [x]+ \\d" << all << 0 << QStringList { Regex };
        QTest::newRow("a dot is not a wildcard") << "a.*c" << all << 0 << QStringList {};
        QTest::newRow("10,000 characters") << QString(10000, u'q') << all << 0 << QStringList {};
        // Without a text the scope alone decides. The identity ending in 05 is newer than the one
        // ending in 04, so LockedOther comes first.
        QTest::newRow("empty text, Locked") << "" << int(TSearchScopeKind::Locked) << 0
                                            << QStringList { LockedOther, LockedPlan };
        QTest::newRow("locked text is searched")
                << "plan" << int(TSearchScopeKind::Locked) << 0 << QStringList { LockedPlan };
        QTest::newRow("With reminder finds only HasTask notes")
                << "" << int(TSearchScopeKind::WithReminder) << 0 << QStringList { Reminder };
        // Scope and text must both fit: a note with "quick" exists, but it has no reminder.
        QTest::newRow("With reminder, text elsewhere")
                << "quick" << int(TSearchScopeKind::WithReminder) << 0 << QStringList {};
        // A locked note is found through its group like the others there.
        QTest::newRow("group scope")
                << "" << int(TSearchScopeKind::Group) << 2 << QStringList { LockedOther, Shouting };
        // Group 1 has five notes; the one without text is left out and the other four come by
        // falling identity.
        QTest::newRow("empty text skips the empty note, newest first")
                << "" << int(TSearchScopeKind::Group) << 1
                << QStringList { Reminder, LockedPlan, Split, Quick };
        // The damaged note has the highest identity, so it heads the newest-first order, and the
        // search still has to reach the oldest note.
        QTest::newRow("damaged text does not stop the search")
                << "fox" << all << 0 << QStringList { Quick };
    }
    // Each data row starts on a new database, so the first call finds no stored forms at all.
    void finds()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(int, group);
        QFETCH(QStringList, expected);
        // The first search makes the stored forms, the second reads them:
        // both must agree.
        QCOMPARE(find(text, TSearchScopeKind(kind), group), expected);
        QCOMPARE(find(text, TSearchScopeKind(kind), group), expected);
    }

    void storedFormFollowsTheText()
    {
        // One object is kept for the whole test because its count tells of its own last search.
        // Forms made by the find() helper, which uses objects of its own, do not show in it.
        TNoteSearch search(f->data->connection(), f->data->run());
        QVERIFY(search.find(QStringLiteral("x"), TSearchScopeKind::AllNotes));
        // All eleven notes get a form, the empty and the damaged one among them. The 0 after the
        // second search shows that these two are not derived again each time.
        QCOMPARE(search.rebuiltLastTime(), 11);
        QVERIFY(search.find(QStringLiteral("x"), TSearchScopeKind::AllNotes));
        QCOMPARE(search.rebuiltLastTime(), 0);

        // A text written without its form (another writer, an older
        // program) drops the stale form; the next search makes it again.
        QVERIFY(f->records->saveNoteText(Quick, "<p>slow green turtle</p>"));
        // This search meets the note without its form and makes it from the new text, so the old
        // word must be gone.
        QCOMPARE(find(QStringLiteral("quick"), TSearchScopeKind::AllNotes), QStringList {});
        QCOMPARE(find(QStringLiteral("TURTLE"), TSearchScopeKind::AllNotes), QStringList { Quick });

        // Written with its form: nothing to make again.
        QTextDocument doc;
        doc.setHtml(QStringLiteral("<p>lazy <i>dog</i></p>"));
        // Text and form come from the same document and are saved in one call, so the next search
        // has nothing to derive.
        QVERIFY(f->records->saveNoteText(Quick, NoteText::save(doc), NoteText::runTexts(doc)));
        QVERIFY(search.find(QStringLiteral("dog"), TSearchScopeKind::AllNotes));
        QCOMPARE(search.rebuiltLastTime(), 0);
        // "lazy " is plain and "dog" italic, so the two words together lie in no single run.
        QCOMPARE(*search.find(QStringLiteral("lazy dog"), TSearchScopeKind::AllNotes),
                 QStringList {});

        // A note window saves the form of its text with the text.
        auto *note = dynamic_cast<TfrmNote *>(NoteWindows::openRestored(*f->context, Regex));
        QVERIFY(note);
        note->editor()->setPlainText(QStringLiteral("typed into the window"));
        note->noteSave();
        // Capitals still find the typed small letters, so the form written by the window is folded
        // as the search needs it.
        QVERIFY(search.find(QStringLiteral("INTO THE"), TSearchScopeKind::AllNotes));
        QCOMPARE(search.rebuiltLastTime(), 0);
        QCOMPARE(*search.find(QStringLiteral("INTO THE"), TSearchScopeKind::AllNotes),
                 QStringList { Regex });

        // A form made by another derivation counts as missing.
        f->exec(QStringLiteral("UPDATE NoteRunTexts SET Format = 99 WHERE UniqueID = '%1'")
                        .arg(Split));
        QVERIFY(search.find(QStringLiteral("x"), TSearchScopeKind::AllNotes));
        // Only one row was given the other format number; the forms of the other notes are used as
        // they are.
        QCOMPARE(search.rebuiltLastTime(), 1);

        // A deleted note takes its form along.
        QVERIFY(f->records->deleteNoteRow(Split));
        // The search just before made this form again, so there was a row for the deletion to take
        // along.
        QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM NoteRunTexts WHERE UniqueID = '%1'")
                                   .arg(Split)),
                 0);
    }

    // The form a note writes from its open editor is the one the search
    // would make from the stored text.
    void formOfOpenNoteMatchesStoredText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::newRow("plain") << "<p>one line</p>";
        QTest::newRow("mixed formatting")
                << "<p>a <b>bold</b> and <i>italic <u>under</u></i> end</p><p>next</p>";
        // A picture takes the place of one character in a Qt document, the object replacement
        // character, which must not get into the text that is searched.
        QTest::newRow("picture between words")
                << "<p>before<img src=\"data:image/png;base64,iVBORw0KGgo=\"/>after</p>";
        // A list item and two table cells check that text in nested blocks is gathered in the same
        // way from both sides.
        QTest::newRow("list and table") << "<ul><li>item one</li></ul><table><tr><td>cell "
                                           "a</td><td>cell b</td></tr></table>";
        QTest::newRow("link") << "<p>see <a href=\"https://example.org\">example</a> now</p>";
    }
    void formOfOpenNoteMatchesStoredText()
    {
        QFETCH(QString, html);
        QTextDocument live;
        live.setHtml(html);
        // The live document is saved first and the form derived from those bytes. If the two run
        // lists differed, a note could be found before its form was made again and not after, or
        // the other way round.
        const QByteArray stored = NoteText::save(live);
        QCOMPARE(NoteText::runTextsOf(stored).runs, NoteText::runTexts(live).runs);
        // The runs are joined so that one look covers them all.
        QVERIFY(!NoteText::runs(live).join(QString()).contains(QChar::ObjectReplacementCharacter));
    }

    // --- The window ---------------------------------------------------------

    void scopeListHasCountsAndOnlyGroupsWithNotes()
    {
        // These two counts come from the run state and are set by hand here; they match the one
        // reminder note and the two locked ones that init adds.
        f->data->run().TaskNoteCount = 1;
        f->data->run().LockedNoteCount = 2;
        // The last argument tells the window the current group, here 2.
        TfrmSearch search(f->data->dialogContext(), *f->context, f->prompt, [] { return 2; });
        search.show();
        QStringList captions;
        for (const TSearchScope &scope : search.scopeList())
            captions << scope.caption;
        // The three fixed scopes come first, and the groups follow from the fourth place on.
        QCOMPARE(captions.mid(0, 3),
                 (QStringList { "All notes (11)", "With reminder (1)", "Locked (2)" }));
        // Groups 1, 2 and 3 have notes; the other shipped groups have none.
        QStringList groups;
        for (const TSearchScope &scope : search.scopeList().mid(3))
            groups << QString::number(scope.value);
        QCOMPARE(groups, (QStringList { "1", "2", "3" }));
        // The Control Panel's group is preselected.
        QCOMPARE(search.selectedScope().value, 2);
        // The window is hidden before the count changes, so the mark can be seen before the next
        // show clears it.
        search.hide();

        // A count that changes marks the list; it is rebuilt when shown.
        QVERIFY(!search.scopesStale());
        // Only the count of group 4 goes up from none, with no note added; that alone is enough to
        // bring the group into the list.
        f->records->AdjustGroupMemberCount(4, +1);
        QVERIFY(search.scopesStale());
        search.show();
        QVERIFY(!search.scopesStale());
        // Three fixed scopes and the groups 1 to 4.
        QCOMPARE(search.scopeList().size(), 7);
    }

    void noCurrentGroupSelectsTheFirstScope()
    {
        // No listed group has the number 42, so the selection has to fall back to the first entry.
        TfrmSearch search(f->data->dialogContext(), *f->context, f->prompt, [] { return 42; });
        search.show();
        QCOMPARE(search.selectedScope().kind, TSearchScopeKind::AllNotes);
    }

    void matchesComeOnScreen()
    {
        // One of the notes to be found is open beforehand, to show that the search brings up its
        // window again and does not create another.
        INoteWindow *open = NoteWindows::openRestored(*f->context, Quick);
        QVERIFY(open);
        TfrmSearch search(f->data->dialogContext(), *f->context, f->prompt, [] { return 0; });
        search.show();
        // Showing the search window is enough to hold the reminders, before anything is searched.
        QVERIFY(f->data->run().RemindersOnHold());
        // "o" is in the quick fox (open), in shouting words and in other
        // (closed), not in the reminder's text.
        search.findTextBox()->setText(QStringLiteral("  O  "));
        QVERIFY(search.selectScope(1000));
        QTest::keyClick(search.findTextBox(), Qt::Key_Return);
        // The blanks around the text were cut off before the search, and the box shows the text as
        // it was used.
        QCOMPARE(search.findTextBox()->text(), QStringLiteral("O"));

        QStringList shown;
        for (TfrmNote *note : openNoteWindows())
            shown << note->uniqueId();
        shown.sort();
        // The open note is the same window, not a second one.
        QCOMPARE(shown.count(Quick), 1);
        QCOMPARE(NoteRegistry::findNote(Quick), open);
        // Only some of the matches are checked by name: "second" in another note holds an "o" too,
        // so the list is not compared as a whole.
        QVERIFY(shown.contains(Shouting));
        QVERIFY(shown.contains(LockedOther));
        QVERIFY(!shown.contains(Reminder));
        // After a search with matches the window hides itself and gives up its hold, and no
        // message appears.
        QVERIFY(!search.isVisible());
        QVERIFY(!f->data->run().RemindersOnHold());
        QCOMPARE(f->prompt.log.size(), 0);
    }

    void noMatchTellsAndStays()
    {
        TfrmSearch search(f->data->dialogContext(), *f->context, f->prompt, [] { return 0; });
        search.show();
        search.findTextBox()->setText(QStringLiteral("nowhere to be found"));
        search.btnShowClick();
        // Finding nothing is a notice and not a warning; a search that fails must be told apart
        // from it.
        QCOMPARE(f->prompt.count(ScriptedPrompt::Kind::Notice), 1);
        QCOMPARE(f->prompt.log[0].caption, QStringLiteral("Search results"));
        QCOMPARE(f->prompt.log[0].text, QStringLiteral("No notes found"));
        // The window stays open with its hold, so the text can be changed and tried again.
        QVERIFY(search.isVisible());
        QVERIFY(openNoteWindows().isEmpty());

        // Esc hides the window and lets the reminders go.
        QVERIFY(f->data->run().RemindersOnHold());
        QTest::keyClick(&search, Qt::Key_Escape);
        QVERIFY(!search.isVisible());
        QVERIFY(!f->data->run().RemindersOnHold());
    }

    // A search that could not read the notes says so; it never claims that
    // no note holds the text.
    void failedReadSaysTheSearchFailed()
    {
        TfrmSearch search(f->data->dialogContext(), *f->context, f->prompt, [] { return 0; });
        search.show();
        // With its table renamed, reading the stored forms fails although the notes themselves are
        // still there, and "quick" would otherwise be found.
        f->exec(QStringLiteral("ALTER TABLE NoteRunTexts RENAME TO Elsewhere"));
        search.findTextBox()->setText(QStringLiteral("quick"));
        search.btnShowClick();
        // One message in all, so the warning must not be followed by "No notes found".
        QCOMPARE(f->prompt.log.size(), 1);
        QCOMPARE(f->prompt.count(ScriptedPrompt::Kind::Warning), 1);
        QCOMPARE(f->prompt.log[0].caption, QStringLiteral("Search results"));
        QCOMPARE(f->prompt.log[0].text,
                 QStringLiteral("The search failed: the notes could not be read."));
        QVERIFY(search.isVisible());
        QVERIFY(openNoteWindows().isEmpty());
    }
};

DD_TEST_MAIN(TestSearch)
#include "tst_search_notes.moc"
