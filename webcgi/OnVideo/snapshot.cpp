// Scheduled snapshots: the weekly schedule and the snapshot parameters of a
// list of channels, and starting or stopping snapshotting at once.
#include <cstdlib>
#include <cstring>

#include "OnVideo/event_pages.h"
#include "events/event_actions.h"
#include "outside/qxdb.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/req_parse.h"
#include "web_utils/response.h"
#include "web_utils/schedule_codec.h"
#include "web_utils/set_route.h"

namespace {

// Snapshot pages answer a malformed request or a failed store with the
// text error.
constexpr SetAnswers kSnapshotAnswers = {CGI_TEXT, CGI_TEXT, nullptr, "OK"};

// The rows that are read and written are the same in both directions, and they start from a
// cleared record.
const JsonField kSnapshotFields[] = {
    JF_ANY_INT(SnapshotRecord, resolution, "resolution"),
    JF_ANY_INT(SnapshotRecord, quality, "quality"),
    JF_ANY_INT(SnapshotRecord, interval, "interval"),
    JF_ANY_INT(SnapshotRecord, interval_unit, "interval_unit"),
    JF_ANY_INT(SnapshotRecord, expiration_date, "expiration_date"),
};

// A key that is missing, or that the getter cannot read, gives 0, and callers treat that as no
// channels.
int32_t json_count(json_object *req, const char *key)
{
    int32_t n = 0;
    if (on_cgi_get_int_from_json(req, key, &n) != 0)
        return 0;
    return n;
}

// The channel list of the request's "cnt" / "chnid".
SnapshotChannelList channel_list(json_object *req, const char *count, const char *array)
{
    // The list starts zeroed, so only the first count ids are meaningful. Ids outside 0 to
    // EVENT_MAX_CHANNEL are dropped.
    SnapshotChannelList list;
    memset(&list, 0, sizeof list);
    list.count = event_id_list(req, array, json_count(req, count), 0, EVENT_MAX_CHANNEL, list.ids);
    return list;
}

} // namespace

// Collects up to count integer ids in lo to hi, in the order they appear. With count 3, hi 63 and
// the array [5, "x", 70, 2], it looks at only the first three items, keeps 5, skips "x" and 70,
// and returns 1.
int event_id_list(json_object *req, const char *array, int32_t count, int32_t lo, int32_t hi, int32_t ids[64])
{
    json_object *arr = cgi_json_member(req, array, json_type_array);
    if (!arr || count <= 0)
        return 0;
    size_t len = json_object_array_length(arr);
    int n = 0;
    // Only the first `count` items are looked at, and never more than 64.
    for (size_t i = 0; i < len && i < static_cast<size_t>(count) && i < 64; i++) {
        json_object *item = json_object_array_get_idx(arr, i);
        if (!item || !json_object_is_type(item, json_type_int))
            continue;
        int64_t v = json_object_get_int64(item);
        if (v < lo || v > hi)
            continue;
        ids[n++] = static_cast<int32_t>(v);
    }
    return n;
}

void on_get_snapshot_schedule(const char *req)
{
    int32_t chn = 0;
    if (!req || !*req) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    // The id keys the store: only channels 0-63 are read.
    if (!cgi_text_to_int_in(req, 0, EVENT_MAX_CHANNEL, &chn)) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    SnapshotScheduleRecord s;
    if (read_snapshot_schedule(CONFIG_DB_PATH, &s, chn) != 0) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    cgi_writeback_json(get_schedule_json_object(&s.schedule));
}

