// Recording download ("/4013") and its busy marker ("/4019", "/4027",
// "/3004"). The daemon streams the recording as many chunk replies to one
// request; the download writer (remote_backup) turns them into an AVI file
// on the HTTP answer.
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include <json-c/json.h>

#include "nvr_root.h"
#include "playback/playback.h"
#include "playback/remote_backup.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/json_getters.h"
#include "web_utils/request_env.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

enum { DL_CHANNEL_MAX = 7, DL_CHUNK_HEAD = offsetof(FrameChunkRecord, data) };

const char kBusyMarker[] = "/tmp/pbdownload";

// The request's members land in the daemon record; the time texts are
// rewritten in the daemon's form once read.
const JsonField kDownloadFields[] = {
    jf_required(JF_INT(DownloadRequestRecord, chn, "id", 0, DL_CHANNEL_MAX)),
    JF_ANY_INT(DownloadRequestRecord, stream_type, "streamType"),
    jf_required(JF_TEXT(DownloadRequestRecord, start_time, "startTime")),
    jf_required(JF_TEXT(DownloadRequestRecord, end_time, "endTime")),
};

// The writer this process has open: set by the handler, read by the chunk
// replies on the receiving thread.
std::atomic<QxAvi *> g_download_avi{nullptr};

bool download_busy()
{
    return access(nvr_path(kBusyMarker).c_str(), F_OK) == 0;
}

// A page time "2024-01-05T10:00:00Z", read as local time. False when the
// text is no such time.
bool read_page_time(const char *text, struct tm *tm, time_t *secs)
{
    memset(tm, 0, sizeof *tm);
    if (!strptime(text, "%Y-%m-%dT%H:%M:%SZ", tm))
        return false;
    tm->tm_isdst = -1;
    *secs = mktime(tm);
    return *secs != static_cast<time_t>(-1);
}

// "2024_1_5_10_0_0_1704466800": the parts of the time and its seconds.
void name_part(char *out, size_t size, const struct tm &tm, time_t secs)
{
    snprintf(out, size, "%d_%d_%d_%d_%d_%d_%lld", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
             tm.tm_min, tm.tm_sec, static_cast<long long>(secs));
}

void daemon_time(char (&out)[PB_TIME_TEXT], const struct tm &tm)
{
    memset(out, 0, sizeof out);
    snprintf(out, sizeof out, "%d-%d-%d %d:%d:%d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
             tm.tm_min, tm.tm_sec);
}

// Asks for the recording and waits while it streams: until the daemon says
// it is complete or interrupted, or the writer task stops (the output went
// away, or nothing came for a minute). This is no query of the shared
// channel: that one ends at its first handled reply and at the request's
// wait limit, and a download has many replies and may outlast any limit.
void stream_recording(const DownloadRequestRecord &rec)
{
    qx_sock_init(on_stream_callback, 0, 3, QX_SOCKET_PATH);
    g_callback_done = 0;
    // A daemon that is restarting gets the same retries as any request.
    const char *env = getenv("NVR_IPC_SEND_ATTEMPTS");
    int attempts = env && atoi(env) > 0 ? atoi(env) : 3000;
    for (int i = 0; i < attempts; i++) {
        if (qx_sock_send_msg(1, DL_REQ_DOWNLOAD, &rec, sizeof rec, 0) == 0)
            break;
        usleep(10 * 1000);
    }
    while (g_callback_done.load() == 0 && remote_backup_wait_tick()) {
    }
}

} // namespace

void on_download_record(const char *req)
{
    CgiJsonRequest json(req);
    DownloadRequestRecord rec;
    if (cgi_fields_read(json.obj, kDownloadFields, &rec) < 0)
        return;
    if (download_busy()) {
        cgi_writeback_webserver(CGI_TEXT, "BUSY NOW");
        return;
    }
    // A time that cannot be read would name a range nobody asked for.
    struct tm start_tm, end_tm;
    time_t start_secs, end_secs;
    if (!read_page_time(rec.start_time, &start_tm, &start_secs) || !read_page_time(rec.end_time, &end_tm, &end_secs))
        return;
    char start_part[64], end_part[64], name[192];
    name_part(start_part, sizeof start_part, start_tm, start_secs);
    name_part(end_part, sizeof end_part, end_tm, end_secs);
    snprintf(name, sizeof name, "%lldDDD%s-%s_%d.avi", 1LL << rec.chn, start_part, end_part, rec.chn);

    cgi_log_operation(OPLOG_MAIN_OPERATION, PB_LOG_SUB_START, PB_LOG_PARAM, rec.chn + 1);
    daemon_time(rec.start_time, start_tm);
    daemon_time(rec.end_time, end_tm);

    // A browser that leaves mid-download makes writes fail; the writer then
    // stops and the process ends normally instead of dying of the signal.
    signal(SIGPIPE, SIG_IGN);
    FILE *out = cgi_attachment_head(name);
    fflush(out);
    (void)!nice(19);

    if (QxAvi *old = g_download_avi.exchange(nullptr))
        remote_backup_qxfs_close(old);
    QxAvi *avi = nullptr;
    if (remote_backup_qxfs_open(out, &avi) == 0) {
        g_download_avi = avi;
        stream_recording(rec);
        // The receiving thread writes into the frame being assembled: the
        // channel stops delivering before the writer is closed.
        cgi_stop_ipc();
        g_download_avi = nullptr;
        remote_backup_qxfs_close(avi);
    }
    fflush(out);
}

void on_get_download_playtime_cb(int count, const void *payload)
{
    if (!payload || count < static_cast<int>(DL_CHUNK_HEAD))
        return;
    const uint8_t *bytes = static_cast<const uint8_t *>(payload);
    QxFrameDesc desc;
    int32_t offset, length;
    memcpy(&desc, bytes + offsetof(FrameChunkRecord, desc), sizeof desc);
    memcpy(&offset, bytes + offsetof(FrameChunkRecord, offset), sizeof offset);
    memcpy(&length, bytes + offsetof(FrameChunkRecord, length), sizeof length);
    if (!g_download_avi.load() || length == DL_CHUNK_END) {
        cgi_reply_handled();
        return;
    }
    if (length == DL_CHUNK_INTERRUPTED) {
        remote_backup_qxfs_interrup();
        cgi_reply_handled();
        return;
    }
    // A length no chunk can have, or data the reply does not hold: dropped.
    if (length < 0 || length > DL_CHUNK_DATA || length > count - static_cast<int>(DL_CHUNK_HEAD))
        return;
    remote_backup_qxfs_write(&desc, bytes + DL_CHUNK_HEAD, offset, length);
}

void on_get_download_state(const char *req)
{
    json_object *parsed = get_request_tokener_json_object(req);
    if (!parsed)
        return;
    json_object_put(parsed);
    json_object *answer = json_object_new_object();
    json_object_object_add(answer, "isOK", json_object_new_int(download_busy() ? 0 : 1));
    cgi_writeback_webserver(CGI_TEXT, json_object_to_json_string(answer));
    json_object_put(answer);
}

void on_clear_download_state(const char *)
{
    unlink(nvr_path(kBusyMarker).c_str());
    cgi_notify(DL_REQ_CLEAR, nullptr, 0);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

void on_check_download_busy(const char *)
{
    cgi_query(on_stream_callback, DL_REQ_BUSY, nullptr, 0, CGI_JSON);
}

void on_check_download_busy_cb(int count, const void *payload)
{
    int32_t status = 0;
    if (!cgi_reply_status(count, payload, &status))
        return;
    cgi_writeback_member("status", json_object_new_string(status == 0 ? "OK" : "BUSY"));
}
