/*
 * Checks the lookup of interface texts and the scanning, copying, loading and switching of
 * language files, using real files and a real SQLite table. init() gives each test an empty root
 * folder, paths below it and a database; cleanup() drops them together with the active language,
 * which is global. That language is set by activate(), LoadLanguages() or SwitchLanguage() and
 * read by LangText(), which writes a missing phrase back to the language's file. For this reason
 * many tests compare the file's bytes as well as the returned text.
 */
#include "i18n/uLanguage.h"
#include "i18n/uLanguageFile.h"

#include "ManualClock.h"
#include "TestMain.h"
#include "files/uFilesAndPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <memory>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
// Read once during static initialisation. It is empty when the file can't be opened, which
// firstLoadCopiesShippedFiles() rules out before relying on it.
const QByteArray ShippedEnglishText = [] {
    QFile file(QStringLiteral(DD_SOURCE_DIR "/data/Languages/english.ini"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}();

// Builds a minimal valid language file. The phrases follow the [General] section and a blank line,
// so they must begin with a section header of their own or they would count as part of [General].
QByteArray languageFile(int id, const QString &name, const QByteArray &phrases = {})
{
    return "[General]\nType=QZ7 DUDODIREDUR LANGUAGE FILE\nLanguageID=" + QByteArray::number(id)
            + "\nLanguageName=" + name.toUtf8() + "\n\n" + phrases;
}

// Creates missing parent folders, so tests need not prepare the user or shipped folder, and
// replaces earlier content. It succeeds only if every byte was accepted.
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(content) == content.size();
}

// A missing file and an empty one both read as empty bytes; tests that care about the difference
// ask QFile::exists() as well.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct LanguageRow
{
    int id;
    QString name;
    QString fileName;
    bool operator==(const LanguageRow &) const = default;
};

QDebug operator<<(QDebug debug, const LanguageRow &row)
{
    return debug << row.id << row.name << row.fileName;
}
} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void lookup_data();
    void lookup();
    void sectionCaption_data();
    void sectionCaption();
    void noLanguageReturnsDefaultAndWritesNothing();
    void firstWrittenDefaultWins();
    void writeFailureIsSwallowed();
    void missKeepsEditsMadeOnDisk();
    void concurrentLookups();

    void scan_data();
    void scan();
    void scanTakesOnlyRegularFiles_data();
    void scanTakesOnlyRegularFiles();
    void firstLoadCopiesShippedFiles_data();
    void firstLoadCopiesShippedFiles();
    void loadBuildsTableAndActivatesFirstMatch();
    void loadWithUnknownIdLeavesNoLanguage();
    void deleteLanguageFilesThenLoadCopiesAgain();
    void switchLanguage();

private:
    QString userFolder() const { return m_paths.LanguagesFolder; }
    QString shippedFolder() const { return m_paths.ProgramFolder + u"Languages/"_s; }
    QList<LanguageRow> tableRows();
    // Loads content as the active language from a file of the user folder.
    QString activate(const QByteArray &content);

    // Owns the root folder that holds the language files and the database, so it is released last
    // in cleanup().
    std::unique_ptr<TestEnvironment> m_env;
    TFilesAndPaths m_paths;
    QSqlDatabase m_db;
};

void TestLanguage::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_paths = ComputePaths(m_env->root() + u"/program"_s);
    // A guard: tests delete language files and even the whole folder, so the computed path must
    // lie inside the test's own root.
    QVERIFY(m_paths.LanguagesFolder.startsWith(m_env->root()));
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"i18n-test"_s);
    m_db.setDatabaseName(m_env->root() + u"/test.data"_s);
    QVERIFY(m_db.open());
}

void TestLanguage::cleanup()
{
    // The active language outlives the test object's members. Without this, a later test would
    // start with a loaded language whose file is gone.
    ReleaseActiveLanguage();
    m_db.close();
    // Drops the last handle to the connection; removeDatabase() would otherwise report it as still
    // in use, and init() adds the same name again for the next test.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"i18n-test"_s);
    m_env.reset();
}

