// The cameras' alarm inputs and outputs: live state from the core daemon
// merged with the stored actions and names, their change with the copy to
// other channels, and switching a camera output by hand.
#include <cstring>

#include "alarm/alarm.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "web_utils/event_codecs.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

constexpr SetAnswers kCamAnswers = {CGI_JSON, CGI_JSON, nullptr, "OK"};

// The channel a query asked for, for its reply function.
int32_t g_query_chn = 0;

// Storing an interval also sets the record's mode word to 2.
enum { INTERVAL_SET_MODE = 2 };

uint64_t bit(int32_t chn)
{
    return 1ull << chn;
}

int32_t clamp_count(int32_t n, int32_t max)
{
    return n < 0 ? 0 : n > max ? max : n;
}

// Items of an array member, at most `n`.
int32_t items(json_object *arr, int32_t n)
{
    if (!arr)
        return 0;
    size_t len = json_object_array_length(arr);
    return static_cast<int32_t>(len < static_cast<size_t>(n) ? len : static_cast<size_t>(n));
}

// The set routes' common request: channel 0 to 63 and "alarmCnt".
bool cam_request(json_object *req, int32_t *chn, int32_t *count)
{
    int cnt = 0;
    if (!req || !event_json_channel(req, "chnid", chn) || on_cgi_get_int_from_json(req, "alarmCnt", &cnt) != 0)
        return false;
    *count = cnt;
    return true;
}

// One dialog object of "/6025", for input `index` of the channel: the
// schedules and action tables, the event record, the PTZ actions, and
// their copies to the channels of the mask. False when the store failed.
bool store_input_dialog(json_object *dialog, int32_t chn, int32_t index, uint64_t mask)
{
    const EventActionTables &t = kCamAlarmInCopyTables[index];
    int changes = event_save_action_tables(t, dialog, chn);
    if (changes < 0 || !event_count_step(event_save_ptz_actions(dialog, chn, t.ptz_kind), &changes))
        return false;

    AlarmChnInEventRecord rec;
    if (read_alarm_chnIn_event(CONFIG_DB_PATH, &rec, chn, index) != 0)
        return false;
    int fields = event_apply_alarmouts(chn, dialog, "triChnAlarms", rec.tri_chn_alarms[0], rec.tri_chn_alarms[1]);
    fields += cgi_fields_apply(dialog, JF_ROWS(kEventBlockFields), &rec, sizeof rec);
    fields += cgi_fields_apply(dialog, JF_ROWS(kEventBlockHttpInterval), &rec, sizeof rec);
    if (cgi_fields_apply(dialog, JF_ROWS(kEventBlockInterval), &rec, sizeof rec) > 0) {
        rec.mode = INTERVAL_SET_MODE;
        fields++;
    }
    if (fields > 0 && write_alarm_chnIn_event(CONFIG_DB_PATH, &rec, chn, index) != 0)
        return false;
    if (!mask)
        return true;
    return event_copy_actions(t, chn, mask) == 0 &&
           copy_alarm_chnIn_events(CONFIG_DB_PATH, &rec, index, mask) == 0;
}

// One "alarm" object of "/6025": the input's switch for the core daemon
// and its stored name.
bool store_input_alarm(json_object *a, int32_t chn, int32_t i, uint64_t, CamAlarmInSwitches *sw)
{
    int32_t *w = &sw->words[CAM_ALARM_IN_SWITCH_STRIDE * i];
    on_cgi_get_int_from_json(a, "alarmEnable", &w[0]);
    w[1] = i;
    on_cgi_get_int_from_json(a, "alarmType", &w[2]);
    AlarmChnInNameRecord name;
    if (read_alarm_chnIn_event_name(CONFIG_DB_PATH, &name, chn, i) != 0)
        return false;
    on_cgi_get_string_from_json(a, "alarmName", name.name, sizeof name.name);
    return write_alarm_chnIn_event_name(CONFIG_DB_PATH, &name) == 0;
}

