/*
 * Checks the shipped translations against english.ini, which is loaded once into m_english and
 * serves as the yardstick for most tests. One table of file names drives the tests that run per
 * language: they compare structure, then placeholders, accelerators and quotation marks, then the
 * control names quoted in the guide. The remaining tests look at the product name, the English
 * wording, the folder scan and the copies in the build folder. Faults are mostly gathered in a
 * list and reported together, so one run shows a translator all that needs mending.
 */
#include "i18n/uLanguage.h"
#include "i18n/uLanguageFile.h"

#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

// The translations that ship beside english.ini. Each must carry exactly the
// English phrases, with the parts the program or the reader relies on
// (placeholders, accelerators, quotes around named controls) intact.
namespace {

// The tests read the translations from the source tree; only buildShipsTheFilesBesideTheProgram
// looks at the copies in the build folder.
const QString SourceLanguages = QStringLiteral(DD_SOURCE_DIR "/data/Languages");
const QString BuiltLanguages = QStringLiteral(DD_BIN_DIR "/Languages");

// A translation shows the quick start guide on the first start only with one
// of these IDs, so every shipped one must be among them.
const QSet<int> GuideLanguageIds { 2, 4, 5 };

// Buttons that sit in one dialog together: their accelerator letters must
// differ, or Alt+letter picks only one of them.
const QList<QStringList> DialogButtons {
    { u"BTN_LOCK"_s, u"BTN_CANCEL"_s },
    { u"BTN_UNLOCK"_s, u"BTN_CANCEL"_s },
    { u"BTN_SEND"_s, u"BTN_CLOSE"_s },
    { u"BTN_OK"_s, u"BTN_CANCEL"_s, u"BTN_SELECT"_s },
};

// Texts filled in by the program at run time.
QStringList placeholders(const QString &value)
{
    // Three kinds count: numbered ones such as %1, the letters %s, %d and %i, and numbers in
    // braces such as {0}. "%1 of {2}" gives "%1" and "{2}".
    static const QRegularExpression pattern(u"%\\d+|%[sdi]|\\{\\d+\\}"_s);
    QStringList found;
    // The loop header has no step of its own; it.next() in the body moves on to the next match.
    for (auto it = pattern.globalMatch(value); it.hasNext();)
        found << it.next().captured();
    // Sorted so that a translation may change the word order: "%2 in %1" and "%1 in %2" give the
    // same list. Repeats are kept, so using %1 twice where English has it once is a difference.
    std::sort(found.begin(), found.end());
    return found;
}

// The accelerator letters: "&x", where "&&" is a literal ampersand.
QString accelerators(const QString &value)
{
    QString letters;
    // Stops one short of the end, because an ampersand needs a character after it. One at the very
    // end marks nothing.
    for (qsizetype i = 0; i + 1 < value.size(); ++i) {
        if (value[i] != u'&')
            continue;
        // Lower case, since Alt+C is the same key for "&Close" and "&cancel".
        if (value[i + 1] != u'&')
            letters += value[i + 1].toLower();
        // Steps over the character after the ampersand as well. In "A&&B &C" both ampersands are
        // used up together and the result is "c"; without this step the second one would pair with
        // B and give "bc".
        ++i;
    }
    return letters;
}

// Counts single marks of any style, so “x”, „x“ and «x» all give 2 and each language can use its
// own. The straight quote is not counted.
qsizetype typographicQuotes(const QString &value)
{
    static const QString marks = u"“”„«»"_s;
    return std::count_if(value.cbegin(), value.cend(), [](QChar c) { return marks.contains(c); });
}

// Gives an empty array for a file that cannot be opened as well as for an empty one, so the caller
// has to check when the difference matters.
QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Compares with regard to case and keeps the order of the first list. Calling it twice with the
// lists exchanged gives what is missing and what is extra.
QStringList missingFrom(const QStringList &wanted, const QStringList &have)
{
    QStringList missing;
    for (const QString &name : wanted) {
        if (!have.contains(name))
            missing << name;
    }
    return missing;
}

} // namespace