// Sorting by rowid returns the rows in the order they were inserted, so comparisons also cover the
// order in which the files were taken up.
QList<LanguageRow> TestLanguage::tableRows()
{
    QList<LanguageRow> rows;
    QSqlQuery query(u"SELECT ID, Name, File FROM Languages ORDER BY rowid"_s, m_db);
    while (query.next())
        rows.append(
                { query.value(0).toInt(), query.value(1).toString(), query.value(2).toString() });
    return rows;
}

// Loads the file directly, without the Languages table or any copying. An empty result means the
// write or the load failed, so callers check the path first.
QString TestLanguage::activate(const QByteArray &content)
{
    const QString path = userFolder() + u"lang.ini"_s;
    if (!writeFile(path, content) || !ActiveLanguage().load(path))
        return {};
    return path;
}

// Each row gives the whole file before and after one lookup, so an unwanted rewrite, a moved key
// or a changed blank line shows up as well as a wrong text.
void TestLanguage::lookup_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("englishDefault");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QByteArray>("after");

    const QByteArray head = "[General]\nType=QZ7 DUDODIREDUR LANGUAGE FILE\n\n";
    // A hit must not rewrite the file: the comment survives.
    const QByteArray withComment =
            head + "; translator's note\n[buttons]\nDescription=Buttons\nBTN_OK=Gut\n";
    QTest::newRow("hit") << withComment << u"buttons"_s << u"BTN_OK"_s << u"OK"_s << u"Gut"_s
                         << withComment;
    // Section and key are found regardless of case, and such a hit leaves the spelling in the file
    // alone.
    QTest::newRow("hit, names in other case")
            << withComment << u"BUTTONS"_s << u"btn_ok"_s << u"OK"_s << u"Gut"_s << withComment;
    // A miss rewrites the whole file. That is why the result has a blank line after each section,
    // even after [labels], which the lookup did not touch.
    QTest::newRow("missing key added at the end of its section")
            << QByteArray(head + "[buttons]\nDescription=Buttons\nBTN_OK=Gut\n[labels]\nLBL_A=a\n")
            << u"buttons"_s << u"BTN_SAVE"_s << u"Save"_s << u"Save"_s
            << QByteArray(head
                          + "[buttons]\nDescription=Buttons\nBTN_OK=Gut\nBTN_SAVE=Save\n\n[labels]"
                            "\nLBL_A=a\n\n");
    // The default goes into the existing line: BTN_OK stays ahead of BTN_SAVE and isn't appended a
    // second time.
    QTest::newRow("empty value counts as missing")
            << QByteArray(head + "[buttons]\nBTN_OK=\nBTN_SAVE=Sichern\n") << u"buttons"_s
            << u"BTN_OK"_s << u"OK"_s << u"OK"_s
            << QByteArray(head + "[buttons]\nBTN_OK=OK\nBTN_SAVE=Sichern\n\n");
    QTest::newRow("missing section gets its description first")
            << head << u"labels"_s << u"LBL_DATE"_s << u"Date:"_s << u"Date:"_s
            << QByteArray(head + "[labels]\nDescription=Text labels\nLBL_DATE=Date:\n\n");
    QTest::newRow("tutorial section is described as no description")
            << head << u"tutorial"_s << u"BTN_TOURNEXT"_s << u"Next >"_s << u"Next >"_s
            << QByteArray(head + "[tutorial]\nDescription=no description\nBTN_TOURNEXT=Next >\n\n");
    // The section is created with the spelling the caller used, while its caption is found
    // regardless of case.
    QTest::newRow("upper-case section name gets its caption")
            << head << u"GROUPS"_s << u"GROUPNAMEID_7"_s << u"White"_s << u"White"_s
            << QByteArray(head + "[GROUPS]\nDescription=Group names\nGROUPNAMEID_7=White\n\n");
    // An existing section isn't given a second Description, and the one it has does not stop
    // MNU_CUT from being added.
    QTest::newRow("Description is not a phrase that counts as present")
            << QByteArray(head + "[menus]\nDescription=Menu items\n") << u"menus"_s << u"MNU_CUT"_s
            << u"Cut"_s << u"Cut"_s
            << QByteArray(head + "[menus]\nDescription=Menu items\nMNU_CUT=Cut\n\n");
    // The default "d" differs from the stored text, so the row also shows that the file's value is
    // returned, with its placeholders unfilled.
    QTest::newRow("format characters are plain data")
            << QByteArray(head + "[messages]\nMSG_X=%1 %s %n {}\n") << u"messages"_s << u"MSG_X"_s
            << u"d"_s << u"%1 %s %n {}"_s << QByteArray(head + "[messages]\nMSG_X=%1 %s %n {}\n");
}

