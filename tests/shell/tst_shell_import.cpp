/*
 * Runs imports of Xpad pads and plain text files through the main form and checks what reaches the
 * database, the open windows and the message log. Each test writes its own folder of source files,
 * starts the import by command or through the folder dialog, then compares the counts. The dialog
 * and the prompt are scripted, so nothing waits for a user. The form, the prompt and the dialog
 * are set up afresh before each test, and the notes left open are deleted after it.
 */
#include "NoteFixture.h"
#include "ScriptedPrompt.h"
#include "TestMain.h"
#include "note/uNoteEditor.h"
#include "note/uNoteRegistry.h"
#include "platform/uFileDialogs.h"
#include "shell/fMain.h"

#include <QStandardPaths>

namespace {
class FolderDialog : public IFileDialogs
{
public:
    // What the folder question returns; an empty string stands for a cancelled dialog.
    QString answer;
    // The start folder of each request in order, so a test can see where the dialog would have
    // opened.
    QStringList startedAt;
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString existingFolder(QWidget *, const QString &, const QString &folder) override
    {
        startedAt << folder;
        return answer;
    }
};

// Creates the parent folders first, so callers can name a folder that does not exist yet. The file
// is flushed and closed when the function returns. QVERIFY in a helper leaves just the helper: the
// test is marked failed but runs on.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Writes the pair of files that makes up one pad, tied together by the content line. With id "C",
// x 900 and hidden true, info-C says "x 900", "hidden 1" and "content content-C".
void writePad(const QString &folder, const QString &id, const QByteArray &text, int x, bool hidden)
{
    writeFile(folder + "/content-" + id, text);
    writeFile(folder + "/info-" + id,
              QStringLiteral("width 300\nheight 200\nx %1\ny 40\nhidden %2\ncontent content-%3\n")
                      .arg(x)
                      .arg(hidden ? 1 : 0)
                      .arg(id)
                      .toUtf8());
}
} // namespace

// Import notes as the user reaches it: the new notes of the current group
// open (the hidden pads' stay closed) and a message says what came in.
class TestShellImport : public QObject
{
    Q_OBJECT

    std::unique_ptr<NoteFixture> f;
    std::unique_ptr<TDudodiRedurMainForm> form;
    ScriptedPrompt prompt;
    FolderDialog dialogs;

    QStringList openTexts()
    {
        QStringList texts;
        for (TfrmNote *note : openNoteWindows())
            texts << note->editor()->toPlainText();
        // Sorted, so that comparisons do not depend on the order in which the windows opened.
        texts.sort();
        return texts;
    }

private slots:
    void init()
    {
        f = std::make_unique<NoteFixture>();
        prompt = ScriptedPrompt();
        dialogs = FolderDialog();
        form = std::make_unique<TDudodiRedurMainForm>(*f->data, f->data->run(), f->data->session(),
                                                      f->data->events(), *f->records, *f->skins,
                                                      f->clock, false, prompt);
        form->setFileDialogs(&dialogs);
    }

    void cleanup()
    {
        // The form was built from the fixture's objects, so the notes go first, then the form, and
        // the fixture last.
        for (TfrmNote *n : openNoteWindows())
            delete n;
        form.reset();
        f.reset();
    }

    void xpadFolderOpensTheVisibleNotesAndTellsTheCounts()
    {
        const QString pads = TestMain::environment().root() + "/pads";
        writePad(pads, "A", "first pad", 100, false);
        writePad(pads, "B", "second pad", 500, false);
        writePad(pads, "C", "hidden pad", 900, true);
        // The length is given because the data starts with a zero byte, which would otherwise end
        // the string at once. This is the pad counted as skipped.
        writePad(pads, "D", QByteArray("\x00\xff", 2), 10, false);

        const TImportSummary summary = form->importCommands().importNotes("xpad", pads);
        QCOMPARE(summary.imported, 3);
        QCOMPARE(openTexts(), QStringList({ "first pad", "second pad" }));
        // Three rows but two windows: the hidden pad is stored without being opened.
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), 3);
        QCOMPARE(prompt.log.size(), 1);
        QCOMPARE(prompt.log[0].kind, ScriptedPrompt::Kind::Notice);
        QCOMPARE(prompt.log[0].text, QStringLiteral("3 notes imported, 1 skipped."));
        QVERIFY(!f->data->run().RemindersOnHold());

        // A second run over the same folder adds no rows. The three known pads are counted apart
        // from the skipped one, which is tried and skipped again.
        form->importCommands().importNotes("xpad", pads);
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), 3);
        QCOMPARE(prompt.log.last().text,
                 QStringLiteral("0 notes imported, 1 skipped. 3 had been imported before."));
    }

    // The dialog starts in Xpad's folder when it exists; a folder without
    // pads is taken as text files.
    void dialogChoosesTheKindOfFolder()
    {
        const QString xpad =
                QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/xpad";
        // The folder has to exist before the dialog is asked for, or it would not be offered as
        // the start.
        QDir().mkpath(xpad);
        const QString texts = TestMain::environment().root() + "/texts";
        writeFile(texts + "/todo.txt", "call Anna");
        writeFile(texts + "/readme.md", "# plans");
        dialogs.answer = texts;
        form->importNotesFromDialog();
        QCOMPARE(dialogs.startedAt, QStringList({ xpad }));
        QCOMPARE(openTexts(), QStringList({ "# plans", "call Anna" }));
        QCOMPARE(prompt.log.last().text, QStringLiteral("2 notes imported, 0 skipped."));

        // Cancelled: nothing happens.
        dialogs.answer.clear();
        form->importNotesFromDialog();
        // Still the one message of the first import.
        QCOMPARE(prompt.log.size(), 1);
    }

    void refusedWritesAndMissingFoldersAreReported()
    {
        const QString texts = TestMain::environment().root() + "/refused";
        writeFile(texts + "/a.txt", "kept out");
        // With inserts into Notes refused, the import finds its file but cannot store it, so the
        // summary carries an error and the user sees an Error.
        f->refuseWrites("Notes", "INSERT");
        const TImportSummary summary = form->importCommands().importNotes("text", texts);
        QCOMPARE(summary.imported, 0);
        QVERIFY(summary.error != TStoreError::None);
        QCOMPARE(prompt.log.last().kind, ScriptedPrompt::Kind::Error);
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), 0);
        f->allowWrites("Notes", "INSERT");
        // Nothing was remembered: the same folder comes in now.
        QCOMPARE(form->importCommands().importNotes("text", texts).imported, 1);

        // A folder that does not exist is reported as a Warning that names it.
        form->importCommands().importNotes("text", texts + "/gone");
        QCOMPARE(prompt.log.last().kind, ScriptedPrompt::Kind::Warning);
        QVERIFY(prompt.log.last().text.contains("gone"));
    }
};

// The Q_OBJECT class is declared in this source file, so its moc code is included after it.
DD_TEST_MAIN(TestShellImport)
#include "tst_shell_import.moc"
