/*
 * Checks the arithmetic that places and sizes notes: the opacity of an inactive note, the offset
 * of each new note, and the rectangle rebuilt from stored edges. The functions take plain numbers
 * and rectangles, so the screens are made up in the rows and no real monitor matters. The stored
 * edges get two tables, one with ordinary rectangles and one with extreme values that would
 * overflow 32-bit arithmetic. The last tests cover sizes alone, where a bad value is either
 * clamped or replaced by a default.
 */
#include "TestMain.h"
#include "note/uNoteGeometry.h"

#include <QtTest>

#include <limits>

class TestNoteGeometry : public QObject
{
    Q_OBJECT

private slots:
    // The transparent share is rounded first and then taken from 255: for 10 percent, 25.5 becomes
    // 26 and alpha is 229. The 30 row tells the rounding modes apart, since rounding halves up
    // would give 77 and an alpha of 178.
    void inactiveAlpha_data()
    {
        QTest::addColumn<int>("transparency");
        QTest::addColumn<int>("alpha");
        QTest::newRow("0") << 0 << 255;
        QTest::newRow("10") << 10 << 229;
        QTest::newRow("20 (51.0)") << 20 << 204;
        QTest::newRow("60") << 60 << 102;
        QTest::newRow("2 (5.1)") << 2 << 250;
        // 100/255... halves: 255 * 30 / 100 = 76.5 rounds to 76 (even).
        QTest::newRow("30 (76.5 to even)") << 30 << 179;
        QTest::newRow("50 (127.5 to even)") << 50 << 127;
    }

    void inactiveAlpha()
    {
        QFETCH(int, transparency);
        QFETCH(int, alpha);
        QCOMPARE(NoteGeometry::InactiveAlpha(transparency), alpha);
    }

    // Feeds each result back in as the next input. Steps of 20 run up to 100 and then start again
    // at 0, so the eighth value is 20.
    void cascade()
    {
        QList<int> seen { 0 };
        for (int i = 0; i < 7; ++i)
            seen << NoteGeometry::NextNewNoteOffset(seen.last());
        QCOMPARE(seen, (QList<int> { 0, 20, 40, 60, 80, 100, 0, 20 }));
    }

