#include "TestMain.h"
#include "platform/uAppIcon.h"
#include "X11TestSupport.h"
#include "X11WindowIcon.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

// The window icon comes from the hicolor tree the build draws under
// build/share and an install puts under <prefix>/share, both found from the
// executable's folder.
class TestAppIcon : public QObject
{
    Q_OBJECT

private slots:
    void buildTreeIconHasTheSmallSizesOnly()
    {
        const QIcon icon = AppIcon::load(QStringLiteral(DD_BIN_DIR));
        QVERIFY(!icon.isNull());
        QList<QSize> expected;
        for (int size : AppIcon::windowIconSizes())
            expected << QSize(size, size);
        QCOMPARE(icon.availableSizes(), expected);
        // Each size is a drawn picture, not a scaled copy of another.
        const QImage large = icon.pixmap(QSize(48, 48)).toImage();
        QCOMPARE(large.size(), QSize(48, 48));
        QVERIFY(qAlpha(large.pixel(24, 24)) == 255);
    }

    // What a shown window costs on the wire: a window of the program carries
    // the small sizes only (about 18 KB), a window given AppIcon::none()
    // carries no icon at all.
    void iconSentToTheServer_data()
    {
        QTest::addColumn<bool>("withoutIcon");
        QTest::addColumn<quint32>("minBytes");
        QTest::addColumn<quint32>("maxBytes");
        quint32 smallSizes = 0;
        for (int size : AppIcon::windowIconSizes())
            smallSizes += quint32(4 * (2 + size * size));
        QTest::newRow("program window") << false << quint32(1) << smallSizes;
        QTest::newRow("window without icon") << true << quint32(0) << quint32(0);
    }

    void iconSentToTheServer()
    {
        if (!TX11Connection::application())
            QSKIP("needs an X server");
        QFETCH(bool, withoutIcon);
        QFETCH(quint32, minBytes);
        QFETCH(quint32, maxBytes);
        QApplication::setWindowIcon(AppIcon::load(QStringLiteral(DD_BIN_DIR)));
        QWidget window;
        if (withoutIcon)
            window.setWindowIcon(AppIcon::none());
        // Read before the window is mapped: a window manager may give a
        // window without an icon one of its own.
        window.resize(80, 60);
        window.winId();
        const quint32 bytes = TWindowIconOnServer::read(window).bytes;
        QVERIFY2(bytes >= minBytes && bytes <= maxBytes, qPrintable(QString::number(bytes)));
        QApplication::setWindowIcon(QIcon());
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

DD_TEST_MAIN(TestAppIcon, X11TestSupport::choosePlatform)
#include "tst_platform_appicon.moc"