// One dialog object of "/6029": the output's schedule and its copies.
bool store_output_dialog(json_object *d, int32_t chn, int32_t index, uint64_t mask)
{
    const EventSchedule &s = kCamAlarmOutEffective[index];
    return event_save_schedule(s, d, "effective", chn) >= 0 && (!mask || event_copy_schedule(s, chn, mask) == 0);
}

// One "alarm" object of "/6029": the output's setting for the core daemon,
// its stored name and hold time; the copies take the hold time, their
// names stay.
bool store_output_alarm(json_object *a, int32_t chn, int32_t i, uint64_t mask, CamAlarmOutSettings *set)
{
    int32_t *w = &set->words[CAM_ALARM_OUT_SETTING_STRIDE * i];
    w[0] = i;
    on_cgi_get_int_from_json(a, "alarmType", &w[1]);
    static AlarmChnOutNameRecord all[QXDB_MAX_CHANNELS];
    if (read_alarm_chnOut_event_names(CONFIG_DB_PATH, i, all) != 0)
        return false;
    AlarmChnOutNameRecord &own = all[chn];
    on_cgi_get_int_from_json(a, "delayTime", &own.delay_time);
    on_cgi_get_string_from_json(a, "alarmName", own.name, sizeof own.name);
    for (int32_t c = 0; c < QXDB_MAX_CHANNELS; c++)
        if (mask & bit(c))
            all[c].delay_time = own.delay_time;
    int rc = mask ? write_alarm_chnOut_event_names(CONFIG_DB_PATH, all)
                  : write_alarm_chnOut_event_name(CONFIG_DB_PATH, &own);
    return rc == 0;
}

// The camera's alarm input page ("/6025") and output page ("/6029").
template <typename Msg>
struct CamAlarmPage {
    int32_t most;   // inputs or outputs of a camera
    bool (*store_dialog)(json_object *d, int32_t chn, int32_t index, uint64_t mask);
    bool (*store_alarm)(json_object *a, int32_t chn, int32_t i, uint64_t mask, Msg *msg);
    int32_t set_code;
    int32_t changed_code;
};

const CamAlarmPage<CamAlarmInSwitches> kInputPage = {QXDB_CAM_ALARM_INS, store_input_dialog, store_input_alarm,
                                                     REQ_CAM_ALARM_IN_SET, REQ_CAM_ALARM_INS_CHANGED};
const CamAlarmPage<CamAlarmOutSettings> kOutputPage = {QXDB_CAM_ALARM_OUTS, store_output_dialog, store_output_alarm,
                                                       REQ_CAM_ALARM_OUT_SET, REQ_CAM_ALARM_OUTS_CHANGED};

// Everything a page stores, in one transaction: each dialog object that
// names one of the camera's inputs or outputs ("alarmId"), then each
// "alarm" object, the first `count` of each list; the core daemon's
// message is filled in on the way. False when the store failed.
template <typename Msg>
bool store_cam_alarms(const CamAlarmPage<Msg> &page, json_object *req, int32_t chn, int32_t count, uint64_t mask,
                      Msg *msg)
{
    qxdb::Batch batch(CONFIG_DB_PATH);
    if (!batch.ok())
        return false;
    json_object *dialogs = cgi_json_member(req, "dialog", json_type_array);
    for (int32_t i = 0; i < items(dialogs, count); i++) {
        json_object *d = json_object_array_get_idx(dialogs, static_cast<size_t>(i));
        int32_t index = 0;
        if (!d || !json_object_is_type(d, json_type_object) || !cgi_json_key(d, "alarmId", 0, page.most - 1, &index))
            continue;
        if (!page.store_dialog(d, chn, index, mask))
            return false;
    }
    json_object *alarms = cgi_json_member(req, "alarm", json_type_array);
    for (int32_t i = 0; i < items(alarms, count); i++) {
        json_object *a = json_object_array_get_idx(alarms, static_cast<size_t>(i));
        if (a && json_object_is_type(a, json_type_object) && !page.store_alarm(a, chn, i, mask, msg))
            return false;
    }
    return batch.commit();
}

