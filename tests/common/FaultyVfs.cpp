/*
 * Puts a SQLite VFS in front of the default one so that tests can make writes and syncs fail on
 * real database files. install() registers it as the new default; vfsOpen() then gives SQLite a
 * file object whose methods pass each call on to the real file, with only fileWrite() and
 * fileSync() asking first whether to fail. Faults come from the control file named in
 * DD_FAULT_VFS_CONTROL, which is asked first, or from the settings made through the FaultyVfs
 * functions. Each of the two sources has its own mutex. install() has to run before a connection
 * is opened, since connections already open keep their VFS.
 */
#include "FaultyVfs.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Faults set from within the process, guarded by the mutex. The codes are SQLite result codes, and
// 0 means no fault.
struct Controls
{
    std::mutex mutex;
    int writeCountdown = 0; // > 0: the write that brings it to 0 fails
    int writeCode = 0;
    int syncCode = 0; // the next sync fails with it
    int allWritesCode = 0; // every write fails with it
};

Controls &controls()
{
    // Created on first use, so it is ready even when installAtLoad() runs before the program's own
    // static objects are set up.
    static Controls c;
    return c;
}

std::atomic<int> g_writes { 0 };
std::atomic<int> g_syncs { 0 };

// The external control file: re-read only when its stat changes.
struct ControlFile
{
    std::mutex mutex;
    std::string path;
    // True while seen and code describe an existing file. It is cleared when stat fails, so a
    // control file that comes back is read again.
    bool known = false;
    struct stat seen
    {
    };
    int code = 0;
};

ControlFile &controlFile()
{
    static ControlFile f;
    return f;
}

int codeFromControlFile()
{
    ControlFile &f = controlFile();
    std::lock_guard lock(f.mutex);
    if (f.path.empty())
        return 0;
    struct stat st
    {
    };
    if (::stat(f.path.c_str(), &st) != 0) {
        f.known = false;
        f.code = 0;
        return 0;
    }
    // A rewrite of the same length still changes the modification time, and a file renamed into
    // place has another inode. Comparing these avoids opening the file on every write and sync.
    if (f.known && st.st_ino == f.seen.st_ino && st.st_size == f.seen.st_size
        && st.st_mtim.tv_sec == f.seen.st_mtim.tv_sec
        && st.st_mtim.tv_nsec == f.seen.st_mtim.tv_nsec)
        return f.code;
    f.known = true;
    f.seen = st;
    f.code = 0;
    if (FILE *in = std::fopen(f.path.c_str(), "r")) {
        // Reads at most 15 bytes. That is enough for "full" and "ioerr" with a line end; any other
        // content, an empty file included, means no fault.
        char text[16] = {};
        const size_t n = std::fread(text, 1, sizeof text - 1, in);
        std::fclose(in);
        std::string mode(text, n);
        while (!mode.empty() && (mode.back() == '\n' || mode.back() == '\r' || mode.back() == ' '))
            mode.pop_back();
        if (mode == "full")
            f.code = SQLITE_FULL;
        else if (mode == "ioerr")
            f.code = SQLITE_IOERR;
    }
    return f.code;
}

int extendedWriteCode(int code)
{
    // SQLite's own VFS reports failed writes with the extended code. SQLITE_IOERR is 10 and
    // SQLITE_IOERR_WRITE is 10 + 3 * 256 = 778, whose low byte is still 10. Other codes, such as
    // SQLITE_FULL, pass unchanged.
    return code == SQLITE_IOERR ? SQLITE_IOERR_WRITE : code;
}

int extendedSyncCode(int code)
{
    return code == SQLITE_IOERR ? SQLITE_IOERR_FSYNC : code;
}

// 0 when this write may pass.
int writeFault()
{
    // Counted before any decision, so failed writes are in the count too.
    ++g_writes;
    if (const int external = codeFromControlFile())
        return extendedWriteCode(external);
    Controls &c = controls();
    std::lock_guard lock(c.mutex);
    if (c.allWritesCode)
        return extendedWriteCode(c.allWritesCode);
    // With a countdown of 3, two writes pass (3 to 2, 2 to 1) and the third reaches 0 and fails.
    // The countdown then stays at 0 and later writes pass. Faults returned above leave it
    // untouched.
    if (c.writeCountdown > 0 && --c.writeCountdown == 0)
        return extendedWriteCode(c.writeCode);
    return 0;
}

int syncFault()
{
    ++g_syncs;
    if (const int external = codeFromControlFile())
        return extendedSyncCode(external);
    Controls &c = controls();
    std::lock_guard lock(c.mutex);
    // Taken and cleared under the lock, so the fault hits one sync only. A fault from the control
    // file returns earlier and leaves it armed.
    const int code = c.syncCode;
    c.syncCode = 0;
    return extendedSyncCode(code);
}

// Our file: SQLite allocates szOsFile bytes for it; the real file follows.
struct FaultyFile
{
    // Must stay the first member: SQLite hands out a pointer to it, and realOf() casts that back
    // to the whole structure.
    sqlite3_file base;
    sqlite3_io_methods methods; // ours, of the real file's version
    sqlite3_file *real;
};