void TestLanguage::lookup()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, englishDefault);
    QFETCH(QString, expected);
    QFETCH(QByteArray, after);

    const QString path = activate(before);
    QVERIFY(!path.isEmpty());
    QCOMPARE(LangText(section, key, englishDefault), expected);
    QCOMPARE(readFile(path), after);
    // From now on the text is served as written, without a further write.
    QVERIFY(QFile::remove(path));
    // With the file gone, the answer can only come from memory. In the "missing key" row the first
    // call stored "Save", so "other default" is ignored; a further write would bring the file
    // back.
    QCOMPARE(LangText(section, key, u"other default"_s), expected);
    QVERIFY(!QFile::exists(path));
}

// The section names come in mixed case on purpose, since captions do not depend on it. A name
// without a caption of its own gets "no description", as tutorial does.
void TestLanguage::sectionCaption_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("caption");
    QTest::newRow("captions") << u"captions"_s << u"Captions"_s;
    QTest::newRow("labels") << u"Labels"_s << u"Text labels"_s;
    QTest::newRow("buttons") << u"BUTTONS"_s << u"Buttons"_s;
    QTest::newRow("menus") << u"menus"_s << u"Menu items"_s;
    QTest::newRow("messages") << u"messages"_s << u"Messages"_s;
    QTest::newRow("infolabels") << u"infolabels"_s << u"Info,about,upgrade"_s;
    QTest::newRow("groups") << u"GROUPS"_s << u"Group names"_s;
    QTest::newRow("colors") << u"colors"_s << u"Colors and skin names"_s;
    QTest::newRow("tutorial") << u"tutorial"_s << u"no description"_s;
    QTest::newRow("unknown") << u"whatever"_s << u"no description"_s;
}

void TestLanguage::sectionCaption()
{
    QFETCH(QString, section);
    QFETCH(QString, caption);
    QCOMPARE(SectionCaption(section), caption);
}

// A language file lies in the user folder, but nothing has loaded it: its "Yes" is not used, and
// the unknown BTN_NEW is neither added to it nor put into a new file.
void TestLanguage::noLanguageReturnsDefaultAndWritesNothing()
{
    QVERIFY(writeFile(userFolder() + u"english.ini"_s,
                      languageFile(1, u"English"_s, "[buttons]\nBTN_OK=Yes\n")));
    QVERIFY(!ActiveLanguage().isLoaded());
    QCOMPARE(LangText(u"buttons"_s, u"BTN_OK"_s, u"OK"_s), u"OK"_s);
    QCOMPARE(LangText(u"buttons"_s, u"BTN_NEW"_s, u"New"_s), u"New"_s);
    QCOMPARE(QDir(userFolder()).entryList(QDir::Files), QStringList { u"english.ini"_s });
    QCOMPARE(readFile(userFolder() + u"english.ini"_s),
             languageFile(1, u"English"_s, "[buttons]\nBTN_OK=Yes\n"));
}

// Two callers may ask for the same key with different defaults. The first default is stored and
// from then on is an ordinary phrase, so the second call gets "&Close" although it offers "Close".
void TestLanguage::firstWrittenDefaultWins()
{
    const QString path = activate(languageFile(1, u"English"_s, "[buttons]\nBTN_OK=OK\n"));
    QVERIFY(!path.isEmpty());
    QCOMPARE(LangText(u"buttons"_s, u"BTN_CLOSE"_s, u"&Close"_s), u"&Close"_s);
    QCOMPARE(LangText(u"buttons"_s, u"BTN_CLOSE"_s, u"Close"_s), u"&Close"_s);
    TLanguageFile written;
    QVERIFY(written.load(path));
    QCOMPARE(written.value(u"buttons"_s, u"BTN_CLOSE"_s), u"&Close"_s);
    // The new key comes after the existing one. The section was already there, so no Description
    // was added and the list has just these two.
    QCOMPARE(written.keys(u"buttons"_s), (QStringList { u"BTN_OK"_s, u"BTN_CLOSE"_s }));
}

