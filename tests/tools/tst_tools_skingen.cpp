// Runs the skin generator into a temporary folder and checks what the
// program relies on when it loads a skin: every file present at the size the
// note window and the shadow window lay it out, skin.ini readable, and
// pictures that work together (seamless shadow, readable text and icons).

#include "TestMain.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QtTest>

// Read skin.ini the way the program does: UTF-8, keys without regard to case.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <memory>

namespace {

// A size of -1 means "stretched by the window in that direction, any size".
struct ExpectedFile
{
    const char *name;
    int width;
    int height;
};

// everyFileAtItsSize() walks this table for every skin. An entry such as { "margin_top.bmp", -1,
// 22 } has only its height compared, and names ending in .png must also have an alpha channel.
constexpr ExpectedFile SkinFiles[] = {
    { "margin_top.bmp", -1, 22 },
    { "margin_bottom.bmp", -1, 4 },
    { "margin_left.bmp", 4, -1 },
    { "margin_right.bmp", 4, -1 },
    { "margin_topleft.bmp", 4, 22 },
    { "margin_topright.bmp", 4, 22 },
    { "margin_corner.bmp", 4, 4 },
    { "body.bmp", -1, -1 },
    { "ico_close.png", 16, 16 },
    { "ico_close2.png", 16, 16 },
    { "ico_lock.png", 16, 16 },
    { "ico_lock2.png", 16, 16 },
    { "ico_reminder.png", 16, 16 },
    { "ico_reminder2.png", 16, 16 },
    { "ico_sleep.png", 16, 16 },
    { "ico_sleep2.png", 16, 16 },
    { "ico_pin.png", 16, 16 },
    { "ico_pin2.png", 16, 16 },
    { "ico_pindown.png", 16, 16 },
    { "ico_pindown2.png", 16, 16 },
    { "ico16.png", 16, 16 },
    { "ihide.png", 16, 16 },
    { "ishow.png", 16, 16 },
    { "ico32.png", 32, 32 },
    { "ico24o40.png", 24, 24 },
    { "ico24o90.png", 24, 24 },
    { "shadow_left.png", 11, -1 },
    { "shadow_right.png", 15, -1 },
    { "shadow_top.png", -1, 11 },
    { "shadow_topleft.png", 25, 11 },
    { "shadow_topright.png", 26, 11 },
    { "shadow_topleft_bottom.png", 11, 15 },
    { "shadow_topright_bottom.png", 15, 15 },
    { "shadow_bottom.png", -1, 15 },
    { "shadow_bottomleft.png", 25, 15 },
    { "shadow_bottomright.png", 26, 16 },
    { "shadow_bottomleft_top.png", 11, 12 },
    { "shadow_bottomright_top.png", 15, 12 },
};

// The order is the drawing order and must match rects in composeShadow(), which pairs the two by
// index. Moving an entry here without moving its rectangle would stretch the wrong picture into
// place.
const char *const ShadowFiles[] = {
    "shadow_left.png",
    "shadow_right.png",
    "shadow_top.png",
    "shadow_topleft.png",
    "shadow_topright.png",
    "shadow_topleft_bottom.png",
    "shadow_topright_bottom.png",
    "shadow_bottom.png",
    "shadow_bottomleft.png",
    "shadow_bottomleft_top.png",
    "shadow_bottomright.png",
    "shadow_bottomright_top.png",
};

// Base names: the test adds ".png" for the normal picture and "2.png" for the hover one.
const char *const TitleIcons[] = { "ico_close", "ico_lock", "ico_reminder",
                                   "ico_sleep", "ico_pin",  "ico_pindown" };

// The shadow window's composition: each piece stretched to its rectangle,
// copied (not blended) in this order.
QImage composeShadow(const QString &folder, QSize note)
{
    // The shadow reaches 11 pixels beyond the note on the left and top and 15 on the right and
    // bottom, 26 in each direction. A 250x250 note gives a 276x276 picture.
    const int w = note.width() + 26;
    const int h = note.height() + 26;
    // Extra pixels for the stretched pieces, growing in steps with the size of the whole picture,
    // not of the note. A 520x300 note gives w = 546 and h = 326, so dx and dy are both 1.
    const int dx = w < 530 ? 0 : w < 830 ? 1 : w < 1100 ? 2 : 3;
    const int dy = h < 300 ? 0 : h < 550 ? 1 : h < 750 ? 2 : 3;
    // Same order as ShadowFiles. With w = 276 the top piece starts at 25, is 225 wide and ends
    // where the top right corner begins, at 250. A dx of 1 pushes it one column under that corner,
    // which is drawn later and covers the overlap.
    const QRect rects[] = {
        { 0, 26, 11, h - 53 },  { w - 15, 26, 15, h - 53 + dy }, { 25, 0, w - 51 + dx, 11 },
        { 0, 0, 25, 11 },       { w - 26, 0, 26, 11 },           { 0, 11, 11, 15 },
        { w - 15, 11, 15, 15 }, { 25, h - 15, w - 51 + dx, 15 }, { 0, h - 15, 25, 15 },
        { 0, h - 27, 11, 12 },  { w - 27, h - 15, 26, 16 },      { w - 15, h - 27, 15, 12 },
    };
    QImage image(w, h, QImage::Format_ARGB32);
    // A new QImage has undefined contents, and the pieces leave the middle, where the note lies,
    // uncovered.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Source mode replaces the alpha below. Blending would add up the alpha where pieces overlap
    // and darken those strips.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int i = 0; i < 12; ++i)
        painter.drawImage(rects[i],
                          QImage(folder + QLatin1Char('/') + QLatin1String(ShadowFiles[i])));
    return image;
}

// Luminance as WCAG defines it, from 0 for black to 1 for white. Each sRGB channel is made linear
// first; the three weights add up to 1.
qreal relativeLuminance(const QColor &color)
{
    const auto channel = [](qreal c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
            + 0.0722 * channel(color.blueF());
}

qreal contrastRatio(const QColor &a, const QColor &b)
{
    const qreal la = relativeLuminance(a);
    const qreal lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Plain mean of each channel, with alpha left out. The image must not be null, as n would be 0;
// the callers check that first.
QColor averageColor(const QImage &image)
{
    qreal r = 0, g = 0, b = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb pixel = rgb.pixel(x, y);
            r += qRed(pixel);
            g += qGreen(pixel);
            b += qBlue(pixel);
        }
    }
    // The factor 255 brings the sums of 0 to 255 values into the 0 to 1 range that fromRgbF
    // expects.
    const qreal n = qreal(rgb.width()) * rgb.height() * 255.0;
    return QColor::fromRgbF(r / n, g / n, b / n);
}

// Highest alpha in the picture, from 0 to 255. A null image has no rows and gives 0.
int maxAlpha(const QImage &image)
{
    int result = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            result = std::max(result, qAlpha(image.pixel(x, y)));
    return result;
}

// Windows keeps red in the lowest byte and blue in the third, the reverse of QRgb. So 255 is pure
// red and 16711680 (0xFF0000) is pure blue.
QColor fromWindowsColor(int value)
{
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

// Runs the generator to its end and returns how it ended. The exit code and the standard error
// text come back through the pointers, which must not be null.
QProcess::ExitStatus runGenerator(const QStringList &arguments, int *exitCode, QByteArray *errors)
{
    QProcess process;
    process.start(QStringLiteral(SKINGEN_EXECUTABLE), arguments);
    if (!process.waitForFinished(60000)) {
        // Reached after 60 seconds, and also when the program could not be started. CrashExit
        // makes the callers' comparison with NormalExit fail; errors keeps what it held.
        process.kill();
        *exitCode = -1;
        return QProcess::CrashExit;
    }
    *exitCode = process.exitCode();
    *errors = process.readAllStandardError();
    return process.exitStatus();
}

} // namespace

// The generator runs once, in initTestCase(), and most tests only read the folder it filled. The
// two refusal tests start it again with arguments it has to reject. Tests with a _data function
// from addSkinRows() repeat for every skin; the shadow tests look at the yellow one.
class TestSkinGenerator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void everyFileAtItsSize_data();
    void everyFileAtItsSize();
    void skinIniDescribesTheGroup_data();
    void skinIniDescribesTheGroup();
    void windowColourMatchesPaperAndTextIsReadable_data();
    void windowColourMatchesPaperAndTextIsReadable();
    void titleIconsReadOnTheTitleBar_data();
    void titleIconsReadOnTheTitleBar();
    void controlPanelIconsFadeAsNamed_data();
    void controlPanelIconsFadeAsNamed();

