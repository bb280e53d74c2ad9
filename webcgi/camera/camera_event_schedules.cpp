// Arming schedules of the nine camera event kinds (motion and the smart
// analytics events), kept in the config store.
#include "camera/camera.h"
#include "outside/qxdb.h"
#include "web_utils/response.h"
#include "web_utils/schedule_codec.h"
#include "web_utils/set_route.h"

namespace {

// Kind 0 is motion; kinds 1-8 are the smart event types 0-7.
const char *const kKindKeys[] = {
    "schedule_motion",          "schedule_region_entrance", "schedule_region_exit",
    "schedule_advanced_motion", "schedule_tamper_detection", "schedule_line_crossing",
    "schedule_loitering",       "schedule_human_detection", "schedule_people_counting",
};
constexpr int kKinds = static_cast<int>(sizeof kKindKeys / sizeof kKindKeys[0]);

int32_t read_kind(int kind, ScheduleRecord *s, int32_t chn)
{
    if (kind == 0)
        return read_motion_effective_schedule(CONFIG_DB_PATH, s, chn);
    return read_smart_event_effective_schedule(CONFIG_DB_PATH, s, chn, kind - 1);
}

int32_t write_kind(int kind, const ScheduleRecord *s, int32_t chn)
{
    if (kind == 0)
        return write_motion_effective_schedule(CONFIG_DB_PATH, s, chn);
    return write_smart_event_effective_schedule(CONFIG_DB_PATH, s, chn, kind - 1);
}

} // namespace

void on_get_camera_event_schedules(const char *req)
{
    CgiJsonRequest rq(req);
    int32_t chn;
    if (!rq.obj || !cgi_json_key(rq.obj, "channel", 0, QXDB_MAX_CHANNELS - 1, &chn))
        return;
    json_object *o = json_object_new_object();
    for (int k = 0; k < kKinds; k++) {
        ScheduleRecord s;
        // Empty weeks from a store that failed would pass for the channel's schedules.
        if (read_kind(k, &s, chn) != 0) {
            json_object_put(o);
            cgi_error_to_webserver(CGI_JSON);
            return;
        }
        json_object_object_add(o, kKindKeys[k], get_schedule_json_object_camera(&s));
    }
    cgi_writeback_json(o);
}

void on_set_camera_event_schedules(const char *req)
{
    const SetAnswers &answers = kSetAnswersText;
    CgiJsonRequest rq(req);
    int32_t chn, start, end;
    if (!rq.obj || !cgi_json_key(rq.obj, "channel", 0, QXDB_MAX_CHANNELS - 1, &chn) ||
        cgi_json_whole_int(rq.obj, "start", &start) != 1 || cgi_json_whole_int(rq.obj, "end", &end) != 1) {
        cgi_set_refused(answers);
        return;
    }
    // Kinds outside 0-8 are skipped, and so are kinds the request does not
    // carry: storing them empty would wipe their schedules.
    int first = start < 0 ? 0 : start;
    int last = end >= kKinds ? kKinds - 1 : end;
    qxdb::Batch batch(CONFIG_DB_PATH);
    bool stored = batch.ok();
    for (int k = first; stored && k <= last; k++) {
        ScheduleRecord s;
        if (get_schedule_by_json(rq.obj, kKindKeys[k], &s) != 0)
            continue;
        stored = write_kind(k, &s, chn) == 0;
    }
    if (!cgi_stored(stored && batch.commit(), answers))
        return;
    cgi_set_done(answers);
}
