// The small part of the maker's system library that the download writer
// uses: joinable tasks, a mutex that carries one condition to wait on, and
// allocations tracked by a source tag so that a tag's memory in use and its
// peak can be asked for (and checked by tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <pthread.h>

// ---- Tasks ------------------------------------------------------------------

struct qx_task_t {
    pthread_t thread;
    int started; // 1 between a successful create and the join
};

// Starts fn(arg) on a new joinable thread. 0, or -1 when it could not start.
int qx_task_create_join(qx_task_t *task, void *(*fn)(void *), void *arg);

// Waits for the task to end. 0, or -1 when it was never started (or was
// joined already).
int qx_task_join(qx_task_t *task);

// Names the calling task (cut to 15 characters), as tools such as top show it.
int qx_task_set_name(const char *name);

// ---- Mutex ------------------------------------------------------------------

// A mutex with one condition: a task holding the lock waits for the
// condition with qx_mutex_wait, and whoever changes what it waits for wakes
// it with qx_mutex_wake. Waits always sit in a loop that checks the state.
struct qx_mutex_t {
    pthread_mutex_t mu;
    pthread_cond_t cond;
    int ready; // 1 between init and uninit
};

int qx_mutex_init(qx_mutex_t *m);
int qx_mutex_lock(qx_mutex_t *m);
int qx_mutex_unlock(qx_mutex_t *m);
int qx_mutex_uninit(qx_mutex_t *m);

// With the lock held: releases it, waits until woken or until the
// monotonic time `deadline_us` (qx_now_us) has come, and takes it again.
int qx_mutex_wait(qx_mutex_t *m, int64_t deadline_us);
// Wakes every task waiting on the mutex's condition.
int qx_mutex_wake(qx_mutex_t *m);

// Monotonic time in microseconds.
int64_t qx_now_us();

// ---- Tracked allocation -----------------------------------------------------

// malloc, calloc and free that count the bytes in use per source tag (a
// string literal naming the source file's area) and remember the peak.
// The line number says where, for a developer chasing a leak.
void *__qx_malloc(size_t size, const char *tag, int line);
void *__qx_calloc(size_t n, size_t size, const char *tag, int line);
void __qx_free(void *p, const char *tag, int line);

struct QxMemStats {
    int64_t bytes;  // in use now
    int64_t blocks; // in use now
    int64_t peak;   // most bytes in use at once since the last reset
};

// The figures of a tag (all 0 for a tag never used).
QxMemStats qx_mem_stats(const char *tag);
// Restarts a tag's peak from what is in use now.
void qx_mem_reset_peak(const char *tag);