    void shadowPiecesAreSoftBlackAlpha();
    void composedShadowIsSeamless_data();
    void composedShadowIsSeamless();

    void controlPanelBackgrounds();

    void refusesATargetItCannotWrite();
    void refusesAMissingTarget();

private:
    // Shared by the _data functions that go through all skins, so a new skin needs a row in one
    // place only.
    void addSkinRows();
    QString skinFolder(const QString &name) const { return m_skins + QLatin1Char('/') + name; }

    std::unique_ptr<TestEnvironment> m_environment;
    // The folder given to the generator. It holds one subfolder for each skin, with the
    // ControlPanel pictures beside them.
    QString m_skins;
};

void TestSkinGenerator::initTestCase()
{
    m_environment = std::make_unique<TestEnvironment>();
    m_skins = m_environment->root() + QStringLiteral("/out/skins");
    int exitCode = 0;
    QByteArray errors;
    QCOMPARE(runGenerator({ m_skins }, &exitCode, &errors), QProcess::NormalExit);
    // If this fails, Qt Test skips the remaining tests, so they do not each report missing files.
    // The generator's own error text becomes the failure message.
    QVERIFY2(exitCode == 0, errors.constData());
}

void TestSkinGenerator::addSkinRows()
{
    // All three columns are declared for every user, though most tests fetch only the folder. The
    // ids are not row numbers: purple is 11, right after white with 7.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("yellow") << "yellow" << 1 << "Yellow";
    QTest::newRow("orange") << "orange" << 2 << "Orange";
    QTest::newRow("red") << "red" << 3 << "Red";
    QTest::newRow("pink") << "pink" << 4 << "Pink";
    QTest::newRow("blue") << "blue" << 5 << "Blue";
    QTest::newRow("green") << "green" << 6 << "Green";
    QTest::newRow("white") << "white" << 7 << "White";
    QTest::newRow("purple") << "purple" << 11 << "Purple";
}

