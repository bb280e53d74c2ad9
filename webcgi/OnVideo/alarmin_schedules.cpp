// Action schedules and a few action fields of the recorder's alarm inputs,
// mostly for several inputs at once ("cnt" / "chnid").
#include <cstring>

#include "OnVideo/event_pages.h"
#include "events/event_actions.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "web_utils/json_getters.h"
#include "web_utils/req_parse.h"
#include "web_utils/response.h"
#include "web_utils/schedule_codec.h"
#include "web_utils/set_route.h"

namespace {

enum {
    REQ_ALARMIN_CHANGED = 1404,
    REQ_ALARMINS_CHANGED = 1415,
    LOG_SUB_PARAM_SET = 204,
    LOG_ALARMIN_TRIGGERS = 909,
    MAX_ALARM_IN = QXDB_MAX_ALARM_INS - 1,
    PTZ_KIND_ALARMIN = 0,         // PTZ actions of the recorder alarm inputs
};

constexpr SetAnswers kAnswers = {CGI_NO_ANSWER, CGI_TEXT, nullptr, "OK"};
// "camId" out of range answers the text error.
constexpr SetAnswers kCamAnswers = {CGI_TEXT, CGI_TEXT, nullptr, "OK"};

// The input's schedules under the schedule pages' member "schedule".
const EventSchedule kEffective = EVENT_OWN_SCHEDULE("schedule", alarmin_effective);
const EventSchedule kAudible = EVENT_OWN_SCHEDULE("schedule", alarmin_audible);
const EventSchedule kEmail = EVENT_OWN_SCHEDULE("schedule", alarmin_email);
const EventSchedule kPtz = EVENT_OWN_SCHEDULE("schedule", alarmin_ptz);

// The inputs of "cnt" / "chnid". Ids are store keys: only the recorder's
// own inputs are kept.
uint64_t listed_inputs(json_object *req, int32_t ids[64], int *n)
{
    int32_t cnt = 0;
    if (on_cgi_get_int_from_json(req, "cnt", &cnt) != 0)
        cnt = 0;
    *n = event_id_list(req, "chnid", cnt, 0, MAX_ALARM_IN, ids);
    uint64_t mask = 0;
    for (int i = 0; i < *n; i++)
        mask |= 1ULL << ids[i];
    return mask;
}

// The stored records; `count` is how many the store holds. Only those are
// written back, each under its own id.
bool read_inputs(AlarmInRecord (&ins)[QXDB_MAX_ALARM_INS], int32_t *count)
{
    memset(ins, 0, sizeof ins);
    *count = 0;
    return read_alarm_ins(CONFIG_DB_PATH, ins, QXDB_MAX_ALARM_INS, count) == 0 && *count >= 0 &&
           *count <= QXDB_MAX_ALARM_INS;
}

// The inputs a batch page lists and the stored inputs, changed in memory
// and written back whole.
struct ListedInputs {
    int32_t ids[64];
    int n = 0;
    uint64_t mask = 0;
    AlarmInRecord ins[QXDB_MAX_ALARM_INS];
    int32_t count = 0;

