#pragma once

#include "appearance/uNoteGroupData.h"
#include "appearance/uSkinImages.h"
#include "store/uGroupsStore.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class TData;
struct TSkinIni;

// Outcome of a scan of the skins folder.
struct TSkinScanResult
{
    // False when the scan stopped: a skin was installed wrongly (a skin.ini
    // value that is not a number) or the database refused a change. The
    // Groups table is then exactly as it was before the scan.
    bool ok = true;
    QString error;
    // Things that did not stop the scan, such as a group icon that could not
    // be read (the group then shows a blank icon).
    QStringList problems;
};

// The skin data module: keeps the Groups table in line with the skin
// folders, owns the shared list of 16-pixel group icons, and holds the
// pictures of the most recently loaded note skin and shadow skin. Only the
// user-interface thread uses it.
class TSkinsAndGroupsData : public QObject
{
    Q_OBJECT
public:
    // What loadedNoteSkinId() and loadedShadowSkinId() say before anything
    // was loaded.
    static constexpr quint16 NothingLoaded = 999;

    explicit TSkinsAndGroupsData(TData &data, QObject *parent = nullptr);

    // Brings the Groups table into line with the skin folders: rows for new
    // skins, rows of vanished folders deleted (their notes keep SkinID and
    // are drawn with the fallback skin), icons appended to the small-icon
    // list, member counts recounted and startupGroupCount() set.
    TSkinScanResult ScanSkinFolders();
    // Groups whose notes open at start-up, counted by the last scan.
    int startupGroupCount() const { return m_startupGroupCount; }

    // Makes noteImage() hold the skin of the group (the "yellow" skin when
    // no group has that ID). Loading the group that is already loaded reads
    // nothing. On failure the previous pictures stay loaded and usable, the
    // loaded ID is unchanged (so the next call tries again) and error says
    // which file failed. With no skins installed this does nothing.
    bool LoadNoteSkin(quint16 groupId, QString *error = nullptr);
    // Same for the twelve shadow pieces.
    bool LoadShadowSkin(quint16 groupId, QString *error = nullptr);

    const QImage &noteImage(TNoteImage image) const { return m_noteImages[size_t(image)]; }
    const TNoteImages &noteImages() const { return m_noteImages; }
    // Premultiplied ARGB.
    const QImage &shadowPiece(TShadowPiece piece) const { return m_shadowPieces[size_t(piece)]; }
    const TShadowPieces &shadowPieces() const { return m_shadowPieces; }
    // The note's colour: pixel (1, 1) of the bottom edge picture; invalid
    // while no skin is loaded.
    QColor noteBackgroundColor() const;

    quint16 loadedNoteSkinId() const { return m_noteSkinId.value_or(NothingLoaded); }
    quint16 loadedShadowSkinId() const { return m_shadowSkinId.value_or(NothingLoaded); }
    // True when the last scan found no skin folder at all; loads are skipped.
    bool noSkins() const { return m_noSkins; }

    // The shared 16-pixel icon list; Groups.ImgIdx1 and ImgIdx2 index it.
    const QList<QImage> &smallImages() const { return m_smallImages; }
    // An empty image for an index that is not in the list.
    QImage smallImage(int index) const { return m_smallImages.value(index); }

    // How often the note and shadow pictures were read from disk.
    int noteSkinReadCount() const { return m_noteSkinReads; }
    int shadowSkinReadCount() const { return m_shadowSkinReads; }

    QString skinsFolder() const;
    // The Groups table on the user-interface connection.
    TGroupsStore groups() const;
    // A group's row; nothing when there is no such group. While a
    // TGroupLookupCache is alive each group is read once.
    std::optional<TGroupRecord> groupById(int id) const;
    // The active groups for the Control Panel (see ::LoadActiveGroups).
    QList<TNoteGroupData> loadActiveGroups(QStringList *problems = nullptr) const;

private:
    friend class TGroupLookupCache;

    // Folder of the group's skin (ending with '/'), or false with error.
    bool skinFolderOfGroup(quint16 groupId, QString &folder, QString *error) const;
    QImage readSmallIcon(const QString &folder, const char *file, QStringList &problems) const;
    TGroupRecord newGroupFrom(const TSkinIni &skin, const QString &folder) const;

    TData &m_data;
    int m_startupGroupCount = 0;
    TNoteImages m_noteImages;
    TShadowPieces m_shadowPieces;
    // Kept apart from the pictures' validity so that a group whose ID
    // happens to be NothingLoaded still loads.
    std::optional<quint16> m_noteSkinId;
    std::optional<quint16> m_shadowSkinId;
    bool m_noSkins = false;
    QList<QImage> m_smallImages;
    int m_noteSkinReads = 0;
    int m_shadowSkinReads = 0;
    // The groups read while a TGroupLookupCache is alive, absent ones too.
    mutable std::optional<QHash<int, std::optional<TGroupRecord>>> m_groupCache;
};

// Keeps the groups read through TSkinsAndGroupsData::groupById while it
// lives: a pass that opens many notes of a few groups reads each group once.
// Only for a stretch in which no group changes; nested ones share the
// outermost one's cache.
class TGroupLookupCache
{
public:
    explicit TGroupLookupCache(const TSkinsAndGroupsData &skins);
    ~TGroupLookupCache();
    TGroupLookupCache(const TGroupLookupCache &) = delete;
    TGroupLookupCache &operator=(const TGroupLookupCache &) = delete;

private:
    const TSkinsAndGroupsData &m_skins;
    bool m_owner = false;
};
