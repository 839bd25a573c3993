#pragma once

#include "store/uStoreConnection.h"
#include "store/uStoreResult.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class QSqlQuery;

// One row of the Groups table: a colour group made from a skin folder.
struct TGroupRecord
{
    int AutoID = 0;
    int ID = 0; // the value notes keep in Notes.SkinID
    QString Name = QStringLiteral("0"); // the skin's own name, "0" when it has none
    QString CustomName; // the name shown everywhere; the user may change it
    int Height = 250; // size of a new note
    int Width = 250;
    QString FontName; // default font of a new note
    int FontColor = 0; // 0x00BBGGRR
    int FontSize = 10;
    int Transparency = 0; // percent, 0...60
    bool ShowOnStartup = true;
    bool StayOnTop = true;
    int OrderNumber = 0; // display order, ascending
    int ImgIdx1 = -1; // small icon in the skins module's 16-pixel list
    int ImgIdx2 = -1; // hide icon in the same list
    int ImgIdx3 = -1;
    int GroupMembersCount = 0;
    bool IsActive = true; // listed on the Control Panel
    QString SkinFolder; // plain folder name inside the skins folder
    int Param1 = 0; // scan mark, see TGroupsStore::ScanMark
    int Param2 = 0;
    int Param3 = 0;
    int Param4 = 0;
};

// Name and member count of a group, as the Control Panel shows them.
struct TGroupInfo
{
    int ID = 0;
    int GroupMembersCount = 0;
    QString CustomName;
};

// What the Control Panel needs to build a group's icon.
struct TActiveGroup
{
    int ID = 0;
    QString CustomName;
    QString SkinFolder;
    int ImgIdx1 = -1;
};

// A group offered as the scope of a search.
struct TSearchGroup
{
    int ID = 0;
    int GroupMembersCount = 0;
    QString CustomName;
    int ImgIdx1 = -1;
};

// Every statement the program sends about the Groups table, on one
// connection. Values from outside always go in as bound parameters.
// Writes give a result that says why they failed. Reads of lists give an
// empty list on a database error (a list that cannot be read offers
// nothing to act on); reads of single values give nothing.
class TGroupsStore
{
public:
    // Param1 of a row while the skins folder is scanned.
    enum ScanMark { NotSeen = 0, SeenKnown = 1, SeenNew = 2 };
    static constexpr int MaxCustomNameLength = 64;

    explicit TGroupsStore(const TStoreConnection &connection);

    bool tableExists() const;

    // --- Used while the skins folder is scanned ---
    TStoreResult<void> clearScanMarks();
    bool groupExists(int id) const;
    // The skin of a known group was found (again) in folder. A row added
    // earlier in the same scan keeps its "new" mark, so a second folder with
    // the same ID does not rob it of its translated name.
    TStoreResult<void> markSeen(int id, const QString &folder);
    TStoreResult<void> appendGroup(const TGroupRecord &group);
    // Deletes the groups whose folder is gone. Their notes keep their SkinID.
    TStoreResult<void> deleteUnseenGroups();
    // Groups added by this scan that have a built-in name to translate.
    QList<TGroupRecord> newNamedGroups() const;
    QList<TGroupRecord> groupsInIdOrder() const;
    TStoreResult<void> setImageIndices(int id, int smallIconIndex, int hideIconIndex);
    // Recounts GroupMembersCount of every group from the Notes table. Only
    // SkinID is looked at, through an index, so the cost does not grow with
    // the size of the note texts.
    TStoreResult<void> recountMembers();
    int countNotesOfGroup(int id) const;
    int countStartupGroups() const;

    // --- Single groups ---
    std::optional<TGroupRecord> groupById(int id) const;
    // nullopt when no group has this ID (or the database failed).
    std::optional<QString> skinFolderOf(int id) const;
    // Name and member count of an active group.
    std::optional<TGroupInfo> groupInfo(int id) const;
    TStoreResult<void> setCustomName(int id, const QString &name);
    // Writes the defaults the user edits in the settings dialog: size,
    // font, transparency, ShowOnStartup and StayOnTop.
    TStoreResult<void> updateGroupDefaults(const TGroupRecord &group);

    // --- Lists ---
    // The active groups in display order. When no group is active, every
    // group is made active first, so the Control Panel never shows an empty
    // row while groups exist.
    TStoreResult<QList<TActiveGroup>> activeGroupsInOrder();
    TStoreResult<void> makeAllGroupsActive();
    QList<TGroupInfo> activeGroupInfos() const;
    QList<TGroupRecord> allGroupsInOrder() const;
    // The same, for a caller that must tell an empty table from one that
    // cannot be read.
    TStoreResult<QList<TGroupRecord>> readAllGroupsInOrder() const;
    // Active groups that have notes, in display order.
    QList<TSearchGroup> groupsForSearch() const;
    // OrderNumber := position (0-based) of the group's ID in idsInOrder.
    // All or nothing.
    TStoreResult<void> setOrderNumbers(const QList<int> &idsInOrder);

    // --- Member counts that follow single notes ---
    // Adds delta to the group's GroupMembersCount, not below 0. True when the
    // statement ran; *changed tells whether such a group exists.
    TStoreResult<void> adjustMemberCount(int id, int delta, bool *changed = nullptr);

private:
    TStoreResult<QSqlQuery> run(const QString &sql, const QVariantList &values = {}) const;
    TStoreResult<void> exec(const QString &sql, const QVariantList &values = {}) const;
    QList<TGroupRecord> records(const QString &sql, const QVariantList &values = {}) const;
    TStoreResult<QList<TGroupRecord>> readRecords(const QString &sql,
                                                  const QVariantList &values = {}) const;

    TStoreConnection m_connection;
};
