// Daemon request channel: send a request to the core daemon and, for a
// query, wait until the module's reply callback has answered it.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "outside/qxsocket.h"
#include "web_utils/oplog.h"
#include "web_utils/response.h"

// 1 once a reply has been handled: cgi_dispatch_reply sets it when the
// reply function has written its answer, so reply functions never set it
// themselves. 0 while a request is outstanding.
extern std::atomic<int32_t> g_callback_done;

typedef qx_sock_callback cgi_ipc_callback;

// Sends the request; unless nowait is 1, waits until g_callback_done is set
// or the code's wait limit has passed. 0, or -1 without a callback.
int cgi_start_ipc(cgi_ipc_callback cb, int32_t code, int32_t size, const void *payload, int nowait);
int cgi_stop_ipc();

// A query: sends the request, waits for the reply function to answer, and
// when no reply was handled in time writes the error answer of the given
// type (CGI_TEXT, CGI_JSON, or CGI_NO_ANSWER to write nothing). Closes the
// channel. Returns 0 when the reply was handled, -1 when it was not.
int cgi_query(cgi_ipc_callback cb, int32_t code, const void *payload, int32_t size, int error_type);

// Wait limit of a request code, in 40-millisecond ticks.
int cgi_wait_ticks(int32_t code);

// Ignores every reply: for notices whose answer nobody reads.
void on_aging_callback(int32_t unused, const QxMsgHead *head, const void *payload);

// A no-wait notice: send and close.
void cgi_notify(int32_t code, const void *payload, int32_t size);

// Sends a filled operation-log record (request 3485, no wait).
void cgi_send_oplog(const OpLogRecord *log);

// Builds and sends an operation-log entry (main type, sub type, parameter,
// channel) with the current user and client address.
void cgi_log_operation(int32_t main_type, int64_t sub_type, int32_t param, int32_t chn);

// How a reply function is told what arrived: the number of whole records,
// the payload size in bytes, or 1 (then only when a whole record arrived).
enum ReplyCount { BY_RECORD, BY_BYTES, AS_ONE };

// One row of a module's reply table.
struct IpcReplyRow {
    int32_t code;
    int32_t rec_size;
    ReplyCount count;
    void (*fn)(int count, const void *payload);
};

// The body of every module reply callback: finds the reply code in the
// table and calls its reply function, then marks the reply handled when the
// function answered. Unknown codes are ignored. A reply of zero bytes
// reaches a BY_RECORD or BY_BYTES function with count 0 and no payload (a
// list with no entries); an AS_ONE function only ever gets a whole record.
// Row sizes are written as sizeof of the reply's record.
void cgi_dispatch_reply(const IpcReplyRow *rows, int n, const QxMsgHead *head, const void *payload);

// For a reply function that handles its reply without writing an answer
// (it leaves a result for the handler, or the page expects nothing): ends
// the handler's wait as an answer would.
void cgi_reply_handled();

// The "0 means OK" replies: the 32-bit status at the start of the payload
// (false when the reply holds none), and the text answer of it.
bool cgi_reply_status(int count, const void *payload, int32_t *status);
void cgi_answer_status_text(int count, const void *payload, const char *ok, const char *failed);

// Length of a wait tick in microseconds: NVR_IPC_TICK_US, else
// NVR_IPC_TICK_MS, else 40 ms. Tests shorten it through the environment;
// the recorder never sets these.
int64_t cgi_tick_us();
// Tests cap the ticks of every wait with NVR_IPC_MAX_TICKS; the cap only
// ever shortens a wait, never lengthens it.
int cgi_capped_ticks(int ticks);

// The reply's record copied into rec: false (rec untouched) when the reply
// holds none. The reply table has checked that a record is whole.
template <typename R>
bool cgi_reply_record(int count, const void *payload, R *rec)
{
    if (count < 1 || !payload)
        return false;
    memcpy(rec, payload, sizeof(R));
    return true;
}

// A count the core daemon sent, kept within 0..max (the entries its reply
// or our list can hold): the count is the daemon's word, the room is ours.
inline int32_t cgi_count_within(int32_t count, int32_t max)
{
    return count < 0 ? 0 : count > max ? max : count;
}

#define CGI_REPLY_TABLE_SIZE(t) static_cast<int>(sizeof(t) / sizeof((t)[0]))
