// Recording search ("/4000"), its next page ("/4023") and the calendar of
// days with recordings ("/2013").
#include <cstring>
#include <ctime>

#include "outside/qxdb.h"
#include "playback/playback.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/json_getters.h"
#include "web_utils/query_route.h"
#include "web_utils/set_route.h"

namespace {

// The search page's request, read from JSON by kSearchFields before any daemon record is built.
struct SearchRequest {
    int32_t chn;
    int32_t sid;
    int32_t stream_type;
    char time[PB_TIME_TEXT];
    char end_time[PB_TIME_TEXT];
};

// All five members are required. channelId takes any integer, so a channel outside the recorder's
// range yields a channel text of only '0's.
const JsonField kSearchFields[] = {
    jf_required(JF_ANY_INT(SearchRequest, chn, "channelId")),
    jf_required(JF_ANY_INT(SearchRequest, sid, "sid")),
    jf_required(JF_ANY_INT(SearchRequest, stream_type, "streamType")),
    jf_required(JF_TEXT(SearchRequest, time, "time")),
    jf_required(JF_TEXT(SearchRequest, end_time, "endTime")),
};

struct CalendarRequest {
    int32_t chn;
    int32_t stream_type;
    char time[PB_TIME_TEXT];
};

const JsonField kCalendarFields[] = {
    jf_required(JF_ANY_INT(CalendarRequest, chn, "chnid")),
    jf_required(JF_ANY_INT(CalendarRequest, stream_type, "streamType")),
    jf_required(JF_TEXT(CalendarRequest, time, "time")),
};

// A session the browser is done with: closed, and its stream stopped.
void close_session(int32_t sid)
{
    // Only the first slot of the session list is used, and the memset leaves every other slot
    // zero. The close goes out before the stream stop.
    SessionListRecord list;
    memset(&list, 0, sizeof list);
    list.sids[0] = sid;
    list.count = 1;
    cgi_notify(PB_REQ_CLOSE, &list, sizeof list);
    cgi_notify(PB_REQ_STREAM_STOP, &sid, sizeof sid);
}

} // namespace

void on_search_record(const char *req)
{
    CgiJsonRequest json(req);
    SearchRequest rq;
    if (cgi_fields_read(json.obj, kSearchFields, &rq) < 0)
        return;
    DeviceRecord device;
    // The device record is needed only for the camera count. If it can't be read, the JSON error
    // answer is written and no search is sent.
    if (db_get_device(CONFIG_DB_PATH, &device) < 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }

    SearchRecord rec;
    memset(&rec, 0, sizeof rec);
    const int channels = playback_clamp(device.max_cameras, PB_CHANNEL_TEXT);
    for (int i = 0; i < channels; i++)
        rec.channels[i] = i == rq.chn ? '1' : '0';
    rec.fixed_one = 1;
    rec.stream_type = rq.stream_type == 1 ? 1 : 0;
    rec.fixed_minus1[0] = -1;
    rec.fixed_minus1[1] = -1;
    copy_text(rec.start_time, rq.time);
    copy_text(rec.end_time, rq.end_time);

    // A sid of 0 or more is closed before searching; a negative sid skips this.
    if (rq.sid >= 0)
        close_session(rq.sid);
    cgi_query(on_stream_callback, PB_REQ_SEARCH, &rec, sizeof rec, CGI_JSON);
}

const JsonField kPageFields[] = {
    JF_ANY_INT(SearchPageRecord, sid, "sid"),
    JF_ANY_INT(SearchPageRecord, page, "page"),
};

void on_search_record_page(const char *req)
{
    // Reads sid and page straight into the daemon record, and neither is required. The reply,
    // 6161, reaches on_search_record_cb like a first search.
    cgi_query_fields<SearchPageRecord>(req, kPageFields, on_stream_callback, PB_REQ_SEARCH_PAGE, CGI_JSON);
}

// Answers both searches. count is the number of result records; a null payload or a count of 0
// answers "NO MATCHES". Example: three records give sectionNum 3, sid from the first record and
// camId from the third.
void on_search_record_cb(int count, const void *payload)
{
    // A search answers at most one page of sections.
    const int n = payload ? playback_clamp(count, PB_MAX_SESSIONS) : 0;
    json_object *answer = json_object_new_object();
    if (n == 0) {
        json_object_object_add(answer, "status", json_object_new_string("NO MATCHES"));
        cgi_writeback_json(answer);
        return;
    }
    const char *p = static_cast<const char *>(payload);
    SearchResultRecord first, last;
    // Records are copied out of the payload rather than read in place, so its alignment does not
    // matter.
    memcpy(&first, p, sizeof first);
    memcpy(&last, p + (n - 1) * sizeof last, sizeof last);
    json_object_object_add(answer, "status", json_object_new_string("OK"));
    cgi_json_add_int(answer, "camId", last.chn);
    cgi_json_add_int(answer, "sectionNum", n);
    cgi_json_add_int(answer, "sid", first.sid);
    json_object *sections = json_object_new_array();
    for (int i = 0; i < n; i++) {
        SearchResultRecord r;
        memcpy(&r, p + i * sizeof r, sizeof r);
        json_object *s = json_object_new_object();
        cgi_json_add_text(s, "startTime", r.start_time);
        cgi_json_add_text(s, "endTime", r.end_time);
        cgi_json_add_int(s, "recordType", r.record_type);
        cgi_json_add_int(s, "lock", r.lock);
        json_object_array_add(sections, s);
    }
    json_object_object_add(answer, "section", sections);
    cgi_writeback_json(answer);
}

void on_search_record_calendar(const char *req)
{
    CgiJsonRequest json(req);
    CalendarRequest rq;
    if (cgi_fields_read(json.obj, kCalendarFields, &rq) < 0)
        return;
    // A text that is no time names no month: nothing to search for.
    struct tm tm;
    if (!playback_parse_time(rq.time, &tm))
        return;

    CalendarRecord rec;
    memset(&rec, 0, sizeof rec);
    rec.stream_type = rq.stream_type == 1 ? 1 : 0;
    // tm_year counts from 1900 and tm_mon from 0, so tm_mon 0 is sent as month 1.
    rec.year = tm.tm_year + 1900;
    rec.month = tm.tm_mon + 1;
    playback_channel_text(rec.channels, rq.chn);
    cgi_query(on_stream_callback, PB_REQ_CALENDAR, &rec, sizeof rec, CGI_JSON);
}

void on_search_calendar_cb(int count, const void *payload)
{
    CalendarReplyRecord rec;
    // Only a whole reply record is used; otherwise no answer is written here.
    if (!cgi_reply_record(count, payload, &rec))
        return;
    json_object *days = json_object_new_array();
    // The answer is a bare array of 0 and 1, one per day flag, with no status member.
    for (int32_t flag : rec.days)
        json_object_array_add(days, json_object_new_int(flag != 0 ? 1 : 0));
    cgi_writeback_json(days);
}
