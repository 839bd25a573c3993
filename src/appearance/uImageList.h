#pragma once

#include <QIcon>
#include <QImage>

// The program's own 16-pixel pictures, addressed by number as the menus and
// the search window ask for them. They are drawn in code in one flat style,
// so they look alike on every desktop and need no picture files. A number
// without a picture gives a null image.
namespace ProgramImages {
inline constexpr int Size = 16;
enum : int {
    Cut = 3,
    Paste = 5,
    Delete = 6,
    Reminder = 10,
    Lock = 12,
    EMail = 13,
    Print = 16,
    LinkToFile = 17,
    HideAllNotes = 20,
};
} // namespace ProgramImages

class TImageList
{
public:
    // The one list of the process (drawn when first asked for).
    static const TImageList &shared();

    QImage image(int index) const;
    QIcon icon(int index) const;
    // Copy has a picture of its own outside the numbered list.
    QImage copyPicture() const { return m_copy; }
    bool contains(int index) const;

private:
    TImageList();

    QList<QImage> m_images;
    QImage m_copy;
};
