// Opening playback ("/4001", "/4020"), the current play time ("/4002") and
// jumps ("/4009").
#include <atomic>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <ctime>

#include "playback/playback.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/json_getters.h"
#include "web_utils/req_parse.h"
#include "web_utils/set_route.h"

namespace {

// channelId of an ordinary playback must lie in 0..7. A playback by masks reads the eight members
// mask0 to mask7.
enum { PLAYBACK_CHANNEL_MAX = 7, MASK_COUNT = 8 };

// These fields are read straight into the record that is sent, and all five are required.
const JsonField kStartFields[] = {
    jf_required(JF_INT(PlaybackStartRecord, chn, "channelId", 0, PLAYBACK_CHANNEL_MAX)),
    jf_required(JF_ANY_INT(PlaybackStartRecord, sid, "sid")),
    jf_required(JF_TEXT(PlaybackStartRecord, start_time, "startTime")),
    jf_required(JF_TEXT(PlaybackStartRecord, end_time, "endTime")),
    jf_required(JF_TEXT(PlaybackStartRecord, play_time, "playTime")),
};

// Set by the reply to an opening (6162 or 8103) when the daemon refused it.
std::atomic<bool> g_open_refused{false};

// The opening went through: ask for the session's address (answered by its
// reply), then log the start.
void answer_session(int32_t log_chn)
{
    // The id is the one playback_set_session stored, and the address reply 8502 is answered by
    // on_session_address_cb. The log gets the one-based channel, or 0 for masks.
    int32_t sid = playback_session();
    cgi_query(on_stream_callback, PB_REQ_SESSION_ADDR, &sid, sizeof sid, CGI_JSON);
    cgi_log_operation(OPLOG_MAIN_OPERATION, PB_LOG_SUB_START, PB_LOG_PARAM, log_chn);
}

// Sends an opening request; true when it was answered and not refused
// (otherwise the JSON error answer has been written).
bool opened(int32_t code, const void *rec, int32_t size)
{
    // Cleared first so that a refusal from an earlier opening can't fail this one. The flag is
    // read once cgi_query has returned.
    g_open_refused = false;
    if (cgi_query(on_stream_callback, code, rec, size, CGI_JSON) < 0)
        return false;
    if (g_open_refused.load()) {
        cgi_error_to_webserver(CGI_JSON);
        return false;
    }
    return true;
}

// The masks and play time of a playback by masks; false when one is
// missing or unusable.
bool read_mask_request(json_object *req, MaskPlaybackRecord *rec)
{
    // Any missing mask fails the whole request with no answer. key holds "mask7" and its
    // terminator.
    for (int i = 0; i < MASK_COUNT; i++) {
        char key[8];
        snprintf(key, sizeof key, "mask%d", i);
        json_object *v = nullptr;
        if (!json_object_object_get_ex(req, key, &v))
            return false;
        // A mask covers 32 channels: bit 31 is kept, not clamped as a
        // signed 32-bit conversion would; anything wider is no mask.
        int64_t m = json_object_get_int64(v);
        // Accepts -2147483648 to 4294967295: both -1 and 4294967295 become mask 0xFFFFFFFF, while
        // 4294967296 fails.
        if (m < INT32_MIN || m > static_cast<int64_t>(UINT32_MAX))
            return false;
        rec->masks[i] = static_cast<uint32_t>(m);
    }
    json_object *v = nullptr;
    if (!json_object_object_get_ex(req, "playTime", &v))
        return false;
    // The text is kept in the record as given; the parse below checks that it is a time.
    copy_text(rec->play_text, json_object_get_string(v));
    struct tm tm;
    if (!playback_parse_time(rec->play_text, &tm))
        return false;
    // -1 lets mktime work out daylight saving for the local time. A failed mktime returns -1,
    // which the check below catches.
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    // The record holds 32-bit seconds.
    if (t < 0 || t > INT32_MAX)
        return false;
    rec->play_time = static_cast<int32_t>(t);
    return true;
}

} // namespace

void on_start_playback(const char *req)
{
    CgiJsonRequest json(req);
    PlaybackStartRecord rec;
    if (cgi_fields_read(json.obj, kStartFields, &rec) < 0)
        return;
    if (!opened(PB_REQ_START, &rec, sizeof rec))
        return;
    // The session id and play-time text are kept for answer_session and the address answer. The
    // mask route stores them from its reply instead.
    playback_set_session(rec.sid, rec.play_time, sizeof rec.play_time);
    answer_session(rec.chn + 1);
}

void on_start_playback_cb(int count, const void *payload)
{
    int32_t result = 0;
    // A reply without a result leaves result 0, so it counts as accepted. Only a negative result
    // marks the opening refused.
    cgi_reply_status(count, payload, &result);
    g_open_refused = result < 0;
    cgi_reply_handled();
}

