/*
 * Draws one large picture from a skins folder on disk, in three bands: notes with shadows, a strip
 * of icons per skin, and the Control Panel backgrounds. compose() first gets the list of skins
 * from readSkins(), then has one method paint each cell, and these fetch their pictures through
 * load(). A picture that cannot be read does not stop the drawing; load() notes the first failure
 * in m_error and compose() checks it at the end. The error is not cleared again, so each attempt
 * needs a new composer.
 */
#include "preview.h"

#include "controlpanel.h"
#include "noteframe.h"
#include "shadow.h"

#include <QPainter>
#include <QSettings>

using namespace NoteGeometry;

namespace {

constexpr int Gap = 18;

// The inverse of windowsColorValue(): 12861, or 0x323d, gives red 0x3d, green 0x32 and blue 0.
QColor fromWindowsColor(quint32 value)
{
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

// The empty entry draws nothing but still moves the text down one line.
const QStringList SampleLines = {
    QStringLiteral("Groceries"),
    QStringLiteral("- oat milk, apples, bread"),
    QStringLiteral("- coffee beans (dark roast)"),
    QString(),
    QStringLiteral("Call the dentist before 5 pm"),
    QStringLiteral("Send the slides to Marta"),
    QStringLiteral("Water the plants on Friday"),
};

} // namespace

PreviewComposer::PreviewComposer(const QString &skinsFolder) : m_root(skinsFolder) { }

// An empty folder name means a file directly in the skins folder, as for the Control Panel
// pictures. On failure the null image is returned and only the first path is kept, so the message
// names the earliest problem and not the last.
QImage PreviewComposer::load(const QString &folder, const QString &fileName)
{
    const QString path = folder.isEmpty() ? m_root.filePath(fileName)
                                          : m_root.filePath(folder + QLatin1Char('/') + fileName);
    QImage image(path);
    if (image.isNull() && m_error.isEmpty())
        m_error = QStringLiteral("cannot read %1").arg(path);
    return image;
}

QList<PreviewComposer::Skin> PreviewComposer::readSkins()
{
    QList<Skin> skins;
    const QStringList folders = m_root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Skin has no ID field, so the ID travels beside it just for sorting.
    QList<std::pair<int, Skin>> byId;
    for (const QString &folder : folders) {
        const QString iniPath = m_root.filePath(folder + QStringLiteral("/skin.ini"));
        // A folder without a skin.ini is not a skin and is passed over without an error.
        if (!QFile::exists(iniPath))
            continue;
        QSettings ini(iniPath, QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("Skin"));
        Skin skin { folder, ini.value(QStringLiteral("Name")).toString(),
                    fromWindowsColor(ini.value(QStringLiteral("FontColor")).toUInt()) };
        byId.append({ ini.value(QStringLiteral("ID")).toInt(), skin });
    }
    // Sorting by number puts yellow (1) first and purple (11) last, where the folder names would
    // start with blue. The selection table in compose() counts on this order.
    std::sort(byId.begin(), byId.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &entry : byId)
        skins.append(entry.second);
    return skins;
}

QImage PreviewComposer::note(const Skin &skin, int variant)
{
    const QString &f = skin.folder;
    QImage image(DesignWidth, DesignHeight, QImage::Format_RGB32);
    const QImage bottom = load(f, QStringLiteral("margin_bottom.bmp"));
    // Pixel (1, 1) of the bottom edge carries the window colour. White stands in when the file
    // could not be read, because a null image has no pixel to ask for.
    image.fill(bottom.isNull() ? Qt::white : bottom.pixelColor(1, 1));

    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The frame, placed as the note window lays it out.
    p.drawImage(QRect(4, 0, 266, 22), load(f, QStringLiteral("margin_top.bmp")));
    p.drawImage(QRect(0, 0, 4, 22), load(f, QStringLiteral("margin_topleft.bmp")));
    p.drawImage(QRect(270, 0, 4, 22), load(f, QStringLiteral("margin_topright.bmp")));
    p.drawImage(QRect(0, 22, 4, 248), load(f, QStringLiteral("margin_left.bmp")));
    p.drawImage(QRect(270, 22, 4, 248), load(f, QStringLiteral("margin_right.bmp")));
    p.drawImage(QRect(4, 266, 266, 4), bottom);
    // Covers rows 264 to 267 of the right edge, so its last two rows, with the shade and the
    // border line, stay visible and close the frame.
    p.drawImage(QRect(270, 264, 4, 4), load(f, QStringLiteral("margin_corner.bmp")));
    // The editor with the stretched paper lies over the frame.
    const QRect editor(1, 22, 270, 246);
    // The editor spans columns 1 to 270 and rows 22 to 267. It hides the inner part of the left
    // edge but leaves the border in column 0 and the bottom rows 268 and 269 showing.
    p.drawImage(editor, load(f, QStringLiteral("body.bmp")));

    // Variant 0: plain note; 1: mouse over close and pin, with a reminder;
    // 2: pinned and locked.
    const bool hover = variant == 1;
    p.drawImage(
            253, 3,
            load(f, hover ? QStringLiteral("ico_close2.png") : QStringLiteral("ico_close.png")));
    const QString pin = variant == 2 ? QStringLiteral("ico_pindown") : QStringLiteral("ico_pin");
    p.drawImage(233, 3, load(f, pin + (hover ? QStringLiteral("2.png") : QStringLiteral(".png"))));
    if (variant == 2)
        p.drawImage(10, 3, load(f, QStringLiteral("ico_lock.png")));
    // Variant 2 shows the reminder as well. Its place is fixed at 30, so in variant 1 the lock's
    // place at 10 stays empty.
    if (variant >= 1)
        p.drawImage(30, 3, load(f, QStringLiteral("ico_reminder.png")));

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(skin.fontColor);
    // This is the baseline of the first line, not its top. The seven lines run from 42 to 156 in
    // steps of 19, well inside the editor.
    int y = editor.top() + 20;
    for (const QString &line : SampleLines) {
        p.drawText(QPoint(editor.left() + 6, y), line);
        y += 19;
    }
    QFont caption(QStringLiteral("DejaVu Sans"));
    caption.setPixelSize(11);
    p.setFont(caption);
    // The box from 52 to 221 keeps the name between the reminder on the left and the pin at 233.
    p.drawText(QRect(52, 1, 170, 19), Qt::AlignVCenter, skin.name);
    p.end();
    return image;
}

QImage PreviewComposer::noteWithShadow(const Skin &skin, int variant)
{
    // ShadowPainter::compose() pairs pieces with layouts by position, so they are loaded in layout
    // order and a failed one still takes its place as a null image. The yellow folder serves every
    // skin and must therefore be present.
    QList<QImage> pieces;
    for (const ShadowPieceLayout &layout : shadowPieceLayouts())
        pieces.append(load(QStringLiteral("yellow"), layout.fileName));
    QImage image = ShadowPainter::compose(pieces, QSize(DesignWidth, DesignHeight));
    QPainter p(&image);
    p.drawImage(ShadowExtent::Left, ShadowExtent::Top, note(skin, variant));
    p.end();
    return image;
}

QImage PreviewComposer::iconStrip(const Skin &skin)
{
    // The title-bar icons, normal and hovered, on a stretch of the skin's
    // own title bar; then the group icons on a neutral panel.
    QImage image(560, 36, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xf4, 0xf4, 0xf4));
    QPainter p(&image);
    const QString &f = skin.folder;
    p.drawImage(QRect(0, 7, 4, 22), load(f, QStringLiteral("margin_topleft.bmp")));
    p.drawImage(QRect(4, 7, 262, 22), load(f, QStringLiteral("margin_top.bmp")));
    p.drawImage(QRect(266, 7, 4, 22), load(f, QStringLiteral("margin_topright.bmp")));
    // Each pair of icons takes 42 pixels, so the twelfth icon starts at 238 and still fits on the
    // bar, which ends at 270.
    int x = 8;
    for (const char *base :
         { "ico_close", "ico_pin", "ico_pindown", "ico_lock", "ico_reminder", "ico_sleep" }) {
        for (const char *suffix : { ".png", "2.png" }) {
            p.drawImage(x, 10, load(f, QString::fromLatin1(base) + QString::fromLatin1(suffix)));
            x += 20;
        }
        x += 2;
    }
    // The group icons start clear of the bar. The steps below lead to 464 for the name, leaving it
    // 96 of the strip's 560 pixels; the y values 10, 6 and 2 centre heights of 16, 24 and 32.
    x = 284;
    for (const char *name : { "ico16.png", "ishow.png", "ihide.png" }) {
        p.drawImage(x, 10, load(f, QString::fromLatin1(name)));
        x += 24;
    }
    for (const char *name : { "ico24o40.png", "ico24o90.png" }) {
        p.drawImage(x, 6, load(f, QString::fromLatin1(name)));
        x += 32;
    }
    p.drawImage(x, 2, load(f, QStringLiteral("ico32.png")));
    x += 44;
    p.setPen(QColor(0x55, 0x55, 0x55));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    p.setFont(font);
    p.drawText(QPoint(x, 22), skin.name);
    p.end();
    return image;
}