void TestSkinGenerator::everyFileAtItsSize_data()
{
    addSkinRows();
}

void TestSkinGenerator::everyFileAtItsSize()
{
    QFETCH(QString, folder);
    for (const ExpectedFile &file : SkinFiles) {
        const QString path = skinFolder(folder) + QLatin1Char('/') + QLatin1String(file.name);
        const QImage image(path);
        // An absent file and an unreadable one both load as a null image, so this covers either;
        // the path in the message tells which picture it was.
        QVERIFY2(!image.isNull(), qPrintable(path));
        if (file.width > 0)
            QCOMPARE(image.width(), file.width);
        if (file.height > 0)
            QCOMPARE(image.height(), file.height);
        if (QByteArray(file.name).endsWith(".png"))
            QVERIFY2(image.hasAlphaChannel(), file.name);
    }
}

void TestSkinGenerator::skinIniDescribesTheGroup_data()
{
    addSkinRows();
}

void TestSkinGenerator::skinIniDescribesTheGroup()
{
    QFETCH(QString, folder);
    QFETCH(int, id);
    QFETCH(QString, name);

    // The argument true makes the parser take the file as UTF-8, which is why value() below
    // decodes with fromUtf8.
    CSimpleIniCaseA ini(true);
    const QByteArray path = (skinFolder(folder) + QStringLiteral("/skin.ini")).toLocal8Bit();
    QCOMPARE(ini.LoadFile(path.constData()), SI_OK);

    // A missing key reads as an empty string. The number conversions then set ok to false, and the
    // name and font checks fail too, so no separate test for presence is needed.
    const auto value = [&ini](const char *key) {
        return QString::fromUtf8(ini.GetValue("Skin", key, ""));
    };
    bool ok = false;
    QCOMPARE(value("ID").toInt(&ok, 10), id);
    QVERIFY(ok);
    QCOMPARE(value("Name"), name);
    // Only ok matters here. Base 10 turns down hexadecimal forms such as 0xFF, and the unsigned
    // type turns down negative numbers.
    value("FontColor").toUInt(&ok, 10);
    QVERIFY2(ok, "FontColor must be a decimal number");
    const int fontSize = value("FontSize").toInt(&ok, 10);
    QVERIFY(ok);
    QVERIFY(fontSize >= 8 && fontSize <= 14);
    // A candidate list: names between "#" quotes, separated by commas.
    const QString fontName = value("FontName");
    // "#A#" and "#A#,#B#" match. A bare A, an empty name "##" or a comma at the end does not.
    QVERIFY2(
            QRegularExpression(QStringLiteral("^#[^#,]+#(,#[^#,]+#)*$")).match(fontName).hasMatch(),
            qPrintable(fontName));
}

