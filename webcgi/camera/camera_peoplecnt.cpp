// People counting groups: their settings, their event actions and the two
// counter resets.
#include <cstring>

#include "camera/camera.h"
#include "camera/camera_peoplecnt.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "web_utils/event_codecs.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

constexpr char kPcntHttpSchedule[] = "people_cnt_http_notification_sche";
constexpr char kPcntHttpParams[] = "people_cnt_http_notification_params";

// "effective" shows the buzzer schedule: groups keep no arming schedule.
const EventSchedule kPcntEffective = event_own_schedule("effective", read_peoplecnt_audible_schedule, nullptr, nullptr);
const EventSchedule kPcntAudible = event_own_schedule(
    "audible", read_peoplecnt_audible_schedule, write_peoplecnt_audible_schedule, copy_peoplecnt_audible_schedules);
const EventSchedule kPcntEmail = event_own_schedule(
    "email", read_peoplecnt_email_schedule, write_peoplecnt_email_schedule, copy_peoplecnt_email_schedules);
const EventSchedule kPcntPtz =
    event_own_schedule("ptz", read_peoplecnt_ptz_schedule, write_peoplecnt_ptz_schedule, copy_peoplecnt_ptz_schedules);
const EventSchedule kPcntWhite = event_own_schedule(
    "white", read_peoplecnt_wled_schedule, write_peoplecnt_wled_schedule, copy_peoplecnt_wled_schedules);
const EventSchedule kPcntHttp = event_http_schedule(kPcntHttpSchedule);

// Schedules an action request may carry.
const EventSchedule kPcntSaveSchedules[] = {kPcntAudible, kPcntEmail, kPcntPtz, kPcntWhite, kPcntHttp};

// A group's settings: every member but "groupid" is taken from a request.
const JsonField kGroupFields[] = {
    jf_out(JF_ANY_INT(PeoplecntGroupRecord, groupid, "groupid")),
    JF_ANY_INT(PeoplecntGroupRecord, enable, "enable"),
    JF_ANY_INT(PeoplecntGroupRecord, stays, "stays"),
    JF_ANY_INT(PeoplecntGroupRecord, liveview_auto_reset, "liveview_auto_reset"),
    JF_ANY_INT(PeoplecntGroupRecord, auto_day, "auto_day"),
    JF_ANY_INT(PeoplecntGroupRecord, liveview_font_size, "liveview_font_size"),
    JF_TEXT(PeoplecntGroupRecord, name, "name"),
    JF_TEXT(PeoplecntGroupRecord, auto_day_time, "auto_day_time"),
    JF_TEXT(PeoplecntGroupRecord, tri_channels, "tri_channels"),
    JF_TEXT(PeoplecntGroupRecord, liveview_green_tips, "liveview_green_tips"),
    JF_TEXT(PeoplecntGroupRecord, liveview_red_tips, "liveview_red_tips"),
};

// The event record's members, in the order the action object shows them
// first; "audioId" and "http_notification_interval" are set but shown
// elsewhere (the first) or not at all (the second).
const JsonField kActionFields[] = {
    JF_ANY_INT(PeoplecntEventRecord, tri_alarms, "triAlarms"),
    JF_ANY_INT(PeoplecntEventRecord, interval, "interval"),
    JF_ANY_INT(PeoplecntEventRecord, email_interval, "email_interval"),
    JF_ANY_INT(PeoplecntEventRecord, email_pic_enable, "email_pic_enable"),
    JF_TEXT(PeoplecntEventRecord, tri_channels_pic, "tri_channels_pic"),
    JF_ANY_INT(PeoplecntEventRecord, ptz_interval, "ptz_interval"),
    JF_ANY_INT(PeoplecntEventRecord, alarmout_interval, "alarmout_interval"),
    JF_ANY_INT(PeoplecntEventRecord, white_interval, "white_interval"),
    jf_in(JF_ANY_INT(PeoplecntEventRecord, audio_id, "audioId")),
    jf_in(JF_ANY_INT(PeoplecntEventRecord, http_notification_interval, "http_notification_interval")),
};

// The group's action object; nullptr when its event record cannot be read.
json_object *action_object(int32_t group, bool with_ptz)
{
    PeoplecntEventRecord ev;
    if (read_peoplecnt_event(CONFIG_DB_PATH, &ev, group) != 0)
        return nullptr;
    json_object *o = json_object_new_object();
    cgi_json_add_int(o, "chnid", group);
    cgi_fields_answer(o, kActionFields, &ev);
    json_object_object_add(o, "effective", event_schedule_json(kPcntEffective, group));
    json_object_object_add(o, "audible", event_schedule_json(kPcntAudible, group));
    json_object_object_add(o, "email", event_schedule_json(kPcntEmail, group));
    json_object_object_add(o, "ptz", event_schedule_json(kPcntPtz, group));
    json_object_object_add(o, "triChnAlarms", get_event_chn_alarmout_object(ev.tri_chn_alarms[0], ev.tri_chn_alarms[1]));
    json_object_object_add(o, "white", event_schedule_json(kPcntWhite, group));
    json_object_object_add(o, "whiteInfo", get_pcnt_white_params_json_object(group));
    cgi_json_add_int(o, "audioId", ev.audio_id);
    json_object_object_add(o, "audioIdMask", json_object_new_int64(get_audio_file_id_mask()));
    if (with_ptz)
        json_object_object_add(o, "ptzParams", get_ptz_params_json_object(PCNT_PTZ_KIND, group));
    return o;
}

