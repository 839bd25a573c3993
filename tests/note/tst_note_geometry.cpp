#include "TestMain.h"
#include "uNoteGeometry.h"

#include <QtTest>

class TestNoteGeometry : public QObject
{
    Q_OBJECT

private slots:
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
        QTest::newRow("second monitor removed")
                << QRect(2000, 100, 300, 200) << QList<QRect> { primary }
                << QRect(650, 350, 300, 200);
        QTest::newRow("x 5000 on 1600") << QRect(5000, 100, 250, 250) << QList<QRect> { primary }
                                        << QRect(675, 325, 250, 250);
        QTest::newRow("larger than the screen")
                << QRect(5000, 100, 1900, 1200) << QList<QRect> { primary }
                << QRect(0, 0, 1600, 900);
        QTest::newRow("zero right edge") << QRect(QPoint(40, 40), QPoint(-1, 300))
                                         << QList<QRect> { primary } << QRect(675, 325, 250, 250);
    }

    void restoredRect()
    {
        QFETCH(QRect, stored);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, expected);
        const QRect primary = screens.first();
        QCOMPARE(NoteGeometry::RestoredRect(stored.left(), stored.top(),
                                            stored.left() + stored.width(),
                                            stored.top() + stored.height(), primary, screens),
                 expected);
    }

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