void TestSkinGenerator::windowColourMatchesPaperAndTextIsReadable_data()
{
    addSkinRows();
}

void TestSkinGenerator::windowColourMatchesPaperAndTextIsReadable()
{
    QFETCH(QString, folder);
    const QString dir = skinFolder(folder);
    const QImage bottom(dir + QStringLiteral("/margin_bottom.bmp"));
    const QImage body(dir + QStringLiteral("/body.bmp"));
    QVERIFY(!bottom.isNull() && !body.isNull());

    // The window colour shows wherever the paper does not reach (below the
    // text area), so it must be the paper's own colour at the bottom.
    const QColor window = bottom.pixelColor(1, 1);
    const QColor paperBottom = body.pixelColor(body.width() / 2, body.height() - 1);
    // Each channel may be off by up to 6 of 255: 250 against 245 passes, 250 against 243 does not.
    QVERIFY2(std::abs(window.red() - paperBottom.red()) <= 6
                     && std::abs(window.green() - paperBottom.green()) <= 6
                     && std::abs(window.blue() - paperBottom.blue()) <= 6,
             qPrintable(window.name() + QStringLiteral(" vs ") + paperBottom.name()));

    CSimpleIniCaseA ini(true);
    QCOMPARE(ini.LoadFile((dir + QStringLiteral("/skin.ini")).toLocal8Bit().constData()), SI_OK);
    const QColor text =
            fromWindowsColor(QString::fromUtf8(ini.GetValue("Skin", "FontColor", "")).toInt());
    // Samples the top, middle and bottom of the centre column, since the paper may change shade
    // from top to bottom. The text has to reach 7:1, the stricter WCAG level, on each of them.
    for (int y : { 0, body.height() / 2, body.height() - 1 }) {
        const qreal ratio = contrastRatio(text, body.pixelColor(body.width() / 2, y));
        QVERIFY2(ratio >= 7.0,
                 qPrintable(QStringLiteral("contrast %1 at row %2").arg(ratio).arg(y)));
    }
}

void TestSkinGenerator::titleIconsReadOnTheTitleBar_data()
{
    addSkinRows();
}

void TestSkinGenerator::titleIconsReadOnTheTitleBar()
{
    QFETCH(QString, folder);
    const QString dir = skinFolder(folder);
    const QImage bar(dir + QStringLiteral("/margin_top.bmp"));
    QVERIFY(!bar.isNull());
    // The icons sit at y = 3 on the 22-pixel bar.
    const QImage background =
            bar.copy(bar.width() / 2, 3, 16, 16).convertToFormat(QImage::Format_ARGB32);
    // One colour stands for the whole patch under the icon, so that shading in the bar does not
    // matter when the ink is measured against it.
    const QColor barColor = averageColor(background);

    for (const char *base : TitleIcons) {
        const QImage normal(dir + QLatin1Char('/') + QLatin1String(base) + QStringLiteral(".png"));
        const QImage hover(dir + QLatin1Char('/') + QLatin1String(base) + QStringLiteral("2.png"));
        QVERIFY(!normal.isNull() && !hover.isNull());
        QCOMPARE(qAlpha(normal.pixel(0, 0)), 0); // the bar shows around the glyph
        // The hover picture has to look different, or pointing at the icon would show no reaction.
        QVERIFY2(normal != hover, base);

        // The darkest ink, drawn over the bar, must stand out from the bar.
        QImage composed = background;
        // The temporary painter is destroyed at the end of the statement, so the drawing is
        // finished before the pixels are read.
        QPainter(&composed).drawImage(0, 0, normal);
        // Starts at 1.0, the ratio of two equal colours, so an icon that does not show at all
        // stays there and fails. Lighter ink counts as well as darker, because contrastRatio()
        // ignores the order.
        qreal best = 1.0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                best = std::max(best, contrastRatio(composed.pixelColor(x, y), barColor));
        QVERIFY2(best >= 4.5,
                 qPrintable(QStringLiteral("%1: contrast %2").arg(QLatin1String(base)).arg(best)));
    }
}

