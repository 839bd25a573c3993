#include "appearance/uSkinsAndGroupsData.h"

#include "appearance/uSkinFont.h"
#include "appearance/uSkinIni.h"
#include "i18n/uLanguage.h"
#include "store/uData.h"
#include "store/uTransaction.h"

#include <QDir>
#include <QFileInfo>

namespace {
constexpr int SmallIconSize = 16;

struct TFoundSkin
{
    QString folder;
    TSkinIni ini;
};
} // namespace

TSkinsAndGroupsData::TSkinsAndGroupsData(TData &data, QObject *parent)
    : QObject(parent), m_data(data)
{
    setObjectName(QStringLiteral("SkinsAndGroupsData"));
}

QString TSkinsAndGroupsData::skinsFolder() const
{
    return m_data.FilesAndPaths.SkinsFolder;
}

TGroupsStore TSkinsAndGroupsData::groups() const
{
    return TGroupsStore(m_data.connection());
}

std::optional<TGroupRecord> TSkinsAndGroupsData::groupById(int id) const
{
    if (!m_groupCache)
        return groups().groupById(id);
    const auto found = m_groupCache->constFind(id);
    if (found != m_groupCache->constEnd())
        return *found;
    std::optional<TGroupRecord> group = groups().groupById(id);
    m_groupCache->insert(id, group);
    return group;
}

TGroupLookupCache::TGroupLookupCache(const TSkinsAndGroupsData &skins)
    : m_skins(skins), m_owner(!skins.m_groupCache)
{
    if (m_owner)
        m_skins.m_groupCache.emplace();
}

TGroupLookupCache::~TGroupLookupCache()
{
    if (m_owner)
        m_skins.m_groupCache.reset();
}

QList<TNoteGroupData> TSkinsAndGroupsData::loadActiveGroups(QStringList *problems) const
{
    TGroupsStore store = groups();
    return ::loadActiveGroups(store, skinsFolder(), problems);
}

TGroupRecord TSkinsAndGroupsData::newGroupFrom(const TSkinIni &skin, const QString &folder) const
{
    TGroupRecord group;
    group.ID = skin.id;
    group.OrderNumber = skin.id;
    group.Name = skin.name;
    group.CustomName = skin.customName;
    group.SkinFolder = folder;
    group.Height = 250;
    group.Width = 250;
    group.FontColor = skin.fontColor;
    group.FontSize = skin.fontSize;
    group.FontName = PickSkinFont(skin.fontNames);
    group.IsActive = true;
    group.ShowOnStartup = true;
    group.StayOnTop = true;
    group.Transparency = 0;
    group.GroupMembersCount = 0;
    group.Param1 = TGroupsStore::SeenNew;
    return group;
}