void TestLanguage::writeFailureIsSwallowed()
{
    const QString path = activate(languageFile(1, u"English"_s, "[buttons]\nBTN_OK=OK\n"));
    QVERIFY(!path.isEmpty());
    // The folder vanishes under the running program: the file cannot be
    // written back, and nothing is recreated.
    QVERIFY(QDir(userFolder()).removeRecursively());
    // A phrase that can't be stored still reaches the caller as its default, and the phrases
    // already in memory stay usable: BTN_OK gives "OK", not the offered "Okay".
    QCOMPARE(LangText(u"buttons"_s, u"BTN_SAVE"_s, u"Save"_s), u"Save"_s);
    QCOMPARE(LangText(u"buttons"_s, u"BTN_OK"_s, u"Okay"_s), u"OK"_s);
    QVERIFY(!QFileInfo::exists(userFolder()));
}

// The translation editor saves into the active language's file while the
// program holds it in memory; the next added phrase must not undo that save.
void TestLanguage::missKeepsEditsMadeOnDisk()
{
    const QString path =
            activate(languageFile(2, u"Deutsch"_s, "[buttons]\nBTN_OK=OK\nBTN_SAVE=Save\n"));
    QVERIFY(!path.isEmpty());
    // Shows that the old text is what memory holds before the file is changed behind its back.
    QCOMPARE(LangText(u"buttons"_s, u"BTN_SAVE"_s, u"Save"_s), u"Save"_s);
    QVERIFY(writeFile(path,
                      languageFile(2, u"Deutsch"_s, "[buttons]\nBTN_OK=OK\nBTN_SAVE=Speichern\n")));

    // This miss has to take in the current file before it adds its phrase. Writing out the older
    // copy in memory would turn "Speichern" back into "Save".
    QCOMPARE(LangText(u"buttons"_s, u"BTN_DELETE"_s, u"Delete"_s), u"Delete"_s);
    TLanguageFile written;
    QVERIFY(written.load(path));
    QCOMPARE(written.value(u"buttons"_s, u"BTN_SAVE"_s), u"Speichern"_s);
    QCOMPARE(written.value(u"buttons"_s, u"BTN_DELETE"_s), u"Delete"_s);
    // The edit also reaches memory through that miss, so the running program shows the new
    // translation without loading the language again.
    QCOMPARE(LangText(u"buttons"_s, u"BTN_SAVE"_s, u"Save"_s), u"Speichern"_s);
}

