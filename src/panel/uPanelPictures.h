#pragma once

#include <QIcon>
#include <QPixmap>

// Pictures the Control Panel draws itself rather than taking from a skin:
// they are the same for every colour group. Each is drawn for the given
// device pixel ratio so it stays sharp on dense screens.
namespace PanelPictures {
inline constexpr int CloseSize = 16;
inline constexpr int AllNotesSize = 20;

QPixmap close(qreal devicePixelRatio = 1.0);
QPixmap closeActive(qreal devicePixelRatio = 1.0);
// A stack of notes, shown (in colour) or hidden (faded and struck through).
QIcon showAllNotes();
QIcon hideAllNotes();
} // namespace PanelPictures