void TestSkinGenerator::controlPanelIconsFadeAsNamed_data()
{
    addSkinRows();
}

void TestSkinGenerator::controlPanelIconsFadeAsNamed()
{
    QFETCH(QString, folder);
    const QImage dim(skinFolder(folder) + QStringLiteral("/ico24o40.png"));
    const QImage full(skinFolder(folder) + QStringLiteral("/ico24o90.png"));
    QVERIFY(!dim.isNull() && !full.isNull());
    // The number in the file name is the opacity in percent: 40 % of 255 is 102, and 90 % is
    // 229.5, taken as 230. The strongest pixel may be 8 off, so 94 to 110 passes here.
    QVERIFY(std::abs(maxAlpha(dim) - 102) <= 8);
    QVERIFY(std::abs(maxAlpha(full) - 230) <= 8);
}

void TestSkinGenerator::shadowPiecesAreSoftBlackAlpha()
{
    for (const char *name : ShadowFiles) {
        const QImage piece = QImage(skinFolder(QStringLiteral("yellow")) + QLatin1Char('/')
                                    + QLatin1String(name))
                                     .convertToFormat(QImage::Format_ARGB32);
        // Converting a null image gives a null image, so a file that did not load is still caught
        // here.
        QVERIFY2(!piece.isNull(), name);
        // Each piece must have both fully clear and half-clear pixels. That rules out an empty
        // picture as well as one that ends in a hard edge.
        bool transparent = false;
        bool partial = false;
        for (int y = 0; y < piece.height(); ++y) {
            for (int x = 0; x < piece.width(); ++x) {
                const QRgb pixel = piece.pixel(x, y);
                const int alpha = qAlpha(pixel);
                transparent |= alpha == 0;
                partial |= alpha > 0 && alpha < 255;
                QVERIFY2(alpha <= 120, name);
                // The colour of a fully clear pixel is never seen, so only the others must be
                // black.
                if (alpha > 0)
                    QVERIFY2(qRed(pixel) == 0 && qGreen(pixel) == 0 && qBlue(pixel) == 0, name);
            }
        }
        QVERIFY2(transparent && partial, name);
    }
}

void TestSkinGenerator::composedShadowIsSeamless_data()
{
    // The sizes reach different steps in composeShadow(). 300x900 gives h = 926 and dy = 3 with dx
    // = 0, while 1200x400 gives w = 1226 and dx = 3 with dy = 1.
    QTest::addColumn<QSize>("note");
    QTest::newRow("250x250, no stretch correction") << QSize(250, 250);
    QTest::newRow("design size 274x270") << QSize(274, 270);
    QTest::newRow("520x300, corrections of 1") << QSize(520, 300);
    QTest::newRow("tall 300x900") << QSize(300, 900);
    QTest::newRow("wide 1200x400") << QSize(1200, 400);
}