QImage TSkinsAndGroupsData::readSmallIcon(const QString &folder, const char *file,
                                          QStringList &problems) const
{
    const QString path = skinsFolder() + folder + u'/' + QLatin1String(file);
    QImage icon(path);
    if (icon.isNull()) {
        problems.append(QStringLiteral("The group icon \"%1\" cannot be read.").arg(path));
        // A blank entry still takes its place, so the indices stay apart.
        icon = QImage(SmallIconSize, SmallIconSize, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
    } else if (icon.size() != QSize(SmallIconSize, SmallIconSize)) {
        icon = icon.scaled(SmallIconSize, SmallIconSize, Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
    }
    return icon;
}

TSkinScanResult TSkinsAndGroupsData::ScanSkinFolders()
{
    TSkinScanResult result;
    const auto fail = [&result](const QString &error) {
        result.ok = false;
        result.error = error;
        return result;
    };

    // Sorted by name so that which of two folders with the same ID wins (the
    // later one) does not depend on the file system.
    QStringList folders;
    const QFileInfoList entries =
            QDir(skinsFolder())
                    .entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!entry.fileName().startsWith(u'.'))
            folders.append(entry.fileName());
    }
    m_noSkins = folders.isEmpty();
    if (m_noSkins)
        return result;

    // Every skin.ini is read before the table is touched: a skin installed
    // wrongly stops the scan with the groups as they were stored.
    QList<TFoundSkin> skins;
    for (const QString &folder : std::as_const(folders)) {
        const QString iniPath = skinsFolder() + folder + u'/' + QLatin1String(SkinFiles::SkinIni);
        if (!QFileInfo(iniPath).isFile())
            continue;
        QString error;
        const std::optional<TSkinIni> ini = TSkinIni::read(iniPath, &error);
        if (!ini)
            return fail(error);
        skins.append({ folder, *ini });
    }

    if (!m_data.isDatabaseOpen())
        return fail(
                QStringLiteral("The colour groups cannot be updated: the database is not open."));
    // The scan changes the groups all at once or not at all.
    TTransaction transaction(m_data.connection());
    if (!transaction.isActive())
        return fail(QStringLiteral("The colour groups cannot be updated: %1")
                            .arg(transaction.opened().errorText()));
    TGroupsStore store(m_data.connection());
    const auto failInDatabase = [&](const TStoreResult<void> &written) {
        return fail(
                QStringLiteral("The colour groups cannot be updated: %1").arg(written.errorText()));
    };

    if (const TStoreResult<void> cleared = store.clearScanMarks(); !cleared)
        return failInDatabase(cleared);
    for (const TFoundSkin &skin : std::as_const(skins)) {
        const TStoreResult<void> stored = store.groupExists(skin.ini.id)
                ? store.markSeen(skin.ini.id, skin.folder)
                : store.appendGroup(newGroupFrom(skin.ini, skin.folder));
        if (!stored)
            return failInDatabase(stored);
    }
    if (const TStoreResult<void> deleted = store.deleteUnseenGroups(); !deleted)
        return failInDatabase(deleted);

    // Only groups found for the first time take their name from the active
    // language; a name the user gave a known group is kept.
    for (const TGroupRecord &group : store.newNamedGroups()) {
        const QString name = LangText(QStringLiteral("GROUPS"),
                                      QStringLiteral("GROUPNAMEID_%1").arg(group.ID), group.Name);
        if (const TStoreResult<void> named = store.setCustomName(group.ID, name); !named)
            return failInDatabase(named);
    }

    const QList<TGroupRecord> groupRows = store.groupsInIdOrder();
    for (const TGroupRecord &group : groupRows) {
        // Appended, never replaced: windows may still show indices of an
        // earlier scan until they are rebuilt.
        m_smallImages.append(
                readSmallIcon(group.SkinFolder, SkinFiles::SmallIcon, result.problems));
        const int smallIconIndex = int(m_smallImages.size()) - 1;
        m_smallImages.append(readSmallIcon(group.SkinFolder, SkinFiles::HideIcon, result.problems));
        const int hideIconIndex = int(m_smallImages.size()) - 1;
        if (const TStoreResult<void> indexed =
                    store.setImageIndices(group.ID, smallIconIndex, hideIconIndex);
            !indexed)
            return failInDatabase(indexed);
    }

    if (const TStoreResult<void> recounted = store.recountMembers(); !recounted)
        return failInDatabase(recounted);
    // Counted afresh, so a second scan (after a restore) does not add to the
    // count of the first.
    const int startupGroups = store.countStartupGroups();

    if (const TStoreResult<void> committed = transaction.commit(); !committed)
        return fail(QStringLiteral("The colour groups cannot be updated: %1")
                            .arg(committed.errorText()));
    m_startupGroupCount = startupGroups;

    // A group may now live in another folder, or be gone and fall back to
    // the default skin: the next load must read from disk.
    m_noteSkinId.reset();
    m_shadowSkinId.reset();
    return result;
}

bool TSkinsAndGroupsData::skinFolderOfGroup(quint16 groupId, QString &folder, QString *error) const
{
    QString name;
    if (const std::optional<TGroupRecord> group = groupById(groupId))
        name = group->SkinFolder;
    // A note whose group is gone is drawn with the skin every installation has.
    if (name.isEmpty())
        name = QLatin1String(SkinFiles::FallbackFolder);
    if (!SkinFiles::isPlainFolderName(name)) {
        if (error)
            *error = QStringLiteral("The skin folder \"%1\" of group %2 is not a folder name.")
                             .arg(name)
                             .arg(groupId);
        return false;
    }
    folder = skinsFolder() + name + u'/';
    return true;
}

bool TSkinsAndGroupsData::LoadNoteSkin(quint16 groupId, QString *error)
{
    if (m_noSkins || m_noteSkinId == groupId)
        return true;
    QString folder;
    if (!skinFolderOfGroup(groupId, folder, error))
        return false;
    std::optional<TNoteImages> images = ReadNoteImages(folder, error);
    if (!images)
        return false;
    m_noteImages = std::move(*images);
    m_noteSkinId = groupId;
    ++m_noteSkinReads;
    return true;
}

bool TSkinsAndGroupsData::LoadShadowSkin(quint16 groupId, QString *error)
{
    if (m_noSkins || m_shadowSkinId == groupId)
        return true;
    QString folder;
    if (!skinFolderOfGroup(groupId, folder, error))
        return false;
    std::optional<TShadowPieces> pieces = ReadShadowPieces(folder, error);
    if (!pieces)
        return false;
    m_shadowPieces = std::move(*pieces);
    m_shadowSkinId = groupId;
    ++m_shadowSkinReads;
    return true;
}

QColor TSkinsAndGroupsData::noteBackgroundColor() const
{
    const QImage &bottom = noteImage(TNoteImage::Bottom);
    return bottom.valid(1, 1) ? bottom.pixelColor(1, 1) : QColor();
}