void on_start_playback_by_mask(const char *req)
{
    CgiJsonRequest json(req);
    MaskPlaybackRecord rec;
    memset(&rec, 0, sizeof rec);
    if (!json.obj || !read_mask_request(json.obj, &rec))
        return;
    if (!opened(PB_REQ_START_MASKS, &rec, sizeof rec))
        return;
    answer_session(0);
}

void on_start_playback_by_mask_cb(int count, const void *payload)
{
    MaskPlaybackReplyRecord rec;
    if (!cgi_reply_record(count, payload, &rec))
        return;
    // Here any nonzero result is a refusal, unlike 6162, where only negative ones are. The session
    // is stored only on success.
    g_open_refused = rec.result != 0;
    if (rec.result == 0)
        playback_set_session(rec.sid, rec.play_text, sizeof rec.play_text);
    cgi_reply_handled();
}

// Answers both opening routes; realPlayTime is the text stored by playback_set_session.
void on_session_address_cb(int count, const void *payload)
{
    SessionAddressRecord rec;
    if (!cgi_reply_record(count, payload, &rec))
        return;
    char play_time[PB_TIME_TEXT];
    playback_play_time(play_time);
    json_object *answer = json_object_new_object();
    cgi_json_add_int(answer, "sessionId", rec.sid);
    cgi_json_add_text(answer, "sourcePath", rec.source_path);
    cgi_json_add_int(answer, "port", rec.port);
    json_object_object_add(answer, "status", json_object_new_string("OK"));
    cgi_json_add_text(answer, "realPlayTime", play_time);
    cgi_json_add_int(answer, "external_port", rec.external_port);
    cgi_json_add_int(answer, "external_http_port", rec.external_http_port);
    cgi_json_add_int(answer, "ddns_port", rec.ddns_port);
    cgi_json_add_int(answer, "ddns_http_port", rec.ddns_http_port);
    cgi_writeback_json(answer);
}

void on_get_playback_time(const char *req)
{
    int32_t sid = 0;
    // The request is the bare sid as text, not JSON. A non-number or a negative sid gets no
    // answer.
    if (!cgi_text_to_int(req, &sid) || sid < 0)
        return;
    cgi_query(on_stream_callback, PB_REQ_PLAY_TIME, &sid, sizeof sid, CGI_JSON);
}

void on_get_playback_time_cb(int count, const void *payload)
{
    int32_t seconds = 0;
    if (!cgi_reply_status(count, payload, &seconds))
        return;
    time_t t = seconds;
    struct tm tm;
    char text[PB_TIME_TEXT];
    // Zero or negative seconds, or a time that can't be converted or doesn't fit PB_TIME_TEXT,
    // gives the JSON error.
    if (seconds < 1 || !localtime_r(&t, &tm) || strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm) == 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *answer = json_object_new_object();
    json_object_object_add(answer, "status", json_object_new_string("OK"));
    json_object_object_add(answer, "curPlayTime", json_object_new_string(text));
    cgi_writeback_json(answer);
}

void on_jump_playback(const char *req)
{
    CgiJsonRequest json(req);
    if (!json.obj)
        return;
    // json-c accepts a null value pointer here, so this only tests that each of the four members
    // is present. A missing one gets no answer.
    for (const char *key : {"jumpTime", "sid", "chnid", "num"})
        if (!json_object_object_get_ex(json.obj, key, nullptr))
            return;
    JumpRecord rec;
    memset(&rec, 0, sizeof rec);
    int32_t sids[PB_MAX_SESSIONS], chns[PB_MAX_SESSIONS];
    int n = playback_clamp(codec::member_int(json.obj, "num"), PB_MAX_SESSIONS);
    // Only sessions given with both their id and their channel.
    int given = playback_json_ints(json.obj, "sid", sids, n);
    // Example: num 3 with three sids but two channel ids sends two sessions.
    int with_chn = playback_json_ints(json.obj, "chnid", chns, given);
    n = with_chn;
    for (int i = 0; i < n; i++) {
        rec.sids[i] = sids[i];
        rec.chns[i] = chns[i];
    }
    rec.count = n;
    json_object *t = codec::member(json.obj, "jumpTime");
    copy_text(rec.jump_time, t ? json_object_get_string(t) : "");
    // The check comes after the record is built. With no complete session, the JSON error is
    // written and nothing is sent.
    if (n < 1) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    cgi_query(on_stream_callback, PB_REQ_JUMP, &rec, sizeof rec, CGI_JSON);
}

void on_jump_playback_cb(int count, const void *payload)
{
    int32_t result = 0;
    if (!cgi_reply_status(count, payload, &result))
        return;
    // Result 0 answers "OK", and any other value answers "ERROR".
    cgi_writeback_member("status", json_object_new_string(result == 0 ? "OK" : "ERROR"));
}