// The e-mail sender looks up its status texts on its own thread while the
// windows do the same; every miss must land in the file exactly once.
void TestLanguage::concurrentLookups()
{
    const QString path = activate(languageFile(1, u"English"_s, "[labels]\nLBL_STATUS=Status\n"));
    QVERIFY(!path.isEmpty());
    constexpr int ThreadCount = 6;
    constexpr int KeysPerThread = 40;

    // Both lists get their full size before any thread starts, and each thread writes only the
    // element with its own number. No list is resized and no element is shared while the threads
    // run.
    QList<QStringList> sharedResults(ThreadCount);
    QList<bool> hitsOk(ThreadCount, true);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < ThreadCount; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The lists
        // are captured by reference and are read by the test only after the threads have been
        // waited for.
        threads.emplace_back(QThread::create([t, &sharedResults, &hitsOk] {
            for (int i = 0; i < KeysPerThread; ++i) {
                // Keys that belong to one thread: thread 2 in round 7 asks for LBL_T2_7 and
                // expects "LBL_T2_7 text". Outcomes are noted in hitsOk and checked later on the
                // test's own thread.
                const QString key = u"LBL_T%1_%2"_s.arg(t).arg(i);
                if (LangText(u"labels"_s, key, key + u" text"_s) != key + u" text"_s)
                    hitsOk[t] = false;
                if (LangText(u"labels"_s, u"LBL_STATUS"_s, u"x"_s) != u"Status"_s)
                    hitsOk[t] = false;
                // All threads ask for the same 40 keys, each with its own default from "from 0" to
                // "from 5", so the stored text tells which thread came first.
                sharedResults[t] << LangText(u"messages"_s, u"MSG_SHARED_%1"_s.arg(i),
                                             u"from %1"_s.arg(t));
            }
        }));
    }
    for (auto &thread : threads)
        thread->start();
    // Only after this wait may the results be read. The limit of 60 seconds turns a deadlock into
    // a failed test.
    for (auto &thread : threads)
        QVERIFY(thread->wait(60000));

    TLanguageFile written;
    QVERIFY(written.load(path));
    // One key from the start plus 6 times 40 new ones makes 241. A lost update would give fewer, a
    // doubled key more.
    QCOMPARE(written.keys(u"labels"_s).size(), 1 + ThreadCount * KeysPerThread);
    // This section did not exist before, so the first miss created it with a Description: 1 plus
    // 40 makes 41.
    QCOMPARE(written.keys(u"messages"_s).size(), 1 + KeysPerThread); // with its Description
    for (int t = 0; t < ThreadCount; ++t) {
        QVERIFY(hitsOk[t]);
        for (int i = 0; i < KeysPerThread; ++i) {
            QCOMPARE(written.value(u"labels"_s, u"LBL_T%1_%2"_s.arg(t).arg(i)),
                     u"LBL_T%1_%2 text"_s.arg(t).arg(i));
            // Whichever thread missed first wrote the text all threads saw.
            QCOMPARE(sharedResults[t].at(i),
                     written.value(u"messages"_s, u"MSG_SHARED_%1"_s.arg(i)));
        }
    }
    // Parsing the file and writing it out again must reproduce it byte for byte, so overlapping
    // writes have left no stray or half-written lines.
    QCOMPARE(TLanguageFile::fromText(readFile(path)).toText(), readFile(path));
}

void TestLanguage::scan_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");

    QTest::newRow("complete") << languageFile(7, u"Deutsch"_s) << true << 7 << u"Deutsch"_s;
    // The type is compared without regard to case or surrounding blanks, and so are the section
    // and key names here.
    QTest::newRow("type in lower case with blanks")
            << QByteArray("[general]\n  type =   qz7 dudodiredur language file  "
                          "\nLanguageID=3\nLanguageName=Eesti\n")
            << true << 3 << u"Eesti"_s;
    // The type alone makes a file a language file; a missing id becomes 1 and a missing name
    // "English".
    QTest::newRow("no id, no name") << QByteArray("[General]\nType=QZ7 DUDODIREDUR LANGUAGE FILE\n")
                                    << true << 1 << u"English"_s;
    // An id that is no number falls back to 1 without affecting the name, which stays "X".
    QTest::newRow("id not a number") << QByteArray(
            "[General]\nType=QZ7 DUDODIREDUR LANGUAGE FILE\nLanguageID=two\nLanguageName=X\n")
                                     << true << 1 << u"X"_s;
    QTest::newRow("other type") << QByteArray("[General]\nType=SOME OTHER FILE\nLanguageID=4\n")
                                << false << 0 << QString();
    QTest::newRow("no type") << QByteArray("[General]\nLanguageID=4\n") << false << 0 << QString();
    // The type counts only inside [General], neither ahead of the first section nor in another
    // one.
    QTest::newRow("type outside General") << QByteArray(
            "Type=QZ7 DUDODIREDUR LANGUAGE FILE\n[labels]\nType=QZ7 DUDODIREDUR LANGUAGE FILE\n")
                                          << false << 0 << QString();
    // The length is given because the data starts with a zero byte, at which a plain string
    // literal would end.
    QTest::newRow("not text") << QByteArray("\x00\x01\xff\xfe[", 5) << false << 0 << QString();
}

void TestLanguage::scan()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, listed);
    QFETCH(int, id);
    QFETCH(QString, name);

    QVERIFY(writeFile(userFolder() + u"lang.ini"_s, content));
    // A valid language file in all but its extension: it must not be listed, whatever the data row
    // puts into lang.ini.
    QVERIFY(writeFile(userFolder() + u"notes.txt"_s, languageFile(9, u"Not an ini"_s)));
    const QList<TLanguageInfo> found = ScanLanguageFiles(userFolder());
    QCOMPARE(found.size(), listed ? 1 : 0);
    // For unlisted content the id and name columns are mere fillers and stay unchecked.
    if (listed) {
        QCOMPARE(found.first().id, id);
        QCOMPARE(found.first().name, name);
        QCOMPARE(found.first().fileName, userFolder() + u"lang.ini"_s);
    }
}

