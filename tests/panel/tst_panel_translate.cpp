// The language list of the settings dialog, new languages and the
// translation editor, against real language files and a real database.

#include "ProgramData.h"
#include "PanelFixture.h"
#include "TestMain.h"
#include "files/uSettings.h"
#include "i18n/uLanguage.h"
#include "i18n/uLanguageFile.h"
#include "i18n/uNewLanguage.h"
#include "i18n/uTranslation.h"
#include "panel/fProgramSettings.h"
#include "panel/fTranslate.h"
#include "store/uLanguagesStore.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(content) == content.size();
}

// A file that can't be opened reads as empty, so a missing file and an empty one look alike here.
// A test to which that matters has to ask QFileInfo::exists as well, as
// unwritableFileIsReportedAndKeptInMemory does.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parses the file from disk anew on each call. The checks therefore see what was really written,
// not what the editor or the active language still holds in memory.
TLanguageFile readLanguage(const QString &path)
{
    TLanguageFile file;
    file.load(path);
    return file;
}

// The keys stand out of order on purpose: by English text the captions rows become alpha, Beta,
// Same, and the zeta rows a=b]c, Zed. Alpha coming before Beta also shows that case doesn't decide
// the order, since in byte order the capital B would win. The zeta section has no Description, and
// KEY_ODD carries the characters that separate keys and sections. Row numbers in the tests below
// rest on this text.
const QByteArray ReferenceText = "[General]\nType=QZ7 DUDODIREDUR LANGUAGE FILE\nLanguageID=1\n"
                                 "LanguageName=English\n\n"
                                 "[captions]\nDescription=Captions\nCPT_B=Beta\nCPT_A=alpha\n"
                                 "CPT_EQ=Same\n\n"
                                 "[zeta]\nKEY_Z=Zed\nKEY_ODD=a=b]c\n";
// Differs from the reference in the ways the tests need: CPT_A is missing, CPT_EQ equals the
// English, and CPT_ONLYHERE has no English counterpart. The id 7 and the name Old are not the 9
// and Testisch passed to load(), so that a rewritten header can be told from an untouched one.
const QByteArray EditedText = "[General]\nType=QZ7 DUDODIREDUR LANGUAGE FILE\nLanguageID=7\n"
                              "LanguageName=Old\n\n"
                              "[captions]\nCPT_B=Bêta\nCPT_EQ=Same\nCPT_ONLYHERE=keep me\n";

// A settings profile whose user language folder holds the shipped English
// file and a small German one, listed in the Languages table.
struct LanguageProfile
{
    PanelFixture f;
    QString english;
    QString german;

    // The folders and both files have to exist before LoadLanguages is called at the end. English
    // gets id 1 and German id 2, which is why the tests expect the first new language to be 3.
    LanguageProfile()
    {
        // A reference, so the changed ProgramFolder lands in the fixture's own data, where the
        // dialog looks later.
        TFilesAndPaths &paths = f.data->FilesAndPaths;
        // A program folder of its own, so that a "development.txt" stays here.
        paths.ProgramFolder = f.env.root() + u"/program/"_s;
        QDir().mkpath(paths.ProgramFolder);
        english = paths.LanguagesFolder + u"english.ini"_s;
        german = paths.LanguagesFolder + u"deutsch.ini"_s;
        // The shipped file is copied and never opened for writing itself. That matters because a
        // text missing from the active language is written back into its file.
        writeFile(english, readFile(QStringLiteral(DD_SOURCE_DIR "/data/Languages/english.ini")));
        writeFile(german,
                  "[General]\nType=QZ7 DUDODIREDUR LANGUAGE FILE\nLanguageID=2\n"
                  "LanguageName=Deutsch\n\n[buttons]\nDescription=Buttons\n"
                  "BTN_TRAY_CREATENEWNOTE=Neue Notiz\n");
        LoadLanguages(f.data->connection(), paths, 1);
    }
    // The active language is shared by the whole process, so without this the next test would
    // start with this profile's texts. The body runs before the member f is destroyed, thus while
    // the folder with the language files still belongs to the fixture.
    ~LanguageProfile() { ReleaseActiveLanguage(); }
};

// The editor on the small reference and edited files, in a temporary folder.
struct EditorSetup
{
    // Members are destroyed in reverse order, so the environment, declared first, outlives the
    // program data. The constructor body also relies on it being ready before ComputePaths runs.
    TestEnvironment env;
    ScriptedPrompt prompt;
    std::unique_ptr<TProgramData> data;
    QString reference;
    QString edited;
    QString desktop;
    // A QPointer turns null if the editor is deleted elsewhere, and then the delete in the
    // destructor does nothing.
    QPointer<TfrmTranslate> editor;