sqlite3_vfs *g_realVfs = nullptr;
sqlite3_vfs g_vfs {};

sqlite3_file *realOf(sqlite3_file *file)
{
    return reinterpret_cast<FaultyFile *>(file)->real;
}

int fileClose(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}

int fileRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xRead(real, buffer, amount, offset);
}

int fileWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    // Returns before the real file is called, so a failed write leaves nothing of its data on
    // disk.
    if (const int code = writeFault())
        return code;
    sqlite3_file *real = realOf(file);
    return real->pMethods->xWrite(real, buffer, amount, offset);
}

int fileTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xTruncate(real, size);
}

int fileSync(sqlite3_file *file, int flags)
{
    if (const int code = syncFault())
        return code;
    sqlite3_file *real = realOf(file);
    return real->pMethods->xSync(real, flags);
}

int fileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xFileSize(real, size);
}

int fileLock(sqlite3_file *file, int level)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xLock(real, level);
}

int fileUnlock(sqlite3_file *file, int level)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xUnlock(real, level);
}

int fileCheckReservedLock(sqlite3_file *file, int *result)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xCheckReservedLock(real, result);
}

int fileControl(sqlite3_file *file, int op, void *arg)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xFileControl(real, op, arg);
}

int fileSectorSize(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xSectorSize(real);
}

int fileDeviceCharacteristics(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xDeviceCharacteristics(real);
}

int fileShmMap(sqlite3_file *file, int page, int pageSize, int extend, void volatile **out)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xShmMap(real, page, pageSize, extend, out);
}

int fileShmLock(sqlite3_file *file, int offset, int n, int flags)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xShmLock(real, offset, n, flags);
}

void fileShmBarrier(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    real->pMethods->xShmBarrier(real);
}

int fileShmUnmap(sqlite3_file *file, int deleteFlag)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xShmUnmap(real, deleteFlag);
}

int fileFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **out)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xFetch(real, offset, amount, out);
}

int fileUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *pointer)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xUnfetch(real, offset, pointer);
}

int vfsOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *ours = reinterpret_cast<FaultyFile *>(file);
    // The real file object lies directly behind ours in the same block, for which registerVfs()
    // asked through szOsFile. It needs no allocation or release of its own.
    ours->real = reinterpret_cast<sqlite3_file *>(ours + 1);
    // SQLite calls xClose after an open exactly when pMethods is set. Staying null here tells it
    // that there is nothing to close if the real open gave no methods.
    ours->base.pMethods = nullptr;
    const int rc = g_realVfs->xOpen(g_realVfs, name, ours->real, flags, outFlags);
    const sqlite3_io_methods *realMethods = ours->real->pMethods;
    if (!realMethods)
        return rc;
    // Offer what the real file offers, no more: SQLite looks at iVersion
    // before it calls the shared-memory and memory-map methods.
    sqlite3_io_methods &m = ours->methods;
    // Cleared first, so methods of a version that the real file lacks stay null.
    m = sqlite3_io_methods {};
    m.iVersion = realMethods->iVersion < 3 ? realMethods->iVersion : 3;
    m.xClose = fileClose;
    m.xRead = fileRead;
    m.xWrite = fileWrite;
    m.xTruncate = fileTruncate;
    m.xSync = fileSync;
    m.xFileSize = fileSize;
    m.xLock = fileLock;
    m.xUnlock = fileUnlock;
    m.xCheckReservedLock = fileCheckReservedLock;
    m.xFileControl = fileControl;
    m.xSectorSize = fileSectorSize;
    m.xDeviceCharacteristics = fileDeviceCharacteristics;
    if (m.iVersion >= 2) {
        m.xShmMap = fileShmMap;
        m.xShmLock = fileShmLock;
        m.xShmBarrier = fileShmBarrier;
        m.xShmUnmap = fileShmUnmap;
    }
    if (m.iVersion >= 3) {
        m.xFetch = fileFetch;
        m.xUnfetch = fileUnfetch;
    }
    // Set even when rc is an error, as long as the real file has methods, because SQLite must then
    // still close it through us.
    ours->base.pMethods = &m;
    return rc;
}

int vfsDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    // As in the functions below, the real VFS gets its own structure and not ours, because its
    // methods may look up their private data there.
    return g_realVfs->xDelete(g_realVfs, name, syncDir);
}

int vfsAccess(sqlite3_vfs *, const char *name, int flags, int *result)
{
    return g_realVfs->xAccess(g_realVfs, name, flags, result);
}

int vfsFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return g_realVfs->xFullPathname(g_realVfs, name, size, out);
}

void *vfsDlOpen(sqlite3_vfs *, const char *name)
{
    return g_realVfs->xDlOpen(g_realVfs, name);
}

void vfsDlError(sqlite3_vfs *, int size, char *out)
{
    g_realVfs->xDlError(g_realVfs, size, out);
}

void (*vfsDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void)
{
    return g_realVfs->xDlSym(g_realVfs, handle, symbol);
}

void vfsDlClose(sqlite3_vfs *, void *handle)
{
    g_realVfs->xDlClose(g_realVfs, handle);
}