// The camera's alarm input and output pages alike: the source channel's
// settings and their copies stored in one batch, then the camera's message
// (count and changed channels filled in) and the daemon's notice.
template <typename Msg>
void set_cam_alarms(const char *req, const CamAlarmPage<Msg> &page)
{
    CgiJsonRequest j(req);
    int32_t chn = 0, count = 0;
    if (!cam_request(j.obj, &chn, &count)) {
        cgi_set_refused(kCamAnswers);
        return;
    }
    count = clamp_count(count, page.most);
    uint64_t mask = get_copy_flag_by_json(j.obj, "copyChn", "copyCnt");
    Msg msg;
    memset(&msg, 0, sizeof msg);
    if (!cgi_stored(store_cam_alarms(page, j.obj, chn, count, mask, &msg), kCamAnswers))
        return;
    msg.count = count;
    msg.mask = mask | bit(chn);
    cgi_notify(page.set_code, &msg, sizeof msg);
    event_notify_mask(page.changed_code, msg.mask);
    cgi_set_done(kCamAnswers);
}

// The channel of a query ("chnid", 0 to 63), kept for the reply function;
// false, with the JSON error answered, when the request names none.
bool query_channel(const char *req, int32_t *chn)
{
    CgiJsonRequest j(req);
    if (!j.obj || !event_json_channel(j.obj, "chnid", chn)) {
        cgi_error_to_webserver(CGI_JSON);
        return false;
    }
    g_query_chn = *chn;
    return true;
}

// The answer of both camera pages: the channel, the count and the list.
void answer_cam_alarms(int32_t chn, int32_t count, json_object *list)
{
    json_object *answer = json_object_new_object();
    cgi_json_add_int(answer, "chnid", chn);
    cgi_json_add_int(answer, "alarmCnt", count);
    json_object_object_add(answer, "alarm", list);
    cgi_writeback_json(answer);
}

} // namespace

void on_get_chn_alarm_in(const char *req)
{
    int32_t chn = 0;
    if (!query_channel(req, &chn))
        return;
    CamAlarmInState st;
    memset(&st, 0, sizeof st);
    st.chnid = chn;
    st.count = QXDB_CAM_ALARM_INS;
    cgi_query(on_alarm_ipc_callback, REQ_CAM_ALARM_IN_STATE, &st, sizeof st, CGI_JSON);
}

void on_get_chn_alarm_in_cb(int count, const void *payload)
{
    if (count < 1 || !payload)
        return;
    CamAlarmInState st;
    memcpy(&st, payload, sizeof st);
    const int32_t chn = g_query_chn;
    const int32_t n = clamp_count(st.count, QXDB_CAM_ALARM_INS);
    // The recorder's audio files are the same for every input: read once.
    const uint32_t audio_mask = n > 0 ? get_audio_file_id_mask() : 0;

    json_object *arr = json_object_new_array();
    for (int32_t i = 0; i < n; i++) {
        const CamAlarmInTables &t = kCamAlarmIn[i];
        AlarmChnInEventRecord rec;
        AlarmChnInNameRecord name;
        if (read_alarm_chnIn_event(CONFIG_DB_PATH, &rec, chn, i) != 0 ||
            read_alarm_chnIn_event_name(CONFIG_DB_PATH, &name, chn, i) != 0) {
            json_object_put(arr);
            cgi_error_to_webserver(CGI_JSON);
            return;
        }
        json_object *o = json_object_new_object();
        cgi_json_add_int(o, "alarmEnable", st.enable[i]);
        cgi_json_add_int(o, "alarmType", st.type[i]);
        cgi_json_add_int(o, "alarmStatus", st.state[i]);
        cgi_json_add_text(o, "alarmName", name.name);
        json_object_object_add(o, "effective", event_schedule_json(t.effective, chn));
        json_object_object_add(o, "audible", event_schedule_json(t.audible, chn));
        cgi_json_add_int(o, "interval", rec.interval);
        cgi_json_add_int(o, "audioId", rec.audio_id);
        json_object_object_add(o, "audioIdMask", json_object_new_int64(audio_mask));
        json_object_object_add(o, "email", event_schedule_json(t.email, chn));
        cgi_json_add_int(o, "email_interval", rec.email_interval);
        cgi_json_add_int(o, "email_pic_enable", rec.email_pic_enable);
        cgi_json_add_text(o, "tri_channels_pic", rec.tri_channels_pic);
        json_object_object_add(o, "ptz", event_schedule_json(t.ptz, chn));
        cgi_json_add_int(o, "ptz_interval", rec.ptz_interval);
        json_object_object_add(o, "ptzParams", get_ptz_params_json_object(converse_chn_alarmid_to_event_in(i), chn));
        cgi_json_add_int(o, "alarmout_interval", rec.alarmout_interval);
        cgi_json_add_int(o, "triAlarms", rec.tri_alarms);
        cgi_json_add_text(o, "triChannels", rec.tri_channels);
        json_object_object_add(o, "triChnAlarms",
                               get_event_chn_alarmout_object(rec.tri_chn_alarms[0], rec.tri_chn_alarms[1]));
        json_object_object_add(o, "white", event_schedule_json(t.white, chn));
        json_object_object_add(o, "whiteInfo", get_white_params_json_object(chn, t.whiteled_params));
        cgi_json_add_int(o, "white_interval", rec.white_interval);
        cgi_json_add_int(o, "http_notification_interval", rec.http_notification_interval);
        json_object_object_add(o, "httpSche", event_schedule_json(t.http, chn));
        json_object_object_add(o, "httpParams", get_http_params_json_object(chn, t.http_params));
        json_object_array_add(arr, o);
    }
    answer_cam_alarms(chn, n, arr);
}

