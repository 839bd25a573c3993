#pragma once

#include "ProgramData.h"
#include "ManualClock.h"
#include "ScriptedFileDialogs.h"
#include "ScriptedPrompt.h"
#include "TestMain.h"
#include "appearance/uSkinsAndGroupsData.h"
#include "i18n/uLanguage.h"
#include "panel/uBackupCommands.h"
#include "store/uFileWork.h"
#include "store/uNoteRecords.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include <zip.h>

#include <memory>

// The windows' part of the file work, as the program does it minus the note
// windows: the skins scanned into a new database and the languages loaded.
class BackupTestHost : public IFileWorkHost
{
public:
    TProgramData *data = nullptr;
    TSkinsAndGroupsData *skins = nullptr;
    bool notesClose = true; // false: a note could not be saved
    int closeCalls = 0;
    int replacedCalls = 0;
    int step400Calls = 0;
    int reattachCalls = 0;
    // Whether the database was open while the windows were told to close.
    bool databaseOpenAtClose = false;

    bool closeNotesForFileWork(bool) override
    {
        ++closeCalls;
        databaseOpenAtClose = data->isDatabaseOpen();
        return notesClose;
    }
    void databaseReplaced() override
    {
        ++replacedCalls;
        skins->ScanSkinFolders();
    }
    void loadLanguages() override
    {
        LoadLanguages(data->connection(), data->FilesAndPaths, data->GeneralSettings.LanguageID);
    }
    void afterStep400() override
    {
        ++step400Calls;
        DeleteLanguageFiles(data->FilesAndPaths);
    }
    // The notes the restored file marked as open, as the last reopen got them.
    QStringList openInFile;
    bool reopenedAnotherFile = false;
    void reopenNotes(bool anotherFile, const QStringList &open) override
    {
        ++reattachCalls;
        reopenedAnotherFile = anotherFile;
        openInFile = open;
    }
    // The first lines of the notes whose save fails; saves made so far.
    QStringList unsavedNotes;
    int saveCalls = 0;
    QStringList saveOpenNotes() override
    {
        ++saveCalls;
        return unsavedNotes;
    }
};

// A program's store in a data folder of its own: the real database, the
// shipped skins and languages, the file work and the backup commands.
class BackupWorld
{
public:
    BackupWorld()
    {
        static int run = 0;
        const TestEnvironment &env = TestMain::environment();
        paths.DataFolder = env.root() + QStringLiteral("/data%1/").arg(++run);
        QDir().mkpath(paths.DataFolder);
        paths.DatabaseFile = paths.DataFolder + QStringLiteral("QZ7DudodiRedur.data");
        paths.SettingsFileName = QStringLiteral("dudodiredur.ini");
        paths.SettingsFile = paths.DataFolder + paths.SettingsFileName;
        paths.LanguagesFolder = paths.DataFolder + QStringLiteral("Languages/");
        paths.DocumentsFolder = env.documents();
        paths.ProgramFolder = QStringLiteral(DD_BIN_DIR "/");
        paths.SkinsFolder = QStringLiteral(DD_BIN_DIR "/skins/");
        data = std::make_unique<TProgramData>(paths);
        data->WriteSettingsDefaults();
        data->OpenDatabase();
        data->readSettings();
        LoadLanguages(data->connection(), paths, 1);
        records = std::make_unique<TNoteRecords>(*data, data->run(), clock);
        skins = std::make_unique<TSkinsAndGroupsData>(*data);
        skins->ScanSkinFolders();
        host.data = data.get();
        host.skins = skins.get();
        fileWork = std::make_unique<TFileWork>(*data, data->run(), data->events(), *records, host,
                                               clock);
        commands = std::make_unique<TBackupCommands>(*fileWork, prompt, dialogs, clock);
    }

    QSqlDatabase db() const { return data->database(); }