int vfsRandomness(sqlite3_vfs *, int size, char *out)
{
    return g_realVfs->xRandomness(g_realVfs, size, out);
}

int vfsSleep(sqlite3_vfs *, int microseconds)
{
    return g_realVfs->xSleep(g_realVfs, microseconds);
}

int vfsCurrentTime(sqlite3_vfs *, double *out)
{
    return g_realVfs->xCurrentTime(g_realVfs, out);
}

int vfsGetLastError(sqlite3_vfs *, int size, char *out)
{
    return g_realVfs->xGetLastError ? g_realVfs->xGetLastError(g_realVfs, size, out) : 0;
}

int vfsCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out)
{
    return g_realVfs->xCurrentTimeInt64(g_realVfs, out);
}

int vfsSetSystemCall(sqlite3_vfs *, const char *name, sqlite3_syscall_ptr call)
{
    return g_realVfs->xSetSystemCall(g_realVfs, name, call);
}

sqlite3_syscall_ptr vfsGetSystemCall(sqlite3_vfs *, const char *name)
{
    return g_realVfs->xGetSystemCall(g_realVfs, name);
}

const char *vfsNextSystemCall(sqlite3_vfs *, const char *name)
{
    return g_realVfs->xNextSystemCall(g_realVfs, name);
}

std::once_flag g_installOnce;
bool g_installed = false;

void registerVfs()
{
    if (const char *path = std::getenv("DD_FAULT_VFS_CONTROL"))
        controlFile().path = path;
    // Has to come before our own registration. Afterwards the default would be g_vfs itself, and
    // each call would be passed on to itself without end.
    g_realVfs = sqlite3_vfs_find(nullptr);
    if (!g_realVfs)
        return;
    g_vfs = sqlite3_vfs {};
    // Versions above 3 are held down to 3, the newest one whose methods are filled in below.
    g_vfs.iVersion = g_realVfs->iVersion < 3 ? g_realVfs->iVersion : 3;
    // Room for our structure plus whatever the real VFS needs for its file; vfsOpen() relies on
    // this layout.
    g_vfs.szOsFile = int(sizeof(FaultyFile)) + g_realVfs->szOsFile;
    g_vfs.mxPathname = g_realVfs->mxPathname;
    g_vfs.zName = "dd-faulty";
    g_vfs.xOpen = vfsOpen;
    g_vfs.xDelete = vfsDelete;
    g_vfs.xAccess = vfsAccess;
    g_vfs.xFullPathname = vfsFullPathname;
    g_vfs.xDlOpen = vfsDlOpen;
    g_vfs.xDlError = vfsDlError;
    g_vfs.xDlSym = vfsDlSym;
    g_vfs.xDlClose = vfsDlClose;
    g_vfs.xRandomness = vfsRandomness;
    g_vfs.xSleep = vfsSleep;
    g_vfs.xCurrentTime = vfsCurrentTime;
    g_vfs.xGetLastError = vfsGetLastError;
    if (g_vfs.iVersion >= 2)
        g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    if (g_vfs.iVersion >= 3) {
        g_vfs.xSetSystemCall = vfsSetSystemCall;
        g_vfs.xGetSystemCall = vfsGetSystemCall;
        g_vfs.xNextSystemCall = vfsNextSystemCall;
    }
    // The 1 makes this the default VFS, so connections opened without naming a VFS go through it.
    g_installed = sqlite3_vfs_register(&g_vfs, 1) == SQLITE_OK;
}

} // namespace

namespace FaultyVfs {

bool install()
{
    // Registers once however often it is called, from any thread. Later calls return the first
    // result, even if that was false.
    std::call_once(g_installOnce, registerVfs);
    return g_installed;
}

void failWriteAfter(int n, int code)
{
    Controls &c = controls();
    std::lock_guard lock(c.mutex);
    // Counts the failing write itself: 1 fails the next write, 3 the third from now. Zero and
    // negative values are taken as 1, since a countdown of 0 means switched off.
    c.writeCountdown = n > 0 ? n : 1;
    c.writeCode = code;
}

void failNextSync(int code)
{
    Controls &c = controls();
    std::lock_guard lock(c.mutex);
    c.syncCode = code;
}

void failAllWrites(int code)
{
    Controls &c = controls();
    std::lock_guard lock(c.mutex);
    // Stays in force until reset() or a call with 0.
    c.allWritesCode = code;
}

void reset()
{
    Controls &c = controls();
    std::lock_guard lock(c.mutex);
    // Clears the faults set in the process. The write and sync counts and the control file keep
    // their state, so a test should compare counts before and after a step.
    c.writeCountdown = 0;
    c.writeCode = 0;
    c.syncCode = 0;
    c.allWritesCode = 0;
}

int writeCount()
{
    return g_writes.load();
}

int syncCount()
{
    return g_syncs.load();
}

} // namespace FaultyVfs

#ifdef DD_FAULTYVFS_PRELOAD
// Loaded through LD_PRELOAD: become the default VFS before the program opens
// its database.
__attribute__((constructor)) static void installAtLoad()
{
    FaultyVfs::install();
}
#endif
