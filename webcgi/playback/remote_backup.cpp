#include "playback/remote_backup.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "outside/qx_task.h"
#include "web_utils/ipc.h"

#define RB_MALLOC(n) __qx_malloc((n), "remote_backup", __LINE__)
#define RB_FREE(p) __qx_free((p), "remote_backup", __LINE__)

namespace {

// A whole frame: its descriptor and data, in one tracked block.
struct Frame {
    QxFrameDesc desc;
    Frame *next;
    uint8_t *data; // just after the struct
};

struct Writer {
    QxAvi *avi = nullptr;
    std::atomic<int> running{0}; // written under mu; read without it by run_status
    int closing = 0;             // under mu
    qx_task_t task{};
    qx_mutex_t mu{};

    // Under mu. `bytes` counts the frames in the queue and the one the task
    // is writing, so that it bounds the memory they hold.
    Frame *head = nullptr;
    Frame *tail = nullptr;
    int32_t frames = 0;
    int64_t bytes = 0;

    // The receiving thread's own.
    Frame *assembling = nullptr;
    int32_t filled = 0;

    // Set at open.
    int64_t tick_us = 40000;
    int idle_ticks = RB_IDLE_TICKS;
    int queue_tries = RB_QUEUE_TRIES;
};

Writer g_rb;

Frame *new_frame(const QxFrameDesc *desc)
{
    size_t size = static_cast<size_t>(desc->frame_size);
    Frame *f = static_cast<Frame *>(RB_MALLOC(sizeof(Frame) + size));
    if (!f)
        return nullptr;
    f->desc = *desc;
    f->next = nullptr;
    f->data = reinterpret_cast<uint8_t *>(f + 1);
    return f;
}

// With mu held.
void drop_queue()
{
    while (Frame *f = g_rb.head) {
        g_rb.head = f->next;
        g_rb.bytes -= f->desc.frame_size;
        RB_FREE(f);
    }
    g_rb.tail = nullptr;
    g_rb.frames = 0;
}

void *writer_task(void *)
{
    qx_task_set_name("remote_backup");
    const int64_t idle_limit = g_rb.idle_ticks * g_rb.tick_us;
    qx_mutex_lock(&g_rb.mu);
    int64_t idle_since = qx_now_us();
    while (g_rb.running.load()) {
        if (Frame *f = g_rb.head) {
            g_rb.head = f->next;
            if (!g_rb.head)
                g_rb.tail = nullptr;
            g_rb.frames--;
            // The file is written without the lock: the receiving thread
            // keeps queueing meanwhile.
            qx_mutex_unlock(&g_rb.mu);
            int rc = qx_avi_write_fp_ex(g_rb.avi, &f->desc, f->data);
            int64_t size = f->desc.frame_size;
            RB_FREE(f);
            qx_mutex_lock(&g_rb.mu);
            g_rb.bytes -= size;
            qx_mutex_wake(&g_rb.mu); // room for a waiting frame
            // The output is gone (the browser left): stop streaming.
            if (rc < 0)
                break;
            idle_since = qx_now_us();
            continue;
        }
        if (g_rb.closing)
            break;
        if (qx_now_us() - idle_since >= idle_limit)
            break;
        qx_mutex_wait(&g_rb.mu, idle_since + idle_limit);
    }
    drop_queue();
    g_rb.running = 0;
    qx_mutex_wake(&g_rb.mu);
    qx_mutex_unlock(&g_rb.mu);
    return nullptr;
}

// Hands a complete frame to the writer task, waiting a few ticks for room.
int queue_frame(Frame *f)
{
    const int64_t size = f->desc.frame_size;
    qx_mutex_lock(&g_rb.mu);
    const int64_t deadline = qx_now_us() + g_rb.queue_tries * g_rb.tick_us;
    while (g_rb.running.load() && g_rb.bytes + size > RB_QUEUE_LIMIT && qx_now_us() < deadline)
        qx_mutex_wait(&g_rb.mu, deadline);
    bool room = g_rb.running.load() && g_rb.bytes + size <= RB_QUEUE_LIMIT;
    if (room) {
        if (g_rb.tail)
            g_rb.tail->next = f;
        else
            g_rb.head = f;
        g_rb.tail = f;
        g_rb.frames++;
        g_rb.bytes += size;
        qx_mutex_wake(&g_rb.mu);
    }
    qx_mutex_unlock(&g_rb.mu);
    if (!room)
        RB_FREE(f);
    return room ? 0 : -1;
}

void drop_assembling()
{
    RB_FREE(g_rb.assembling);
    g_rb.assembling = nullptr;
    g_rb.filled = 0;
}

} // namespace

