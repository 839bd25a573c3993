#pragma once

#include <QIcon>

class TSkinsAndGroupsData;

// Icons of the search window's scope list: the fixed scopes use pictures of
// the program's 16-pixel image list, the groups their own small icons.
namespace SearchIcons {
// The picture with this index of the 16-pixel program list (10: reminder,
// 12: locked) or a group's small icon; an empty 16-pixel picture for -1.
QIcon programImage(int index);
QIcon groupImage(const TSkinsAndGroupsData &skins, int imageIndex);
} // namespace SearchIcons
