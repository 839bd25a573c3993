/*
 * Runs the SQL for the Groups table, with each statement passing through run() on the one
 * connection held by the object. exec() keeps only the outcome of a write, while records() and
 * readRecords() turn rows selected with SelectAll into TGroupRecord by way of recordFrom(). The
 * skins scan keeps its state in Param1: marks are cleared first, then folders found are marked or
 * appended, and only then may rows still at 0 be deleted. Most reads turn a failure into an empty
 * list, false, 0 or nullopt; readRecords() and activeGroupsInOrder() hand the failure on.
 */
#include "store/uGroupsStore.h"

#include "store/uStoreQuery.h"
#include "store/uTransaction.h"

#include <QSqlRecord>

namespace {
// recordFrom() reads these columns by position, 0 for AutoID up to 22 for Param4, so a column
// added or moved here must be changed there too. The text stops after the table name; callers
// append their WHERE or ORDER BY with a leading space.
const QString SelectAll = QStringLiteral("SELECT AutoID, ID, Name, CustomName, Height, Width, "
                                         "FontName, FontColor, FontSize, Transparency,"
                                         " ShowOnStartup, StayOnTop, OrderNumber, ImgIdx1, "
                                         "ImgIdx2, ImgIdx3, GroupMembersCount, IsActive,"
                                         " SkinFolder, Param1, Param2, Param3, Param4 FROM Groups");

// Keeps NULL apart from a stored 0, which toInt() alone would merge. A NULL image index thus
// becomes -1 rather than 0, the first place in an icon list.
int intOr(const QVariant &v, int fallback)
{
    return v.isNull() ? fallback : v.toInt();
}

// The query must already stand on a row. The fallbacks here replace the defaults of TGroupRecord:
// a NULL Height gives 0, not 250, and a NULL ShowOnStartup gives false, not true.
TGroupRecord recordFrom(const QSqlQuery &q)
{
    TGroupRecord g;
    g.AutoID = intOr(q.value(0), 0);
    g.ID = intOr(q.value(1), 0);
    g.Name = q.value(2).toString();
    g.CustomName = q.value(3).toString();
    g.Height = intOr(q.value(4), 0);
    g.Width = intOr(q.value(5), 0);
    g.FontName = q.value(6).toString();
    g.FontColor = intOr(q.value(7), 0);
    g.FontSize = intOr(q.value(8), 0);
    g.Transparency = intOr(q.value(9), 0);
    g.ShowOnStartup = intOr(q.value(10), 0) != 0;
    g.StayOnTop = intOr(q.value(11), 0) != 0;
    g.OrderNumber = intOr(q.value(12), 0);
    g.ImgIdx1 = intOr(q.value(13), -1);
    g.ImgIdx2 = intOr(q.value(14), -1);
    g.ImgIdx3 = intOr(q.value(15), -1);
    g.GroupMembersCount = intOr(q.value(16), 0);
    g.IsActive = intOr(q.value(17), 0) != 0;
    g.SkinFolder = q.value(18).toString();
    g.Param1 = intOr(q.value(19), 0);
    g.Param2 = intOr(q.value(20), 0);
    g.Param3 = intOr(q.value(21), 0);
    g.Param4 = intOr(q.value(22), 0);
    return g;
}
} // namespace

TGroupsStore::TGroupsStore(const TStoreConnection &connection) : m_connection(connection) { }

TStoreResult<QSqlQuery> TGroupsStore::run(const QString &sql, const QVariantList &values) const
{
    return runStatement(m_connection.database(), sql, values);
}

// Success means the statement ran, not that a row matched: an UPDATE with an unknown ID changes
// nothing and still succeeds.
TStoreResult<void> TGroupsStore::exec(const QString &sql, const QVariantList &values) const
{
    return TStoreResult<void>::of(run(sql, values));
}

// A failed statement and one without rows both give an empty list. Testing q before next() keeps a
// failed result from being dereferenced.
QList<TGroupRecord> TGroupsStore::records(const QString &sql, const QVariantList &values) const
{
    QList<TGroupRecord> result;
    TStoreResult<QSqlQuery> q = run(sql, values);
    while (q && q->next())
        result.append(recordFrom(*q));
    return result;
}