int64_t remote_backup_tick_us()
{
    return cgi_tick_us();
}

int remote_backup_qxfs_open(FILE *fp, QxAvi **handle)
{
    if (!fp || !handle || g_rb.avi)
        return -1;
    QxAvi *avi = qx_avi_open_fp(fp);
    if (!avi)
        return -1;
    if (qx_mutex_init(&g_rb.mu) != 0) {
        qx_avi_close_fp(avi);
        return -1;
    }
    g_rb.head = g_rb.tail = nullptr;
    g_rb.frames = 0;
    g_rb.bytes = 0;
    g_rb.assembling = nullptr;
    g_rb.filled = 0;
    g_rb.closing = 0;
    g_rb.tick_us = remote_backup_tick_us();
    g_rb.idle_ticks = cgi_capped_ticks(RB_IDLE_TICKS);
    g_rb.queue_tries = cgi_capped_ticks(RB_QUEUE_TRIES);
    g_rb.avi = avi;
    g_rb.running = 1;
    if (qx_task_create_join(&g_rb.task, writer_task, nullptr) != 0) {
        g_rb.running = 0;
        g_rb.avi = nullptr;
        qx_mutex_uninit(&g_rb.mu);
        qx_avi_close_fp(avi);
        return -1;
    }
    *handle = avi;
    return 0;
}

int remote_backup_qxfs_write(const QxFrameDesc *desc, const uint8_t *data, int32_t offset, int32_t len)
{
    if (!g_rb.avi || !desc || !data || len < 0)
        return -1;
    if (offset == 0) {
        drop_assembling();
        // A frame the queue could never hold is dropped whole.
        if (desc->frame_size <= 0 || desc->frame_size > RB_QUEUE_LIMIT)
            return -1;
        g_rb.assembling = new_frame(desc);
        if (!g_rb.assembling)
            return -1;
    }
    Frame *f = g_rb.assembling;
    if (!f)
        return 0;
    // A piece that is not the next one (lost, repeated or outside the
    // frame) would put bytes in the wrong place: it is dropped, and the
    // frame, which can then no longer complete, with the next offset 0.
    if (offset != g_rb.filled)
        return 0;
    int32_t n = len < f->desc.frame_size - g_rb.filled ? len : f->desc.frame_size - g_rb.filled;
    memcpy(f->data + g_rb.filled, data, static_cast<size_t>(n));
    g_rb.filled += n;
    if (g_rb.filled < f->desc.frame_size)
        return 0;
    g_rb.assembling = nullptr;
    g_rb.filled = 0;
    return queue_frame(f);
}

void remote_backup_qxfs_interrup()
{
    if (!g_rb.avi)
        return;
    qx_mutex_lock(&g_rb.mu);
    g_rb.running = 0;
    qx_mutex_wake(&g_rb.mu);
    qx_mutex_unlock(&g_rb.mu);
}

int remote_backup_qxfs_close(QxAvi *handle)
{
    if (!handle || handle != g_rb.avi)
        return -1;
    qx_mutex_lock(&g_rb.mu);
    g_rb.closing = 1;
    qx_mutex_wake(&g_rb.mu);
    qx_mutex_unlock(&g_rb.mu);
    qx_task_join(&g_rb.task);
    qx_mutex_uninit(&g_rb.mu);
    drop_assembling();
    g_rb.avi = nullptr;
    g_rb.running = 0;
    return qx_avi_close_fp(handle);
}

int remote_backup_task_run_status()
{
    return g_rb.running.load();
}

int remote_backup_wait_tick()
{
    if (!g_rb.avi)
        return 0;
    qx_mutex_lock(&g_rb.mu);
    if (g_rb.running.load())
        qx_mutex_wait(&g_rb.mu, qx_now_us() + g_rb.tick_us);
    int running = g_rb.running.load();
    qx_mutex_unlock(&g_rb.mu);
    return running;
}
