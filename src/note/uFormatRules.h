#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <array>
#include <optional>

// The decisions behind a note's popup menu, its floating formatting toolbar
// and its colour palette, kept apart from the widgets so they can be tried
// as tables: the A+/A- steps, where the toolbar goes, which menu items are
// enabled, the palette's colours and what each formatting command changes.
namespace FormatRules {

// --- Font sizes ---------------------------------------------------------------
QStringList fontSizes();
// The size A+ and A- give; a size outside the list (a typed 13) stays.
int largerFontSize(int size);
int smallerFontSize(int size);

// --- Toolbar placement --------------------------------------------------------
// Above the menu when there is room, else 5 pixels below it; never past the
// right edge of the screen.
QPoint toolbarPosition(const QRect &menu, const QSize &toolbar, int screenWidth);
// The same, kept clear of the note's title buttons (pin, close and the
// icons beside them): where it would cover them it goes above them, or
// below the menu when there is no room above.
QPoint toolbarPosition(const QRect &menu, const QSize &toolbar, int screenWidth,
                       const QRect &keepClear);
// The width the toolbar is kept within: the whole desktop with two or more
// monitors, the primary screen with one.
int screenWidthFor(const QList<QRect> &screens, const QRect &primary, const QRect &virtualDesktop);

// --- The menu -----------------------------------------------------------------
struct TMenuItems
{
    bool cut = false;
    bool copy = false;
    bool paste = false;
    bool hideThisGroup = false;
};
TMenuItems menuItems(bool hasSelection, bool canPaste, int activeGroupCount);

// --- The palette --------------------------------------------------------------
inline constexpr int SwatchCount = 70;
inline constexpr int ThemeSwatchCount = 60;
inline constexpr int SwatchesPerRow = 10;
const std::array<QRgb, SwatchCount> &paletteColours();
// The swatch showing this colour, -1 when none does.
int swatchOf(const QColor &colour);
// A 13x13 picture: a 1-pixel #808080 frame around the colour. The colour a
// picture stands for is its pixel (2,2).
QImage colourGlyph(const QColor &colour);
QColor glyphColour(const QImage &glyph);

// --- What the toolbar shows and applies ---------------------------------------
struct TFormatState
{
    QString fontName;
    QString fontSize = QStringLiteral("10");
    bool bold = false;
    bool italic = false;
    bool alignLeft = false;
    bool alignRight = false;
    QImage colourGlyph = FormatRules::colourGlyph(Qt::black);
    QColor colour() const { return glyphColour(colourGlyph); }
};

// The toolbar loaded from the caret: its character format (font, size,
// bold, italic, colour; what the format leaves open comes from the
// document's font and the editor's text colour) and its paragraph's
// alignment.
TFormatState stateAtCaret(const QTextCharFormat &character, const QTextBlockFormat &block,
                          const QFont &documentFont, const QColor &textColour);

// The text changes the toolbar asks for.
enum class TTextChange { Bold = 1, Italic = 2, FontName = 4, FontSize = 6, Colour = 7 };
// The change as a format to merge; nothing when the toolbar's value cannot
// be applied (a size that is not a positive number).
std::optional<QTextCharFormat> textChange(TTextChange change, const TFormatState &state);
// The paragraph change; nothing when neither alignment button is pressed.
std::optional<QTextBlockFormat> alignmentChange(const TFormatState &state);

// The keys that end a word while typing and hide the toolbar.
bool isWordDelimiterKey(int key);

} // namespace FormatRules
