#include "store/uFileWork.h"

#include "core/uAppEvents.h"
#include "platform/uClock.h"
#include "store/uData.h"
#include "store/uNoteRecords.h"

namespace {
// The pause of the start-up between preparing the tables and starting the
// reminder thread.
constexpr int SettleMs = 200;
} // namespace

TFileWork::TFileWork(TData &data, TRunState &run, TAppEvents &events, TNoteRecords &records,
                     IFileWorkHost &host, TClock &clock)
    : m_data(data), m_run(run), m_events(events), m_records(records), m_host(host), m_clock(clock)
{
}

void TFileWork::addWorker(Worker worker)
{
    m_workers.append(std::move(worker));
}

bool TFileWork::DisconnectForFileWork(bool closeKeptNotes)
{
    m_run.TasksChanged = false;
    m_hold = m_run.holdReminders();
    const bool notesClosed = m_host.closeNotesForFileWork(closeKeptNotes);
    // Last registered, first stopped: a worker may rely on one started
    // before it.
    for (auto it = m_workers.crbegin(); it != m_workers.crend(); ++it) {
        if (it->stop)
            it->stop();
    }
    m_data.flushDatabase();
    m_data.closeDatabase();
    m_disconnected = true;
    return notesClosed;
}

Database::OpenResult TFileWork::ReconnectAfterFileWork(Mode mode,
                                                       const std::function<void()> &beforeReminders)
{
    Database::OpenResult opened = m_data.OpenDatabase(
            mode == Mode::NewFile ? Database::AfterStep400([this] { m_host.afterStep400(); })
                                  : Database::AfterStep400());
    // A file that does not open leaves the store down: the caller puts the
    // previous file back and reconnects again.
    if (opened.status != Database::OpenStatus::Opened)
        return opened;
    if (mode == Mode::NewFile)
        m_host.databaseReplaced();
    m_records.OpenGroupsTable();
    m_records.DeleteExecutedTasks();
    // A file saved while the program ran holds the window handles of the
    // notes then open; the reset of the rows clears them.
    QStringList openInFile;
    if (mode == Mode::NewFile) {
        for (const TNotePassRow &row : m_records.passRows()) {
            if (row.handle != 0)
                openInFile << row.id;
        }
    }
    // Flags that cannot be reset now are reset by the next start.
    ignoreStoreResult(m_records.ResetNoteFlags());
    m_records.OpenRecycledTable();
    m_host.loadLanguages();
    if (mode == Mode::NewFile)
        emit m_events.databaseReplaced();
    m_host.reopenNotes(mode == Mode::NewFile, openInFile);
    m_clock.sleepMs(SettleMs);
    if (beforeReminders)
        beforeReminders();

    m_disconnected = false;
    m_run.TasksChanged = true;
    m_hold.release();
    for (const Worker &worker : std::as_const(m_workers)) {
        if (worker.start)
            worker.start();
    }
    return opened;
}

void TFileWork::closeDatabase()
{
    m_data.closeDatabase();
}

const TFilesAndPaths &TFileWork::paths() const
{
    return m_data.FilesAndPaths;
}

TStoreConnection TFileWork::connection() const
{
    return m_data.connection();
}
