/*
 * Checks how a note group number or a theme index turns into window colours, fonts and a
 * background picture. The lookups run as data tables, where a slot ending in _data fills the rows
 * that its partner slot fetches. The widget tests then apply themes to real windows and read the
 * result back from palettes, from the background label and from a grabbed image, with the skins
 * below DD_BIN_DIR as picture source. The active language is shared by the whole process, so the
 * test that loads one unloads it again. The last test sends settings and the current group through
 * a TProgramData to see which theme wins.
 */
#include "ProgramData.h"
#include "TestMain.h"
#include "appearance/uColourThemes.h"
#include "files/uSettingsRecords.h"
#include "i18n/uLanguage.h"

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Each channel may differ by the tolerance, inclusive: red 233 against 239 still matches with 6,
// 240 does not. Alpha is not looked at.
bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
            && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestColourThemes : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds these slots by name and pairs each function with the one called the same plus
    // _data, so renaming one of a pair without the other breaks the link.
    void groupToTheme_data();
    void groupToTheme();
    void chooseTheme_data();
    void chooseTheme();
    void templateColours_data();
    void templateColours();
    void themeNamesTranslated();
    void backgroundFile();
    void fontFallsBackToInstalledSans();
    void windowIsColoured_data();
    void windowIsColoured();
    void missingBackgroundKeepsPicture();
    void noteDialogFollowsCurrentGroup();
};

void TestColourThemes::groupToTheme_data()
{
    QTest::addColumn<QList<int>>("groups");
    QTest::addColumn<int>("theme");
    QTest::newRow("yellow") << QList<int> { 1, 2, 9 } << ColourThemes::Yellow;
    QTest::newRow("red") << QList<int> { 3, 10 } << ColourThemes::Red;
    QTest::newRow("pink") << QList<int> { 4 } << ColourThemes::Pink;
    QTest::newRow("blue") << QList<int> { 5, 12 } << ColourThemes::Blue;
    QTest::newRow("green") << QList<int> { 6, 13 } << ColourThemes::Green;
    QTest::newRow("silver") << QList<int> { 7, 8, 14 } << ColourThemes::Silver;
    QTest::newRow("purple") << QList<int> { 11 } << ColourThemes::Purple;
    // The rows above cover groups 1 to 14 completely. Zero, a negative number and numbers from 15
    // up to 65535, the largest 16-bit ID, must give Default.
    QTest::newRow("others") << QList<int> { 0, -1, 15, 20, 100, 65535 } << ColourThemes::Default;
}

void TestColourThemes::groupToTheme()
{
    QFETCH(QList<int>, groups);
    QFETCH(int, theme);
    // QCOMPARE returns from the function on a mismatch, so the first wrong group hides the
    // remaining groups of its row.
    for (const int group : groups)
        QCOMPARE(ColourThemeOfGroup(group), theme);
}

void TestColourThemes::chooseTheme_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("match");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("theme");
    // The program theme is Blue in every row.
    QTest::newRow("own window ignores the note") << "frmSearch" << true << 10 << ColourThemes::Blue;
    QTest::newRow("note dialog matches group 10") << "" << true << 10 << ColourThemes::Red;
    // Two blanks must count as no name at all, so a test for the empty string alone would not
    // satisfy this row.
    QTest::newRow("blank name is a note dialog") << "  " << true << 6 << ColourThemes::Green;
    QTest::newRow("note dialog, matching off") << "" << false << 10 << ColourThemes::Blue;
    // With matching on, a group without a theme of its own gives Default; it does not fall back to
    // the Blue of the settings.
    QTest::newRow("unknown group gives Default") << "" << true << 20 << ColourThemes::Default;
}

void TestColourThemes::chooseTheme()
{
    QFETCH(QString, window);
    QFETCH(bool, match);
    QFETCH(int, group);
    QFETCH(int, theme);
    TGeneralSettings settings;
    settings.ProgramColorTheme = ColourThemes::Blue;
    settings.MatchColor = match;
    QCOMPARE(ChooseColourTheme(settings, group, window), theme);
}

