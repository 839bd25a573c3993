#pragma once

#include <QList>
#include <QRect>

// The geometry rules of note windows, kept apart from the window so they can
// be checked without one.
namespace NoteGeometry {
inline constexpr int MinWidth = 130;
inline constexpr int MinHeight = 60;
inline constexpr int MaxWidth = 1900;
inline constexpr int MaxHeight = 1200;
inline constexpr int CollapsedHeight = 20;
inline constexpr int DefaultSide = 250;
inline constexpr int DesignWidth = 274;
inline constexpr int DesignHeight = 270;
inline constexpr int NewNoteOffsetStep = 20;
inline constexpr int NewNoteOffsetLimit = 100;

// A group's default size for a new note; values out of range become 250.
int GroupHeight(int height);
int GroupWidth(int width);

// The stored rectangle of a row (WP_L, WP_T, WP_R, WP_B, right and bottom
// exclusive). A rectangle with non-positive edges or size becomes a 250x250
// square centred on the primary screen. A rectangle that no longer touches
// any screen (a monitor was removed) opens on the primary screen with its
// size, clamped to that screen; one that is partly visible is kept exactly.
// The row may come from anywhere (a restored backup, a file edited by hand):
// the edges are taken in 64 bits, a size above the largest note is cut to it
// and a place beyond any desktop counts as off every screen.
QRect RestoredRect(qint64 left, qint64 top, qint64 right, qint64 bottom, const QRect &primaryScreen,
                   const QList<QRect> &screens);

// The size a collapsed note has again when it is expanded, from its row
// (WPM_W, WPM_H): a stored value of 0 or less means "not known" (the current
// width, the default height); others are kept within the note size limits.
QSize ExpandedSize(qint64 storedWidth, qint64 storedHeight, int currentWidth);

// The cascade offset after a new note used `offset`.
int NextNewNoteOffset(int offset);

// Opacity of an inactive note: 255 - round-half-even(transparency / 100 * 255).
int InactiveAlpha(int transparencyPercent);

// Centre of a window of this size on a screen.
QPoint CentredOn(const QRect &screen, const QSize &size);
} // namespace NoteGeometry
