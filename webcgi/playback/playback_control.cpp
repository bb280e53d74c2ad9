// Controlling playback sessions: stop, pause, resume, step, speed
// ("/4003" to "/4008", "/3003", "/4022"), transcoding ("/4025", "/4026")
// and the routes that only log a window's operation ("/4014" to "/4017",
// "/4024").
#include <cstring>

#include "playback/playback.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/json_getters.h"
#include "web_utils/query_route.h"
#include "web_utils/req_parse.h"
#include "web_utils/set_route.h"

namespace {

// Turns the browser's playback control requests into daemon notifications that expect no reply,
// answered "OK" as soon as they are sent; only transcoding goes through cgi_query_fields, and its
// reply functions answer with the daemon's state record. Session commands read "num" and an id
// array into a zeroed SessionListRecord, so unlisted slots stay 0. Speed commands instead mark
// channels in a SpeedRecord's "0"/"1" string. The logging routes accept only a window number 0-7
// (WINDOW_MAX) and log it one-based. A request that is no JSON object, or fails a check, gets no
// answer at all.
enum { WINDOW_MAX = 7 };

const JsonField kTranscodingFields[] = {
    JF_ANY_INT(TranscodingRecord, ch, "ch"),
    JF_ANY_INT(TranscodingRecord, sid, "sid"),
    JF_ANY_INT(TranscodingRecord, mode, "trancodingmode"),
    JF_ANY_INT(TranscodingRecord, frame_size, "framesize"),
    JF_ANY_INT(TranscodingRecord, bitrate, "bitrate"),
    JF_ANY_INT(TranscodingRecord, frame_rate, "framerate"),
};

const JsonField kTranscodingQueryFields[] = {
    JF_ANY_INT(TranscodingQueryRecord, ch, "ch"),
    JF_ANY_INT(TranscodingQueryRecord, sid, "sid"),
};

const JsonField kTranscodingStateFields[] = {
    JF_ANY_INT(TranscodingStateRecord, ch, "ch"),
    JF_ANY_INT(TranscodingStateRecord, sid, "sid"),
    JF_ANY_INT(TranscodingStateRecord, state, "state"),
};

// The "num" first sessions of the array `ids_key`: as many as the array
// really holds, at most 64. Returns the number filled.
int read_sessions(json_object *req, const char *ids_key, int32_t *sids)
{
    // A missing or negative "num" gives 0 sessions, and 100 gives 64. The array then limits it
    // further: "num" 5 with a three-element array fills 3.
    int n = playback_clamp(codec::member_int(req, "num"), PB_MAX_SESSIONS);
    return playback_json_ints(req, ids_key, sids, n);
}

// The session list of "num" and "sid"[ ].
SessionListRecord session_list(json_object *req)
{
    SessionListRecord list;
    // Zeroing leaves the unlisted sids, step_mode and speeds at 0 in the record sent.
    memset(&list, 0, sizeof list);
    list.count = read_sessions(req, "sid", list.sids);
    return list;
}

void send_and_answer_ok(int32_t code, const void *rec, int32_t size)
{
    cgi_notify(code, rec, size);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

// The command `code` to the sessions the request lists, answered "OK"; a
// request that is no JSON object gets nothing.
void session_command(const char *req, int32_t code)
{
    CgiJsonRequest json(req);
    if (!json.obj)
        return;
    SessionListRecord list = session_list(json.obj);
    send_and_answer_ok(code, &list, sizeof list);
}

// "chind" present and not negative.
bool window_given(json_object *req)
{
    json_object *v = nullptr;
    return json_object_object_get_ex(req, "chind", &v) && json_object_get_int(v) >= 0;
}

// A speed record's channel string: "0" everywhere, "1" at each listed
// channel within 0-63.
void mark_channels(SpeedRecord *rec, const int32_t *chns, int n)
{
    // -1 lies outside 0-63, so this call only fills the string with '0'.
    playback_channel_text(rec->channels, -1);
    for (int i = 0; i < n; i++)
        if (chns[i] >= 0 && chns[i] < PB_CHANNEL_TEXT)
            rec->channels[chns[i]] = '1';
}


void answer_transcoding(int count, const void *payload, bool with_status)
{
    TranscodingStateRecord rec;
    // When cgi_reply_record yields no record, nothing is written back.
    if (!cgi_reply_record(count, payload, &rec))
        return;
    json_object *answer = json_object_new_object();
    cgi_fields_answer(answer, kTranscodingStateFields, &rec);
    if (with_status)
        json_object_object_add(answer, "status", json_object_new_string("OK"));
    cgi_writeback_json(answer);
}

// A window number 0-7, logged with the sub type, then "OK".
void log_window(const char *req, int64_t sub_type)
{
    int32_t chn = 0;
    // Text that is no number in 0-7 is neither logged nor answered. Window 3 is logged as 4.
    if (!cgi_text_to_int_in(req, 0, WINDOW_MAX, &chn))
        return;
    cgi_log_operation(OPLOG_MAIN_OPERATION, sub_type, PB_LOG_PARAM, chn + 1);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

} // namespace

void on_stop_playback(const char *req)
{
    CgiJsonRequest json(req);
    if (!json.obj)
        return;
    SessionListRecord list = session_list(json.obj);
    // Each listed session that is not negative first gets its own stream stop (1903). The whole
    // list is then stopped, and it is closed as well only when "close" is 1.
    for (int i = 0; i < list.count; i++)
        if (list.sids[i] >= 0)
            cgi_notify(PB_REQ_STREAM_STOP, &list.sids[i], sizeof list.sids[i]);
    cgi_notify(PB_REQ_STOP, &list, sizeof list);
    if (codec::member_int(json.obj, "close") == 1)
        cgi_notify(PB_REQ_CLOSE, &list, sizeof list);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

void on_pause_playback(const char *req)
{
    session_command(req, PB_REQ_PAUSE);
}

void on_step_foward_playback(const char *req)
{
    session_command(req, PB_REQ_STEP);
}

const JsonField kResumeFields[] = {
    JF_ANY_INT(ResumeRecord, sid, "sid"),
    JF_ANY_INT(ResumeRecord, direction, "direction"),
};

void on_resume_playback(const char *req)
{
    CgiJsonRequest json(req);
    ResumeRecord rec;
    // There is no object check here. A negative result from cgi_fields_read sends nothing and
    // answers nothing.
    if (cgi_fields_read(json.obj, kResumeFields, &rec) < 0)
        return;
    send_and_answer_ok(PB_REQ_RESUME, &rec, sizeof rec);
}

void on_step_playback_batch(const char *req)
{
    CgiJsonRequest json(req);
    if (!json.obj)
        return;
    SessionListRecord list;
    memset(&list, 0, sizeof list);
    // The daemon takes the ids as listed; the count field stays 0.
    playback_json_ints(json.obj, "sessionId", list.sids, PB_MAX_SESSIONS);
    send_and_answer_ok(PB_REQ_STEP_BATCH, &list, sizeof list);
}

void on_fastforward_playback(const char *req)
{
    CgiJsonRequest json(req);
    if (!json.obj || !window_given(json.obj))
        return;
    SessionListRecord list;
    memset(&list, 0, sizeof list);
    // Only sessions given with both their id and their speed.
    int n = read_sessions(json.obj, "sessionId", list.sids);
    // Example: "num" 4, "sessionId" [7,8,9,10] and "speed" [2,4] give n=4 and count=2. The loop
    // below clears sids[2] and sids[3], so only 7 and 8 are sent.
    list.count = playback_json_ints(json.obj, "speed", list.speeds, n);
    for (int i = list.count; i < n; i++)
        list.sids[i] = 0;
    send_and_answer_ok(PB_REQ_FAST, &list, sizeof list);
}

void on_slowforward_playback(const char *req)
{
    CgiJsonRequest json(req);
    if (!json.obj || !window_given(json.obj))
        return;
    int32_t chns[PB_MAX_SESSIONS];
    SpeedRecord rec;
    memset(&rec, 0, sizeof rec);
    // The channels listed under "chind", up to "num" of them, become '1' in the channel string.
    mark_channels(&rec, chns, read_sessions(json.obj, "chind", chns));
    rec.speed = codec::member_int(json.obj, "speed");
    send_and_answer_ok(PB_REQ_SLOW, &rec, sizeof rec);
}

void on_set_speed_playback(const char *req)
{
    CgiJsonRequest json(req);
    if (!json.obj)
        return;
    int32_t chns[PB_MAX_SESSIONS];
    SpeedRecord rec;
    memset(&rec, 0, sizeof rec);
    // The "sid" array is read as channel numbers and marked in the channel string, not sent as
    // session ids.
    int n = read_sessions(json.obj, "sid", chns);
    mark_channels(&rec, chns, n);
    rec.speed = codec::member_int(json.obj, "speed");
    // single is 1 only for speed 2 with exactly one entry. Speed 2 with two entries gives 0.
    rec.single = rec.speed == 2 && n == 1 ? 1 : 0;
    send_and_answer_ok(PB_REQ_SET_SPEED, &rec, sizeof rec);
}

void on_set_playback_transcoding(const char *req)
{
    // The answer comes later from on_set_playback_transcoding_cb through on_stream_callback. It
    // adds "status":"OK", which the get answer leaves out.
    cgi_query_fields<TranscodingRecord>(req, kTranscodingFields, on_stream_callback, PB_REQ_TRANSCODE_SET, CGI_JSON,
                                        CGI_JSON);
}

void on_get_playback_transcoding(const char *req)
{
    cgi_query_fields<TranscodingQueryRecord>(req, kTranscodingQueryFields, on_stream_callback, PB_REQ_TRANSCODE_GET,
                                             CGI_JSON, CGI_JSON);
}

void on_set_playback_transcoding_cb(int count, const void *payload)
{
    answer_transcoding(count, payload, true);
}

void on_get_playback_transcoding_cb(int count, const void *payload)
{
    answer_transcoding(count, payload, false);
}

void on_log_playback_window(const char *req)
{
    log_window(req, PB_LOG_SUB_WINDOW);
}

void on_log_playback_action(const char *req)
{
    log_window(req, PB_LOG_SUB_ACTION);
}

void on_log_playback_live(const char *req)
{
    log_window(req, PB_LOG_SUB_LIVE);
}

void on_check_playback_channel(const char *req)
{
    int32_t chn = 0;
    // Only checks that the text is a window number 0-7; nothing is logged or sent to the daemon.
    if (cgi_text_to_int_in(req, 0, WINDOW_MAX, &chn))
        cgi_writeback_webserver(CGI_TEXT, "OK");
}
