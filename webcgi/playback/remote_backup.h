// The download writer: assembles the chunks of a streamed recording into
// whole frames, queues them, and a writer task of its own hands them to the
// AVI writer. One writer per process.
//
// Threads: chunks are added on the daemon channel's receiving thread; the
// writer task drains the queue; the handler's thread opens, waits and
// closes. The queue and its counters are touched only under the writer's
// mutex; the frame being assembled belongs to the receiving thread, so the
// handler closes the writer only after the channel has stopped delivering.
#pragma once

#include <cstdint>
#include <cstdio>

#include "outside/qx_avi.h"

enum {
    RB_QUEUE_LIMIT = 10485760, // frame bytes held by the queue and the writer task at once
    RB_QUEUE_TRIES = 25,       // ticks a complete frame may wait for room
    RB_IDLE_TICKS = 1501,      // ticks without a frame before the writer task gives up
};

// Opens an AVI writer on fp, stores its handle in *handle and starts the
// writer task. 0, or -1 when an argument is missing, a writer is open
// already, or the AVI writer or the task could not be started.
int remote_backup_qxfs_open(FILE *fp, QxAvi **handle);

// Adds one chunk of `len` bytes at `offset` within the frame that `desc`
// describes. Offset 0 starts a new frame (a partly assembled one is
// dropped). 0, or -1 when the frame is lost: a frame size of 0 or less or
// above RB_QUEUE_LIMIT, no memory, or no room in the queue in time.
int remote_backup_qxfs_write(const QxFrameDesc *desc, const uint8_t *data, int32_t offset, int32_t len);

// The daemon gave up: the writer task stops at once; queued frames are dropped.
void remote_backup_qxfs_interrup();

// Lets the writer task drain the queue, joins it, frees what is left and
// closes the AVI writer. The AVI writer's result, or -1 for another handle.
int remote_backup_qxfs_close(QxAvi *handle);

// 1 while the writer task runs.
int remote_backup_task_run_status();

// Waits up to one tick for the writer task to stop; returns what
// remote_backup_task_run_status returns then.
int remote_backup_wait_tick();

// The length of a tick in microseconds: 40 ms, shortened for tests by the
// daemon channel's own variables (docs/daemon-socket.md).
int64_t remote_backup_tick_us();
