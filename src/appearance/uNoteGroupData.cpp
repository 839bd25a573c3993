/*
 * Builds the list of active note groups, in the store's order, with their skin pictures and
 * Control Panel page. A picture that cannot be had is reported in problems and left null, while
 * its group stays in the list.
 */
#include "appearance/uNoteGroupData.h"

#include "appearance/uSkinImages.h"
#include "store/uGroupsStore.h"

// The index counts from 0, pages from 1. With seven icons on the first page and eight on later
// ones, index 7 to 14 gives page 2 and index 15 gives 2 + 8 / 8 = 3.
quint16 ControlPanelPageOf(int index, int groupCount)
{
    using namespace ControlPanelLayout;
    // Up to eight groups fit on one page; with more, the first page leaves
    // the last slot to the page switch.
    if (groupCount <= IconsOnLaterPages || index < IconsOnFirstPage)
        return 1;
    return quint16(2 + (index - IconsOnFirstPage) / IconsOnLaterPages);
}

QList<TNoteGroupData> loadActiveGroups(TGroupsStore &store, const QString &skinsFolder,
                                       QStringList *problems)
{
    const auto readPicture = [&](const QString &folder, const char *file) {
        QImage picture;
        if (!SkinFiles::isPlainFolderName(folder)) {
            if (problems)
                problems->append(
                        QStringLiteral("The skin folder name \"%1\" is not valid.").arg(folder));
            return picture;
        }
        // Joined without a separator, so skinsFolder has to end with '/'.
        const QString path = skinsFolder + folder + u'/' + QLatin1String(file);
        // Loading stands first in the condition so that it also runs when problems is null.
        if (!picture.load(path) && problems)
            problems->append(QStringLiteral("The skin picture \"%1\" cannot be read.").arg(path));
        return picture;
    };

    QList<TNoteGroupData> groups;
    // A failed read counts as no groups.
    const QList<TActiveGroup> active = store.activeGroupsInOrder().valueOr({});
    groups.reserve(active.size());
    for (const TActiveGroup &group : active) {
        TNoteGroupData data;
        data.HoverPicture = readPicture(group.SkinFolder, SkinFiles::PanelIconHover);
        data.NormalPicture = readPicture(group.SkinFolder, SkinFiles::PanelIcon);
        data.GroupID = group.ID;
        data.Caption = group.CustomName;
        data.ImageIndex = group.ImgIdx1;
        data.SkinFolder = group.SkinFolder;
        // The size before appending is this group's index, so the page must be set before the
        // append below.
        data.Page = ControlPanelPageOf(int(groups.size()), int(active.size()));
        groups.append(data);
    }
    return groups;
}
