// Point-of-sale connections: their settings and event actions, and the
// action object a POS connection and a face channel have in common.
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

// The table name passed through kPosKind to event_save_whiteled on write and to
// get_white_params_json_object on read, so both sides use the same table.
constexpr char kPosWhiteLedParams[] = "pos_whiteled_params";
constexpr char kPosHttpParams[] = "pos_http_notification_params";

// POS schedules are kept by connection and schedule kind.
enum { POS_EFFECTIVE = 0, POS_AUDIBLE = 1, POS_EMAIL = 2, POS_PTZ = 3, POS_WHITE = 4, POS_HTTP = 6 };

// Fixes the schedule kind at compile time so the function has the three-argument shape
// event_own_schedule expects, while read_pos_schedule takes the kind as a fourth argument; each
// Kind gives a distinct function.
template <int Kind>
int32_t pos_schedule_read(const char *path, ScheduleRecord *s, int32_t id)
{
    return read_pos_schedule(path, s, id, Kind);
}

// The write side of pos_schedule_read: each instantiation stores under one fixed kind.
template <int Kind>
int32_t pos_schedule_write(const char *path, const ScheduleRecord *s, int32_t id)
{
    return write_pos_schedule(path, s, id, Kind);
}

// Builds a POS schedule with a read and a write but no copy function (nullptr).
template <int Kind>
constexpr EventSchedule pos_schedule(const char *key)
{
    return event_own_schedule(key, pos_schedule_read<Kind>, pos_schedule_write<Kind>, nullptr);
}

const EventSchedule kPosEffective = pos_schedule<POS_EFFECTIVE>("effective");
const EventSchedule kPosAudible = pos_schedule<POS_AUDIBLE>("audible");
const EventSchedule kPosEmail = pos_schedule<POS_EMAIL>("email");
const EventSchedule kPosPtz = pos_schedule<POS_PTZ>("ptz");
const EventSchedule kPosWhite = pos_schedule<POS_WHITE>("white");
// Kind 6 under the key "httpSche"; pos_action_object answers it under the same key, so a page can
// send back what it was given.
const EventSchedule kPosHttp = pos_schedule<POS_HTTP>("httpSche");

// Every entry reaches event_save_schedules through kPosKind, so a request may rewrite any of the
// six, "effective" included.
const EventSchedule kPosSchedules[] = {kPosEffective, kPosAudible, kPosEmail, kPosPtz, kPosWhite, kPosHttp};

// The count is taken from the array, giving 6 now; adding a schedule to kPosSchedules updates it
// with no other edit.
const CamEventKind kPosKind = {kPosSchedules, static_cast<int>(sizeof kPosSchedules / sizeof kPosSchedules[0]),
                               kPosWhiteLedParams, kPosHttpParams, POS_PTZ_KIND, read_pos_event, write_pos_event};

// A connection's settings in record order; "id" is the key and only shown.
// The name is cut to 32 characters by hand (its field has room for more).
const JsonField kPosFields[] = {
    jf_out(JF_ANY_INT(PosSettingRecord, id, "id")),
    JF_ANY_INT(PosSettingRecord, enable, "enable"),
    jf_out(JF_TEXT(PosSettingRecord, name, "name")),
    JF_ANY_INT(PosSettingRecord, protocol, "protocol"),
    JF_ANY_INT(PosSettingRecord, connection_mode, "connectionMode"),
    JF_TEXT(PosSettingRecord, ip, "ip"),
    JF_ANY_INT(PosSettingRecord, liveview_display, "liveviewDisplay"),
    JF_ANY_INT(PosSettingRecord, display_channel, "displayChannel"),
    JF_ANY_INT(PosSettingRecord, start_x, "startX"),
    JF_ANY_INT(PosSettingRecord, start_y, "startY"),
    JF_ANY_INT(PosSettingRecord, area_width, "areaWidth"),
    JF_ANY_INT(PosSettingRecord, area_height, "areaHeight"),
    JF_ANY_INT(PosSettingRecord, character_encoding, "characterEncodeing"),
    JF_ANY_INT(PosSettingRecord, font_size, "fontSize"),
    JF_ANY_INT(PosSettingRecord, font_color, "fontColor"),
    JF_ANY_INT(PosSettingRecord, overlay_mode, "overlayMode"),
    JF_ANY_INT(PosSettingRecord, display_time, "displayTime"),
    JF_ANY_INT(PosSettingRecord, timeout, "timeout"),
    JF_TEXT(PosSettingRecord, privacy1, "privacy1"),
    JF_TEXT(PosSettingRecord, privacy2, "privacy2"),
    JF_TEXT(PosSettingRecord, privacy3, "privacy3"),
    JF_ANY_INT(PosSettingRecord, port, "port"),
};

