/*
 * Pins down the rules behind a note's formatting toolbar and menu by calling the FormatRules
 * functions directly with plain values, without opening a note. The table tests come in pairs: Qt
 * Test calls the slot ending in _data to fill the rows, then runs its partner once per row, which
 * fetches the columns by name. The other tests build their own fonts, formats and images. The last
 * two cover both directions of the toolbar: the format at the caret becomes a TFormatState, and a
 * TFormatState becomes the format change to apply. No state is kept between tests.
 */
#include "TestMain.h"
#include "note/uFormatRules.h"

#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>

using namespace FormatRules;

class TestFormatRules : public QObject
{
    Q_OBJECT
private slots:
    // A step goes to the neighbour in a fixed list, so the distances vary: 18 goes up to 22 but
    // down to 16. The ends repeat themselves, and a size missing from the list stays put in both
    // directions instead of snapping to a neighbour.
    void sizeSteps_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("larger");
        QTest::addColumn<int>("smaller");
        QTest::newRow("8 is the floor") << 8 << 9 << 8;
        QTest::newRow("9") << 9 << 10 << 8;
        QTest::newRow("11") << 11 << 12 << 10;
        QTest::newRow("12") << 12 << 14 << 11;
        QTest::newRow("14") << 14 << 16 << 12;
        QTest::newRow("16") << 16 << 18 << 14;
        QTest::newRow("18") << 18 << 22 << 16;
        QTest::newRow("22") << 22 << 24 << 18;
        QTest::newRow("24") << 24 << 26 << 22;
        QTest::newRow("26") << 26 << 28 << 24;
        QTest::newRow("28") << 28 << 36 << 26;
        QTest::newRow("36") << 36 << 48 << 28;
        QTest::newRow("48 is the ceiling") << 48 << 48 << 36;
        QTest::newRow("typed 13 stays") << 13 << 13 << 13;
        QTest::newRow("typed 7 stays") << 7 << 7 << 7;
        QTest::newRow("typed 72 stays") << 72 << 72 << 72;
    }
    void sizeSteps()
    {
        QFETCH(int, size);
        QFETCH(int, larger);
        QFETCH(int, smaller);
        QCOMPARE(largerFontSize(size), larger);
        QCOMPARE(smallerFontSize(size), smaller);
    }

    void toolbarPlace_data()
    {
        QTest::addColumn<QRect>("menu");
        QTest::addColumn<QSize>("toolbar");
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<QPoint>("expected");
        // Above the menu a gap of 27 is left under the toolbar, so y = 300 - 30 - 27 = 243.
        QTest::newRow("room above") << QRect(100, 300, 150, 200) << QSize(300, 30) << 1024
                                    << QPoint(100, 300 - 30 - 27);
        QTest::newRow("top of the screen: 5 below")
                << QRect(100, 20, 150, 200) << QSize(300, 30) << 1024 << QPoint(100, 20 + 200 + 5);
        // The place above counts only if its y is greater than zero: 57 - 30 - 27 = 0 sends the
        // toolbar below the menu, while a menu top of 58 leaves y = 1 and keeps it above.
        QTest::newRow("exactly no room above")
                << QRect(100, 57, 150, 200) << QSize(300, 30) << 1024 << QPoint(100, 57 + 200 + 5);
        QTest::newRow("one pixel of room")
                << QRect(100, 58, 150, 200) << QSize(300, 30) << 1024 << QPoint(100, 1);
        // The toolbar starts at the menu's left edge unless it would pass the screen width: 900 +
        // 300 is more than 1024, so x = 1024 - 300 = 724. In the next row it ends exactly at 1024
        // and must not move.
        QTest::newRow("past the right edge")
                << QRect(900, 300, 150, 200) << QSize(300, 30) << 1024 << QPoint(724, 243);
        QTest::newRow("touching the right edge")
                << QRect(724, 300, 150, 200) << QSize(300, 30) << 1024 << QPoint(724, 243);
    }
    void toolbarPlace()
    {
        QFETCH(QRect, menu);
        QFETCH(QSize, toolbar);
        QFETCH(int, screenWidth);
        QFETCH(QPoint, expected);
        QCOMPARE(toolbarPosition(menu, toolbar, screenWidth), expected);
    }

    // The note's title buttons are kept clear: above them, or else below
    // the menu.
    void toolbarKeepsClear_data()
    {
        QTest::addColumn<QRect>("menu");
        QTest::addColumn<QRect>("buttons");
        QTest::addColumn<QPoint>("expected");
        const QRect menu(100, 300, 150, 200);
        QTest::newRow("buttons elsewhere") << menu << QRect(600, 250, 36, 16) << QPoint(100, 243);
        // A null rectangle intersects nothing, so the usual place above the menu is kept.
        QTest::newRow("no buttons") << menu << QRect() << QPoint(100, 243);
        // The usual place spans x 100 to 399 and y 243 to 272, which overlaps the buttons at (350,
        // 260). The toolbar moves up until 2 pixels lie between them: y = 228.
        QTest::newRow("covered: above them")
                << menu << QRect(350, 260, 36, 16) << QPoint(100, 260 - 2 - 30);
        // The usual y is 60 - 57 = 3, which reaches over the buttons at 20. Above them would be 20
        // - 2 - 30 = -12, off the screen, which leaves 60 + 200 + 5 = 265.
        QTest::newRow("covered, no room above: below the menu")
                << QRect(100, 60, 150, 200) << QRect(350, 20, 36, 16) << QPoint(100, 265);
    }
    void toolbarKeepsClear()
    {
        QFETCH(QRect, menu);
        QFETCH(QRect, buttons);
        const QPoint at = toolbarPosition(menu, QSize(300, 30), 1024, buttons);
        QTEST(at, "expected");
        // Tests the rule itself besides the number, so a wrong expectation in a row cannot hide an
        // overlap.
        QVERIFY(!QRect(at, QSize(300, 30)).intersects(buttons));
    }

    void screenWidthFollowsTheMonitors()
    {
        const QRect left(0, 0, 1280, 1024);
        const QRect right(1280, 0, 1920, 1080);
        QCOMPARE(screenWidthFor({ left }, left, left), 1280);
        // Monitors side by side count as one area: 1280 + 1920 = 3200, although the left one alone
        // is 1280 wide.
        QCOMPARE(screenWidthFor({ left, right }, left, left.united(right)), 3200);
    }

    void menuItems_data()
    {
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("canPaste");
        QTest::addColumn<int>("groups");
        QTest::addColumn<bool>("cutCopy");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<bool>("hideGroup");
        QTest::newRow("nothing selected, empty clipboard, one group")
                << false << false << 1 << false << false << false;
        QTest::newRow("selection, pasteable, two groups")
                << true << true << 2 << true << true << true;
        // Paste depends on the clipboard flag alone and works without a selection. Hiding the
        // group needs a second group, so 0 and 1 both give false.
        QTest::newRow("no groups") << false << true << 0 << false << true << false;
    }
    void menuItems()
    {
        QFETCH(bool, selection);
        QFETCH(bool, canPaste);
        QFETCH(int, groups);
        // The qualifier is needed: inside the class the plain name finds the test slot menuItems,
        // which hides the function of the namespace.
        const TMenuItems items = FormatRules::menuItems(selection, canPaste, groups);
        QTEST(items.cut, "cutCopy");
        QTEST(items.copy, "cutCopy");
        QTEST(items.paste, "paste");
        QTEST(items.hideThisGroup, "hideGroup");
    }

    void everyColourNamesOneSwatch()
    {
        const auto &colours = paletteColours();
        // A search returns one index, so two swatches sharing a colour would fail here for at
        // least one of them.
        for (int i = 0; i < SwatchCount; ++i)
            QCOMPARE(swatchOf(QColor::fromRgb(colours[size_t(i)])), i);
        // The two fixed indexes also pin the order of the palette. A colour outside it gives -1,
        // not the nearest swatch.
        QCOMPARE(swatchOf(QColor(0xFF, 0x00, 0x00)), 61);
        QCOMPARE(swatchOf(QColor(0x02, 0x00, 0x00)), 69);
        QCOMPARE(swatchOf(QColor(0x12, 0x34, 0x56)), -1);
    }

    void glyphHasGreyFrameAndCarriesItsColour()
    {
        const QImage glyph = colourGlyph(QColor(0x11, 0x22, 0x33));
        QCOMPARE(glyph.size(), QSize(13, 13));
        for (const QPoint &edge : { QPoint(0, 0), QPoint(12, 6), QPoint(6, 12), QPoint(0, 12) })
            QCOMPARE(glyph.pixelColor(edge), QColor(0x80, 0x80, 0x80));
        // The frame is one pixel wide, so the colour fills 1 to 11 in both directions. These are
        // its two opposite corners.
        QCOMPARE(glyph.pixelColor(1, 1), QColor(0x11, 0x22, 0x33));
        QCOMPARE(glyph.pixelColor(11, 11), QColor(0x11, 0x22, 0x33));
        QCOMPARE(glyphColour(glyph), QColor(0x11, 0x22, 0x33));
    }

    void caretStateFillsGapsFromTheDocument()
    {
        QFont documentFont(QStringLiteral("DejaVu Sans"));
        documentFont.setPointSize(11);
        QTextCharFormat plain;
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        // The character format sets nothing, so name, size and colour must come from the document
        // font and the colour passed in.
        TFormatState s = stateAtCaret(plain, centred, documentFont, QColor(0x10, 0x20, 0x30));
        QCOMPARE(s.fontName, QStringLiteral("DejaVu Sans"));
        QCOMPARE(s.fontSize, QStringLiteral("11"));
        QVERIFY(!s.bold && !s.italic);
        // Centred has no flag of its own here: it shows as neither left nor right.
        QVERIFY(!s.alignLeft && !s.alignRight);
        QCOMPARE(s.colour(), QColor(0x10, 0x20, 0x30));

        QTextCharFormat rich;
        rich.setFontFamilies({ QStringLiteral("Serif") });
        rich.setFontPointSize(18);
        rich.setFontWeight(QFont::Bold);
        rich.setFontItalic(true);
        rich.setForeground(QColor(0xFF, 0, 0));
        QTextBlockFormat right;
        right.setAlignment(Qt::AlignRight);
        s = stateAtCaret(rich, right, documentFont, Qt::black);
        QCOMPARE(s.fontName, QStringLiteral("Serif"));
        QCOMPARE(s.fontSize, QStringLiteral("18"));
        QVERIFY(s.bold && s.italic);
        QVERIFY(!s.alignLeft && s.alignRight);
        QCOMPARE(swatchOf(s.colour()), 61);

        // A block format without an alignment counts as left, which is Qt's own default.
        s = stateAtCaret(plain, QTextBlockFormat(), documentFont, Qt::black);
        QVERIFY(s.alignLeft && !s.alignRight);
    }

    void changesCarryTheToolbarValues()
    {
        TFormatState s;
        s.bold = true;
        QCOMPARE(textChange(TTextChange::Bold, s)->fontWeight(), int(QFont::Bold));
        s.bold = false;
        QCOMPARE(textChange(TTextChange::Bold, s)->fontWeight(), int(QFont::Normal));
        // The size is text as typed, so spaces around it are accepted. Text that is no number,
        // zero, negative or far too large yields no change at all, which callers must test for
        // before using the result.
        s.fontSize = QStringLiteral(" 13 ");
        QCOMPARE(textChange(TTextChange::FontSize, s)->fontPointSize(), 13.0);
        for (const char *bad : { "", "abc", "0", "-4", "100000" }) {
            s.fontSize = QLatin1String(bad);
            QVERIFY2(!textChange(TTextChange::FontSize, s), bad);
        }
        // An empty font name still yields a change, one with no families in it, unlike an empty
        // size.
        s.fontName.clear();
        QVERIFY(textChange(TTextChange::FontName, s)->fontFamilies().toStringList().isEmpty());
        // Until a side is set in the state there is no alignment to apply.
        QVERIFY(!alignmentChange(s));
        s.alignRight = true;
        QCOMPARE(alignmentChange(s)->alignment(), Qt::Alignment(Qt::AlignRight));
    }
};

DD_TEST_MAIN(TestFormatRules)
#include "tst_note_formatrules.moc"
