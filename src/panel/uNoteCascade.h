#pragma once

#include <QList>
#include <QSize>

struct TNotePosition;

// Places the notes in a cascade from the middle of a screen of the given
// size, 20 pixels apart and starting over after 100; a note too small or as
// large as the screen becomes 200 by 200. "Reset note positions" uses it to
// bring every note back where it can be seen.
void CascadeNotePositions(QList<TNotePosition> &positions, const QSize &screen);