    explicit ListedInputs(json_object *req) : mask(listed_inputs(req, ids, &n)) {}
    // Reads the stored inputs: false when the store failed.
    bool read() { return read_inputs(ins, &count); }
    // The stored record of the i-th listed input; nullptr when the store
    // keeps no such input.
    AlarmInRecord *at(int i) { return ids[i] < count ? &ins[ids[i]] : nullptr; }
    bool write() const { return write_alarm_ins(CONFIG_DB_PATH, ins, count) == 0; }
};

void answer_schedule(const EventSchedule &s, const char *req)
{
    int32_t id = 0;
    if (!req || !*req)
        return;
    if (!cgi_text_to_int_in(req, 0, MAX_ALARM_IN, &id))
        return;
    ScheduleRecord rec;
    if (event_read_schedule(s, id, &rec) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    cgi_writeback_json(get_schedule_json_object(&rec));
}

// Buzzer and e-mail batches: the schedule to every listed input, and
// `change` for each listed input's record.
void set_batch(const char *text, const EventSchedule &s,
               void (*change)(json_object *req, AlarmInRecord *rec))
{
    CgiJsonRequest j(text);
    ScheduleRecord sched;
    // Without a schedule there is nothing to copy: the request is refused.
    if (!j.obj || get_schedule_by_json(j.obj, "schedule", &sched) != 0) {
        cgi_set_refused(kAnswers);
        return;
    }
    ListedInputs l(j.obj);
    qxdb::Batch batch(CONFIG_DB_PATH);
    bool stored = batch.ok() && l.read();
    for (int i = 0; stored && i < l.n; i++)
        if (AlarmInRecord *r = l.at(i))
            change(j.obj, r);
    stored = stored && l.write() && s.copy(CONFIG_DB_PATH, &sched, l.mask) == 0;
    if (!cgi_stored(stored && batch.commit(), kAnswers))
        return;
    event_notify_mask(REQ_ALARMINS_CHANGED, l.mask);
    cgi_set_done(kAnswers);
}

void change_audible(json_object *req, AlarmInRecord *rec)
{
    int32_t enable = 0, interval = 0;
    on_cgi_get_int_from_json(req, "enable", &enable);
    on_cgi_get_int_from_json(req, "interval", &interval);
    if (rec->enable != enable || rec->interval != interval) {
        rec->enable = enable;
        rec->interval = interval;
    }
}

void change_email(json_object *req, AlarmInRecord *rec)
{
    int32_t enable = 0, interval = 0;
    char snapshot[JF_CHANNEL_TEXT] = "";
    on_cgi_get_int_from_json(req, "enable", &enable);
    on_cgi_get_int_from_json(req, "interval", &interval);
    on_cgi_get_string_from_json(req, "triSnapshot", snapshot, sizeof snapshot);
    rec->email_mode = enable;
    rec->email_interval = interval;
    copy_text(rec->tri_snapshot, snapshot);
}

} // namespace

void on_set_alarmin_audible_sche(const char *req)
{
    set_batch(req, kAudible, change_audible);
}

void on_set_alarmin_email_sche(const char *req)
{
    set_batch(req, kEmail, change_email);
}

void on_set_alarm_others(const char *text)
{
    CgiJsonRequest j(text);
    int32_t cam = 0, type = 0;
    if (!j.obj) {
        cgi_set_refused(kAnswers);
        return;
    }
    char channels[JF_CHANNEL_TEXT] = "";
    int32_t alarms = 0;
    on_cgi_get_int_from_json(j.obj, "type", &type);
    // The member of the type must be there: a missing one would clear
    // every listed input's triggers.
    bool has = type == 0 ? on_cgi_get_string_from_json(j.obj, "triChannels", channels, sizeof channels) == 0
                         : on_cgi_get_int_from_json(j.obj, "triAlarms", &alarms) == 0;
    if (!has || !cgi_json_key(j.obj, "camId", 0, MAX_ALARM_IN, &cam)) {
        cgi_set_refused(kAnswers);
        return;
    }
    ListedInputs l(j.obj);
    ScheduleRecord sched;
    qxdb::Batch batch(CONFIG_DB_PATH);
    // The arming schedule of camId is copied only once it was read.
    bool stored = batch.ok() && l.read() && event_read_schedule(kEffective, cam, &sched) == 0;
    for (int i = 0; stored && i < l.n; i++) {
        AlarmInRecord *r = l.at(i);
        if (!r)
            continue;
        if (type == 0)
            cgi_set_channel_text(r->tri_channels, &r->tri_channel_mask, channels);
        else
            r->tri_alarms = alarms;
    }
    stored = stored && copy_alarmin_effective_schedules(CONFIG_DB_PATH, &sched, l.mask) == 0 && l.write();
    if (!cgi_stored(stored && batch.commit(), kAnswers))
        return;
    event_notify_mask(REQ_ALARMINS_CHANGED, l.mask);
    event_log_mask(LOG_SUB_PARAM_SET, LOG_ALARMIN_TRIGGERS, l.mask);
    cgi_set_done(kAnswers);
}

namespace {

// The schedule pages' request and its "camId": false, and answered, when
// the request is no JSON object (as every page here) or names no input
// (in the form of the camera pages).
bool camera_input_request(const CgiJsonRequest &j, int32_t *cam)
{
    if (!j.obj) {
        cgi_set_refused(kAnswers);
        return false;
    }
    if (!cgi_json_key(j.obj, "camId", 0, MAX_ALARM_IN, cam)) {
        cgi_set_refused(kCamAnswers);
        return false;
    }
    return true;
}

} // namespace

void on_set_alarmin_ptz_sche(const char *text)
{
    CgiJsonRequest j(text);
    int32_t cam = 0;
    if (!camera_input_request(j, &cam))
        return;
    ScheduleRecord sched;
    if (get_schedule_by_json(j.obj, "schedule", &sched) != 0) {
        cgi_set_refused(kAnswers);
        return;
    }
    int32_t ids[64];
    int n = 0;
    uint64_t mask = listed_inputs(j.obj, ids, &n);
    PtzActionRecord list;
    int32_t count = 0;
    qxdb::Batch batch(CONFIG_DB_PATH);
    bool stored = batch.ok() && read_ptz_params(CONFIG_DB_PATH, &list, PTZ_KIND_ALARMIN, cam, &count) == 0;
    for (int i = 0; stored && i < n; i++) {
        for (PtzActionEntry &e : list.entry)
            if (e.acto_ptz_channel > 0)
                e.chn_id = ids[i];
        if (ids[i] != cam)
            stored = write_ptz_params_all(CONFIG_DB_PATH, &list, PTZ_KIND_ALARMIN, ids[i]) == 0;
    }
    stored = stored && copy_alarmin_ptz_schedules(CONFIG_DB_PATH, &sched, mask) == 0;
    if (!cgi_stored(stored && batch.commit(), kCamAnswers))
        return;
    event_notify_mask(REQ_ALARMINS_CHANGED, mask);
    cgi_set_done(kCamAnswers);
}

void on_set_alarmin_effective_sche(const char *text)
{
    CgiJsonRequest j(text);
    int32_t cam = 0;
    if (!camera_input_request(j, &cam))
        return;
    int rc = event_save_schedule(kEffective, j.obj, "schedule", cam);
    if (rc == 0) {
        cgi_set_refused(kAnswers);
        return;
    }
    if (!cgi_stored(rc == 1, kCamAnswers))
        return;
    event_notify_channel(REQ_ALARMIN_CHANGED, cam);
    cgi_set_done(kCamAnswers);
}

void on_get_alarmin_email_sche(const char *req)
{
    answer_schedule(kEmail, req);
}

void on_get_alarmin_audible_sche(const char *req)
{
    answer_schedule(kAudible, req);
}

void on_get_alarmin_ptz_sche(const char *req)
{
    answer_schedule(kPtz, req);
}

void on_get_alarmin_effective_sche(const char *req)
{
    answer_schedule(kEffective, req);
}
