/*
 * Thin wrappers over pthreads, plus a malloc wrapper that counts bytes per tag. A task records
 * whether its thread runs, so it is joined at most once; a mutex pairs a pthread mutex with a
 * condition variable on the monotonic clock, and its ready flag makes every call on an
 * uninitialised or torn-down pair return -1. Waits take absolute deadlines built from qx_now_us.
 * Each tracked block carries a 16-byte header pointing to its tag's counters, which free updates
 * through that pointer; the table keeps the caller's tag pointer, not a copy, so tag strings must
 * stay valid for the process.
 */
#include "qx_task.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/prctl.h>

// ---- Tasks ------------------------------------------------------------------

int qx_task_create_join(qx_task_t *task, void *(*fn)(void *), void *arg)
{
    if (!task || !fn)
        return -1;
    // Cleared first so a failed create leaves the task unjoinable.
    task->started = 0;
    if (pthread_create(&task->thread, nullptr, fn, arg) != 0)
        return -1;
    task->started = 1;
    return 0;
}

int qx_task_join(qx_task_t *task)
{
    if (!task || !task->started)
        return -1;
    // Cleared before joining, so a second join returns -1 without touching the thread.
    task->started = 0;
    return pthread_join(task->thread, nullptr) == 0 ? 0 : -1;
}

int qx_task_set_name(const char *name)
{
    if (!name)
        return -1;
    // PR_SET_NAME takes 16 bytes with the terminator, so a longer name is cut to 15 characters.
    char cut[16];
    size_t n = strnlen(name, sizeof cut - 1);
    memcpy(cut, name, n);
    cut[n] = '\0';
    return prctl(PR_SET_NAME, cut, 0, 0, 0) == 0 ? 0 : -1;
}

// ---- Mutex ------------------------------------------------------------------

int qx_mutex_init(qx_mutex_t *m)
{
    if (!m)
        return -1;
    m->ready = 0;
    if (pthread_mutex_init(&m->mu, nullptr) != 0)
        return -1;
    // Deadlines are monotonic: a clock change while a download runs must
    // not stretch or cut a wait.
    pthread_condattr_t attr;
    bool ok = pthread_condattr_init(&attr) == 0;
    ok = ok && pthread_condattr_setclock(&attr, CLOCK_MONOTONIC) == 0 && pthread_cond_init(&m->cond, &attr) == 0;
    pthread_condattr_destroy(&attr);
    // The mutex is destroyed again and ready stays 0, so nothing is left half set up.
    if (!ok) {
        pthread_mutex_destroy(&m->mu);
        return -1;
    }
    m->ready = 1;
    return 0;
}

int qx_mutex_lock(qx_mutex_t *m)
{
    return m && m->ready && pthread_mutex_lock(&m->mu) == 0 ? 0 : -1;
}

int qx_mutex_unlock(qx_mutex_t *m)
{
    return m && m->ready && pthread_mutex_unlock(&m->mu) == 0 ? 0 : -1;
}

int qx_mutex_uninit(qx_mutex_t *m)
{
    if (!m || !m->ready)
        return -1;
    // Cleared first so any later call on the pair fails at once.
    m->ready = 0;
    pthread_cond_destroy(&m->cond);
    pthread_mutex_destroy(&m->mu);
    return 0;
}

int64_t qx_now_us()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 2 s and 500000000 ns give 2500000.
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int qx_mutex_wait(qx_mutex_t *m, int64_t deadline_us)
{
    if (!m || !m->ready)
        return -1;
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(deadline_us / 1000000);
    ts.tv_nsec = static_cast<long>(deadline_us % 1000000) * 1000;
    // The caller must hold mu. The deadline is absolute on the monotonic clock: qx_now_us() +
    // 500000 waits at most half a second. A wake, a timeout and a spurious wakeup all return 0, so
    // the caller rechecks its condition.
    int rc = pthread_cond_timedwait(&m->cond, &m->mu, &ts);
    return rc == 0 || rc == ETIMEDOUT ? 0 : -1;
}

