#include "TestMain.h"
#include "uAppIcon.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// The window icon comes from the hicolor tree the build draws under
// build/share and an install puts under <prefix>/share, both found from the
// executable's folder.
class TestAppIcon : public QObject
{
    Q_OBJECT

private slots:
    void buildTreeIconHasEverySize()
    {
        const QIcon icon = AppIcon::load(QStringLiteral(DD_BIN_DIR));
        QVERIFY(!icon.isNull());
        const QList<QSize> sizes = icon.availableSizes();
        for (int size : { 16, 24, 32, 48, 64, 128, 256 })
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        // A 256-pixel window list entry gets the drawn 256 picture, not an
        // upscaled small one.
        const QImage large = icon.pixmap(QSize(256, 256)).toImage();
        QCOMPARE(large.size(), QSize(256, 256));
        QVERIFY(qAlpha(large.pixel(128, 128)) == 255);
    }

    void installedLayoutIsFoundFromBin()
    {
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        QDir dir(prefix.path());
        QVERIFY(dir.mkpath("bin") && dir.mkpath("share/icons/hicolor/48x48/apps"));
        const QString source = QStringLiteral(DD_BIN_DIR "/../share/icons/hicolor/48x48/apps/")
                + AppIcon::applicationId() + QStringLiteral(".png");
        QVERIFY(QFile::copy(source,
                            prefix.filePath("share/icons/hicolor/48x48/apps/"
                                            + AppIcon::applicationId() + ".png")));
        const QIcon icon = AppIcon::load(prefix.filePath("bin"));
        QCOMPARE(icon.availableSizes(), QList<QSize> { QSize(48, 48) });
    }
};

DD_TEST_MAIN(TestAppIcon)
#include "tst_platform_appicon.moc"