// The group number of a request: "groupid", 0 to 3.
bool request_group(json_object *obj, int32_t *group)
{
    return obj && cgi_json_key(obj, "groupid", 0, QXDB_PEOPLECNT_GROUPS - 1, group);
}

// Stores the action members of the request for the group: 0, or -1 when
// the store failed. Call inside a store batch.
int save_actions(int32_t group, json_object *obj)
{
    if (event_save_schedules(kPcntSaveSchedules, obj, group) < 0)
        return -1;
    PeoplecntEventRecord ev;
    if (read_peoplecnt_event(CONFIG_DB_PATH, &ev, group) != 0)
        return -1;
    WhiteLedParams white;
    if (get_pcnt_white_params_by_json(group, &white, obj, "whiteInfo") == 0 &&
        write_peoplecnt_wled_params_all(CONFIG_DB_PATH, group, &white) != 0)
        return -1;
    if (event_save_http(group, obj, "httpParams", kPcntHttpParams) < 0)
        return -1;

    int fields = event_apply_alarmouts(group, obj, "triChnAlarms", ev.tri_chn_alarms[0], ev.tri_chn_alarms[1]);
    int applied = cgi_fields_apply(obj, kActionFields, &ev);
    fields += applied > 0 ? applied : 0;
    int ptz = set_ptz_params_by_json(group, PCNT_PTZ_KIND, cgi_json_member(obj, "ptzParams", json_type_array));
    if (ptz < 0)
        return -1;
    if ((fields > 0 || ptz > 0) && write_peoplecnt_event(CONFIG_DB_PATH, &ev) != 0)
        return -1;
    return 0;
}

// A reset of one group's counter: the group is checked, then the daemon
// does the work and answers {"res"}.
void reset_group(const char *req, int32_t code)
{
    CgiJsonRequest j(req);
    int32_t group = 0;
    if (!request_group(j.obj, &group)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    cgi_query(on_camera_ipc_callback, code, &group, sizeof group, CGI_JSON);
}

} // namespace


void on_cgi_get_peoplecnt_settings(const char *req)
{
    // An absent text lists the groups alone; one that does not parse is refused.
    int action = 0;
    if (req && *req) {
        CgiJsonRequest j(req);
        if (!j.obj) {
            cgi_error_to_webserver(CGI_JSON);
            return;
        }
        on_cgi_get_int_from_json(j.obj, "action", &action);
    }
    PeoplecntGroupRecord groups[QXDB_PEOPLECNT_GROUPS];
    if (read_peoplecnt_settings(CONFIG_DB_PATH, groups, QXDB_PEOPLECNT_GROUPS) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *list = json_object_new_array();
    for (int32_t i = 0; i < QXDB_PEOPLECNT_GROUPS; i++) {
        json_object *g = json_object_new_object();
        cgi_fields_answer(g, kGroupFields, &groups[i]);
        if (action != 0) {
            json_object *dialog = action_object(i, true);
            if (!dialog) {
                json_object_put(g);
                json_object_put(list);
                cgi_error_to_webserver(CGI_JSON);
                return;
            }
            json_object_object_add(g, "dialog", dialog);
        }
        json_object_array_add(list, g);
    }
    cgi_writeback_member("groups", list);
}

void on_cgi_set_peoplecnt_settings(const char *req)
{
    CgiJsonRequest j(req);
    if (!j.obj) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    PeoplecntGroupRecord groups[QXDB_PEOPLECNT_GROUPS];
    if (read_peoplecnt_settings(CONFIG_DB_PATH, groups, QXDB_PEOPLECNT_GROUPS) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    // Element i is group i; elements past the fourth have no group.
    json_object *list = cgi_json_member(j.obj, "groups", json_type_array);
    size_t n = list ? json_object_array_length(list) : 0;
    for (size_t i = 0; i < n && i < static_cast<size_t>(QXDB_PEOPLECNT_GROUPS); i++) {
        json_object *item = json_object_array_get_idx(list, i);
        if (item && json_object_is_type(item, json_type_object))
            cgi_fields_apply(item, kGroupFields, &groups[i]);
    }
    if (write_peoplecnt_settings(CONFIG_DB_PATH, groups, QXDB_PEOPLECNT_GROUPS) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    int32_t zero = 0;
    cgi_query(on_camera_ipc_callback, PCNT_REQ_SETTINGS, &zero, sizeof zero, CGI_JSON);
}

void on_cgi_get_peoplecnt_action(const char *req)
{
    CgiJsonRequest j(req);
    int32_t group = 0;
    json_object *o = request_group(j.obj, &group) ? action_object(group, false) : nullptr;
    if (!o) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    cgi_writeback_json(o);
}

void on_cgi_set_peoplecnt_action(const char *req)
{
    CgiJsonRequest j(req);
    int32_t group = 0;
    if (!request_group(j.obj, &group)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    // All of the group's tables change together or not at all, and the
    // daemon hears of nothing the store did not take.
    qxdb::Batch batch(CONFIG_DB_PATH);
    if (!batch.ok() || save_actions(group, j.obj) != 0 || !batch.commit()) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    int32_t payload[2] = {group, -1};
    cgi_query(on_camera_ipc_callback, PCNT_REQ_ACTION, payload, sizeof payload, CGI_JSON);
}

void on_cgi_set_peoplecnt_db_reset(const char *req)
{
    reset_group(req, PCNT_REQ_DB_RESET);
}

void on_cgi_set_peoplecnt_liveview_reset(const char *req)
{
    reset_group(req, PCNT_REQ_LIVEVIEW_RESET);
}
