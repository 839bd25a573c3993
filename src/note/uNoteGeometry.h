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
QRect RestoredRect(int left, int top, int right, int bottom, const QRect &primaryScreen,
                   const QList<QRect> &screens);

// The cascade offset after a new note used `offset`.
int NextNewNoteOffset(int offset);

// Opacity of an inactive note: 255 - round-half-even(transparency / 100 * 255).
int InactiveAlpha(int transparencyPercent);

// Centre of a window of this size on a screen.
QPoint CentredOn(const QRect &screen, const QSize &size);
} // namespace NoteGeometry