// Members of an action object that go to the event record.
const JsonField kEventFields[] = {
    JF_CHANNELS(EventActionRecord, tri_channels, tri_channel_mask, "triChannels"),
    JF_ANY_INT(EventActionRecord, tri_alarms, "triAlarms"),
    JF_ANY_INT(EventActionRecord, interval, "interval"),
    JF_ANY_INT(EventActionRecord, audio_id, "audioId"),
    JF_ANY_INT(EventActionRecord, email_interval, "email_interval"),
    JF_ANY_INT(EventActionRecord, email_pic_enable, "email_pic_enable"),
    JF_TEXT(EventActionRecord, tri_channels_pic, "tri_channels_pic"),
    JF_ANY_INT(EventActionRecord, ptz_interval, "ptz_interval"),
    JF_ANY_INT(EventActionRecord, alarmout_interval, "alarmout_interval"),
    JF_ANY_INT(EventActionRecord, white_interval, "white_interval"),
    JF_ANY_INT(EventActionRecord, http_notification_interval, "http_notification_interval"),
};

// The action object of connection `id`; nullptr when its record cannot be read.
json_object *pos_action_object(int32_t id)
{
    // The event record is read before any JSON is allocated, so the nullptr return leaves nothing
    // to free.
    EventActionRecord ev;
    if (read_pos_event(CONFIG_DB_PATH, &ev, id) != 0)
        return nullptr;
    json_object *o = json_object_new_object();
    json_object_object_add(o, "effective", event_schedule_json(kPosEffective, id));
    json_object_object_add(o, "audible", event_schedule_json(kPosAudible, id));
    cgi_json_add_int(o, "interval", ev.interval);
    cgi_json_add_int(o, "audioId", ev.audio_id);
    json_object_object_add(o, "email", event_schedule_json(kPosEmail, id));
    cgi_json_add_int(o, "email_interval", ev.email_interval);
    cgi_json_add_int(o, "email_pic_enable", ev.email_pic_enable);
    cgi_json_add_text(o, "tri_channels_pic", ev.tri_channels_pic);
    json_object_object_add(o, "ptz", event_schedule_json(kPosPtz, id));
    cgi_json_add_int(o, "ptz_interval", ev.ptz_interval);
    // PTZ actions are looked up by POS_PTZ_KIND and the connection id, the same pair
    // cam_save_event_actions writes with.
    json_object_object_add(o, "ptzParams", get_ptz_params_json_object(POS_PTZ_KIND, id));
    json_object_object_add(o, "white", event_schedule_json(kPosWhite, id));
    json_object_object_add(o, "whiteInfo", get_white_params_json_object(id, kPosWhiteLedParams));
    cgi_json_add_int(o, "white_interval", ev.white_interval);
    json_object_object_add(o, "httpSche", event_schedule_json(kPosHttp, id));
    json_object_object_add(o, "httpParams", get_http_params_json_object(id, kPosHttpParams));
    cgi_json_add_int(o, "http_notification_interval", ev.http_notification_interval);
    cgi_json_add_int(o, "alarmout_interval", ev.alarmout_interval);
    cgi_json_add_int(o, "triAlarms", ev.tri_alarms);
    cgi_json_add_text(o, "triChannels", ev.tri_channels);
    // Both words of tri_chn_alarms feed one object, the form event_apply_alarmouts reads back on
    // save.
    json_object_object_add(o, "triChnAlarms", get_event_chn_alarmout_object(ev.tri_chn_alarms[0], ev.tri_chn_alarms[1]));
    return o;
}

// False for a null object as well as for an id outside 0 to QXDB_POS_CONNECTIONS - 1, so it is the
// one check for an unparsed request and a bad id.
bool request_pos_id(json_object *obj, int32_t *id)
{
    return obj && cgi_json_key(obj, "id", 0, QXDB_POS_CONNECTIONS - 1, id);
}

} // namespace

