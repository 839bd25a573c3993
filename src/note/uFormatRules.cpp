/*
 * Works out formatting decisions from plain values, keeping no changeable state between calls. The
 * caret's formats become a TFormatState, and textChange or alignmentChange turns one part of that
 * state back into a format for the caller to merge. The text colour travels inside the state as a
 * small picture: colourGlyph paints it and glyphColour reads it back. Input that cannot be used
 * gives an empty optional, -1 or the value unchanged, depending on the function.
 */
#include "note/uFormatRules.h"

#include <QFont>
#include <QImage>
#include <QPainter>

namespace FormatRules {

namespace {
// Largest size a typed value may ask for; beyond it a note's layout gets
// slow without showing anything useful.
constexpr int MaxTypedSize = 1638;
const QColor GlyphFrame(0x80, 0x80, 0x80);
} // namespace

// The two step functions below spell out this same list by hand, so a size added or removed here
// has to be changed in both of them too.
QStringList fontSizes()
{
    return { QStringLiteral("8"),  QStringLiteral("9"),  QStringLiteral("10"), QStringLiteral("11"),
             QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"),
             QStringLiteral("22"), QStringLiteral("24"), QStringLiteral("26"), QStringLiteral("28"),
             QStringLiteral("36"), QStringLiteral("48") };
}

// One step up the list, for example 16 to 18, then 22. Between neighbours smallerFontSize is the
// exact reverse, so A+ followed by A- returns to the same listed size.
int largerFontSize(int size)
{
    switch (size) {
    case 8:
        return 9;
    case 9:
    case 10:
    case 11:
        return size + 1;
    case 12:
        return 14;
    case 14:
    case 16:
        return size + 2;
    case 18:
        return 22;
    case 22:
        return 24;
    case 24:
    case 26:
        return size + 2;
    case 28:
        return 36;
    case 36:
        return 48;
    default:
        return size; // 48, and any size not in the list
    }
}

int smallerFontSize(int size)
{
    switch (size) {
    case 9:
    case 10:
    case 11:
        return size - 1;
    case 12:
        return 11;
    case 14:
    case 16:
        return size - 2;
    case 18:
        return 16;
    case 22:
        return 18;
    case 24:
    case 26:
        return size - 2;
    case 28:
        return 26;
    case 36:
        return 28;
    case 48:
        return 36;
    default:
        return size; // 8, and any size not in the list
    }
}

// Takes x = 0 as the screen's left edge. With a menu at top 200 and a toolbar 28 high, the top is
// 200 - 28 - 27 = 145. With the menu at top 50 it would be -5, so the toolbar goes under the menu
// instead.
QPoint toolbarPosition(const QRect &menu, const QSize &toolbar, int screenWidth)
{
    int left = menu.left();
    int top = menu.top() - toolbar.height() - 27;
    if (top <= 0)
        top = menu.top() + menu.height() + 5;
    // On a screen 1920 wide, a toolbar 330 wide at left 1700 would end at 2030, so it moves to
    // 1590.
    if (left + toolbar.width() >= screenWidth)
        left = screenWidth - toolbar.width();
    return { left, top };
}

QPoint toolbarPosition(const QRect &menu, const QSize &toolbar, int screenWidth,
                       const QRect &keepClear)
{
    QPoint at = toolbarPosition(menu, toolbar, screenWidth);
    // An empty rectangle means there is nothing to avoid. Only the height changes below; the left
    // edge from the first placement stays.
    if (keepClear.isEmpty() || !QRect(at, toolbar).intersects(keepClear))
        return at;
    // Leaves a gap of 2 pixels: for an area starting at 100 and a toolbar 28 high, the new top is
    // 70.
    const int above = keepClear.top() - 2 - toolbar.height();
    if (above > 0)
        at.setY(above);
    else
        at.setY(menu.top() + menu.height() + 5);
    return at;
}

int screenWidthFor(const QList<QRect> &screens, const QRect &primary, const QRect &virtualDesktop)
{
    return screens.size() >= 2 ? virtualDesktop.width() : primary.width();
}

// Hiding one group is offered only when more than one is active.
TMenuItems menuItems(bool hasSelection, bool canPaste, int activeGroupCount)
{
    TMenuItems items;
    items.cut = items.copy = hasSelection;
    items.paste = canPaste;
    items.hideThisGroup = activeGroupCount > 1;
    return items;
}

// Built at the first call and shared by reference from then on. The order is the swatch index used
// by the palette widget. Entries are plain RRGGBB with a zero top byte, which matters when
// comparing them with a QRgb.
const std::array<QRgb, SwatchCount> &paletteColours()
{
    static const std::array<QRgb, SwatchCount> colours {
        // Theme colours, six rows of ten.
        0xFFFFFF,
        0x000000,
        0x964305,
        0xFEB80A,
        0xC32D2E,
        0x4F271C,
        0x84AA33,
        0x1F497D,
        0x4BACC6,
        0x8064A2, //
        0xF2F2F2,
        0x7F7F7F,
        0xFCD6BA,
        0xFEF0CD,
        0xF4D3D3,
        0xE9CBC3,
        0xE7F1D2,
        0xC6D9F0,
        0xDBEEF3,
        0xE5E0EC, //
        0xD8D8D8,
        0x595959,
        0xFAAE75,
        0xFEE29C,
        0xEAA7A7,
        0xD49887,
        0xD0E4A6,
        0x8DB3E2,
        0xB7DDE8,
        0xCCC1D9, //
        0xBFBFBF,
        0x3F3F3F,
        0xF88630,
        0xFED46B,
        0xE07B7C,
        0xBF654C,
        0xB9D679,
        0x548DD4,
        0xB2A2C7,
        0x92CDDC, //
        0xA5A5A5,
        0x262626,
        0x703203,
        0xC58C00,
        0x922122,
        0x3B1D14,
        0x637F26,
        0x17365D,
        0x31859B,
        0x5F497A, //
        0x828282,
        0x0C0C0C,
        0x4B2102,
        0x835D00,
        0x611617,
        0x27130D,
        0x425519,
        0x0F243E,
        0x205867,
        0x3F3151, //
        // Standard colours; the last is 020000, not black, so that every
        // colour names one swatch.
        0xC00000,
        0xFF0000,
        0xFFFF00,
        0x008000,
        0x008080,
        0x00FFFF,
        0x0000FF,
        0x000080,
        0x800080,
        0x020000,
    };
    return colours;
}

int swatchOf(const QColor &colour)
{
    // rgb() sets the top byte to FF, which the table does not have. FFC00000 becomes C00000 and
    // matches swatch 60; unmasked, no entry would match.
    const QRgb rgb = colour.rgb() & 0xFFFFFF;
    const auto &colours = paletteColours();
    for (int i = 0; i < SwatchCount; ++i) {
        if (colours[size_t(i)] == rgb)
            return i;
    }
    return -1;
}

QImage colourGlyph(const QColor &colour)
{
    QImage glyph(13, 13, QImage::Format_RGB32);
    glyph.fill(GlyphFrame);
    QPainter p(&glyph);
    // QRect built from two points includes both corners, so pixels 1 to 11 are filled and 0 and 12
    // stay frame. rgb() drops transparency, which would otherwise mix the grey into the colour.
    p.fillRect(QRect(QPoint(1, 1), QPoint(11, 11)), QColor(colour.rgb()));
    return glyph;
}

QColor glyphColour(const QImage &glyph)
{
    // A null or tiny image has no pixel (2,2) to read, so it counts as black.
    if (glyph.width() < 3 || glyph.height() < 3)
        return Qt::black;
    return QColor(glyph.pixel(2, 2));
}

TFormatState stateAtCaret(const QTextCharFormat &character, const QTextBlockFormat &block,
                          const QFont &documentFont, const QColor &textColour)
{
    TFormatState state;
    const QStringList families = character.fontFamilies().toStringList();
    state.fontName = families.isEmpty() ? documentFont.family() : families.first();
    // An unset size reads as 0 and not as the document's, so each property is tested for presence
    // before it is used.
    const qreal size = character.hasProperty(QTextFormat::FontPointSize)
            ? character.fontPointSize()
            : documentFont.pointSizeF();
    // A font sized in pixels reports -1 points; the state then keeps its default "10". Four digits
    // show 10.5 as "10.5" and 12 as "12".
    if (size > 0)
        state.fontSize = QString::number(size, 'g', 4);
    const int weight = character.hasProperty(QTextFormat::FontWeight) ? character.fontWeight()
                                                                      : int(documentFont.weight());
    // Weights heavier than Bold also show the button pressed; DemiBold does not.
    state.bold = weight >= QFont::Bold;
    state.italic = character.hasProperty(QTextFormat::FontItalic) ? character.fontItalic()
                                                                  : documentFont.italic();
    const QColor colour = character.foreground().style() != Qt::NoBrush
            ? character.foreground().color()
            : textColour;
    state.colourGlyph = colourGlyph(colour);
    // The mask removes vertical flags before the comparison. Centred or justified text leaves both
    // buttons up, and alignmentChange then asks for nothing.
    const Qt::Alignment horizontal = block.alignment() & Qt::AlignHorizontal_Mask;
    state.alignLeft = horizontal == Qt::AlignLeft;
    state.alignRight = horizontal == Qt::AlignRight;
    return state;
}

// The result carries just the one property asked for, so merging it leaves the text's other
// formatting alone.
std::optional<QTextCharFormat> textChange(TTextChange change, const TFormatState &state)
{
    QTextCharFormat format;
    switch (change) {
    case TTextChange::Bold:
        // Normal is written out, since a format without a weight would leave bold text bold when
        // merged.
        format.setFontWeight(state.bold ? QFont::Bold : QFont::Normal);
        break;
    case TTextChange::Italic:
        format.setFontItalic(state.italic);
        break;
    case TTextChange::FontName:
        // An empty name leaves the text to the document's font.
        format.setFontFamilies(state.fontName.isEmpty() ? QStringList()
                                                        : QStringList { state.fontName });
        break;
    case TTextChange::FontSize: {
        bool ok = false;
        const double size = state.fontSize.trimmed().toDouble(&ok);
        if (!ok || size <= 0 || size > MaxTypedSize)
            return std::nullopt;
        format.setFontPointSize(size);
        break;
    }
    case TTextChange::Colour:
        format.setForeground(state.colour());
        break;
    }
    return format;
}

std::optional<QTextBlockFormat> alignmentChange(const TFormatState &state)
{
    if (!state.alignLeft && !state.alignRight)
        return std::nullopt;
    QTextBlockFormat format;
    // Left wins if both flags are set.
    format.setAlignment(state.alignLeft ? Qt::AlignLeft : Qt::AlignRight);
    return format;
}

bool isWordDelimiterKey(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Comma:
    case Qt::Key_Semicolon:
        return true;
    default:
        return false;
    }
}

} // namespace FormatRules