void on_set_snapshot_schedule(const char *req)
{
    CgiJsonRequest j(req);
    if (!j.obj) {
        cgi_set_refused(kSnapshotAnswers);
        return;
    }
    SnapshotScheduleRecord one;
    memset(&one, 0, sizeof one);
    if (get_schedule_by_json(j.obj, "schedule", &one.schedule) != 0) {
        // Nothing to store without a schedule.
        cgi_set_refused(kSnapshotAnswers);
        return;
    }
    // Sixty-four records, cleared by calloc, each holding one channel's schedule. Only the listed
    // slots get the new schedule, and the writer is handed the list that names them.
    auto *all = static_cast<SnapshotScheduleRecord *>(calloc(64, sizeof(SnapshotScheduleRecord)));
    if (!all) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    SnapshotChannelList list = channel_list(j.obj, "cnt", "chnid");
    for (int32_t i = 0; i < list.count; i++)
        all[list.ids[i]] = one;
    int32_t rc = write_snapshot_schedules(CONFIG_DB_PATH, all, &list);
    free(all);
    // The change is announced only after a successful store. A failed store is answered through
    // kSnapshotAnswers.
    if (!cgi_store_ok(rc, kSnapshotAnswers))
        return;
    cgi_notify(REQ_SNAPSHOT_SCHEDULE_CHANGED, &list, sizeof list);
    cgi_set_done(kSnapshotAnswers);
}

void on_get_snapshot_setting_params(const char *req)
{
    int32_t chn = 0;
    // The id keys the store: only channels 0-63 are read.
    if (!req || !cgi_text_to_int_in(req, 0, EVENT_MAX_CHANNEL, &chn)) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    SnapshotRecord rec;
    if (read_snapshot(CONFIG_DB_PATH, &rec, chn) != 0) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    json_object *o = json_object_new_object();
    cgi_fields_answer(o, kSnapshotFields, &rec);
    cgi_writeback_json(o);
}

void on_set_snapshot_setting_params(const char *req)
{
    CgiJsonRequest j(req);
    SnapshotRecord rec;
    memset(&rec, 0, sizeof rec);
    // Refused when the body is not an object or when the field table reports a failure.
    if (!j.obj || cgi_fields_apply(j.obj, kSnapshotFields, &rec) < 0) {
        cgi_set_refused(kSnapshotAnswers);
        return;
    }
    SnapshotChannelList list = channel_list(j.obj, "cnt", "chnid");
    // One bit for each listed channel. The ids 0 and 3 give the mask 9.
    uint64_t mask = 0;
    for (int32_t i = 0; i < list.count; i++)
        mask |= 1ULL << list.ids[i];
    if (!cgi_store_ok(copy_snapshots(CONFIG_DB_PATH, &rec, mask), kSnapshotAnswers))
        return;
    cgi_notify(REQ_SNAPSHOT_PARAMS_CHANGED, &list, sizeof list);
    cgi_set_done(kSnapshotAnswers);
}

void on_set_snapshot_batch_setting(const char *req)
{
    CgiJsonRequest j(req);
    if (!j.obj) {
        cgi_set_refused(kSnapshotAnswers);
        return;
    }
    struct Side {
        const char *count;
        const char *array;
        int32_t action;
    } sides[] = {{"snapshotCnt", "snapshotChnId", 1}, {"stopCnt", "stopChnId", 0}};
    // The start side is handled first with action 1, then the stop side with action 0. A side
    // whose count is missing or 0 or below is skipped, and each side that runs sends one notice.
    for (const Side &s : sides) {
        if (json_count(j.obj, s.count) <= 0)
            continue;
        int32_t ids[64];
        int n = event_id_list(j.obj, s.array, json_count(j.obj, s.count), 0, EVENT_MAX_CHANNEL, ids);
        SnapshotStartStopRecord rec;
        memset(&rec, 0, sizeof rec);
        rec.action = s.action;
        // rec.chn is indexed by channel id, so 1 marks each listed channel and all the others stay
        // 0.
        for (int i = 0; i < n; i++)
            rec.chn[ids[i]] = 1;
        cgi_notify(REQ_SNAPSHOT_START_STOP, &rec, sizeof rec);
    }
    // "OK" is always answered once the body parses, even if neither side had any channels.
    cgi_writeback_webserver(CGI_TEXT, "OK");
}