void TestColourThemes::templateColours_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("panel");
    QTest::addColumn<QColor>("buttonFace");
    QTest::addColumn<QColor>("mirrorDownTo");
    QTest::addColumn<QColor>("borderDown");
    QTest::addColumn<QColor>("text");
    // Windows colours are 0x00BBGGRR: 0xFFF3E9 is a light blue.
    QTest::newRow("Blue") << 3 << "Quilby_Blue" << QColor(0xE9, 0xF3, 0xFF)
                          << QColor(0xE8, 0xF1, 0xFF) << QColor(0x81, 0xC5, 0xFC)
                          << QColor(0x76, 0xAE, 0xDC) << QColor(Qt::black);
    // The one row with white text, which catches a text colour that is fixed to black instead of
    // taken from the theme.
    QTest::newRow("Black") << 1 << "Quilby_Black" << QColor(Qt::black) << QColor(0x55, 0x55, 0x55)
                           << QColor(0x49, 0x49, 0x49) << QColor(0xD8, 0xD8, 0xD8)
                           << QColor(Qt::white);
    QTest::newRow("Yellow") << 7 << "Quilby_Yellow" << QColor(0xFF, 0xFA, 0xDF)
                            << QColor(0xFE, 0xFE, 0xED) << QColor(0xFD, 0xDE, 0x02)
                            << QColor(0xD7, 0xB7, 0x57) << QColor(Qt::black);
    // Index 8 is still accepted, as backgroundFile() shows, so 9 is the first value past the end.
    // It must yield the Default entry and not read beyond the table.
    QTest::newRow("outside the range is Default")
            << 9 << "Quilby_Default" << QColor(0xEF, 0xEF, 0xEF) << QColor(0xF9, 0xF9, 0xF9)
            << QColor(0x88, 0xCC, 0xFF) << QColor(0x43, 0x78, 0xAD) << QColor(Qt::black);
    QTest::newRow("negative is Default")
            << -1 << "Quilby_Default" << QColor(0xEF, 0xEF, 0xEF) << QColor(0xF9, 0xF9, 0xF9)
            << QColor(0x88, 0xCC, 0xFF) << QColor(0x43, 0x78, 0xAD) << QColor(Qt::black);
}

void TestColourThemes::templateColours()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QColor, panel);
    QFETCH(QColor, buttonFace);
    QFETCH(QColor, mirrorDownTo);
    QFETCH(QColor, borderDown);
    QFETCH(QColor, text);
    const TColourTheme &theme = ColourTheme(index);
    QCOMPARE(theme.skinName, name);
    QCOMPARE(theme.panel.color, panel);
    // Both ends of the panel gradient are the same colour in these themes. That is why the window
    // tests can compare a pixel with colorTo without caring where in the panel it lies.
    QCOMPARE(theme.panel.colorTo, panel);
    QCOMPARE(theme.button.face.from, buttonFace);
    QCOMPARE(theme.button.mirrorDown.to, mirrorDownTo);
    QCOMPARE(theme.button.borderDown, borderDown);
    QCOMPARE(theme.button.text, text);
    // The style sheet carries the face and mirror gradients.
    const QString sheet = ColourThemeStyleSheet(theme, QStringLiteral("Test Sans"));
    // QColor::name() writes lower-case #rrggbb, so the sheet must use the same form: the Blue face
    // is looked for as #e8f1ff.
    QVERIFY(sheet.contains(buttonFace.name()));
    QVERIFY(sheet.contains(mirrorDownTo.name()));
    // The family must stand in double quotes, as a font name may contain blanks.
    QVERIFY(sheet.contains(QStringLiteral("\"Test Sans\"")));
}

void TestColourThemes::themeNamesTranslated()
{
    TestEnvironment env;
    const QString file = env.root() + QStringLiteral("/francais.ini");
    {
        // The inner block ends the life of the QFile, which flushes and closes it; without that
        // the load below could read an incomplete file.
        QFile ini(file);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The text is split after \xA7 because a hex escape takes in every hex digit that follows,
        // and the "a" of "ais" would be one of them. Just two colours are translated, so the
        // others have to fall back.
        ini.write("[General]\nType=QZ7 DUDODIREDUR LANGUAGE "
                  "FILE\nLanguageID=3\nLanguageName=Fran\xC3\xA7"
                  "ais\n"
                  "[colors]\nCOLOR_Blue=Bleu\nCOLOR_Purple=Violet\n");
    }
    QVERIFY(ActiveLanguage().load(file));
    const QStringList names = ColourThemeNames();
    // The names are already held in the list. Unloading before the checks matters because a failed
    // QCOMPARE leaves the function at once and would let this language leak into later tests.
    ActiveLanguage().unload();

    QCOMPARE(names.size(), ColourThemes::Count);
    QCOMPARE(names[ColourThemes::Blue], QStringLiteral("Bleu"));
    QCOMPARE(names[ColourThemes::Purple], QStringLiteral("Violet"));
    // Untranslated names are English and are added to the file for the
    // translator.
    QCOMPARE(names[ColourThemes::Black], QStringLiteral("Black"));
    // Loading again reads what was written to disk. The "x" differs from the expected name, so a
    // fallback to it would make the check fail.
    QVERIFY(ActiveLanguage().load(file));
    QCOMPARE(LangText("colors", "COLOR_Black", "x"), QStringLiteral("Black"));
    ActiveLanguage().unload();
}