QImage PreviewComposer::controlPanel(int theme, const QList<Skin> &skins, int selected)
{
    QImage image = load(QString(), QStringLiteral("ControlPanel%1.png").arg(theme));
    // Nothing can be painted on a null image, so this is the one picture whose failure ends its
    // cell early.
    if (image.isNull())
        return image;
    // The file's own pixel format may not be one QPainter can draw on; this one is, and it keeps
    // transparency.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Must agree with the dark flag in panelThemes(), where index 1 is the dark theme.
    const bool dark = theme == 1;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(dark ? QColor(0xb0, 0xb0, 0xb0) : QColor(0x70, 0x70, 0x70));
    const Skin &current = skins.value(selected);
    p.drawText(QPoint(14, 29), current.name + QStringLiteral(" (3)"));
    font.setBold(true);
    font.setUnderline(true);
    p.setFont(font);
    p.drawText(QPoint(200, 29), QStringLiteral("Options"));

    // The row holds at most seven icons, from x = 15 to 195. A later skin can still be the
    // selected one; the caption and the glyphs below follow it.
    for (int slot = 0; slot < skins.size() && slot < 7; ++slot) {
        const QString file =
                slot == selected ? QStringLiteral("ico24o90.png") : QStringLiteral("ico24o40.png");
        p.drawImage(15 + 30 * slot, 46, load(skins[slot].folder, file));
    }

    // Stand-ins for the glow buttons, so the glyphs can be judged in place.
    const auto button = [&](const QRect &rect) {
        QLinearGradient face(rect.topLeft(), rect.bottomLeft());
        face.setColorAt(0.0, dark ? QColor(0x55, 0x55, 0x55) : QColor(255, 255, 255, 230));
        face.setColorAt(1.0, dark ? QColor(0x3e, 0x3e, 0x3e) : QColor(235, 235, 235, 230));
        p.setBrush(face);
        p.setPen(dark ? QColor(0x80, 0x80, 0x80) : QColor(0xc0, 0xc0, 0xc0));
        // The half-pixel inset puts the one-pixel outline on pixel centres; with antialiasing on
        // it would otherwise smear over two pixels.
        p.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    };
    const QString &f = current.folder;
    font.setBold(false);
    font.setUnderline(false);
    p.setFont(font);
    button(QRect(14, 83, 87, 70));
    p.drawImage(42, 92, load(f, QStringLiteral("ico32.png")));
    p.setPen(dark ? Qt::white : Qt::black);
    p.drawText(QRect(14, 128, 87, 20), Qt::AlignCenter, QStringLiteral("New Note"));
    button(QRect(107, 83, 109, 32));
    p.drawImage(115, 91, load(f, QStringLiteral("ishow.png")));
    p.setPen(dark ? Qt::white : Qt::black);
    p.drawText(QRect(137, 83, 79, 32), Qt::AlignVCenter, QStringLiteral("Show notes"));
    button(QRect(107, 121, 109, 32));
    p.drawImage(115, 129, load(f, QStringLiteral("ihide.png")));
    p.setPen(dark ? Qt::white : Qt::black);
    p.drawText(QRect(137, 121, 79, 32), Qt::AlignVCenter, QStringLiteral("Hide notes"));
    button(QRect(222, 83, 32, 32));
    button(QRect(222, 121, 32, 32));
    p.end();
    return image;
}

