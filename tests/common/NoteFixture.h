#pragma once

#include "ProgramData.h"
#include "ScriptedPrompt.h"
#include "TestEnvironment.h"
#include "note/fNote.h"
#include "ManualClock.h"
#include "appearance/uSkinsAndGroupsData.h"
#include "note/uNoteFrameSurface.h"
#include "note/uNoteHost.h"
#include "note/uNoteRegistry.h"
#include "store/uNoteRecords.h"

#include <QSqlQuery>
#include <QtTest>

#include <memory>
#include <optional>

// The open notes as the windows they are: the registry knows them only
// through their interface.
inline QList<TfrmNote *> openNoteWindows()
{
    // Registered notes of another class are skipped, so the list can be shorter than the
    // registry's.
    QList<TfrmNote *> windows;
    for (INoteWindow *note : NoteRegistry::all()) {
        if (auto *window = dynamic_cast<TfrmNote *>(note))
            windows << window;
    }
    return windows;
}

// Null when no note has the ID or when the note found is not a TfrmNote, so check the result
// before using it.
inline TfrmNote *openNoteWindow(const QString &uniqueId)
{
    return dynamic_cast<TfrmNote *>(NoteRegistry::findNote(uniqueId));
}

// The pieces of a note's frame by the names they are known by ("imgClose",
// "imgTop"...), to press on as the user does.
inline TNoteFrameSurface *noteFrame(TfrmNote *note)
{
    return note->findChild<TNoteFrameSurface *>();
}

inline TNoteFrameSurface::Piece framePiece(const QString &name)
{
    for (int i = 0; i < TNoteFrameSurface::PieceCount; ++i) {
        if (TNoteFrameSurface::pieceName(TNoteFrameSurface::Piece(i)) == name)
            return TNoteFrameSurface::Piece(i);
    }
    qFatal("no frame piece %s", qPrintable(name));
}

// Shown on the screen: the note is, and so is the piece.
inline bool framePieceShown(TfrmNote *note, const QString &name)
{
    TNoteFrameSurface *frame = noteFrame(note);
    return frame && frame->isVisible() && frame->isPieceVisible(framePiece(name));
}

// A point of a piece in the frame's coordinates; its centre by default.
inline QPoint framePiecePoint(TfrmNote *note, const QString &name,
                              std::optional<QPoint> offset = std::nullopt)
{
    const QRect rect = noteFrame(note)->pieceGeometry(framePiece(name));
    return offset ? rect.topLeft() + *offset : rect.center();
}

inline void clickFramePiece(TfrmNote *note, const QString &name)
{
    QTest::mouseClick(noteFrame(note), Qt::LeftButton, {}, framePiecePoint(note, name));
}

// A host that records what notes ask of the program.
class RecordingHost : public INoteHost
{
public:
    QStringList hideCalls;
    int textChanges = 0;
    // Optional reaction to a hide request, run after the request is recorded; calling it while
    // unset would throw, hence the check in HideNotes.
    std::function<void(const QString &)> onHide;
    void HideNotes(const QString &what, QObject *) override
    {
        hideCalls << what;
        if (onHide)
            onHide(what);
    }
    void noteTextChanged() override { ++textChanges; }
    QRect controlPanelScreen() const override { return {}; }
    QList<TStoreError> saveFailures;
    QList<TStoreError> createFailures;
    void noteSaveFailed(TStoreError error) override { saveFailures << error; }
    void noteCreateFailed(TStoreError error) override { createFailures << error; }
    // The lock dialogs the program was told of, and nullptr when one closed.
    QList<QWidget *> lockDialogs;
    void noteLockDialogChanged(QWidget *dialog) override { lockDialogs << dialog; }
};