    int scalar(const QString &sql) const
    {
        QSqlQuery q(db());
        if (!q.exec(sql) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    bool exec(const QString &sql) const
    {
        QSqlQuery q(db());
        return q.exec(sql);
    }

    // A closed note; with a reminder it also gets a pending Tasks row.
    bool addNote(const QString &id, int group, bool reminder = false, bool locked = false,
                 const QString &text = QStringLiteral("<p>text</p>"))
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral(
                "INSERT INTO Notes (UniqueID, RVFData, SkinID, WHandle, LockData, HasTask,"
                " DontHide, SearchResult, StayOnTop, Minimized) VALUES (?, ?, ?, 0, ?, ?, 0, 0, 0, "
                "0)"));
        q.addBindValue(id);
        q.addBindValue(text.toUtf8());
        q.addBindValue(group);
        q.addBindValue(locked ? QStringLiteral("5f4dcc3b5aa765d61d8327deb882cf99")
                              : QStringLiteral("0"));
        q.addBindValue(reminder ? 1 : 0);
        if (!q.exec())
            return false;
        if (!reminder)
            return true;
        QSqlQuery t(db());
        t.prepare(QStringLiteral("INSERT INTO Tasks (UniqueID, TaskDateTime, Executed, DoRemind)"
                                 " VALUES (?, '209901011200', 0, 1)"));
        t.addBindValue(id);
        return t.exec();
    }

    // The notes as a comparable text: identity, group, reminder, lock, text.
    static QString notesOf(const QSqlDatabase &db)
    {
        QStringList rows;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT UniqueID, SkinID, HasTask, LockData, RVFData FROM "
                                   "Notes ORDER BY UniqueID")))
            return QStringLiteral("error");
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            rows << row.join(u',');
        }
        return rows.join(u';');
    }
    QString notes() const { return notesOf(db()); }

    QByteArray databaseBytes() const
    {
        QFile f(paths.DatabaseFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString safetyCopy() const
    {
        return paths.DataFolder + QStringLiteral("Backup_before_restore.data");
    }

    // Files the data folder holds, besides the languages folder.
    QStringList dataFiles() const
    {
        return QDir(paths.DataFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    TFilesAndPaths paths;
    TManualClock clock;
    std::unique_ptr<TProgramData> data;
    std::unique_ptr<TNoteRecords> records;
    std::unique_ptr<TSkinsAndGroupsData> skins;
    BackupTestHost host;
    ScriptedFileDialogs dialogs;
    ScriptedPrompt prompt;
    std::unique_ptr<TFileWork> fileWork;
    std::unique_ptr<TBackupCommands> commands;
};

// Zip files of every kind, written with libzip.
namespace ZipFixture {
struct Entry
{
    QString name;
    QByteArray data;
};

inline bool write(const QString &path, const QList<Entry> &entries, bool stored = false)
{
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za)
        return false;
    for (const Entry &entry : entries) {
        zip_source_t *source =
                zip_source_buffer(za, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
        const zip_int64_t index =
                zip_file_add(za, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            zip_discard(za);
            return false;
        }
        zip_set_file_compression(za, zip_uint64_t(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 0);
    }
    return zip_close(za) == 0;
}

// The names of the entries of an archive; empty when it does not open.
inline QStringList entryNames(const QString &path)
{
    QStringList names;
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!za)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        names << QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW));
    zip_discard(za);
    return names;
}

// Marks every entry of an archive as encrypted the traditional way (bit 0
// of the general purpose flags, in the local and in the central header).
inline bool markEncrypted(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = f.readAll();
    int marked = 0;
    for (const QByteArray &signature :
         { QByteArray("PK\x03\x04", 4), QByteArray("PK\x01\x02", 4) }) {
        const int flagsAt = signature.at(2) == 3 ? 6 : 8;
        for (qsizetype at = bytes.indexOf(signature); at >= 0;
             at = bytes.indexOf(signature, at + 4)) {
            bytes[at + flagsAt] = char(bytes.at(at + flagsAt) | 0x01);
            ++marked;
        }
    }
    f.seek(0);
    return marked >= 2 && f.write(bytes) == bytes.size();
}
} // namespace ZipFixture