int qx_mutex_wake(qx_mutex_t *m)
{
    // Broadcast wakes every waiter, not just one.
    return m && m->ready && pthread_cond_broadcast(&m->cond) == 0 ? 0 : -1;
}

// ---- Tracked allocation -----------------------------------------------------

namespace {

enum { MEM_TAGS = 16 };

struct TagStats {
    const char *tag; // nullptr: free slot
    QxMemStats s;
};

pthread_mutex_t g_mem_mu = PTHREAD_MUTEX_INITIALIZER;
TagStats g_tags[MEM_TAGS];
// Also collects the 17th and later distinct tags once the table is full.
TagStats g_untagged; // tags beyond the table, and a null tag

// Ahead of every tracked block: its size and its tag's counters. 16 bytes
// keep the caller's block as aligned as malloc's own.
struct alignas(16) BlockHead {
    size_t size;
    TagStats *stats;
};

// With g_mem_mu held.
TagStats *stats_of(const char *tag, bool add)
{
    if (!tag)
        return &g_untagged;
    for (TagStats &t : g_tags) {
        if (t.tag && strcmp(t.tag, tag) == 0)
            return &t;
    }
    // A lookup without add finds nothing for an unknown tag; qx_mem_stats then reports zeros.
    if (!add)
        return nullptr;
    for (TagStats &t : g_tags) {
        if (!t.tag) {
            t.tag = tag;
            return &t;
        }
    }
    return &g_untagged;
}

void *tracked(void *raw, size_t size, const char *tag)
{
    if (!raw)
        return nullptr;
    BlockHead *h = static_cast<BlockHead *>(raw);
    pthread_mutex_lock(&g_mem_mu);
    h->size = size;
    h->stats = stats_of(tag, true);
    QxMemStats &s = h->stats->s;
    s.bytes += static_cast<int64_t>(size);
    s.blocks++;
    if (s.bytes > s.peak)
        s.peak = s.bytes;
    pthread_mutex_unlock(&g_mem_mu);
    // alignas(16) makes the header 16 bytes, so the block handed out starts 16 bytes after
    // malloc's.
    return h + 1;
}

} // namespace

void *__qx_malloc(size_t size, const char *tag, int)
{
    // Refuses a size whose header addition would overflow.
    if (size > SIZE_MAX - sizeof(BlockHead))
        return nullptr;
    return tracked(malloc(sizeof(BlockHead) + size), size, tag);
}

void *__qx_calloc(size_t n, size_t size, const char *tag, int)
{
    // Guards both n * size and the header addition; size 0 skips the division.
    if (size && n > (SIZE_MAX - sizeof(BlockHead)) / size)
        return nullptr;
    // calloc(1, total) zeroes the header too, which tracked then overwrites.
    return tracked(calloc(1, sizeof(BlockHead) + n * size), n * size, tag);
}

void __qx_free(void *p, const char *, int)
{
    if (!p)
        return;
    BlockHead *h = static_cast<BlockHead *>(p) - 1;
    pthread_mutex_lock(&g_mem_mu);
    // The counters come from the header, not the tag argument, which is ignored; the stored size
    // makes free subtract exactly what malloc added.
    h->stats->s.bytes -= static_cast<int64_t>(h->size);
    h->stats->s.blocks--;
    pthread_mutex_unlock(&g_mem_mu);
    free(h);
}

QxMemStats qx_mem_stats(const char *tag)
{
    pthread_mutex_lock(&g_mem_mu);
    TagStats *t = stats_of(tag, false);
    QxMemStats s = t ? t->s : QxMemStats{0, 0, 0};
    pthread_mutex_unlock(&g_mem_mu);
    return s;
}

void qx_mem_reset_peak(const char *tag)
{
    pthread_mutex_lock(&g_mem_mu);
    if (TagStats *t = stats_of(tag, false))
        t->s.peak = t->s.bytes;
    pthread_mutex_unlock(&g_mem_mu);
}