    // Without a desktop the path stays empty, which is how the editor learns that there is nowhere
    // to put a copy. Both files must be written before load(), and the window must be shown
    // because the closing tests judge the outcome by isVisible().
    explicit EditorSetup(bool withDesktop = true)
    {
        data = std::make_unique<TProgramData>(ComputePaths(QStringLiteral(DD_BIN_DIR "/")));
        reference = env.root() + u"/langs/english.ini"_s;
        edited = env.root() + u"/langs/testisch.ini"_s;
        desktop = withDesktop ? env.root() + u"/desktop"_s : QString();
        writeFile(reference, ReferenceText);
        writeFile(edited, EditedText);
        if (withDesktop)
            QDir().mkpath(desktop);
        editor = new TfrmTranslate(data->colourThemes(), prompt, desktop);
        editor->load(reference, edited, 9, u"Testisch"_s);
        editor->show();
    }
    // Some tests make the edited file the active language, so it is released here for the next
    // test. The editor is deleted in the body because it was given the prompt and the colour
    // themes, which are members and go away right after it.
    ~EditorSetup()
    {
        ReleaseActiveLanguage();
        delete editor.data();
    }

    // Looks a phrase up by section and key in what the editor holds in memory, so it shows stored
    // texts, not what is merely typed in the box. The reference points into the editor's own data
    // and should not be kept across a new load().
    const TTranslationPhrase &phrase(const QString &section, const QString &key) const
    {
        for (const TTranslationCategory &c : editor->translation().categories()) {
            for (const TTranslationPhrase &p : c.phrases) {
                if (c.section == section && p.key == key)
                    return p;
            }
        }
        // Static because a reference is returned and a local object would be gone by then. An
        // unknown section or key gives this empty phrase, so a misspelt key fails when a text is
        // expected but would pass when an empty one is.
        static TTranslationPhrase none;
        return none;
    }
    // Reads the model the grid displays, so rows are in sorted order and not in the order of the
    // file. Column 0 is the English text, column 1 the translation.
    QString gridText(int row, int column) const
    {
        QAbstractItemModel *m = editor->cxGridLangVariables->model();
        return m->data(m->index(row, column)).toString();
    }
};

} // namespace

// The tests of the editor mostly build an EditorSetup, those of the dialog a LanguageProfile with
// a SettingsSetup on top, and those that create files a LanguageProfile alone. The setups live on
// the test's stack, so what carries over from one test to the next is process-wide state: the
// active language and the environment variables.
class TestTranslate : public QObject
{
    Q_OBJECT

private slots:
    // --- New languages -------------------------------------------------------