// Qt Test finds a test's data through its name plus _data, hence the one-line slots that pass on
// to languageFile_data. That slot is not run as a test itself, because its name ends in _data.
class TestShippedLanguages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void languageFile_data();
    void sameSectionsAndKeysAsEnglish_data() { languageFile_data(); }
    void sameSectionsAndKeysAsEnglish();
    void everyValueIsATranslation_data() { languageFile_data(); }
    void everyValueIsATranslation();
    void controlsNamedInTheGuideMatchTheirTexts_data() { languageFile_data(); }
    void controlsNamedInTheGuideMatchTheirTexts();
    void acceleratorsDifferWithinADialog_data() { languageFile_data(); }
    void acceleratorsDifferWithinADialog();

    void productNameWrittenOneWay_data();
    void productNameWrittenOneWay();
    void englishSpeaksOfThisSystem();

    void scanFindsEveryLanguageOnce();
    void buildShipsTheFilesBesideTheProgram();

private:
    // Filled in initTestCase and only read after that, so the order of the tests does not matter.
    TLanguageFile m_english;
};

// Qt Test calls this once before the tests and skips them all if it fails, so none of them
// compares a translation with an empty English file.
void TestShippedLanguages::initTestCase()
{
    QVERIFY(m_english.load(SourceLanguages + u"/english.ini"_s));
}

// A new translation needs a row here, or the per-language tests pass it by.
void TestShippedLanguages::languageFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("german") << u"german.ini"_s;
    QTest::newRow("french") << u"french.ini"_s;
    QTest::newRow("spanish") << u"spanish.ini"_s;
}

void TestShippedLanguages::sameSectionsAndKeysAsEnglish()
{
    QFETCH(QString, fileName);
    // The raw bytes are kept, since they are needed again to compare with the written form.
    const QByteArray text = readAll(SourceLanguages + u'/' + fileName);
    QVERIFY2(!text.isEmpty(), qPrintable(fileName));
    const TLanguageFile translation = TLanguageFile::fromText(text);
    QVERIFY2(translation.readCleanly(), "not valid UTF-8");
    // In the form the lookup writes, so its first write-back of a later
    // phrase does not rewrite the whole file.
    QCOMPARE(translation.toText(), text);

    // The lists must agree in order as well as content.
    QCOMPARE(translation.sections(), m_english.sections());
    for (const QString &section : m_english.sections()) {
        const QStringList english = m_english.keys(section);
        const QStringList translated = translation.keys(section);
        const QStringList missing = missingFrom(english, translated);
        const QStringList extra = missingFrom(translated, english);
        // Comes before the comparison of the order, so that a missing or extra key is reported by
        // name.
        QVERIFY2(missing.isEmpty() && extra.isEmpty(),
                 qPrintable(u"[%1] missing: %2; extra: %3"_s.arg(section, missing.join(u", "_s),
                                                                 extra.join(u", "_s))));
        // Same order, so translators can compare the two files line by line.
        QCOMPARE(translated, english);
    }
}