TStoreResult<QList<TGroupRecord>> TGroupsStore::readRecords(const QString &sql,
                                                            const QVariantList &values) const
{
    TStoreResult<QSqlQuery> q = run(sql, values);
    if (!q)
        return q.failure();
    QList<TGroupRecord> result;
    while (q->next())
        result.append(recordFrom(*q));
    return result;
}

// False also when the query itself fails. The name is compared with its exact case.
bool TGroupsStore::tableExists() const
{
    TStoreResult<QSqlQuery> q = run(
            QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'Groups'"));
    return q && q->next();
}

// Has to come before the first markSeen() or appendGroup() of a scan. Marks left from an earlier
// scan would keep groups whose folder is gone and list old groups as new again.
TStoreResult<void> TGroupsStore::clearScanMarks()
{
    return exec(QStringLiteral("UPDATE Groups SET Param1 = 0"));
}

// Inactive groups count as existing. A failed read gives false, just as a missing group does.
bool TGroupsStore::groupExists(int id) const
{
    TStoreResult<QSqlQuery> q = run(QStringLiteral("SELECT 1 FROM Groups WHERE ID = ?"), { id });
    return q && q->next();
}

// A mark of 2 stays 2; 0, 1 and NULL become 1. When two folders carry the same ID, the one marked
// last gives SkinFolder. The group also becomes active again if it was not.
TStoreResult<void> TGroupsStore::markSeen(int id, const QString &folder)
{
    return exec(QStringLiteral("UPDATE Groups SET Param1 = CASE WHEN Param1 = 2 THEN 2 ELSE 1 END,"
                               " SkinFolder = ?, IsActive = 1 WHERE ID = ?"),
                { folder, id });
}

// AutoID is left out, so the record's value is ignored. Param1 is written as given: the caller
// sets SeenNew for newNamedGroups() to find the row, and a row added with 0 would go in
// deleteUnseenGroups(). The values must stay in the order of the column list.
TStoreResult<void> TGroupsStore::appendGroup(const TGroupRecord &g)
{
    return exec(
            QStringLiteral(
                    "INSERT INTO Groups (ID, Name, CustomName, Height, Width, FontName, FontColor, "
                    "FontSize,"
                    " Transparency, ShowOnStartup, StayOnTop, OrderNumber, ImgIdx1, ImgIdx2, "
                    "ImgIdx3,"
                    " GroupMembersCount, IsActive, SkinFolder, Param1, Param2, Param3, Param4)"
                    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            { g.ID,
              g.Name,
              g.CustomName.left(MaxCustomNameLength),
              g.Height,
              g.Width,
              g.FontName,
              g.FontColor,
              g.FontSize,
              g.Transparency,
              int(g.ShowOnStartup),
              int(g.StayOnTop),
              g.OrderNumber,
              g.ImgIdx1,
              g.ImgIdx2,
              g.ImgIdx3,
              g.GroupMembersCount,
              int(g.IsActive),
              g.SkinFolder,
              g.Param1,
              g.Param2,
              g.Param3,
              g.Param4 });
}

// COALESCE makes a NULL mark count as not seen; a plain comparison with 0 would skip such rows.
// Called straight after clearScanMarks(), before anything is marked, this empties the table.
TStoreResult<void> TGroupsStore::deleteUnseenGroups()
{
    return exec(QStringLiteral("DELETE FROM Groups WHERE COALESCE(Param1, 0) = 0"));
}

// Name '0' stands for a skin without a name of its own; a NULL name fails the comparison and is
// left out as well.
QList<TGroupRecord> TGroupsStore::newNamedGroups() const
{
    return records(SelectAll + QStringLiteral(" WHERE Param1 = ? AND Name <> '0' ORDER BY ID"),
                   { int(SeenNew) });
}

QList<TGroupRecord> TGroupsStore::groupsInIdOrder() const
{
    return records(SelectAll + QStringLiteral(" ORDER BY ID"));
}

TStoreResult<void> TGroupsStore::setImageIndices(int id, int smallIconIndex, int hideIconIndex)
{
    return exec(QStringLiteral("UPDATE Groups SET ImgIdx1 = ?, ImgIdx2 = ? WHERE ID = ?"),
                { smallIconIndex, hideIconIndex, id });
}

// Groups without notes get 0, since COUNT over no rows is 0. This replaces whatever
// adjustMemberCount() had added up.
TStoreResult<void> TGroupsStore::recountMembers()
{
    // Answered from the Notes index on SkinID (made with the table), never
    // from the note rows with their texts.
    return exec(
            QStringLiteral("UPDATE Groups SET GroupMembersCount ="
                           " (SELECT COUNT(SkinID) FROM Notes WHERE Notes.SkinID = Groups.ID)"));
}

// Counts the note rows themselves, so the answer does not depend on the stored GroupMembersCount.
// A failed read gives 0 too.
int TGroupsStore::countNotesOfGroup(int id) const
{
    TStoreResult<QSqlQuery> q = run(
            QStringLiteral("SELECT COUNT(SkinID) AS ACount FROM Notes WHERE SkinID = ?"), { id });
    return q && q->next() ? q->value(0).toInt() : 0;
}

int TGroupsStore::countStartupGroups() const
{
    TStoreResult<QSqlQuery> q =
            run(QStringLiteral("SELECT COUNT(*) FROM Groups WHERE ShowOnStartup = 1"));
    return q && q->next() ? q->value(0).toInt() : 0;
}

std::optional<TGroupRecord> TGroupsStore::groupById(int id) const
{
    const QList<TGroupRecord> found = records(SelectAll + QStringLiteral(" WHERE ID = ?"), { id });
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

// A group whose SkinFolder is NULL gives an empty string, which is not the same answer as nullopt.
std::optional<QString> TGroupsStore::skinFolderOf(int id) const
{
    TStoreResult<QSqlQuery> q =
            run(QStringLiteral("SELECT SkinFolder FROM Groups WHERE ID = ?"), { id });
    if (!q || !q->next())
        return std::nullopt;
    return q->value(0).toString();
}

// An inactive group gives nullopt, although groupById() would find it.
std::optional<TGroupInfo> TGroupsStore::groupInfo(int id) const
{
    TStoreResult<QSqlQuery> q = run(QStringLiteral("SELECT ID, GroupMembersCount, CustomName FROM "
                                                   "Groups WHERE IsActive = 1 AND ID = ?"),
                                    { id });
    if (!q || !q->next())
        return std::nullopt;
    return TGroupInfo { q->value(0).toInt(), intOr(q->value(1), 0), q->value(2).toString() };
}

// A longer name is cut without notice: of 70 characters the first 64 are stored.
TStoreResult<void> TGroupsStore::setCustomName(int id, const QString &name)
{
    return exec(QStringLiteral("UPDATE Groups SET CustomName = ? WHERE ID = ?"),
                { name.left(MaxCustomNameLength), id });
}

TStoreResult<void> TGroupsStore::updateGroupDefaults(const TGroupRecord &g)
{
    return exec(QStringLiteral("UPDATE Groups SET Height = ?, Width = ?, FontName = ?, FontColor = "
                               "?, FontSize = ?,"
                               " Transparency = ?, ShowOnStartup = ?, StayOnTop = ? WHERE ID = ?"),
                { g.Height, g.Width, g.FontName, g.FontColor, g.FontSize, g.Transparency,
                  int(g.ShowOnStartup), int(g.StayOnTop), g.ID });
}

// Not const because it may write. With an empty table the update touches no row and the second
// read is empty again, so the query runs at most twice.
TStoreResult<QList<TActiveGroup>> TGroupsStore::activeGroupsInOrder()
{
    const auto query = [this]() -> TStoreResult<QList<TActiveGroup>> {
        TStoreResult<QSqlQuery> q =
                run(QStringLiteral("SELECT ID, CustomName, SkinFolder, ImgIdx1 FROM Groups WHERE "
                                   "IsActive = 1 ORDER BY OrderNumber, ID"));
        if (!q)
            return q.failure();
        QList<TActiveGroup> groups;
        while (q->next())
            groups.append({ q->value(0).toInt(), q->value(1).toString(), q->value(2).toString(),
                            intOr(q->value(3), -1) });
        return groups;
    };
    TStoreResult<QList<TActiveGroup>> groups = query();
    // Only a read that succeeded and found nothing goes on to the update. A failed read returns
    // here, so a database error cannot switch on groups that were turned off.
    if (!groups || !groups->isEmpty())
        return groups;
    // Nothing active: every group becomes active (when that fails, the
    // empty list read stands).
    if (makeAllGroupsActive())
        return query();
    return groups;
}

TStoreResult<void> TGroupsStore::makeAllGroupsActive()
{
    return exec(QStringLiteral("UPDATE Groups SET IsActive = 1"));
}

// Without ORDER BY the order of the rows is not promised; use activeGroupsInOrder() where it
// matters.
QList<TGroupInfo> TGroupsStore::activeGroupInfos() const
{
    QList<TGroupInfo> infos;
    TStoreResult<QSqlQuery> q = run(QStringLiteral(
            "SELECT ID, GroupMembersCount, CustomName FROM Groups WHERE IsActive = 1"));
    while (q && q->next())
        infos.append({ q->value(0).toInt(), intOr(q->value(1), 0), q->value(2).toString() });
    return infos;
}

QList<TGroupRecord> TGroupsStore::allGroupsInOrder() const
{
    return records(SelectAll + QStringLiteral(" ORDER BY OrderNumber, ID"));
}

TStoreResult<QList<TGroupRecord>> TGroupsStore::readAllGroupsInOrder() const
{
    return readRecords(SelectAll + QStringLiteral(" ORDER BY OrderNumber, ID"));
}

// Filters on the stored GroupMembersCount, so the list is only as current as the last
// recountMembers() or adjustMemberCount(). A NULL count is left out.
QList<TSearchGroup> TGroupsStore::groupsForSearch() const
{
    QList<TSearchGroup> groups;
    TStoreResult<QSqlQuery> q = run(QStringLiteral(
            "SELECT ID, GroupMembersCount, CustomName, ImgIdx1 FROM Groups"
            " WHERE IsActive = 1 AND GroupMembersCount > 0 ORDER BY OrderNumber, ID"));
    while (q && q->next())
        groups.append({ q->value(0).toInt(), intOr(q->value(1), 0), q->value(2).toString(),
                        intOr(q->value(3), -1) });
    return groups;
}

// The list { 7, 3, 9 } gives group 7 number 0, group 3 number 1 and group 9 number 2. Groups not
// in the list keep their number and may then tie with a listed one; the ordered reads settle ties
// by ID.
TStoreResult<void> TGroupsStore::setOrderNumbers(const QList<int> &idsInOrder)
{
    TTransaction transaction(m_connection);
    if (!transaction.isActive())
        return transaction.opened();
    for (int position = 0; position < idsInOrder.size(); ++position) {
        const TStoreResult<void> written =
                exec(QStringLiteral("UPDATE Groups SET OrderNumber = ? WHERE ID = ?"),
                     { position, idsInOrder[position] });
        // Returning before commit() keeps a half-written order from being stored.
        if (!written)
            return written;
    }
    return transaction.commit();
}

// The sum is done inside the statement, so no separate read is needed: a count of 2 with delta -3
// ends at 0, and NULL with delta 1 ends at 1.
TStoreResult<void> TGroupsStore::adjustMemberCount(int id, int delta, bool *changed)
{
    TStoreResult<QSqlQuery> q =
            run(QStringLiteral("UPDATE Groups SET GroupMembersCount = "
                               "MAX(COALESCE(GroupMembersCount, 0) + ?, 0) WHERE ID = ?"),
                { delta, id });
    // SQLite counts matched rows even when the value stays the same, so a count held at 0 still
    // reports the group as present. A failed statement sets false.
    if (changed)
        *changed = q && q->numRowsAffected() > 0;
    return TStoreResult<void>::of(q);
}