    void newLanguageName_data()
    {
        // Qt Test runs the slot of the same name without _data once for each row added here, and
        // QFETCH there must use these column names and types.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("capitals and blanks") << u"  GERMAN  "_s << u"German"_s;
        QTest::newRow("mixed case") << u"gErMaN"_s << u"German"_s;
        // The whole name is lowered, but just a first letter from a to z is raised again: GERMAN
        // becomes german and then German, while ÉLAN stays at élan.
        QTest::newRow("first letter outside a-z keeps lower case") << u"ÉLAN"_s << u"élan"_s;
        QTest::newRow("Japanese") << u"日本語"_s << u"日本語"_s;
        QTest::newRow("Greek") << u"Ελληνικά"_s << u"ελληνικά"_s;
        // A name of blanks is trimmed to nothing. The dialog test below shows that such a name
        // creates no language.
        QTest::newRow("blank") << u"   "_s << QString();
    }
    void newLanguageName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QCOMPARE(NewLanguageName(typed), name);
    }

    void newLanguageFiles_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("capitals") << u" SVENSKA "_s << u"Svenska"_s << u"Svenska.ini"_s;
        QTest::newRow("Japanese") << u"日本語"_s << u"日本語"_s << u"日本語.ini"_s;
        QTest::newRow("Greek") << u"Ελληνικά"_s << u"ελληνικά"_s << u"ελληνικά.ini"_s;
        // The name keeps its slash, while the file name gets an underscore in its place. The
        // result is a plain file called .._up.ini inside the language folder instead of up.ini in
        // the folder above.
        QTest::newRow("slash stays out of the path") << u"../up"_s << u"../up"_s << u".._up.ini"_s;
    }
    void newLanguageFiles()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QString, file);
        LanguageProfile p;
        const QString folder = p.f.data->FilesAndPaths.LanguagesFolder;
        const TNewLanguageResult r = CreateNewLanguage(p.f.data->connection(), folder, typed);
        QCOMPARE(r.outcome, TNewLanguageResult::Created);
        QCOMPARE(r.name, name);
        // The full path is compared, so a file made in another folder fails even when its name is
        // right.
        QCOMPARE(r.fileName, QDir(folder).filePath(file));
        QVERIFY(QFileInfo(r.fileName).isFile());
        // Found again at the next start, under the name as typed.
        const QList<TLanguageInfo> scanned = ScanLanguageFiles(folder);
        // The scan is given the folder and no database, so name and id must come from the new file
        // itself. The id is 3 because the profile already uses 1 and 2.
        QVERIFY(std::any_of(scanned.begin(), scanned.end(), [&](const TLanguageInfo &l) {
            return l.name == name && l.id == 3 && l.fileName == r.fileName;
        }));
    }

    void sameNameGetsNumberAndOwnId()
    {
        LanguageProfile p;
        const QString folder = p.f.data->FilesAndPaths.LanguagesFolder;
        const TNewLanguageResult first =
                CreateNewLanguage(p.f.data->connection(), folder, u"Dutch"_s);
        // Trimmed and recased this is Dutch again, and Dutch.ini exists by now, so the number 2 is
        // appended. It goes into the name inside the file and the database as well as into the
        // file name, which keeps the two languages apart in the list.
        const TNewLanguageResult second =
                CreateNewLanguage(p.f.data->connection(), folder, u"  DUTCH "_s);
        QCOMPARE(first.fileName, folder + u"Dutch.ini"_s);
        QCOMPARE(second.fileName, folder + u"Dutch2.ini"_s);
        QCOMPARE(second.name, u"Dutch2"_s);
        QCOMPARE(first.id, 3);
        QCOMPARE(second.id, 4);
        QCOMPARE(readLanguage(first.fileName).value(u"General"_s, u"LanguageID"_s), u"3"_s);
        QCOMPARE(readLanguage(second.fileName).value(u"General"_s, u"LanguageID"_s), u"4"_s);
        QCOMPARE(readLanguage(second.fileName).value(u"General"_s, u"LanguageName"_s), u"Dutch2"_s);
        // A copy of English otherwise.
        QCOMPARE(readLanguage(second.fileName).value(u"buttons"_s, u"BTN_SAVE"_s), u"Save"_s);
        const QList<TLanguagesStore::Entry> rows = TLanguagesStore(p.f.data->connection()).all();
        // English and German from the profile, then the two made here.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.last().name, u"Dutch2"_s);
    }

    void everyNumberTakenOverwritesNothing()
    {
        LanguageProfile p;
        const QString folder = p.f.data->FilesAndPaths.LanguagesFolder;
        QVERIFY(writeFile(folder + u"Dutch.ini"_s, "mine"));
        // The names run from Dutch.ini over Dutch2.ini to Dutch101.ini, since LastNumber is 101:
        // the checks below need a file 101 and no file 102. Each file has its own content, so an
        // overwritten one would give itself away.
        for (int n = 2; n <= NewLanguage::LastNumber; ++n)
            QVERIFY(writeFile(folder + u"Dutch%1.ini"_s.arg(n), "mine " + QByteArray::number(n)));
        const TNewLanguageResult r = CreateNewLanguage(p.f.data->connection(), folder, u"dutch"_s);
        QCOMPARE(r.outcome, TNewLanguageResult::NameTaken);
        QCOMPARE(readFile(folder + u"Dutch.ini"_s), QByteArray("mine"));
        QCOMPARE(readFile(folder + u"Dutch101.ini"_s), QByteArray("mine 101"));
        QVERIFY(!QFileInfo::exists(folder + u"Dutch102.ini"_s));
        // The two languages of the profile are still the whole table, so the refused name left no
        // row behind.
        QCOMPARE(TLanguagesStore(p.f.data->connection()).all().size(), 2);
    }

    // --- Editor contents ------------------------------------------------------

    void categoriesAndPhrasesFromEnglish()
    {
        EditorSetup s;
        const TTranslation &t = s.editor->translation();
        QCOMPARE(t.categories().size(), 2); // [General] is no category
        // The captions section is the second one of the reference file. Its id is 2 although
        // [General] yields no category, so ids and positions in the category list differ.
        QCOMPARE(t.categories().at(0).sectionId, 2);
        QCOMPARE(t.categories().at(1).description, u"no description"_s);
        QAbstractItemModel *sections = s.editor->cxGridLangSections->model();
        QCOMPARE(sections->data(sections->index(0, 0)).toString(), u"Captions"_s);
        QCOMPARE(sections->data(sections->index(1, 0)).toString(), u"no description"_s);
        // Description is no phrase; sorted by the English text.
        QCOMPARE(s.editor->cxGridLangVariables->model()->rowCount(), 3);
        QCOMPARE(s.gridText(0, 0), u"alpha"_s);
        QCOMPARE(s.gridText(1, 0), u"Beta"_s);
        QCOMPARE(s.gridText(1, 1), u"Bêta"_s);
        // CPT_A is missing from the edited file and shows as an empty translation.
        QCOMPARE(s.gridText(0, 1), QString());
        QCOMPARE(s.editor->edtOrigvalue->text(), u"alpha"_s);
        // Moving to the zeta category refills the phrase grid, and a=b]c sorts before Zed.
        s.editor->focusCategoryRow(1);
        QCOMPARE(s.gridText(0, 0), u"a=b]c"_s);
        // Loading names the edited language in its file.
        const TLanguageFile edited = readLanguage(s.edited);
        QCOMPARE(edited.value(u"General"_s, u"LanguageID"_s), u"9"_s);
        QCOMPARE(edited.value(u"General"_s, u"LanguageName"_s), u"Testisch"_s);
        QCOMPARE(s.editor->windowTitle(), u"Program language translation (Testisch)"_s);
        // Loading has just rewritten id and name in the file, yet that doesn't count as an unsaved
        // change of the user.
        QVERIFY(!s.editor->btnSave->isEnabled());
        QVERIFY(s.editor->minimumSize().width() >= 400 && s.editor->minimumSize().height() >= 300);
    }

    void highlighting_data()
    {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("translation");
        QTest::addColumn<bool>("highlighted");
        QTest::newRow("untranslated") << u"Beta"_s << QString() << true;
        QTest::newRow("same text") << u"Same"_s << u"Same"_s << true;
        // A phrase without English text is marked even though it has a translation.
        QTest::newRow("no English") << QString() << u"x"_s << true;
        QTest::newRow("translated") << u"Beta"_s << u"Bêta"_s << false;
        // The comparison heeds case, so beta for Beta passes as a real translation.
        QTest::newRow("case differs") << u"Beta"_s << u"beta"_s << false;
    }
    void highlighting()
    {
        QFETCH(QString, english);
        QFETCH(QString, translation);
        QFETCH(bool, highlighted);
        // The braces build a phrase from key, English text and translation. The rule is a static
        // function, so no editor is needed to test it.
        QCOMPARE(TTranslation::needsTranslation({ u"K"_s, english, translation }), highlighted);
    }

    void gridPaintsUntranslatedAndBoldensFocusedRow()
    {
        EditorSetup s;
        QAbstractItemModel *m = s.editor->cxGridLangVariables->model();
        auto background = [&](int row) { return m->data(m->index(row, 0), Qt::BackgroundRole); };
        QCOMPARE(background(0).value<QColor>(), QColor(249, 249, 190)); // alpha: empty
        // An invalid variant means the row sets no colour of its own and the view paints its
        // normal background.
        QVERIFY(!background(1).isValid()); // Beta: Bêta
        QCOMPARE(background(2).value<QColor>(), QColor(249, 249, 190)); // Same = Same
        // Column 1 is asked here and column 0 after the move, so that bold type is seen to cover
        // the row and not a single cell. Row 0 has to lose it again when row 2 gets the focus.
        QVERIFY(m->data(m->index(0, 1), Qt::FontRole).value<QFont>().bold());
        s.editor->focusPhraseRow(2);
        QVERIFY(!m->data(m->index(0, 1), Qt::FontRole).value<QFont>().bold());
        QVERIFY(m->data(m->index(2, 0), Qt::FontRole).value<QFont>().bold());
    }

    // --- Typing ----------------------------------------------------------------

    void enterStoresTrimmedAndMovesOnArrowsDoNot()
    {
        // After loading, the first row is focused, so the typed text belongs to CPT_A with the
        // English text alpha.
        EditorSetup s;
        QLineEdit *box = s.editor->edtCustomValue;
        QTest::keyClicks(box, u"  Alpha  "_s);
        // Typing alone makes the translation unsaved; Enter isn't needed for that.
        QVERIFY(s.editor->btnSave->isEnabled());
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(s.phrase(u"captions"_s, u"CPT_A"_s).translation, u"Alpha"_s);
        // Enter has stored the text and gone on from alpha to Beta, and the box now holds that
        // row's translation.
        QCOMPARE(s.editor->edtOrigvalue->text(), u"Beta"_s);
        QCOMPARE(box->text(), u"Bêta"_s);

        // Typed, then left with Down: not stored, and not saved later.
        box->clear();
        QTest::keyClicks(box, u"Vita"_s);
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(s.phrase(u"captions"_s, u"CPT_B"_s).translation, u"Bêta"_s);
        QCOMPARE(s.editor->edtOrigvalue->text(), u"Same"_s);
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->text(), u"Bêta"_s);
        // Still enabled because of the stored Alpha, not because of the dropped Vita.
        QVERIFY(s.editor->btnSave->isEnabled());
        s.editor->btnSaveClick();
        QCOMPARE(readLanguage(s.edited).value(u"captions"_s, u"CPT_B"_s), u"Bêta"_s);
        QCOMPARE(readLanguage(s.edited).value(u"captions"_s, u"CPT_A"_s), u"Alpha"_s);
    }

    // --- Saving ---------------------------------------------------------------

    void saveWritesEveryPhraseAndKeepsTheRest()
    {
        EditorSetup s;
        QTest::keyClicks(s.editor->edtCustomValue, u"Alfa"_s);
        // Enter was never pressed: saving takes over the text still in the box, unlike moving away
        // with an arrow key.
        s.editor->btnSaveClick();
        QCOMPARE(s.prompt.log.size(), 1);
        QCOMPARE(s.prompt.log.first().caption, u"Success"_s);
        QCOMPARE(s.prompt.log.first().text, u"Language translation saved"_s);
        QVERIFY(!s.editor->btnSave->isEnabled());
        const TLanguageFile file = readLanguage(s.edited);
        QCOMPARE(file.value(u"captions"_s, u"CPT_A"_s), u"Alfa"_s);
        QVERIFY(file.hasKey(u"zeta"_s, u"KEY_ODD"_s)); // written empty
        QCOMPARE(file.value(u"zeta"_s, u"KEY_ODD"_s), QString());
        // The key isn't in the reference and so is no phrase of the editor. It survives because
        // saving changes the existing file instead of building it from the phrases.
        QCOMPARE(file.value(u"captions"_s, u"CPT_ONLYHERE"_s), u"keep me"_s);
        // Looks at the raw bytes, as an empty value and a missing key could both come back as an
        // empty text.
        QVERIFY(readFile(s.edited).contains("KEY_Z=\n"));
        QVERIFY(!file.hasKey(u"zeta"_s, u"Description"_s));
    }

    void valuesWithSeparatorsAndLongTextsRoundTrip()
    {
        EditorSetup s;
        const QString odd = u"x=y]z [w]"_s;
        // Two hundred and fifty letters that take two bytes each in UTF-8, so 500 bytes in the
        // file.
        const QString longText = QString(250, u'ü');
        s.editor->focusCategoryRow(1);
        s.editor->edtCustomValue->setText(odd);
        // setText() clears the modified flag of a QLineEdit, so it is set by hand to make the text
        // count as typed. The first Enter stores the odd text for KEY_ODD and moves on to KEY_Z,
        // which takes the long one.
        s.editor->edtCustomValue->setModified(true);
        QTest::keyClick(s.editor->edtCustomValue, Qt::Key_Return);
        s.editor->edtCustomValue->setText(longText);
        s.editor->edtCustomValue->setModified(true);
        QTest::keyClick(s.editor->edtCustomValue, Qt::Key_Return);
        s.editor->btnSaveClick();
        // A second editor reads the file again, so the texts must have survived writing and
        // parsing, not just memory.
        TfrmTranslate again(s.data->colourThemes(), s.prompt, QString());
        QVERIFY(again.load(s.reference, s.edited, 9, u"Testisch"_s));
        // The phrase list keeps the order of the reference file, KEY_Z before KEY_ODD, while the
        // grid showed them the other way round. Hence index 1 for the text entered first.
        QCOMPARE(again.translation().categories().at(1).phrases.at(1).translation, odd);
        QCOMPARE(again.translation().categories().at(1).phrases.at(0).translation, longText);
    }

    void unwritableFileIsReportedAndKeptInMemory_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("read-only") << false;
        QTest::newRow("deleted") << true;
    }
    void unwritableFileIsReportedAndKeptInMemory()
    {
        QFETCH(bool, deleted);
        EditorSetup s;
        QTest::keyClicks(s.editor->edtCustomValue, u"Alfa"_s);
        if (deleted)
            QVERIFY(QFile::remove(s.edited));
        else
            QVERIFY(QFile::setPermissions(s.edited, QFileDevice::ReadOwner));
        // Empty when the file was deleted. Together with the exists check below, that shows a
        // failed save doesn't create the file anew.
        const QByteArray before = readFile(s.edited);
        s.editor->btnSaveClick();
        QCOMPARE(s.prompt.count(ScriptedPrompt::Kind::Error), 1);
        QCOMPARE(s.prompt.log.last().text, u"An error occured while saving language"_s);
        QCOMPARE(readFile(s.edited), before);
        QCOMPARE(QFileInfo::exists(s.edited), !deleted);
        // The change is still unsaved, so the user can try again once the file can be written.
        QVERIFY(s.editor->btnSave->isEnabled());
        QCOMPARE(s.phrase(u"captions"_s, u"CPT_A"_s).translation, u"Alfa"_s);
        // Close with Yes: the failed save keeps the editor open.
        s.prompt.threeWayAnswers = { TPromptAnswer::Yes };
        s.editor->btnCloseClick();
        QVERIFY(s.editor->isVisible());
        QFile::setPermissions(s.edited, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void desktopCopyHoldsOnlyPhrases()
    {
        EditorSetup s;
        QVERIFY(s.editor->btnSaveToDesktop->isEnabled());
        // Taken after loading, which has already rewritten the header, so that a difference can
        // come from the copy alone.
        const QByteArray before = readFile(s.edited);
        s.editor->btnSaveToDesktopClick();
        // Nothing unsaved: the edited file stays as loading left it.
        QCOMPARE(readFile(s.edited), before);
        const QString copy = s.desktop + u"/testisch.ini"_s;
        const TLanguageFile file = readLanguage(copy);
        // The list of sections is compared as a whole, so a [General] header in the copy would
        // fail here.
        QCOMPARE(file.sections(), (QStringList { u"captions"_s, u"zeta"_s }));
        QVERIFY(!file.hasKey(u"captions"_s, u"Description"_s));
        QCOMPARE(file.value(u"captions"_s, u"CPT_B"_s), u"Bêta"_s);
        QCOMPARE(s.prompt.log.last().text,
                 u"Copy of language file saved to desktop (testisch.ini)"_s);

        // With unsaved changes the edited file is saved as well.
        QTest::keyClicks(s.editor->edtCustomValue, u"Alfa"_s);
        s.editor->btnSaveToDesktopClick();
        QCOMPARE(readLanguage(s.edited).value(u"captions"_s, u"CPT_A"_s), u"Alfa"_s);
        QCOMPARE(readLanguage(copy).value(u"captions"_s, u"CPT_A"_s), u"Alfa"_s);
        QVERIFY(!s.editor->btnSave->isEnabled());
    }

    void noDesktopFolderDisablesTheCopy()
    {
        EditorSetup s(false);
        QVERIFY(!s.editor->btnSaveToDesktop->isEnabled());
        // The desktop folder pointed at home means none (XDG).
        qputenv("XDG_DESKTOP_DIR", QDir::homePath().toLocal8Bit());
        QCOMPARE(TfrmTranslate::desktopFolder(), QString());
        // Environment variables belong to the process, so later tests would otherwise see this
        // desktop folder too.
        qunsetenv("XDG_DESKTOP_DIR");
    }

    // --- Closing ---------------------------------------------------------------

    void closeWithUnsavedChanges_data()
    {
        // The answer travels as an int and is cast back in the test.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("written");
        QTest::newRow("Cancel keeps typing") << int(TPromptAnswer::Cancel) << true << QString();
        QTest::newRow("Yes saves") << int(TPromptAnswer::Yes) << false << u"Alfa"_s;
        QTest::newRow("No drops") << int(TPromptAnswer::No) << false << QString();
    }
    void closeWithUnsavedChanges()
    {
        QFETCH(int, answer);
        QFETCH(bool, open);
        QFETCH(QString, written);
        EditorSetup s;
        QTest::keyClicks(s.editor->edtCustomValue, u"Alfa"_s);
        s.prompt.threeWayAnswers = { TPromptAnswer(answer) };
        s.editor->btnClose->click();
        // The first entry is taken because a successful save adds a message of its own after the
        // question.
        QCOMPARE(s.prompt.log.first().text, u"Do you want to save this language translation?"_s);
        QCOMPARE(s.editor->isVisible(), open);
        QCOMPARE(readLanguage(s.edited).value(u"captions"_s, u"CPT_A"_s), written);
        // After Cancel the file has no translation, but the typed text must be in all three
        // places: the stored phrase, the box and the enabled Save button.
        if (open) {
            QCOMPARE(s.phrase(u"captions"_s, u"CPT_A"_s).translation, u"Alfa"_s);
            QCOMPARE(s.editor->edtCustomValue->text(), u"Alfa"_s);
            QVERIFY(s.editor->btnSave->isEnabled());
        }
    }

    void closedByTheProgramEndKeepsTyping()
    {
        EditorSetup s;
        QTest::keyClicks(s.editor->edtCustomValue, u"Alfa"_s);
        // Calls close() on the window directly, unlike the Close button. It asks no question, so
        // the log stays empty, and the typed text is saved instead of lost.
        s.editor->close(); // what the window manager does at exit
        QVERIFY(!s.editor->isVisible());
        QVERIFY(s.prompt.log.isEmpty());
        QCOMPARE(readLanguage(s.edited).value(u"captions"_s, u"CPT_A"_s), u"Alfa"_s);
    }

    // --- The running language ----------------------------------------------

    void savedTranslationsOfTheActiveLanguageShowAtOnce()
    {
        EditorSetup s;
        // The active language now holds its own copy of the file the editor is about to change.
        // Saving has to bring that copy up to date: otherwise LangText would go on giving Bêta,
        // and the next miss would write the old text back over the new one.
        QVERIFY(ActiveLanguage().load(s.edited));
        QCOMPARE(LangText(u"captions"_s, u"CPT_B"_s, u"Beta"_s), u"Bêta"_s);
        s.editor->focusPhraseRow(1);
        s.editor->edtCustomValue->setText(u"Vita"_s);
        s.editor->edtCustomValue->setModified(true);
        QTest::keyClick(s.editor->edtCustomValue, Qt::Key_Return);
        s.editor->btnSaveClick();
        QCOMPARE(LangText(u"captions"_s, u"CPT_B"_s, u"Beta"_s), u"Vita"_s);
        // A later miss writes the whole file back: the translation stays.
        QCOMPARE(LangText(u"captions"_s, u"CPT_NEW"_s, u"New"_s), u"New"_s);
        QCOMPARE(readLanguage(s.edited).value(u"captions"_s, u"CPT_B"_s), u"Vita"_s);
        QCOMPARE(readLanguage(s.edited).value(u"captions"_s, u"CPT_NEW"_s), u"New"_s);
    }

    void clearedTranslationIsSavedEmptyThenFilledWithEnglish()
    {
        EditorSetup s;
        QVERIFY(ActiveLanguage().load(s.edited));
        s.editor->focusPhraseRow(1); // Beta / Bêta
        s.editor->edtCustomValue->clear();
        QTest::keyClick(s.editor->edtCustomValue, Qt::Key_Backspace);
        QTest::keyClick(s.editor->edtCustomValue, Qt::Key_Return);
        s.editor->btnSaveClick();
        QVERIFY(readFile(s.edited).contains("CPT_B=\n"));
        // The empty value counts as a miss, so the English fallback is shown and also written to
        // the file, replacing the empty entry.
        QCOMPARE(LangText(u"captions"_s, u"CPT_B"_s, u"Beta"_s), u"Beta"_s);
        QCOMPARE(readLanguage(s.edited).value(u"captions"_s, u"CPT_B"_s), u"Beta"_s);
    }

    void sectionOfFiveThousandKeys()
    {
        TestEnvironment env;
        QByteArray big = "[General]\nType=QZ7 DUDODIREDUR LANGUAGE FILE\n\n[big]\n";
        for (int i = 0; i < 5000; ++i)
            big += "KEY_" + QByteArray::number(i) + "=Phrase " + QByteArray::number(i) + "\n";
        const QString reference = env.root() + u"/english.ini"_s;
        const QString edited = env.root() + u"/big.ini"_s;
        writeFile(reference, big);
        // Without a single phrase, so that all 5000 keys found after saving were written by the
        // editor.
        writeFile(edited, "[General]\nType=QZ7 DUDODIREDUR LANGUAGE FILE\n");
        TProgramData data(ComputePaths(QStringLiteral(DD_BIN_DIR "/")));
        ScriptedPrompt prompt;
        QElapsedTimer timer;
        timer.start();
        TfrmTranslate editor(data.colourThemes(), prompt, QString());
        QVERIFY(editor.load(reference, edited, 5, u"Big"_s));
        editor.show();
        const qint64 loadMs = timer.elapsed();
        QCOMPARE(editor.cxGridLangVariables->model()->rowCount(), 5000);
        editor.focusPhraseRow(4999);
        QTest::keyClicks(editor.edtCustomValue, u"Last"_s);
        QTest::keyClick(editor.edtCustomValue, Qt::Key_Return);
        timer.restart();
        editor.btnSaveClick();
        const qint64 saveMs = timer.elapsed();
        // The times are just reported. No limit is checked, since it would depend on the machine.
        qInfo("5000 phrases: load and show %lld ms, save %lld ms", loadMs, saveMs);
        const TLanguageFile file = readLanguage(edited);
        QCOMPARE(file.keys(u"big"_s).size(), 5000);
        // Enter on the last row has no next row to go to, so the focus is still on the phrase just
        // typed. Asking for the focused phrase avoids guessing which key sorts last.
        const TTranslationPhrase &last = editor.translation().phrase(0, editor.focusedPhrase());
        QCOMPARE(last.translation, u"Last"_s);
        QCOMPARE(file.value(u"big"_s, last.key), u"Last"_s);
    }

    // --- The language list of the settings dialog --------------------------

    void listShowsLanguagesAndEditGuardsEnglish_data()
    {
        QTest::addColumn<bool>("developer");
        QTest::newRow("user") << false;
        QTest::newRow("developer") << true;
    }
    void listShowsLanguagesAndEditGuardsEnglish()
    {
        QFETCH(bool, developer);
        LanguageProfile p;
        // The file is empty; being there is what counts. It is written before the dialog opens,
        // and it allows English itself to be edited.
        if (developer)
            writeFile(p.f.data->FilesAndPaths.ProgramFolder + u"development.txt"_s, "");
        SettingsSetup s(p);
        TfrmProgramSettings &d = s.open();
        QCOMPARE(d.cbLanguages->count(), 2);
        QCOMPARE(d.cbLanguages->currentText(), u"English"_s);
        QCOMPARE(d.btnEditLanguage->isEnabled(), developer);
        QVERIFY(!d.languageChanged());
        d.cbLanguages->setCurrentIndex(d.cbLanguages->findText(u"Deutsch"_s));
        QVERIFY(d.btnEditLanguage->isEnabled());
        QCOMPARE(d.lblLanguageID->text(), u"2"_s);
        d.cbLanguages->setCurrentIndex(d.cbLanguages->findText(u"English"_s));
        QCOMPARE(d.btnEditLanguage->isEnabled(), developer);
        // Going to German and back ends at the language it started with, yet this stays true: it
        // tells that a choice was made, not that the result differs.
        QVERIFY(d.languageChanged());
    }

    void pickedLanguageTakesOverOnClose()
    {
        LanguageProfile p;
        SettingsSetup s(p);
        TfrmProgramSettings &d = s.open();
        QCOMPARE(LangText(u"buttons"_s, u"BTN_TRAY_CREATENEWNOTE"_s, u"New Note"_s), u"New Note"_s);
        d.cbLanguages->setCurrentIndex(d.cbLanguages->findText(u"Deutsch"_s));
        // Until the dialog closes, the texts stay English. Closing switches the language, stores
        // its id and tells the host once.
        s.close();
        QCOMPARE(s.host.languageSwitches, 1);
        QCOMPARE(p.f.setting(u"lblLanguageID_Caption"_s), u"2"_s);
        QCOMPARE(p.f.data->GeneralSettings.LanguageID, 2);
        QCOMPARE(LangText(u"buttons"_s, u"BTN_TRAY_CREATENEWNOTE"_s, u"New Note"_s),
                 u"Neue Notiz"_s);
    }

    void pickedLanguageWithoutFileLeavesTheOldOne()
    {
        LanguageProfile p;
        SettingsSetup s(p);
        TfrmProgramSettings &d = s.open();
        // Removed after the dialog has filled its list, so German can still be picked but no
        // longer loaded.
        QVERIFY(QFile::remove(p.german));
        d.cbLanguages->setCurrentIndex(d.cbLanguages->findText(u"Deutsch"_s));
        s.close();
        QCOMPARE(s.host.languageSwitches, 0);
        QCOMPARE(ActiveLanguage().fileName(), p.english);
    }

    void createNewShowsTheLanguageWithoutPickingIt()
    {
        LanguageProfile p;
        SettingsSetup s(p);
        TfrmProgramSettings &d = s.open();
        // Replaces the name question, which would otherwise wait for a user. The name is trimmed
        // and recased to Norsk.
        d.askNewLanguageName = [](QWidget *) { return std::optional<QString>(u"  NORSK "_s); };
        QString editedFile;
        QString title;
        // Stands in for running the editor window. File and title are copied out because the
        // editor is lent to the function by reference. A failing QCOMPARE in here leaves the
        // function, not the test around it.
        d.runTranslateEditor = [&](TfrmTranslate &editor) {
            editedFile = editor.translation().inputs().editedFile;
            title = editor.windowTitle();
            QCOMPARE(s.host.editors, 1);
        };
        d.btnNewLanguage->click();
        const QString expected = p.f.data->FilesAndPaths.LanguagesFolder + u"Norsk.ini"_s;
        QCOMPARE(editedFile, expected);
        QCOMPARE(title, u"Program language translation (Norsk)"_s);
        QCOMPARE(d.cbLanguages->count(), 3);
        QCOMPARE(d.cbLanguages->currentText(), u"Norsk"_s);
        QCOMPARE(d.cbLanguages->currentData().toInt(), 3);
        QVERIFY(d.btnEditLanguage->isEnabled());
        // The list shows Norsk, ready for editing, but the program's language stays English. The
        // id label and the unchanged setting at the end confirm it.
        QVERIFY(!d.languageChanged());
        QCOMPARE(d.lblLanguageID->text(), u"1"_s);
        QCOMPARE(readLanguage(expected).value(u"General"_s, u"LanguageID"_s), u"3"_s);
        // Cancelled or blank: nothing is made.
        d.askNewLanguageName = [](QWidget *) { return std::optional<QString>(u"   "_s); };
        d.btnNewLanguage->click();
        d.askNewLanguageName = [](QWidget *) { return std::optional<QString>(); };
        d.btnNewLanguage->click();
        QCOMPARE(d.cbLanguages->count(), 3);
        s.close();
        QCOMPARE(s.host.languageSwitches, 0);
        QCOMPARE(p.f.setting(u"lblLanguageID_Caption"_s), u"1"_s);
    }

    // Pictures of both windows to look at (build/artifacts).
    void pictures()
    {
        // A folder beside the binaries rather than in the test environment, so that the pictures
        // remain after the run.
        const QString folder = QStringLiteral(DD_BIN_DIR "/../artifacts");
        QDir().mkpath(folder);
        {
            // In a block of its own, so that the editor and its environment are gone before the
            // next profile is set up.
            EditorSetup s;
            s.editor->resize(640, 460);
            QTest::keyClicks(s.editor->edtCustomValue, u"Alfa"_s);
            QVERIFY(s.editor->grab().save(folder + u"/translate-editor.png"_s));
        }
        LanguageProfile p;
        SettingsSetup s(p);
        TfrmProgramSettings &d = s.open();
        d.pageButton(TfrmProgramSettings::Advanced)->click();
        QVERIFY(d.grab().save(folder + u"/settings-languages.png"_s));
    }

private:
    // Takes the place of the program behind the settings dialog. It counts what the language tests
    // look at and lets the other requests pass without effect.
    class RecordingHost : public ISettingsHost
    {
    public:
        int languageSwitches = 0;
        int editors = 0;
        void UnRegisterGlobalHotKeys() override { }
        void RegisterGlobalHotKeys() override { }
        void ShowRegisterGlobalHotKeysResults(QWidget *) override { }
        void groupsReordered() override { }
        TBackupCommands *backupCommands() override { return nullptr; }
        void hideAllNotes() override { }
        IPrompt &prompt() override { return scripted; }
        void languageSwitched() override { ++languageSwitches; }
        // A window means an editor has opened and null means it has closed, so the number is that
        // of the editors open now.
        void translateEditorChanged(QWidget *editor) override { editors += editor ? 1 : -1; }
        ScriptedPrompt scripted;
    };

    // The profile is held by reference and has to be declared before this object in a test. The
    // dialog is deleted in the destructor body, while the host it was given still exists.
    struct SettingsSetup
    {
        LanguageProfile &p;
        RecordingHost host;
        QPointer<TfrmProgramSettings> dlg;

        explicit SettingsSetup(LanguageProfile &profile) : p(profile) { }
        ~SettingsSetup() { delete dlg.data(); }
        TfrmProgramSettings &open()
        {
            dlg = new TfrmProgramSettings(p.f.data->dialogContext(), p.f.data->FilesAndPaths,
                                          *p.f.skins, host);
            dlg->show();
            return *dlg;
        }
        // The dialog deletes itself some time after the click, so this waits until the QPointer is
        // null. The reference returned by open() must not be used afterwards; the tests go on with
        // the host and the settings.
        void close()
        {
            dlg->btnClose->click();
            QTRY_VERIFY(dlg.isNull());
        }
    };
};

DD_TEST_MAIN(TestTranslate)
#include "tst_panel_translate.moc"
