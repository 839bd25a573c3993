/*
 * Holds the colour tables that the pictures are drawn from and the small colour calculations
 * around them. The two list functions build their tables afresh on each call from "#rrggbb"
 * literals, through makeSkin() and makeTheme(). A skin's icon tones are not stored but computed
 * from its border colour, so changing a border also shifts glyphInk() and accent(). mixColors()
 * supplies blends between palette colours, and windowsColorValue() turns a colour into the number
 * used in skin.ini.
 */
#include "palette.h"

#include <algorithm>

namespace {

NoteSkinPalette makeSkin(int id, const char *name, const char *folder, const char *paperTop,
                         const char *paperBottom, const char *titleTop, const char *titleBottom,
                         const char *border, const char *text)
{
    NoteSkinPalette p;
    p.id = id;
    p.name = QString::fromLatin1(name);
    p.folder = QString::fromLatin1(folder);
    p.paperTop = QColor(QLatin1StringView(paperTop));
    p.paperBottom = QColor(QLatin1StringView(paperBottom));
    p.titleTop = QColor(QLatin1StringView(titleTop));
    p.titleBottom = QColor(QLatin1StringView(titleBottom));
    p.border = QColor(QLatin1StringView(border));
    p.text = QColor(QLatin1StringView(text));
    return p;
}

PanelTheme makeTheme(int index, const char *name, const char *top, const char *bottom,
                     const char *border, bool dark = false)
{
    // Filled by position, so the order here must follow the order of the fields in PanelTheme.
    return PanelTheme { index,
                        QString::fromLatin1(name),
                        QColor(QLatin1StringView(top)),
                        QColor(QLatin1StringView(bottom)),
                        QColor(QLatin1StringView(border)),
                        dark };
}

} // namespace

// Keeps the border's hue, takes three quarters of its saturation and fixes the lightness at 0.25.
// The cap of 0.55 takes effect once the border's saturation passes about 0.73.
QColor NoteSkinPalette::glyphInk() const
{
    const QColor hsl = border.toHsl();
    const float saturation = std::min(hsl.hslSaturationF() * 0.75f, 0.55f);
    // Qt reports a hue of -1 for pure greys, which fromHslF() does not accept as a normal hue; 0
    // is harmless there because the saturation is 0 too.
    return QColor::fromHslF(std::max(hsl.hslHueF(), 0.0f), saturation, 0.25f);
}

QColor NoteSkinPalette::accent() const
{
    const QColor hsl = border.toHsl();
    const float saturation = std::min(hsl.hslSaturationF() * 1.15f, 0.85f);
    return QColor::fromHslF(std::max(hsl.hslHueF(), 0.0f), saturation, 0.52f);
}

// IDs need not be consecutive, but they must be distinct: the preview orders the skins by them.
// main() takes the first entry for the program's icon, so the order matters here as well.
QList<NoteSkinPalette> noteSkinPalettes()
{
    // ID 1 comes first: it is the fallback skin and the one whose shadow
    // every note uses.
    return {
        makeSkin(1, "Yellow", "yellow", "#fffbc8", "#fdf09c", "#faea86", "#f2da5e", "#c4a535",
                 "#3d3200"),
        makeSkin(2, "Orange", "orange", "#ffeed8", "#ffdcae", "#ffd196", "#f8bd72", "#c98945",
                 "#4a2600"),
        makeSkin(3, "Red", "red", "#ffe0dc", "#ffc9c3", "#fcb6ae", "#f39f96", "#c25c53", "#4d0f0a"),
        makeSkin(4, "Pink", "pink", "#ffe6f3", "#fbd1e9", "#f7bcde", "#eea6d0", "#bd689a",
                 "#4a0f33"),
        makeSkin(5, "Blue", "blue", "#e3f2ff", "#cbe5fc", "#b6d9f9", "#9dc9f1", "#5b90c4",
                 "#0c2c52"),
        makeSkin(6, "Green", "green", "#e7f9dd", "#cff0bf", "#bce7a7", "#a4da8c", "#62a24e",
                 "#1c3b10"),
        makeSkin(7, "White", "white", "#ffffff", "#f3f3f1", "#efefed", "#dfdfdc", "#a6a6a2",
                 "#222222"),
        makeSkin(11, "Purple", "purple", "#f1e9fd", "#e0d3f9", "#d3c0f4", "#c0a8ed", "#8964c0",
                 "#301b57"),
    };
}

// The preview walks the indexes 0 to 8 and treats theme 1 as the dark one by number, so adding,
// moving or darkening a theme needs the matching change in preview.cpp.
QList<PanelTheme> panelThemes()
{
    // The index is the theme's position in the program's theme list; the
    // colours follow each theme's panel and border colours.
    return {
        makeTheme(0, "Default", "#fbfbfb", "#eaeaea", "#c0c0c0"),
        makeTheme(1, "Black", "#3b3b3d", "#121213", "#808080", true),
        makeTheme(2, "Silver", "#fdfdfd", "#e2e2e4", "#bababa"),
        makeTheme(3, "Blue", "#f6faff", "#d8e8fd", "#87a5cd"),
        makeTheme(4, "Green", "#f6fff2", "#d9f3cd", "#97bf84"),
        makeTheme(5, "Pink", "#fcf5f7", "#ecd8de", "#b9a0a7"),
        makeTheme(6, "Red", "#fff4f3", "#f9d1ce", "#dca6a8"),
        makeTheme(7, "Yellow", "#fffdf1", "#fcefc0", "#dcc47e"),
        makeTheme(8, "Purple", "#faf5ff", "#e4d5fa", "#c4a1d6"),
    };
}

// Red goes into the lowest byte and alpha is dropped. "#3d3200" becomes 0x0000323d, which is 12861
// in decimal.
quint32 windowsColorValue(const QColor &color)
{
    return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

// Blends each channel linearly, alpha included: t = 0 gives from, t = 1 gives to, and white to
// black at 0.25 leaves each colour channel at 0.75. Nothing clamps t, so callers keep it between 0
// and 1.
QColor mixColors(const QColor &from, const QColor &to, qreal t)
{
    const auto lerp = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}
