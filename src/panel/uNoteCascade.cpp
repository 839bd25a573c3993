/*
 * Recentres the note rectangles in place, giving each a usable size first.
 */
#include "panel/uNoteCascade.h"

#include "store/uNotesStore.h"

void CascadeNotePositions(QList<TNotePosition> &positions, const QSize &screen)
{
    constexpr int Step = 20;
    constexpr int LastOffset = 100;
    constexpr int ResetSize = 200;
    int offset = 0;
    for (TNotePosition &p : positions) {
        int width = p.right - p.left;
        int height = p.bottom - p.top;
        if (width <= 130 || height <= 60 || width >= screen.width() || height >= screen.height()) {
            width = ResetSize;
            height = ResetSize;
        }
        p.left = screen.width() / 2 + offset - width / 2;
        p.top = screen.height() / 2 + offset - height / 2;
        p.right = p.left + width;
        p.bottom = p.top + height;
        // Offsets run 0, 20, 40, 60, 80, 100 and then 0 again, so the seventh note is centred
        // where the first one is.
        offset = offset < LastOffset ? offset + Step : 0;
    }
}