void TestLanguage::scanTakesOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << u"fifo"_s;
    QTest::newRow("link to /dev/zero") << u"zero"_s;
    QTest::newRow("folder") << u"folder"_s;
    QTest::newRow("link to a FIFO") << u"fifolink"_s;
    QTest::newRow("file over 1 MB") << u"large"_s;
}

// Whatever lies in the language folder, the scan (and with it start-up)
// neither hangs on a FIFO nor reads a device without end; the real file
// beside it is still found.
void TestLanguage::scanTakesOnlyRegularFiles()
{
    QFETCH(QString, kind);
    QVERIFY(writeFile(userFolder() + u"good.ini"_s, languageFile(7, u"Deutsch"_s)));
    const QString odd = userFolder() + u"x.ini"_s;
    // Lies outside the language folder, so that in the "fifolink" case the scan meets only the
    // link and has to judge its target.
    const QString fifo = m_env->root() + u"/pipe"_s;
    if (kind == u"fifo"_s) {
        // Opening a FIFO for reading normally blocks until someone opens it for writing, which
        // nobody does here.
        QCOMPARE(::mkfifo(QFile::encodeName(odd).constData(), 0600), 0);
    } else if (kind == u"fifolink"_s) {
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(QFile::link(fifo, odd));
    } else if (kind == u"zero"_s) {
        QVERIFY(QFile::link(u"/dev/zero"_s, odd));
    } else if (kind == u"folder"_s) {
        QVERIFY(QDir().mkpath(odd));
    } else {
        // The file is valid apart from its size, so only the size can be the reason to leave it
        // out. Each filler line has 112 bytes, so the loop ends at most that far above the limit.
        QByteArray large = languageFile(8, u"Large"_s);
        large += "[labels]\n";
        while (large.size() <= TLanguageFile::MaxFileBytes)
            large += "LBL_FILLER=" + QByteArray(100, 'x') + "\n";
        QVERIFY(writeFile(odd, large));
    }
    QElapsedTimer timer;
    timer.start();
    const QList<TLanguageInfo> found = ScanLanguageFiles(userFolder());
    QVERIFY(timer.elapsed() < 5000);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().name, u"Deutsch"_s);
    // Loading it directly is refused the same way.
    TLanguageFile file;
    QVERIFY(!file.load(odd));
}

// All three starting points count as having no language files yet: what decides is whether the
// user folder holds .ini files, not whether it exists or is empty.
void TestLanguage::firstLoadCopiesShippedFiles_data()
{
    QTest::addColumn<bool>("userFolderExists");
    QTest::addColumn<QString>("otherUserFile");
    QTest::newRow("no user folder") << false << QString();
    QTest::newRow("empty user folder") << true << QString();
    QTest::newRow("user folder without ini files") << true << u"readme.txt"_s;
}

void TestLanguage::firstLoadCopiesShippedFiles()
{
    QFETCH(bool, userFolderExists);
    QFETCH(QString, otherUserFile);

    QVERIFY(!ShippedEnglishText.isEmpty());
    QVERIFY(writeFile(shippedFolder() + u"english.ini"_s, ShippedEnglishText));
    QVERIFY(writeFile(
            shippedFolder() + u"deutsch.ini"_s,
            languageFile(2, u"Deutsch"_s, "[buttons]\nDescription=Buttons\nBTN_OK=Gut\n")));
    QVERIFY(writeFile(shippedFolder() + u"notes.txt"_s, "not copied"));
    if (userFolderExists)
        QVERIFY(QDir().mkpath(userFolder()));
    if (!otherUserFile.isEmpty())
        QVERIFY(writeFile(userFolder() + otherUserFile, "x"));

    // The copies are the program's own: no pauses for file indexers.
    TManualClock clock;
    CopyShippedLanguageFiles(m_paths, clock);
    QCOMPARE(clock.sleptMs(), 0);
    // Id 2 selects deutsch.ini from the two copies, so the checks below cover both the copying and
    // the choice.
    QVERIFY(LoadLanguages(m_db, m_paths, 2));

    QCOMPARE(readFile(userFolder() + u"english.ini"_s), ShippedEnglishText);
    QVERIFY(QFile::exists(userFolder() + u"deutsch.ini"_s));
    QVERIFY(!QFile::exists(userFolder() + u"notes.txt"_s));
    QCOMPARE(ActiveLanguage().fileName(), userFolder() + u"deutsch.ini"_s);
    QCOMPARE(LangText(u"buttons"_s, u"BTN_OK"_s, u"OK"_s), u"Gut"_s);
    // Nothing is ever written into the shipped folder.
    QCOMPARE(LangText(u"buttons"_s, u"BTN_NEW"_s, u"New"_s), u"New"_s);
    QVERIFY(!readFile(shippedFolder() + u"deutsch.ini"_s).contains("BTN_NEW"));
}