void TestColourThemes::backgroundFile()
{
    QCOMPARE(ControlPanelBackgroundFile("/s/", 1), QStringLiteral("/s/ControlPanel1.png"));
    QCOMPARE(ControlPanelBackgroundFile("/s/", 8), QStringLiteral("/s/ControlPanel8.png"));
    // Eight is the last index with a picture of its own. The next one and NoneApplied both lead to
    // picture 0, so callers get a usable file name for them too.
    QCOMPARE(ControlPanelBackgroundFile("/s/", 9), QStringLiteral("/s/ControlPanel0.png"));
    QCOMPARE(ControlPanelBackgroundFile("/s/", ColourThemes::NoneApplied),
             QStringLiteral("/s/ControlPanel0.png"));
}

void TestColourThemes::fontFallsBackToInstalledSans()
{
    const QStringList installed = QFontDatabase::families();
    if (installed.isEmpty())
        QSKIP("no fonts installed");
    // The last installed family is asked for behind a name that does not exist. Simply returning
    // the first candidate, or the first installed font, would therefore normally be noticed.
    QCOMPARE(InstalledFontFamily({ QStringLiteral("No Such Font 1"), installed.last() }),
             installed.last());
    // With no candidate installed, the result depends on the machine; all that is required is some
    // name.
    QVERIFY(!InstalledFontFamily({ QStringLiteral("No Such Font 2") }).isEmpty());
    QVERIFY(installed.contains(ThemeFontFamily(), Qt::CaseInsensitive));
    QCOMPARE(ThemeFont().pointSize(), 9);
}

void TestColourThemes::windowIsColoured_data()
{
    QTest::addColumn<int>("index");
    // The rows come from the theme table itself, so a theme added below Count is tested without a
    // change here.
    for (int i = 0; i < ColourThemes::Count; ++i)
        QTest::newRow(qPrintable(ColourTheme(i).englishName)) << i;
}

void TestColourThemes::windowIsColoured()
{
    QFETCH(int, index);
    const TColourTheme &theme = ColourTheme(index);

    QDialog window;
    // The pixel positions sampled below depend on these geometries. The button covers rows 10 to
    // 49, so row 13 lies just under its top edge and row 47 just above its bottom edge. The edit
    // box covers rows 60 to 85, and the point (190, 5) is clear of all three children. Positions
    // in the grabbed image match them at a device pixel ratio of 1.
    window.resize(200, 120);
    auto *button = new QPushButton(QStringLiteral("OK"), &window);
    button->setGeometry(10, 10, 100, 40);
    auto *edit = new QLineEdit(&window);
    edit->setGeometry(10, 60, 150, 26);
    auto *background = new QLabel(&window);
    // The label is recognised by this object name, so without it the picture would have nowhere to
    // go.
    background->setObjectName(QLatin1String(ColourThemes::BackgroundPictureName));
    background->setGeometry(170, 90, 20, 20);

    const TAppliedColourTheme applied =
            ApplyColourThemeIndex(&window, index, QStringLiteral(DD_BIN_DIR "/skins/"));
    QCOMPARE(applied.theme, index);
    // This has to come before the picture comparison: two null images compare equal, so a file
    // that cannot be read would otherwise go unnoticed.
    QVERIFY2(applied.error.isEmpty(), qPrintable(applied.error));
    QCOMPARE(background->pixmap().toImage(),
             QImage(ControlPanelBackgroundFile(QStringLiteral(DD_BIN_DIR "/skins/"), index)));
    QCOMPARE(window.font().family(), ThemeFontFamily());

    const QImage shot = window.grab().toImage();
    // Window background, the glow face at the top of the button and its
    // mirror half at the bottom.
    QVERIFY(near(shot.pixelColor(190, 5), theme.panel.colorTo));
    // The sampled rows lie a little way into a gradient and not at its very end, hence 12 instead
    // of the usual 6. On failure the colour found is printed.
    QVERIFY2(near(shot.pixelColor(60, 13), theme.button.face.from, 12),
             qPrintable(shot.pixelColor(60, 13).name()));
    QVERIFY2(near(shot.pixelColor(60, 47), theme.button.mirror.to, 12),
             qPrintable(shot.pixelColor(60, 47).name()));
    // Edit boxes follow the theme too: dark with light text on Black.
    QCOMPARE(edit->palette().color(QPalette::Text), theme.button.text);
    // Both sides are booleans, so this checks both directions: a dark theme needs a dark base and
    // every other theme a light one.
    QCOMPARE(edit->palette().color(QPalette::Base).lightness() < 128, theme.dark);
    // The edit box is empty, so its middle shows the bare base colour with no text in the way.
    QVERIFY(near(shot.pixelColor(80, 73), edit->palette().color(QPalette::Base)));
}

