/*
 * Gives a sync test a whole computer in one object, so that several can be run against the same
 * IWebDav and compared. Each Profile opens its own SQLite file, fills in three groups and hands
 * its run state and recording windows to a sync engine. Tests change notes through the store
 * classes with create(), edit(), move() and remove(), call sync(), and then read the database back
 * with notes(), plainTexts() or recycled(). The profile name serves as connection name and file
 * name, so it must be unique among the profiles alive at one time.
 */
#pragma once

#include "core/uRunState.h"
#include "platform/uClock.h"
#include "store/uDatabase.h"
#include "store/uGroupsStore.h"
#include "store/uNoteDeletion.h"
#include "store/uNotesStore.h"
#include "store/uRecycledStore.h"
#include "store/uTransaction.h"
#include "sync/uSyncEngine.h"

#include <QMap>
#include <QSqlQuery>
#include <QTextDocument>
#include <QtTest>

#include <functional>
#include <memory>

// A computer for the sync tests (Profile): its own notes database with
// three groups, its windows (recorded) and its sync engine.

// What the windows of a profile were asked to do.
class RecordingNotes : public ISyncLocalNotes
{
public:
    int saves = 0;
    QStringList savedNotes;
    QList<TSyncNoteChange> changes;
    // Lets a test step in while the engine is asking for one note to be saved. The identity is
    // already in savedNotes when it runs.
    std::function<void(const QString &)> onSaveNote;

    void saveOpenNotes() override { ++saves; }
    void saveNote(const QString &uniqueId) override
    {
        savedNotes << uniqueId;
        if (onSaveNote)
            onSaveNote(uniqueId);
    }
    void noteChanged(const TSyncNoteChange &change) override { changes << change; }
};

// One computer: its own database file in the test's HOME, its run state,
// its windows and its sync engine.
struct Profile
{
    QString name;
    QString file;
    TRunState run;
    RecordingNotes windows;
    // Declared last because it is given run and the address of windows. The unique_ptr also rules
    // out copying a Profile, so those addresses stay valid.
    std::unique_ptr<TSyncEngine> engine;

