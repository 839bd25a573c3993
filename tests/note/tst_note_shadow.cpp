/*
 * Checks where a note's shadow lies, how large it is, and what the composed picture holds at
 * chosen pixels. Composition is tried once with the pieces of a skin on disk and once with plain
 * generated ones, for timing.
 */
#include "TestMain.h"
#include "appearance/uSkinImages.h"
#include "note/uShadowComposer.h"

#include <QtTest>

class TestShadow : public QObject
{
    Q_OBJECT

private slots:
    void geometry_data()
    {
        QTest::addColumn<QSize>("note");
        QTest::addColumn<QSize>("shadow");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        // The shadow is 26 pixels larger than the note each way: 250 + 26 = 276. The corrections
        // depend on the shadow's size, not the note's, and grow in steps from 0 to 3.
        QTest::newRow("250x250") << QSize(250, 250) << QSize(276, 276) << 0 << 0;
        QTest::newRow("520x300") << QSize(520, 300) << QSize(546, 326) << 1 << 1;
        QTest::newRow("collapsed") << QSize(250, 20) << QSize(276, 46) << 0 << 0;
        QTest::newRow("804x524") << QSize(804, 524) << QSize(830, 550) << 2 << 2;
        QTest::newRow("1900x1200") << QSize(1900, 1200) << QSize(1926, 1226) << 3 << 3;
    }

    void geometry()
    {
        QFETCH(QSize, note);
        QFETCH(QSize, shadow);
        QFETCH(int, dx);
        QFETCH(int, dy);
        const QRect r = ShadowGeometry::ShadowRect(QRect(QPoint(100, 200), note));
        QCOMPARE(r.size(), shadow);
        // The shadow starts 11 pixels up and left of the note (100 - 11 = 89), which leaves 15 of
        // the 26 on the right and bottom.
        QCOMPARE(r.topLeft(), QPoint(89, 189));
        QCOMPARE(ShadowGeometry::CorrectionX(shadow.width()), dx);
        QCOMPARE(ShadowGeometry::CorrectionY(shadow.height()), dy);
    }

    void composedPictureFromTheShippedPieces()
    {
        QString error;
        const auto pieces = ReadShadowPieces(QStringLiteral(DD_BIN_DIR "/skins/yellow/"), &error);
        // Leaves the test on failure, so pieces is not dereferenced when reading failed.
        QVERIFY2(pieces, qPrintable(error));
        std::array<QImage, 12> array;
        for (int i = 0; i < 12; ++i)
            array[size_t(i)] = (*pieces)[size_t(i)];
        const QImage img = ShadowGeometry::Compose(array, 276, 276);
        QCOMPARE(img.size(), QSize(276, 276));
        QCOMPARE(img.format(), QImage::Format_ARGB32_Premultiplied);
        // Transparent at the outer corners, a visible shade along the edges
        // right beside and below the note, and nothing drawn where the note sits.
        QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(img.pixel(275, 275)), 0);
        // The note covers 11 to 260 on both axes, so 263 is the third pixel beyond its edge.
        QVERIFY(qAlpha(img.pixel(263, 138)) > 20);
        QVERIFY(qAlpha(img.pixel(138, 263)) > 20);
        QCOMPARE(qAlpha(img.pixel(138, 138)), 0);
    }

    void recompositionIsCheap()
    {
        std::array<QImage, 12> pieces;
        for (auto &p : pieces) {
            p = QImage(16, 16, QImage::Format_ARGB32_Premultiplied);
            p.fill(qRgba(0, 0, 0, 60));
        }
        QElapsedTimer t;
        t.start();
        // The division is on integers, so the 20 rounds together may take up to 319 ms.
        for (int i = 0; i < 20; ++i)
            ShadowGeometry::Compose(pieces, 426, 426);
        // Far below one frame each even on a slow machine.
        QVERIFY(t.elapsed() / 20 < 16);
    }
};

DD_TEST_GUILESS_MAIN(TestShadow)
#include "tst_note_shadow.moc"