// Four user files cover the cases: two share id 3, one has another type and is left out, and one
// has only its type and so is listed as id 1, "English". Rows follow the order of the file names,
// and the first match, a_first.ini, becomes active.
void TestLanguage::loadBuildsTableAndActivatesFirstMatch()
{
    // The user's own files are used as they are: nothing is copied over them.
    QVERIFY(writeFile(shippedFolder() + u"english.ini"_s, ShippedEnglishText));
    QVERIFY(writeFile(userFolder() + u"a_first.ini"_s,
                      languageFile(3, u"First"_s, "[labels]\nLBL_A=first\n")));
    QVERIFY(writeFile(userFolder() + u"b_other.ini"_s, "[General]\nType=OTHER\n"));
    QVERIFY(writeFile(userFolder() + u"c_second.ini"_s,
                      languageFile(3, u"Second"_s, "[labels]\nLBL_A=second\n")));
    QVERIFY(writeFile(userFolder() + u"d_english.ini"_s,
                      "[General]\nType=QZ7 DUDODIREDUR LANGUAGE FILE\n"));

    const QList<LanguageRow> expected {
        { 3, u"First"_s, userFolder() + u"a_first.ini"_s },
        { 3, u"Second"_s, userFolder() + u"c_second.ini"_s },
        { 1, u"English"_s, userFolder() + u"d_english.ini"_s },
    };
    for (int run = 0; run < 2; ++run) { // a second load rebuilds, never appends
        QVERIFY(LoadLanguages(m_db, m_paths, 3));
        QCOMPARE(tableRows(), expected);
        // The shipped english.ini stays out of the user folder, because that folder already has
        // .ini files.
        QVERIFY(!QFile::exists(userFolder() + u"english.ini"_s));
        QCOMPARE(LangText(u"labels"_s, u"LBL_A"_s, u"A"_s), u"first"_s);
    }
    // The table has a Version column that loading leaves null or empty in each row.
    QSqlQuery version(
            u"SELECT COUNT(*) FROM Languages WHERE Version IS NOT NULL AND Version <> ''"_s, m_db);
    QVERIFY(version.next());
    QCOMPARE(version.value(0).toInt(), 0);
}

void TestLanguage::loadWithUnknownIdLeavesNoLanguage()
{
    QVERIFY(writeFile(userFolder() + u"english.ini"_s,
                      languageFile(1, u"English"_s, "[labels]\nLBL_A=a\n")));
    // Starts from a loaded language, so that the failing call below has something to drop.
    QVERIFY(LoadLanguages(m_db, m_paths, 1));
    QVERIFY(ActiveLanguage().isLoaded());

    // No file has id 42. The table is still rebuilt with its one row, but the old language does
    // not stay active: LBL_A gives the default "A", not the file's "a", and the missing LBL_B
    // isn't written.
    QVERIFY(!LoadLanguages(m_db, m_paths, 42));
    QVERIFY(!ActiveLanguage().isLoaded());
    QCOMPARE(tableRows().size(), 1);
    QCOMPARE(LangText(u"labels"_s, u"LBL_A"_s, u"A"_s), u"A"_s);
    QCOMPARE(LangText(u"labels"_s, u"LBL_B"_s, u"B"_s), u"B"_s);
    QCOMPARE(readFile(userFolder() + u"english.ini"_s),
             languageFile(1, u"English"_s, "[labels]\nLBL_A=a\n"));
}

