// A channel's weekly recording schedule: read ("/6040"), and set for a list
// of channels together with their recording mode ("/6041").
#include <cstring>

#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "record/record.h"
#include "web_utils/codec_util.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

json_object *day_json(const ScheduleDay &day)
{
    json_object *o = json_object_new_object();
    cgi_json_add_int(o, "wholedayEnable", day.valid);
    cgi_json_add_int(o, "wholedayActionType", day.action);
    json_object *plans = json_object_new_array();
    for (const ScheduleSegment &seg : day.seg) {
        json_object *p = json_object_new_object();
        cgi_json_add_text(p, "startTime", seg.start_time);
        cgi_json_add_text(p, "endTime", seg.end_time);
        cgi_json_add_int(p, "actionType", seg.action_type);
        json_object_array_add(plans, p);
    }
    json_object_object_add(o, "plans", plans);
    return o;
}

// One day object of the page: {"wholedayEnable", "wholedayActionType",
// "plans": [[start, end, action type], ...]}. The whole-day action type
// counts only when the whole day is enabled; slots the page leaves out, or
// sends in another form, stay empty.
void day_from_json(json_object *obj, ScheduleDay *day)
{
    if (!codec::is_object(obj))
        return;
    int32_t whole = codec::member_int(obj, "wholedayEnable");
    if (whole != 0) {
        day->valid = whole;
        day->action = codec::member_int(obj, "wholedayActionType");
    }
    json_object *plans = codec::member(obj, "plans");
    if (!codec::is_array(plans))
        return;
    size_t n = codec::bounded_length(plans, SCHEDULE_SEGMENTS);
    for (size_t s = 0; s < n; s++) {
        json_object *item = json_object_array_get_idx(plans, s);
        if (!codec::is_array(item))
            continue;
        ScheduleSegment &seg = day->seg[s];
        size_t parts = json_object_array_length(item);
        if (parts > 0)
            copy_text(seg.start_time, json_object_get_string(json_object_array_get_idx(item, 0)));
        if (parts > 1)
            copy_text(seg.end_time, json_object_get_string(json_object_array_get_idx(item, 1)));
        if (parts > 2)
            seg.action_type = json_object_get_int(json_object_array_get_idx(item, 2));
    }
}

// The members of "/6041" besides the schedule and the channels.
struct PlanRequest {
    int32_t cnt;
    int32_t mode;
};

const JsonField kPlanFields[] = {
    jf_required(JF_ANY_INT(PlanRequest, cnt, "cnt")),
    // Without a mode every listed channel would be switched to mode 0.
    jf_required(JF_INT(PlanRequest, mode, "recordplanmode", 0, 2)),
};

} // namespace

void on_get_record_info(const char *req)
{
    int32_t chn = 0;
    if (!record_channel_text(req, &chn))
        return;
    RecordRecord rec;
    static RecordScheduleRecord s;
    if (read_record(CONFIG_DB_PATH, &rec, chn) != 0 || read_record_schedule(CONFIG_DB_PATH, &s, chn) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *days = json_object_new_array();
    for (const ScheduleDay &day : s.day)
        json_object_array_add(days, day_json(day));
    json_object *answer = json_object_new_object();
    cgi_json_add_int(answer, "id", rec.chnid);
    json_object_object_add(answer, "schedule", days);
    cgi_writeback_json(answer);
}

void on_set_record_info(const char *req)
{
    const SetAnswers &answers = kSetAnswersText;
    CgiJsonRequest j(req);
    PlanRequest plan = {0, 0};
    // A request without a schedule array would copy an empty week over
    // every listed channel's schedule.
    json_object *days = j.obj ? cgi_json_member(j.obj, "schedule", json_type_array) : nullptr;
    if (!days || cgi_fields_apply(j.obj, kPlanFields, &plan) < 0) {
        cgi_set_refused(answers);
        return;
    }

    static RecordScheduleRecord s;
    memset(&s, 0, sizeof s);
    size_t ndays = codec::bounded_length(days, SCHEDULE_DAYS);
    for (size_t d = 0; d < ndays; d++)
        day_from_json(json_object_array_get_idx(days, d), &s.day[d]);

    static RecordRecord recs[QXDB_MAX_CHANNELS];
    if (!cgi_store_ok(read_records(CONFIG_DB_PATH, recs, nullptr), answers))
        return;
    RecordChannels chans;
    record_request_channels(j.obj, &chans);
    uint64_t changed = 0;
    for (int32_t c = 0; c < QXDB_MAX_CHANNELS; c++)
        if ((chans.mask >> c & 1u) && recs[c].mode != plan.mode)
            changed |= 1ull << c;

    // The schedules and the modes are stored together or not at all.
    qxdb::Batch batch(CONFIG_DB_PATH);
    if (!cgi_stored(batch.ok() && copy_record_schedules(CONFIG_DB_PATH, &s, chans.mask) == 0 &&
                        copy_table_column_int(CONFIG_DB_PATH, "record", "mode", plan.mode, changed, "id") == 0 &&
                        batch.commit(),
                    answers))
        return;

    cgi_notify(REQ_RECORD_MODES_CHANGED, &changed, sizeof changed);
    cgi_notify(REQ_RECORD_SCHEDULES_CHANGED, &chans.mask, sizeof chans.mask);
    cgi_log_operation(OPLOG_MAIN_OPERATION, LOG_SUB_RECORD, LOG_PARAM_RECORD_SCHEDULE, chans.last + 1);
    cgi_set_done(answers);
}
