#pragma once

// A SQLite VFS for tests that forwards every file operation to the default
// VFS and fails writes or syncs on request, so the code under test meets a
// full disk or an I/O error on a real database file.
//
// install() registers it as the default VFS; every connection opened after
// that goes through it. The controls may be called from any thread. Codes
// are SQLITE_FULL or SQLITE_IOERR; an I/O error comes back with its extended
// code (SQLITE_IOERR_WRITE, SQLITE_IOERR_FSYNC).
//
// When the environment variable DD_FAULT_VFS_CONTROL names a file, its
// content is a further, external control read at every write and sync:
// "full" fails every write with SQLITE_FULL, "ioerr" with SQLITE_IOERR_WRITE,
// missing or empty means no fault. The LD_PRELOAD module
// libdd_faultyvfs_preload.so installs itself when loaded and is driven that
// way from outside a running program.
namespace FaultyVfs {

// Registers the VFS as the default one (idempotent). Returns false when
// SQLite refused.
bool install();

// The n-th write from now fails with code (1 = the very next write); the
// writes before it pass. One write fails, later ones pass again.
void failWriteAfter(int n, int code);
// The next sync (fsync of any file) fails with code.
void failNextSync(int code);
// Every write fails with code until reset().
void failAllWrites(int code);
// No more faults from the calls above.
void reset();

// Writes and syncs seen so far (for tests that find the n to fail).
int writeCount();
int syncCount();

} // namespace FaultyVfs
