#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class TGroupsStore;

// An active colour group as the Control Panel shows it and the note's group
// menu lists it. The clickable icon itself belongs to the Control Panel.
struct TNoteGroupData
{
    QImage HoverPicture; // ico24o90.png: shown while the mouse is over the icon
    QImage NormalPicture; // ico24o40.png
    int GroupID = 0;
    QString Caption; // the group's CustomName
    int ImageIndex = -1; // small icon in the skins module's 16-pixel list
    QString SkinFolder;
    quint16 Page = 1; // Control Panel page (1-based) showing the icon
};

namespace ControlPanelLayout {
// The first page leaves room for the panel's own buttons.
inline constexpr int IconsOnFirstPage = 7;
inline constexpr int IconsOnLaterPages = 8;
} // namespace ControlPanelLayout

// The page (1-based) that shows the group icon at index (0-based) of the
// ordered list of groupCount groups.
quint16 ControlPanelPageOf(int index, int groupCount);

// The active groups in display order with their Control Panel pictures read
// from skinsFolder (ending with '/') and their pages set. A group whose
// pictures cannot be read is still listed, with empty pictures; problems
// then names the files.
QList<TNoteGroupData> loadActiveGroups(TGroupsStore &store, const QString &skinsFolder,
                                       QStringList *problems = nullptr);