void TestShippedLanguages::everyValueIsATranslation()
{
    QFETCH(QString, fileName);
    TLanguageFile translation;
    QVERIFY(translation.load(SourceLanguages + u'/' + fileName));

    QStringList faults;
    for (const QString &section : m_english.sections()) {
        // This section describes the file itself, and its values are not phrases for the user.
        if (section == QLatin1String(Language::GeneralSection))
            continue;
        for (const QString &key : m_english.keys(section)) {
            const QString english = m_english.value(section, key);
            const QString value = translation.value(section, key);
            const QString where = section + u'/' + key;
            // An empty value would be replaced by the English one on first use.
            if (value.isEmpty() || value == key)
                faults << where + u" is empty or its own key"_s;
            if (placeholders(value) != placeholders(english))
                faults << where + u" placeholders differ"_s;
            // Only the number has to agree; a translation can choose another letter that suits its
            // own word.
            if (accelerators(value).size() != accelerators(english).size())
                faults << where + u" accelerator lost or added"_s;
            // Applies only where English uses such marks. A translation may add quotation marks of
            // its own where English has none.
            if (typographicQuotes(english) > 0
                && typographicQuotes(value) != typographicQuotes(english))
                faults << where + u" quotation marks differ"_s;
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
}

// The guide tells the user which button or menu entry to use, quoting it;
// the quoted words must be the ones that control shows in this language.
void TestShippedLanguages::controlsNamedInTheGuideMatchTheirTexts()
{
    QFETCH(QString, fileName);
    TLanguageFile translation;
    QVERIFY(translation.load(SourceLanguages + u'/' + fileName));

    // English quotes with “ and ”, and a match runs up to the first closing mark, so two names in
    // one sentence are found separately.
    static const QRegularExpression quoted(u"“([^”]+)”"_s);
    const QStringList controlSections { u"buttons"_s, u"labels"_s, u"menus"_s };
    const QString tutorial = u"tutorial"_s;

    QStringList faults;
    int checked = 0;
    for (const QString &key : m_english.keys(tutorial)) {
        const QString english = m_english.value(tutorial, key);
        const QString value = translation.value(tutorial, key);
        for (auto it = quoted.globalMatch(english); it.hasNext();) {
            const QString name = it.next().captured(1);
            QStringList accepted;
            for (const QString &section : controlSections) {
                for (const QString &control : m_english.keys(section)) {
                    // Several controls can share one English text and still be translated
                    // differently. All their translations are collected, and quoting one of them
                    // is enough.
                    if (m_english.value(section, control).compare(name, Qt::CaseInsensitive) == 0)
                        accepted << translation.value(section, control);
                }
            }
            if (accepted.isEmpty())
                continue; // a description, not a control's text
            ++checked;
            const bool named =
                    std::any_of(accepted.cbegin(), accepted.cend(), [&](const QString &text) {
                        // The closing set includes “ because German ends a quotation with it, and
                        // the optional space allows for the French way of writing « ». The
                        // control's text is escaped so that dots or brackets in it are taken
                        // literally.
                        const QRegularExpression inQuotes(u"[“„«\"]\\s?"_s
                                                          + QRegularExpression::escape(text)
                                                          + u"\\s?[”“»\"]"_s);
                        return value.contains(inQuotes);
                    });
            if (!named)
                faults << key + u": “"_s + name + u"” should read one of: "_s
                                + accepted.join(u" | "_s);
        }
    }
    // If no quotation matched a control any more, there would be no faults either and the test
    // would pass without checking anything.
    QVERIFY2(checked >= 5, "the guide no longer quotes the Control Panel's controls");
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
}

void TestShippedLanguages::acceleratorsDifferWithinADialog()
{
    QFETCH(QString, fileName);
    TLanguageFile translation;
    QVERIFY(translation.load(SourceLanguages + u'/' + fileName));

    for (const QStringList &dialog : DialogButtons) {
        QString letters;
        for (const QString &key : dialog)
            letters += accelerators(translation.value(u"buttons"_s, key));
        // A set drops repeats, so it is smaller than the string when a letter occurs twice: "occ"
        // has 3 letters but 2 distinct ones. A button without an accelerator adds nothing and
        // cannot clash.
        const QSet<QChar> distinct(letters.cbegin(), letters.cend());
        QVERIFY2(distinct.size() == letters.size(),
                 qPrintable(dialog.join(u", "_s) + u" share an accelerator: "_s + letters));
    }
}

void TestShippedLanguages::scanFindsEveryLanguageOnce()
{
    const QList<TLanguageInfo> listed = ScanLanguageFiles(SourceLanguages);
    const QStringList onDisk = QDir(SourceLanguages).entryList({ u"*.ini"_s }, QDir::Files);
    // Equal numbers mean that no .ini file in the folder is left out by the scan.
    QCOMPARE(listed.size(), onDisk.size());

    QHash<QString, QPair<int, QString>> byFile;
    QSet<int> ids;
    for (const TLanguageInfo &info : listed) {
        byFile.insert(QFileInfo(info.fileName).fileName(), { info.id, info.name });
        QVERIFY2(!ids.contains(info.id), qPrintable(u"LanguageID %1 twice"_s.arg(info.id)));
        ids.insert(info.id);
        if (info.id != Language::EnglishId)
            QVERIFY2(GuideLanguageIds.contains(info.id), qPrintable(info.fileName));
    }
    // The pairs are made beforehand because the comma in QPair<int, QString> would split the
    // arguments of the QCOMPARE macro.
    const QPair<int, QString> german(2, u"Deutsch"_s);
    const QPair<int, QString> french(4, u"Français"_s);
    const QPair<int, QString> spanish(5, u"Español"_s);
    // A file that is not listed gives a default pair with ID 0, so the comparison fails in the
    // ordinary way.
    QCOMPARE(byFile.value(u"german.ini"_s), german);
    QCOMPARE(byFile.value(u"french.ini"_s), french);
    QCOMPARE(byFile.value(u"spanish.ini"_s), spanish);
}

void TestShippedLanguages::productNameWrittenOneWay_data()
{
    // English is added here because, unlike in the other per-language tests, it is checked itself
    // and not used as the measure.
    languageFile_data();
    QTest::newRow("english") << u"english.ini"_s;
}

// "DudodiRedur", never "Dudodiredur" or another spelling, in every text the
// user reads (the [General] section holds the file's signature, not a text).
void TestShippedLanguages::productNameWrittenOneWay()
{
    QFETCH(QString, fileName);
    TLanguageFile file;
    QVERIFY(file.load(SourceLanguages + u'/' + fileName));
    // Ignores case in order to find the wrong spellings too; the exact comparison below then sorts
    // them out.
    static const QRegularExpression name(u"dudodiredur"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList faults;
    int seen = 0;
    for (const QString &section : file.sections()) {
        if (section == QLatin1String(Language::GeneralSection))
            continue;
        for (const QString &key : file.keys(section)) {
            const QString value = file.value(section, key);
            for (auto it = name.globalMatch(value); it.hasNext();) {
                ++seen;
                if (it.next().captured() != u"DudodiRedur"_s)
                    faults << section + u'/' + key + u": "_s + value;
            }
        }
    }
    // Guards against passing on a file in which the name hardly occurs: at least six places must
    // have been looked at.
    QVERIFY(seen > 5);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
}

// The program runs on Linux desktops: no English text may speak of Windows.
void TestShippedLanguages::englishSpeaksOfThisSystem()
{
    QStringList faults;
    for (const QString &section : m_english.sections()) {
        for (const QString &key : m_english.keys(section)) {
            // Case counts here, so "windows" in the sense of windows on the screen is allowed.
            if (m_english.value(section, key).contains(u"Windows"_s))
                faults << section + u'/' + key;
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u", "_s)));
    QCOMPARE(m_english.value(u"labels"_s, u"LBL_AUTORUN"_s),
             u"Run QZ7 DudodiRedur when you log in"_s);
}

void TestShippedLanguages::buildShipsTheFilesBesideTheProgram()
{
    const QStringList shipped = QDir(SourceLanguages).entryList({ u"*.ini"_s }, QDir::Files);
    // Goes by the names in the source folder, so further files in the build folder are not
    // noticed.
    for (const QString &name : shipped) {
        const QByteArray built = readAll(BuiltLanguages + u'/' + name);
        // A missing copy reads as empty and so differs from its source, just as an outdated one
        // does.
        QVERIFY2(built == readAll(SourceLanguages + u'/' + name),
                 qPrintable(name + u" is missing or stale beside the program"_s));
    }
}

DD_TEST_GUILESS_MAIN(TestShippedLanguages)

#include "tst_i18n_shippedlanguages.moc"