// Writes the side tables first, then reads the event record, edits that copy with the alarm
// outputs and fields, stores PTZ actions and writes the record last, even when the request changed
// none of its fields. A -1 at any step leaves the earlier writes for the caller's batch to drop.
int cam_save_event_actions(const CamEventKind &k, int32_t id, json_object *action)
{
    if (event_save_schedules(k.schedules, k.schedule_count, action, id) < 0 ||
        event_save_whiteled(id, action, "whiteInfo", k.whiteled_params) < 0 ||
        event_save_http(id, action, "httpParams", k.http_params) < 0)
        return -1;
    EventActionRecord ev;
    if (k.read(CONFIG_DB_PATH, &ev, id) != 0)
        return -1;
    // The alarm outputs are written into the record's copy before kEventFields applies the
    // remaining members onto the same copy.
    event_apply_alarmouts(id, action, "triChnAlarms", ev.tri_chn_alarms[0], ev.tri_chn_alarms[1]);
    cgi_fields_apply(action, kEventFields, &ev);
    // A missing "ptzParams" array is passed as null to set_ptz_params_by_json; only a negative
    // result fails the save.
    if (set_ptz_params_by_json(id, k.ptz_kind, cgi_json_member(action, "ptzParams", json_type_array)) < 0)
        return -1;
    return k.write(CONFIG_DB_PATH, &ev) == 0 ? 0 : -1;
}

void on_cgi_get_pos_info(const char *req)
{
    CgiJsonRequest j(req);
    int32_t id = 0;
    if (!request_pos_id(j.obj, &id)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    PosSettingRecord all[QXDB_POS_CONNECTIONS];
    json_object *action = nullptr;
    // The action object is built only after the settings were read, so when it fails the list has
    // not yet been allocated.
    if (read_pos_settings(CONFIG_DB_PATH, all, QXDB_POS_CONNECTIONS) != 0 || !(action = pos_action_object(id))) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *list = json_object_new_array();
    // Every connection's settings are answered, while the action object is only that of the
    // requested id.
    for (const PosSettingRecord &p : all) {
        json_object *o = json_object_new_object();
        cgi_fields_answer(o, kPosFields, &p);
        json_object_array_add(list, o);
    }
    json_object *o = json_object_new_object();
    json_object_object_add(o, "pos", list);
    json_object_object_add(o, "action", action);
    cgi_writeback_json(o);
}

void on_cgi_set_pos_info(const char *req)
{
    CgiJsonRequest j(req);
    int32_t id = 0;
    if (!request_pos_id(j.obj, &id)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    // The settings and the actions are stored together or not at all, and
    // the daemon hears of nothing the store did not take.
    qxdb::Batch batch(CONFIG_DB_PATH);
    PosSettingRecord pos;
    // Only the one record named by "id" is read and rewritten; the other connections stay as
    // stored.
    bool stored = batch.ok() && read_pos_setting(CONFIG_DB_PATH, &pos, id) == 0;
    if (stored) {
        // "id" and "name" are marked out-only in kPosFields, so this leaves both untouched; the
        // name is handled below.
        cgi_fields_apply(j.obj, kPosFields, &pos);
        // The buffer holds POS_NAME_MAX characters plus the terminator. When "name" is absent, the
        // read does not return 0, so pos.name keeps its stored value.
        char name[POS_NAME_MAX + 1];
        if (on_cgi_get_string_from_json(j.obj, "name", name, sizeof name) == 0)
            copy_text(pos.name, name);
        // "action" is optional: without it only the settings are written. The commit comes last,
        // so a failure in the actions or the settings write drops both.
        json_object *action = cgi_json_member(j.obj, "action", json_type_object);
        stored = (!action || cam_save_event_actions(kPosKind, id, action) == 0) &&
                 write_pos_setting(CONFIG_DB_PATH, &pos) == 0 && batch.commit();
    }
    if (!stored) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    // Runs only after a successful commit and sends the connection id alone.
    cgi_query(on_camera_ipc_callback, POS_REQ_SETTINGS, &id, sizeof id, CGI_JSON);
}