// The schema upgrade drops the user's language files so that the shipped
// ones, which may hold new phrases, replace them.
void TestLanguage::deleteLanguageFilesThenLoadCopiesAgain()
{
    QVERIFY(writeFile(shippedFolder() + u"english.ini"_s, ShippedEnglishText));
    // No separate copy call is needed: LoadLanguages() fills a user folder without language files
    // from the shipped one.
    QVERIFY(LoadLanguages(m_db, m_paths, 1));
    // Makes the user's copy differ from the shipped file, so the later comparison proves a fresh
    // copy and not a file that was left in place.
    QCOMPARE(LangText(u"labels"_s, u"LBL_USER_ADDED"_s, u"user"_s), u"user"_s);
    QVERIFY(writeFile(userFolder() + u"mine.ini"_s, languageFile(5, u"Mine"_s)));
    QVERIFY(writeFile(userFolder() + u".hidden.ini"_s, languageFile(6, u"Hidden"_s)));
    QVERIFY(writeFile(userFolder() + u"keep.txt"_s, "kept"));

    // Takes away the user's .ini files, hidden ones and those without a shipped counterpart
    // included, and keeps files of other kinds. The listing below asks for hidden files too, or a
    // leftover .hidden.ini would go unnoticed.
    DeleteLanguageFiles(m_paths);
    QCOMPARE(QDir(userFolder()).entryList(QDir::Files | QDir::Hidden),
             QStringList { u"keep.txt"_s });

    QVERIFY(LoadLanguages(m_db, m_paths, 1));
    QCOMPARE(readFile(userFolder() + u"english.ini"_s), ShippedEnglishText);
    // The row for the deleted mine.ini must not appear: the table lists only what is in the folder
    // now.
    QCOMPARE(tableRows(),
             (QList<LanguageRow> { { 1, u"English"_s, userFolder() + u"english.ini"_s } }));
}

void TestLanguage::switchLanguage()
{
    QVERIFY(writeFile(userFolder() + u"1.ini"_s,
                      languageFile(1, u"English"_s, "[buttons]\nBTN_OK=OK\n")));
    QVERIFY(writeFile(userFolder() + u"2.ini"_s,
                      languageFile(2, u"Deutsch"_s, "[buttons]\nBTN_OK=Gut\n")));
    QVERIFY(writeFile(userFolder() + u"3.ini"_s,
                      languageFile(3, u"Eesti"_s, "[buttons]\nBTN_OK=Hea\n")));
    // SwitchLanguage() gets only the database, so the Languages table must have been filled by a
    // load first.
    QVERIFY(LoadLanguages(m_db, m_paths, 1));
    QCOMPARE(LangText(u"buttons"_s, u"BTN_OK"_s, u"?"_s), u"OK"_s);

    QVERIFY(SwitchLanguage(m_db, 2));
    QCOMPARE(LangText(u"buttons"_s, u"BTN_OK"_s, u"?"_s), u"Gut"_s);

    // The row for id 3 remains while its file is gone, so the switch fails on loading; id 99 fails
    // for want of a row. Either way the language in use stays active, unlike after LoadLanguages()
    // with an unknown id.
    QVERIFY(QFile::remove(userFolder() + u"3.ini"_s));
    QVERIFY(!SwitchLanguage(m_db, 3));
    QVERIFY(!SwitchLanguage(m_db, 99));
    QCOMPARE(ActiveLanguage().fileName(), userFolder() + u"2.ini"_s);
    QCOMPARE(LangText(u"buttons"_s, u"BTN_OK"_s, u"?"_s), u"Gut"_s);
    QVERIFY(!QFile::exists(userFolder() + u"3.ini"_s));

    // The previous language is discarded without a write.
    const QByteArray before = readFile(userFolder() + u"2.ini"_s);
    QVERIFY(SwitchLanguage(m_db, 1));
    QCOMPARE(readFile(userFolder() + u"2.ini"_s), before);
    QCOMPARE(LangText(u"buttons"_s, u"BTN_OK"_s, u"?"_s), u"OK"_s);
}

DD_TEST_GUILESS_MAIN(TestLanguage)

#include "tst_i18n_language.moc"
