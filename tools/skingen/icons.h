#pragma once

#include "palette.h"

#include <QImage>
#include <QPainterPath>

enum class TitleGlyph { Close, Lock, Reminder, Sleep, Pin, PinDown };

// Outlines of the glyphs, as filled shapes in a 16 x 16 box, so that every
// icon is drawn (and embossed) the same way at any size.
namespace GlyphShapes {
QPainterPath titleGlyph(TitleGlyph glyph);
QPainterPath eyeOutline();
QPainterPath eyeSlash();
} // namespace GlyphShapes

// Draws the icons of one skin: the title-bar buttons of the note and the
// group icons used by the tray, the menus and the Control Panel.
class IconPainter
{
public:
    explicit IconPainter(const NoteSkinPalette &palette);

    // 16 x 16, for the note's title bar; the hover form adds a soft plate.
    QImage titleIcon(TitleGlyph glyph, bool hover) const;
    // A small sticky note in the group's colour with a folded corner.
    QImage noteIcon(int size) const;
    QImage noteIcon(int size, qreal opacity) const;
    // 16 x 16 eye for showing the group's notes; crossed out for hiding them.
    QImage eyeIcon(bool crossed) const;

private:
    NoteSkinPalette m_palette;
};