QImage PreviewComposer::compose()
{
    const QList<Skin> skins = readSkins();
    if (skins.isEmpty()) {
        m_error = QStringLiteral("no skins in %1").arg(m_root.path());
        return {};
    }
    const int noteCell = DesignWidth + ShadowExtent::Left + ShadowExtent::Right;
    const int noteRowHeight = DesignHeight + ShadowExtent::Top + ShadowExtent::Bottom;
    const int columns = 4;
    // Rounds up so that a partly filled row counts: 8 skins need 2 rows of 4, and 9 need 3.
    const int noteRows = int((skins.size() + columns - 1) / columns);
    const int width = Gap + columns * (noteCell + Gap);
    const int stripHeight = 36;
    const int panelRows = 3;
    // Adds up the same steps by which y advances below. A change to a band's spacing must be made
    // in both places, or the sheet is cut off or left with empty space.
    const int height = Gap + noteRows * (noteRowHeight + Gap) + skins.size() * (stripHeight + 6)
            + Gap + panelRows * (ControlPanelPainter::Size.height() + Gap);

    QImage sheet(width, height, QImage::Format_RGB32);
    QPainter p(&sheet);
    // A plain desktop, light enough to judge the shadow.
    QLinearGradient desktop(0, 0, 0, height);
    desktop.setColorAt(0.0, QColor(0xc4, 0xcb, 0xd4));
    desktop.setColorAt(1.0, QColor(0x9d, 0xa8, 0xb6));
    p.fillRect(sheet.rect(), desktop);

    int y = Gap;
    for (int i = 0; i < skins.size(); ++i) {
        const int column = i % columns;
        const int row = i / columns;
        // The three note variants take turns. With four columns, the notes in one column differ
        // too: skin 0 is plain and skin 4 below it is hovered.
        p.drawImage(Gap + column * (noteCell + Gap), y + row * (noteRowHeight + Gap),
                    noteWithShadow(skins[i], i % 3));
    }
    y += noteRows * (noteRowHeight + Gap);
    for (const Skin &skin : skins) {
        p.drawImage(Gap, y, iconStrip(skin));
        y += stripHeight + 6;
    }
    y += Gap;
    // One entry for each of the nine themes, giving a position in the sorted list and not a skin
    // ID: the Blue theme, 3, selects position 4, which is the blue skin with ID 5.
    const QList<int> selectedGroupOfTheme = { 0, 6, 6, 4, 5, 3, 2, 0, 7 };
    for (int theme = 0; theme < 9; ++theme) {
        const int column = theme % 3;
        const int row = theme / 3;
        // The remainder keeps the selection valid in a folder with fewer skins: with three,
        // position 7 becomes 1. The list is known not to be empty here.
        p.drawImage(
                Gap + column * (ControlPanelPainter::Size.width() + Gap),
                y + row * (ControlPanelPainter::Size.height() + Gap),
                controlPanel(theme, skins, selectedGroupOfTheme.value(theme) % int(skins.size())));
    }
    p.end();
    // Any picture that failed in any cell is caught here, so the caller gets a null image and a
    // message instead of a sheet with gaps.
    if (!m_error.isEmpty())
        return {};
    return sheet;
}