    Profile(const QString &profileName, const QString &folder) : name(profileName)
    {
        file = folder + u'/' + profileName + QStringLiteral(".db");
        const Database::OpenResult opened = Database::OpenDatabase(name, file);
        Q_ASSERT(opened.status == Database::OpenStatus::Opened);
        TGroupsStore groups(connection());
        int order = 0;
        // The IDs are 1 to 3 and the order numbers 0 to 2; "Work" gets the skin folder "work".
        // create() puts notes in group 1 by default.
        for (const auto &[id, groupName] :
             { std::pair { 1, "Work" }, std::pair { 2, "Home" }, std::pair { 3, "Ideas" } }) {
            TGroupRecord g;
            g.ID = id;
            g.Name = g.CustomName = QString::fromLatin1(groupName);
            g.SkinFolder = g.CustomName.toLower();
            g.OrderNumber = order++;
            if (!groups.appendGroup(g))
                qFatal("the test groups could not be written");
        }
        TSyncConfig config { file, QStringLiteral("fake"), profileName, 10, 1 };
        engine = std::make_unique<TSyncEngine>(config, run, &windows, TClock::system());
    }
    ~Profile()
    {
        // The engine goes before the connection it works on. The handle used for close() is a
        // temporary, gone by the time removeDatabase() runs, and false keeps the lookup from
        // reopening the database.
        engine.reset();
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    TStoreConnection connection() const { return TStoreConnection(name); }
    // Looked up on each call instead of kept as a member, which would still hold the connection
    // when the destructor removes it.
    QSqlDatabase db() const { return QSqlDatabase::database(name); }

    TSyncResult sync(IWebDav &dav) { return engine->run(dav); }

    void create(const QString &id, const QString &html, int group = 1,
                QRect place = QRect(40, 50, 200, 150))
    {
        TNotesStore notes(connection());
        // The creation time is the same for every note, so it cannot tell two notes apart. A
        // failed QVERIFY leaves only this helper: the test is marked as failed, but its caller
        // runs on.
        QVERIFY(notes.insertNewRow(id, QDateTime(QDate(2027, 1, 4), QTime(9, 30, 0, 120)), group,
                                   0));
        QVERIFY(notes.saveText(id, html.toUtf8(), group, false));
        move(id, place);
    }
    void edit(const QString &id, const QString &html)
    {
        QVERIFY(TNotesStore(connection()).saveText(id, html.toUtf8()));
    }
    void move(const QString &id, QRect r)
    {
        // Stores right and bottom as left + width and top + height, since QRect::right() is one
        // less. The default place (40, 50, 200, 150) is stored as 40, 50, 240, 200.
        QVERIFY(TNotesStore(connection())
                        .setPosition({ id, r.left(), r.top(), r.left() + r.width(),
                                       r.top() + r.height() }));
    }
    void remove(const QString &id)
    {
        // Read before the deletion, since the recycle copy is built from this row. The note must
        // exist: both the result and the optional in it are dereferenced unchecked. Taking 1 off
        // the stored edges 240 and 200 gives the corner (239, 199), and so a width of 200 again.
        const TNoteRow row = **TNotesStore(connection()).readRow(id);
        QVERIFY(DeleteNoteRecord(connection(), id,
                                 TRecycleCopy { row.SkinID,
                                                QRect(QPoint(row.WP_L, row.WP_T),
                                                      QPoint(row.WP_R - 1, row.WP_B - 1)),
                                                row.RVFData, false },
                                 10, QDateTime::currentDateTime()));
    }
    // What the recycle bin's restore does: a new identity, the row back.
    QString restoreNewest(const QString &newId)
    {
        TRecycledStore bin(connection());
        const QList<TRecycledEntry> entries = bin.entries();
        if (entries.isEmpty())
            return {};
        const TRecycledRow row = **bin.readRow(entries.first().ID);
        // Joins the insert and the removal from the bin: if any step fails, the early return
        // leaves the transaction uncommitted and the note stays in the bin only. The edges are
        // passed as top, bottom, right, left, unlike in move().
        TTransaction transaction(connection());
        if (!TNotesStore(connection())
                     .insertRestoredRow(newId, row.RVFData, row.SkinID, row.Created, row.WP_T,
                                        row.WP_B, row.WP_R, row.WP_L)
            || !bin.deleteRow(row.ID) || !transaction.commit())
            return {};
        return newId;
    }

    // Every note as the sync must carry it, by identity.
    QMap<QString, QString> notes() const
    {
        QMap<QString, QString> all;
        QSqlQuery q(db());
        // Takes the group's name in place of its number. The left join keeps a note whose group is
        // missing, with an empty name.
        q.exec("SELECT n.UniqueID, n.RVFData, g.CustomName, n.LockData, n.WP_L, n.WP_T, n.WP_R, "
               "n.WP_B, n.HasTask FROM Notes n LEFT JOIN Groups g ON g.ID = n.SkinID");
        while (q.next()) {
            QStringList fields;
            for (int i = 1; i < 9; ++i)
                fields << q.value(i).toString();
            all.insert(q.value(0).toString(), fields.join(u'|'));
        }
        return all;
    }
    QStringList plainTexts() const
    {
        // Ordered by identity and stripped of markup, so two profiles compare equal when their
        // texts match, even if the HTML differs.
        QStringList texts;
        QSqlQuery q(db());
        q.exec("SELECT RVFData FROM Notes ORDER BY UniqueID");
        while (q.next()) {
            QTextDocument d;
            d.setHtml(QString::fromUtf8(q.value(0).toByteArray()));
            texts << d.toPlainText();
        }
        return texts;
    }
    QString plainText(const QString &id) const
    {
        // A failed read and a missing note give the same placeholder.
        const std::optional<TNoteRow> row =
                TNotesStore(connection()).readRow(id).valueOr(std::nullopt);
        if (!row)
            return QStringLiteral("<none>");
        QTextDocument d;
        d.setHtml(QString::fromUtf8(row->RVFData));
        return d.toPlainText();
    }
    // -1 marks a failed count, apart from 0 for an empty bin.
    int recycled() const { return TRecycledStore(connection()).count().valueOr(-1); }
    QString integrity() const
    {
        // SQLite answers with the single row "ok" when it finds no damage; otherwise this returns
        // the first problem listed.
        QSqlQuery q(db());
        q.exec("PRAGMA integrity_check");
        return q.next() ? q.value(0).toString() : QStringLiteral("no answer");
    }
};

// Builds note text in the form Qt itself writes, with special characters escaped, so that
// plainText() gives the same words back.
inline QString html(const QString &text)
{
    QTextDocument d;
    d.setPlainText(text);
    return d.toHtml();
}