void TestColourThemes::missingBackgroundKeepsPicture()
{
    TestEnvironment env;
    QWidget window;
    auto *background = new QLabel(&window);
    background->setObjectName(QLatin1String(ColourThemes::BackgroundPictureName));
    // A theme with an existing picture goes first, and the null check below makes sure it arrived.
    // Otherwise "unchanged" would merely mean still empty.
    ApplyColourThemeIndex(&window, 2, QStringLiteral(DD_BIN_DIR "/skins/"));
    const QImage before = background->pixmap().toImage();
    QVERIFY(!before.isNull());

    const TAppliedColourTheme applied =
            ApplyColourThemeIndex(&window, 3, env.root() + QStringLiteral("/noskins/"));
    // The error names the missing file but does not mean that nothing was applied: the colours are
    // in place, as the last check shows.
    QVERIFY(applied.error.contains(QStringLiteral("ControlPanel3.png")));
    QCOMPARE(background->pixmap().toImage(), before);
    // The colours changed all the same.
    QCOMPARE(window.palette().color(QPalette::Window), ColourTheme(3).panel.colorTo);
}

void TestColourThemes::noteDialogFollowsCurrentGroup()
{
    TestEnvironment env;
    // No database is opened here. The settings are changed in memory and the next ApplyColourTheme
    // call must see them.
    TProgramData data(ComputePaths(QStringLiteral(DD_BIN_DIR "/")));
    data.settings().applyUnsaved(
            [&](TSettingsSnapshot &s) { s.general.ProgramColorTheme = ColourThemes::Black; });
    data.settings().applyUnsaved([&](TSettingsSnapshot &s) { s.general.MatchColor = true; });
    // Group 10 belongs to Red while the program theme is Black, so the returned index tells which
    // of the two was used.
    data.session().setCurrentGroup(10);

    QDialog reminder;
    QCOMPARE(ApplyColourTheme(data.colourThemes(), &reminder, QString()).theme, ColourThemes::Red);
    QCOMPARE(reminder.palette().color(QPalette::Window),
             ColourTheme(ColourThemes::Red).panel.colorTo);

    // The same dialog is coloured a second time, so this also checks that a new theme fully
    // replaces the old window colour.
    data.settings().applyUnsaved([&](TSettingsSnapshot &s) { s.general.MatchColor = false; });
    QCOMPARE(ApplyColourTheme(data.colourThemes(), &reminder, QString()).theme,
             ColourThemes::Black);
    QCOMPARE(reminder.palette().color(QPalette::Window), QColor(Qt::black));

    // Matching is on again and the group is still 10, so the window name alone accounts for the
    // program theme here.
    QDialog search;
    data.settings().applyUnsaved([&](TSettingsSnapshot &s) { s.general.MatchColor = true; });
    QCOMPARE(ApplyColourTheme(data.colourThemes(), &search, QStringLiteral("frmSearch")).theme,
             ColourThemes::Black);
}

DD_TEST_MAIN(TestColourThemes)

#include "tst_appearance_colourthemes.moc"
