/*
 * Turns image indices into icons, with a transparent picture where no image exists, so every row
 * gets an icon of some kind.
 */
#include "search/uSearchIcons.h"

#include "appearance/uImageList.h"
#include "appearance/uSkinsAndGroupsData.h"

#include <QPixmap>

namespace {
QIcon blank()
{
    QPixmap pixmap(ProgramImages::Size, ProgramImages::Size);
    // A new pixmap has undefined content, so it must be filled.
    pixmap.fill(Qt::transparent);
    return QIcon(pixmap);
}
} // namespace

QIcon SearchIcons::programImage(int index)
{
    const TImageList &list = TImageList::shared();
    return list.contains(index) ? list.icon(index) : blank();
}

QIcon SearchIcons::groupImage(const TSkinsAndGroupsData &skins, int imageIndex)
{
    const QImage image = skins.smallImage(imageIndex);
    return image.isNull() ? blank() : QIcon(QPixmap::fromImage(image));
}