void on_set_chn_alarm_in(const char *req)
{
    set_cam_alarms(req, kInputPage);
}

void on_get_chn_alarm_out(const char *req)
{
    int32_t chn = 0;
    if (!query_channel(req, &chn))
        return;
    cgi_query(on_alarm_ipc_callback, REQ_CAM_ALARM_OUT_STATE, &chn, sizeof chn, CGI_JSON);
}

void on_get_chn_alarm_out_cb(int count, const void *payload)
{
    if (count < 1 || !payload)
        return;
    CamAlarmOutState st;
    memcpy(&st, payload, sizeof st);
    const int32_t chn = g_query_chn;
    // Both outputs are always answered, whatever the camera has.
    json_object *arr = json_object_new_array();
    for (int32_t i = 0; i < QXDB_CAM_ALARM_OUTS; i++) {
        AlarmChnOutNameRecord name;
        if (read_alarm_chnOut_event_name(CONFIG_DB_PATH, &name, chn, i) != 0) {
            json_object_put(arr);
            cgi_error_to_webserver(CGI_JSON);
            return;
        }
        json_object *o = json_object_new_object();
        cgi_json_add_int(o, "alarmType", st.type[i]);
        cgi_json_add_int(o, "alarmStatus", st.state[i]);
        cgi_json_add_text(o, "alarmName", name.name);
        cgi_json_add_int(o, "delayTime", name.delay_time);
        json_object_object_add(o, "effective", event_schedule_json(kCamAlarmOutEffective[i], chn));
        json_object_array_add(arr, o);
    }
    answer_cam_alarms(chn, st.count, arr);
}

void on_set_chn_alarm_out(const char *req)
{
    set_cam_alarms(req, kOutputPage);
}

void on_set_chn_alarm_out_switch(const char *req)
{
    CgiJsonRequest j(req);
    CamAlarmOutSwitch sw;
    memset(&sw, 0, sizeof sw);
    if (!j.obj || !event_json_channel(j.obj, "chnid", &sw.chnid) ||
        !cgi_json_key(j.obj, "alarmId", 0, QXDB_CAM_ALARM_OUTS - 1, &sw.index) ||
        on_cgi_get_int_from_json(j.obj, "state", &sw.state) != 0) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    cgi_notify(REQ_CAM_ALARM_OUT_SWITCH, &sw, sizeof sw);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}