    void restoredRect_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("expected");
        const QRect primary(0, 0, 1600, 900);
        const QRect second(1600, 0, 1280, 1024);
        QTest::newRow("visible kept")
                << QRect(10, 20, 300, 200) << QList<QRect> { primary } << QRect(10, 20, 300, 200);
        QTest::newRow("on the second monitor kept")
                << QRect(2000, 100, 300, 200) << QList<QRect> { primary, second }
                << QRect(2000, 100, 300, 200);
        // No part lies on a remaining screen, so the note keeps its size and is centred on the
        // primary: (1600 - 300) / 2 = 650 and (900 - 200) / 2 = 350.
        QTest::newRow("second monitor removed")
                << QRect(2000, 100, 300, 200) << QList<QRect> { primary }
                << QRect(650, 350, 300, 200);
        QTest::newRow("x 5000 on 1600") << QRect(5000, 100, 250, 250) << QList<QRect> { primary }
                                        << QRect(675, 325, 250, 250);
        // A note that has to be moved is also cut to the size of the primary screen.
        QTest::newRow("larger than the screen")
                << QRect(5000, 100, 1900, 1200) << QList<QRect> { primary }
                << QRect(0, 0, 1600, 900);
        // The corners give a width of -1 - 40 + 1 = -40, so the right edge passed on is 40 - 40 =
        // 0. Without a usable width both dimensions fall back to 250.
        QTest::newRow("zero right edge") << QRect(QPoint(40, 40), QPoint(-1, 300))
                                         << QList<QRect> { primary } << QRect(675, 325, 250, 250);
    }

    void restoredRect()
    {
        QFETCH(QRect, stored);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, expected);
        const QRect primary = screens.first();
        // Right and bottom are passed as left + width and top + height. QRect::right() is one less
        // than that, so using it here would shrink each note by a pixel.
        QCOMPARE(NoteGeometry::RestoredRect(stored.left(), stored.top(),
                                            stored.left() + stored.width(),
                                            stored.top() + stored.height(), primary, screens),
                 expected);
    }

    // Edges from a database that came from elsewhere: no overflow, a sane
    // size, and a place on a screen. Edges are given as they lie in the row.
    void restoredRectFromHostileRows_data()
    {
        QTest::addColumn<qint64>("left");
        QTest::addColumn<qint64>("top");
        QTest::addColumn<qint64>("right");
        QTest::addColumn<qint64>("bottom");
        QTest::addColumn<QRect>("expected");
        // Held as qint64 so that the sums below do not overflow and the cells match the column
        // type, which Qt Test requires.
        const qint64 max = std::numeric_limits<int>::max();
        const qint64 min = std::numeric_limits<int>::min();
        const QRect square(675, 325, 250, 250);
        // The width, INT_MAX + 2, does not fit in an int and is capped at 1900. The note is partly
        // on the screen, so it keeps its place and is not cut to the screen width.
        QTest::newRow("right INT_MAX, left -2")
                << qint64(-2) << qint64(10) << max << qint64(300) << QRect(-2, 10, 1900, 290);
        QTest::newRow("left INT_MIN, right INT_MAX")
                << min << min << max << max << QRect(0, 0, 1600, 900);
        QTest::newRow("left INT_MIN, right 100")
                << min << qint64(10) << qint64(100) << qint64(300) << QRect(0, 305, 1600, 290);
        QTest::newRow("all INT_MAX") << max << max << max << max << square;
        // A width of 5 is kept, as no minimum applies here. The centre position (1600 - 5) / 2 =
        // 797.5 is expected as 798.
        QTest::newRow("left INT_MAX - 5, right INT_MAX")
                << max - 5 << qint64(10) << max << qint64(300) << QRect(798, 305, 5, 290);
        // One unusable edge replaces both dimensions: the height of 290 would have been fine, yet
        // the default square is expected.
        QTest::newRow("right INT_MIN") << qint64(10) << qint64(10) << min << qint64(300) << square;
        QTest::newRow("bottom -2")
                << qint64(10) << qint64(10) << qint64(300) << qint64(-2) << square;
        QTest::newRow("64-bit edges") << qint64(1) << qint64(1) << (qint64(1) << 62)
                                      << (qint64(1) << 62) << QRect(1, 1, 1900, 1200);
        // The low 32 bits of 1 << 50 are zero, so an edge narrowed to int too early would look
        // like a visible note at x = 0.
        QTest::newRow("64-bit place") << (qint64(1) << 50) << qint64(0) << (qint64(1) << 50) + 300
                                      << qint64(200) << QRect(650, 350, 300, 200);
    }

    void restoredRectFromHostileRows()
    {
        QFETCH(qint64, left);
        QFETCH(qint64, top);
        QFETCH(qint64, right);
        QFETCH(qint64, bottom);
        QFETCH(QRect, expected);
        const QRect primary(0, 0, 1600, 900);
        QCOMPARE(NoteGeometry::RestoredRect(left, top, right, bottom, primary, { primary }),
                 expected);
    }

    void expandedSize_data()
    {
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("kept") << qint64(300) << qint64(180) << QSize(300, 180);
        // A size that is not positive falls back to the width given as the third argument, 220,
        // and to a height of 250. Positive sizes are clamped instead, to at least 130 x 60 and at
        // most 1900 x 1200.
        QTest::newRow("unknown") << qint64(0) << qint64(-2) << QSize(220, 250);
        QTest::newRow("INT_MAX") << qint64(std::numeric_limits<int>::max())
                                 << qint64(std::numeric_limits<int>::max()) << QSize(1900, 1200);
        QTest::newRow("INT_MIN") << qint64(std::numeric_limits<int>::min())
                                 << qint64(std::numeric_limits<int>::min()) << QSize(220, 250);
        QTest::newRow("tiny") << qint64(1) << qint64(1) << QSize(130, 60);
    }

    void expandedSize()
    {
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        QFETCH(QSize, expected);
        QCOMPARE(NoteGeometry::ExpandedSize(width, height, 220), expected);
    }

    // Group sizes are not clamped: a value out of range gives 250, so a height of 1201 becomes 250
    // and not 1200. The limits themselves, 60 high and 1900 wide, are accepted.
    void groupSizes()
    {
        QCOMPARE(NoteGeometry::GroupHeight(30), 250);
        QCOMPARE(NoteGeometry::GroupHeight(60), 60);
        QCOMPARE(NoteGeometry::GroupHeight(1201), 250);
        QCOMPARE(NoteGeometry::GroupWidth(2000), 250);
        QCOMPARE(NoteGeometry::GroupWidth(129), 250);
        QCOMPARE(NoteGeometry::GroupWidth(1900), 1900);
    }
};

DD_TEST_GUILESS_MAIN(TestNoteGeometry)
#include "tst_note_geometry.moc"