void TestSkinGenerator::composedShadowIsSeamless()
{
    QFETCH(QSize, note);
    const QImage shadow = composeShadow(skinFolder(QStringLiteral("yellow")), note);
    // The note's place inside the picture, 11 pixels from the left and top. The remaining 15 on
    // the right and bottom follow from the 26 added in composeShadow().
    const QRect noteRect(11, 11, note.width(), note.height());
    const int w = shadow.width();
    const int h = shadow.height();

    // Neighbouring pixels around the note never jump: a misplaced or
    // mis-sized piece shows as a seam.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (noteRect.contains(x, y))
                continue;
            const int alpha = qAlpha(shadow.pixel(x, y));
            // Comparing only with the right and the lower neighbour covers each pair once. Pairs
            // that reach into the note are left out, because the note hides the shadow there and
            // the jump at its edge is expected.
            if (x + 1 < w && !noteRect.contains(x + 1, y))
                QVERIFY2(std::abs(alpha - qAlpha(shadow.pixel(x + 1, y))) <= 20,
                         qPrintable(QStringLiteral("seam at %1,%2").arg(x).arg(y)));
            if (y + 1 < h && !noteRect.contains(x, y + 1))
                QVERIFY2(std::abs(alpha - qAlpha(shadow.pixel(x, y + 1))) <= 20,
                         qPrintable(QStringLiteral("seam at %1,%2").arg(x).arg(y)));
        }
    }
    // Fades out completely at the window's edge...
    for (int x = 0; x < w; ++x) {
        // An alpha of up to 3 of 255 passes as faded out.
        QVERIFY(qAlpha(shadow.pixel(x, 0)) <= 3);
        QVERIFY(qAlpha(shadow.pixel(x, h - 1)) <= 3);
    }
    for (int y = 0; y < h; ++y) {
        QVERIFY(qAlpha(shadow.pixel(0, y)) <= 3);
        QVERIFY(qAlpha(shadow.pixel(w - 1, y)) <= 3);
    }
    // ...and is clearly there right beside the note, deeper below and to
    // the right than above and to the left.
    const int midY = h / 2;
    const int midX = w / 2;
    // QRect::right() is the last column inside, so one more is the first outside. For a 250 pixel
    // note that is column 261, as the note covers 11 to 260.
    const int right = qAlpha(shadow.pixel(noteRect.right() + 1, midY));
    const int below = qAlpha(shadow.pixel(midX, noteRect.bottom() + 1));
    const int left = qAlpha(shadow.pixel(noteRect.left() - 1, midY));
    const int above = qAlpha(shadow.pixel(midX, noteRect.top() - 1));
    // The minimum values come first, since the comparison of the sides alone would also pass for a
    // shadow too faint to see.
    QVERIFY(right >= 60 && below >= 60);
    QVERIFY(left >= 15 && above >= 15);
    QVERIFY(right > left && below > above);
}

void TestSkinGenerator::controlPanelBackgrounds()
{
    // Filled in theme order, so the index is the theme number in the loops below.
    QList<QColor> averages;
    for (int theme = 0; theme <= 8; ++theme) {
        const QString path = m_skins + QStringLiteral("/ControlPanel%1.png").arg(theme);
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), QSize(267, 174));
        averages.append(averageColor(image));
    }
    // Theme 1 is the black theme; the others are light tints.
    for (int theme = 0; theme <= 8; ++theme) {
        // The luminance is that of the average colour, so a few dark or bright details do not
        // decide it.
        const qreal luminance = relativeLuminance(averages[theme]);
        if (theme == 1)
            QVERIFY(luminance < 0.1);
        else
            QVERIFY2(luminance > 0.6, qPrintable(QString::number(theme)));
    }
    // Starting b after a compares each of the 36 pairs once and no theme with itself. Two themes
    // with the same average would be hard to tell apart.
    for (int a = 0; a <= 8; ++a)
        for (int b = a + 1; b <= 8; ++b)
            QVERIFY2(averages[a] != averages[b],
                     qPrintable(QStringLiteral("%1 = %2").arg(a).arg(b)));
}

void TestSkinGenerator::refusesATargetItCannotWrite()
{
    // A plain file where the folder should be.
    const QString blocker = m_environment->root() + QStringLiteral("/not-a-folder");
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Closing leaves an empty file under that name, so a folder cannot be created there.
    file.close();

    int exitCode = 0;
    QByteArray errors;
    // Refusing means ending in an orderly way with a non-zero code; a crash or a timeout fails
    // already here.
    QCOMPARE(runGenerator({ blocker }, &exitCode, &errors), QProcess::NormalExit);
    QVERIFY(exitCode != 0);
    // The message has to name the target, so that the user can see which path was refused.
    QVERIFY(errors.contains("not-a-folder"));
}

void TestSkinGenerator::refusesAMissingTarget()
{
    int exitCode = 0;
    QByteArray errors;
    // Without arguments there is no target to write to, and the generator must report failure
    // instead of choosing a folder itself.
    QCOMPARE(runGenerator({}, &exitCode, &errors), QProcess::NormalExit);
    QVERIFY(exitCode != 0);
}

DD_TEST_GUILESS_MAIN(TestSkinGenerator)
#include "tst_tools_skingen.moc"