// A real database in a temporary HOME with the shipped skins scanned in.
class NoteFixture
{
public:
    explicit NoteFixture(bool compositing = false)
    {
        static int run = 0;
        TFilesAndPaths paths;
        paths.DataFolder = m_env.root() + QStringLiteral("/data%1/").arg(++run);
        QDir().mkpath(paths.DataFolder);
        paths.DatabaseFile = paths.DataFolder + QStringLiteral("notes.data");
        paths.SettingsFile = paths.DataFolder + QStringLiteral("dudodiredur.ini");
        paths.SkinsFolder = QStringLiteral(DD_BIN_DIR "/skins/");
        paths.ProgramFolder = QStringLiteral(DD_BIN_DIR "/");
        data = std::make_unique<TProgramData>(paths);
        data->OpenDatabase();
        data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.general.ConfirmDelete = false; });
        records = std::make_unique<TNoteRecords>(*data, data->run(), clock);
        skins = std::make_unique<TSkinsAndGroupsData>(*data);
        skins->ScanSkinFolders();
        context = std::make_unique<TNoteContext>(TNoteContext {
                data->run(), data->session(), data->GeneralSettings, data->EMailSettings,
                data->FilesAndPaths, *records, *skins, clock, &host, compositing });
        context->prompt = &prompt;
    }

    // Returns -1 for a failed query as well as for no row; a NULL value comes back as 0.
    int scalar(const QString &sql) const
    {
        QSqlQuery q(data->database());
        if (!q.exec(sql) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    // A failing statement only logs a warning and the test runs on, so a mistake in the SQL shows
    // up later as an unexpected value.
    void exec(const QString &sql) const
    {
        QSqlQuery q(data->database());
        if (!q.exec(sql))
            qWarning() << "failed:" << sql;
    }

    // Makes every statement of a kind on a table fail, as a full disk or a
    // read-only file would; undone by allowWrites().
    void refuseWrites(const QString &table, const QString &statement)
    {
        // The trigger's name comes from both arguments, for example refuse_Notes_UPDATE, which is
        // how allowWrites finds it again. It fires per row: an UPDATE that matches no row still
        // succeeds.
        exec(QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, "
                            "'refused'); END")
                     .arg(table, statement));
    }
    void allowWrites(const QString &table, const QString &statement)
    {
        exec(QStringLiteral("DROP TRIGGER refuse_%1_%2").arg(table, statement));
    }

    // Reads whichever row comes first, so it suits tests with a single note; empty also when the
    // query fails.
    QString storedText() const
    {
        QSqlQuery q(data->database());
        if (!q.exec(QStringLiteral("SELECT RVFData FROM Notes")) || !q.next())
            return {};
        return QString::fromUtf8(q.value(0).toByteArray());
    }

    // A closed note as it lies in the Notes table.
    struct Row
    {
        QString id;
        // Stored in the SkinID column.
        int group = 1;
        QRect rect;
        QString html = QStringLiteral("<p>hello</p>");
        bool minimized = false;
        // The size the note has again when it is expanded.
        int fullHeight = 0;
        int fullWidth = 0;
        bool hasTask = false;
        QString lock = QStringLiteral("0");
    };

    // Inserts a closed note row and returns its ID.
    QString addRow(const Row &row)
    {
        QSqlQuery q(data->database());
        // Values are bound by position: the calls below must follow the order of the question
        // marks, not of all columns, as some are fixed at 0.
        q.prepare("INSERT INTO Notes (UniqueID, RVFData, SkinID, WHandle, LockData, HasTask, "
                  "Minimized, DontHide,"
                  " StayOnTop, WP_L, WP_T, WP_R, WP_B, WPM_H, WPM_W, Created) VALUES (?, ?, ?, 0, "
                  "?, ?, ?, 0, 0, ?, ?, ?, ?, ?, ?, ?)");
        q.addBindValue(row.id);
        q.addBindValue(row.html.toUtf8());
        q.addBindValue(row.group);
        q.addBindValue(row.lock);
        q.addBindValue(row.hasTask ? 1 : 0);
        q.addBindValue(row.minimized ? 1 : 0);
        q.addBindValue(row.rect.left());
        q.addBindValue(row.rect.top());
        // Right and bottom are stored one past the last pixel, unlike QRect::right(): left 100 and
        // width 200 give 300, not 299.
        q.addBindValue(row.rect.left() + row.rect.width());
        q.addBindValue(row.rect.top() + row.rect.height());
        q.addBindValue(row.fullHeight);
        q.addBindValue(row.fullWidth);
        q.addBindValue(QDateTime(QDate(2026, 1, 2), QTime(3, 4)));
        if (!q.exec())
            qWarning() << "insert failed";
        return row.id;
    }

    TestEnvironment m_env;
    TManualClock clock { QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9, 500)) };
    RecordingHost host;
    ScriptedPrompt prompt;
    std::unique_ptr<TProgramData> data;
    std::unique_ptr<TNoteRecords> records;
    std::unique_ptr<TSkinsAndGroupsData> skins;
    std::unique_ptr<TNoteContext> context;
};
