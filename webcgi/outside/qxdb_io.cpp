// A counting layer over SQLite's default file layer (see qxdb_io.h).
#include "outside/qxdb_io.h"

#include <atomic>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <sqlite3.h>
#include <unistd.h>

namespace qxdb {
namespace {

// The default file layer that every call below is forwarded to; it is set once in install.
sqlite3_vfs *g_real = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;
// Atomic because writes may come from several threads; the counts cover every file opened through
// this layer.
std::atomic<uint64_t> g_bytes{0};
std::atomic<uint64_t> g_writes{0};
// Zero means no kill; writes are numbered from 1.
uint64_t g_kill_at = 0;
bool g_torn = false;
// The log path is copied from the environment and cut to 511 characters by snprintf.
char g_log[512];
pthread_once_t g_once = PTHREAD_ONCE_INIT;

// SQLite allocates szOsFile bytes per open file. This header comes first, and the real layer's
// file object sits right after it. base must be the first member so that a sqlite3_file pointer
// can be cast to File.
struct File {
    sqlite3_file base;
    sqlite3_file *real;
};

sqlite3_file *real_of(sqlite3_file *f)
{
    return reinterpret_cast<File *>(f)->real;
}

int x_close(sqlite3_file *f)
{
    sqlite3_file *r = real_of(f);
    // A failed real open leaves pMethods null, and then there is nothing to close.
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int x_read(sqlite3_file *f, void *buf, int n, sqlite3_int64 off)
{
    sqlite3_file *r = real_of(f);
    return r->pMethods->xRead(r, buf, n, off);
}
int x_write(sqlite3_file *f, const void *buf, int n, sqlite3_int64 off)
{
    sqlite3_file *r = real_of(f);
    // The counter is raised before the check. With NVR_STORE_KILL_AT=3, the third call to x_write
    // across all files is the one that kills.
    uint64_t nth = ++g_writes;
    if (g_kill_at && nth == g_kill_at) {
        // A torn write passes on the first n/2 bytes, for example 2048 of a 4096-byte page. A
        // one-byte write sends nothing before the kill.
        if (g_torn && n > 1)
            r->pMethods->xWrite(r, buf, n / 2, off);
        raise(SIGKILL);
    }
    // Only writes that are passed on are counted; the killing write never reaches this line.
    g_bytes += static_cast<uint64_t>(n);
    return r->pMethods->xWrite(r, buf, n, off);
}
int x_truncate(sqlite3_file *f, sqlite3_int64 size)
{
    sqlite3_file *r = real_of(f);
    return r->pMethods->xTruncate(r, size);
}
int x_sync(sqlite3_file *f, int flags)
{
    sqlite3_file *r = real_of(f);
    return r->pMethods->xSync(r, flags);
}
int x_file_size(sqlite3_file *f, sqlite3_int64 *size)
{
    sqlite3_file *r = real_of(f);
    return r->pMethods->xFileSize(r, size);
}
int x_lock(sqlite3_file *f, int level)
{
    sqlite3_file *r = real_of(f);
    return r->pMethods->xLock(r, level);
}
int x_unlock(sqlite3_file *f, int level)
{
    sqlite3_file *r = real_of(f);
    return r->pMethods->xUnlock(r, level);
}
int x_check_reserved(sqlite3_file *f, int *out)
{
    sqlite3_file *r = real_of(f);
    return r->pMethods->xCheckReservedLock(r, out);
}
int x_file_control(sqlite3_file *f, int op, void *arg)
{
    sqlite3_file *r = real_of(f);
    return r->pMethods->xFileControl(r, op, arg);
}
int x_sector_size(sqlite3_file *f)
{
    sqlite3_file *r = real_of(f);
    return r->pMethods->xSectorSize(r);
}
int x_device_characteristics(sqlite3_file *f)
{
    sqlite3_file *r = real_of(f);
    return r->pMethods->xDeviceCharacteristics(r);
}
int x_shm_map(sqlite3_file *f, int region, int size, int extend, void volatile **p)
{
    sqlite3_file *r = real_of(f);
    // Real methods below version 2 have no shared-memory entries, so an I/O error is reported
    // instead.
    return r->pMethods->iVersion >= 2 ? r->pMethods->xShmMap(r, region, size, extend, p) : SQLITE_IOERR;
}
int x_shm_lock(sqlite3_file *f, int offset, int n, int flags)
{
    sqlite3_file *r = real_of(f);
    return r->pMethods->xShmLock(r, offset, n, flags);
}
void x_shm_barrier(sqlite3_file *f)
{
    sqlite3_file *r = real_of(f);
    r->pMethods->xShmBarrier(r);
}
int x_shm_unmap(sqlite3_file *f, int del)
{
    sqlite3_file *r = real_of(f);
    return r->pMethods->xShmUnmap(r, del);
}
int x_fetch(sqlite3_file *f, sqlite3_int64 off, int n, void **p)
{
    sqlite3_file *r = real_of(f);
    // Memory-mapped fetch only exists from version 3. A null *p makes SQLite fall back to an
    // ordinary read.
    if (r->pMethods->iVersion < 3) {
        *p = nullptr;
        return SQLITE_OK;
    }
    return r->pMethods->xFetch(r, off, n, p);
}
int x_unfetch(sqlite3_file *f, sqlite3_int64 off, void *p)
{
    sqlite3_file *r = real_of(f);
    return r->pMethods->iVersion >= 3 ? r->pMethods->xUnfetch(r, off, p) : SQLITE_OK;
}

int x_open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *out_flags)
{
    File *w = reinterpret_cast<File *>(f);
    // The real file object is placed right behind the wrapper, inside the buffer sized by
    // g_vfs.szOsFile.
    w->real = reinterpret_cast<sqlite3_file *>(w + 1);
    // Cleared first, so a failed open leaves it null for the test below.
    w->real->pMethods = nullptr;
    int rc = g_real->xOpen(g_real, name, w->real, flags, out_flags);
    // The wrapper only gets methods if the real open set its own. A null pMethods tells SQLite
    // there is nothing to close.
    w->base.pMethods = w->real->pMethods ? &g_methods : nullptr;
    return rc;
}
int x_delete(sqlite3_vfs *, const char *name, int sync_dir)
{
    return g_real->xDelete(g_real, name, sync_dir);
}
int x_access(sqlite3_vfs *, const char *name, int flags, int *out)
{
    return g_real->xAccess(g_real, name, flags, out);
}
int x_full_pathname(sqlite3_vfs *, const char *name, int n, char *out)
{
    return g_real->xFullPathname(g_real, name, n, out);
}
void *x_dl_open(sqlite3_vfs *, const char *name)
{
    return g_real->xDlOpen(g_real, name);
}
void x_dl_error(sqlite3_vfs *, int n, char *msg)
{
    g_real->xDlError(g_real, n, msg);
}
void (*x_dl_sym(sqlite3_vfs *, void *h, const char *sym))(void)
{
    return g_real->xDlSym(g_real, h, sym);
}
void x_dl_close(sqlite3_vfs *, void *h)
{
    g_real->xDlClose(g_real, h);
}
int x_randomness(sqlite3_vfs *, int n, char *out)
{
    return g_real->xRandomness(g_real, n, out);
}
int x_sleep(sqlite3_vfs *, int us)
{
    return g_real->xSleep(g_real, us);
}
int x_current_time(sqlite3_vfs *, double *t)
{
    return g_real->xCurrentTime(g_real, t);
}
int x_last_error(sqlite3_vfs *, int n, char *msg)
{
    return g_real->xGetLastError(g_real, n, msg);
}
int x_current_time64(sqlite3_vfs *, sqlite3_int64 *t)
{
    return g_real->xCurrentTimeInt64(g_real, t);
}

void write_log()
{
    // The file is opened on each call with O_APPEND, so runs can add lines to one shared log.
    int fd = open(g_log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    char line[64];
    int n = snprintf(line, sizeof line, "%" PRIu64 " %" PRIu64 "\n", g_bytes.load(), g_writes.load());
    if (write(fd, line, static_cast<size_t>(n)) < 0) {
        // nothing more to do at exit
    }
    close(fd);
}

// A forked child counts its own writes.
void reset_in_child()
{
    // A child inherits the parent's totals and its atexit handler, so without this it would log
    // the parent's writes a second time.
    g_bytes = 0;
    g_writes = 0;
}

void install()
{
    const char *log = getenv("NVR_STORE_IO_LOG");
    const char *kill_at = getenv("NVR_STORE_KILL_AT");
    // The layer is set up only when at least one of the two variables is non-empty.
    if ((!log || !*log) && (!kill_at || !*kill_at))
        return;
    // nullptr finds the default file layer. Below version 2 it has no xCurrentTimeInt64, which
    // this layer forwards.
    g_real = sqlite3_vfs_find(nullptr);
    if (!g_real || g_real->iVersion < 2)
        return;
    // Text that does not parse gives 0, which means no kill.
    g_kill_at = kill_at ? strtoull(kill_at, nullptr, 10) : 0;
    const char *torn = getenv("NVR_STORE_KILL_TORN");
    // Only the exact value "1" turns torn writes on.
    g_torn = torn && strcmp(torn, "1") == 0;

    g_methods = sqlite3_io_methods{};
    // Version 3 lets SQLite call the shared-memory and fetch entries; the wrappers then check the
    // real layer's own version.
    g_methods.iVersion = 3;
    g_methods.xClose = x_close;
    g_methods.xRead = x_read;
    g_methods.xWrite = x_write;
    g_methods.xTruncate = x_truncate;
    g_methods.xSync = x_sync;
    g_methods.xFileSize = x_file_size;
    g_methods.xLock = x_lock;
    g_methods.xUnlock = x_unlock;
    g_methods.xCheckReservedLock = x_check_reserved;
    g_methods.xFileControl = x_file_control;
    g_methods.xSectorSize = x_sector_size;
    g_methods.xDeviceCharacteristics = x_device_characteristics;
    g_methods.xShmMap = x_shm_map;
    g_methods.xShmLock = x_shm_lock;
    g_methods.xShmBarrier = x_shm_barrier;
    g_methods.xShmUnmap = x_shm_unmap;
    g_methods.xFetch = x_fetch;
    g_methods.xUnfetch = x_unfetch;

    g_vfs = sqlite3_vfs{};
    g_vfs.iVersion = 2;
    // Room for the wrapper header plus the real file object, matching the layout set up in x_open.
    g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "qxdb_watch";
    g_vfs.xOpen = x_open;
    g_vfs.xDelete = x_delete;
    g_vfs.xAccess = x_access;
    g_vfs.xFullPathname = x_full_pathname;
    g_vfs.xDlOpen = x_dl_open;
    g_vfs.xDlError = x_dl_error;
    g_vfs.xDlSym = x_dl_sym;
    g_vfs.xDlClose = x_dl_close;
    g_vfs.xRandomness = x_randomness;
    g_vfs.xSleep = x_sleep;
    g_vfs.xCurrentTime = x_current_time;
    g_vfs.xGetLastError = x_last_error;
    g_vfs.xCurrentTimeInt64 = x_current_time64;
    // Registered as the default layer, so later opens that name no layer go through it. If
    // registration fails, nothing is counted or logged.
    if (sqlite3_vfs_register(&g_vfs, 1) != SQLITE_OK)
        return;
    // The log is only written at a normal exit, so a run killed by NVR_STORE_KILL_AT leaves no
    // line.
    if (log && *log) {
        snprintf(g_log, sizeof g_log, "%s", log);
        atexit(write_log);
        pthread_atfork(nullptr, nullptr, reset_in_child);
    }
}

} // namespace

void io_watch_install()
{
    // Runs install once, however many calls are made. It must come before the first open, because
    // connections that are already open keep their file layer.
    pthread_once(&g_once, install);
}

} // namespace qxdb
