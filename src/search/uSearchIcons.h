#pragma once

#include <QIcon>

class TSkinsAndGroupsData;

// Icons of the search window's scope list. The fixed scopes use pictures of
// the program's 16-pixel image list; until that list holds them, they are
// drawn here. This is the one place that knows where they come from.
namespace SearchIcons {
// The picture with this index of the 16-pixel program list (10: reminder,
// 12: locked) or a group's small icon; an empty 16-pixel picture for -1.
QIcon programImage(int index);
QIcon groupImage(const TSkinsAndGroupsData &skins, int imageIndex);
} // namespace SearchIcons
