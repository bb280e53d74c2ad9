// Motion detection: reading the settings, the basic settings and triggers,
// and the camera's motion map.
#include <climits>
#include <cstring>

#include "OnVideo/motion.h"
#include "OnVideo/video.h"
#include "outside/qxdb.h"
#include "web_utils/query_route.h"
#include "web_utils/event_codecs.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// "/6012": every member is required (check_movedetect_info); the key
// "camId" is checked by the set sequence.
const JsonField kBasicFields[] = {
    jf_required(JF_INT(MotionRecord, enable, "enable", 0, 2)),
    jf_required(JF_INT(MotionRecord, sensitivity, "sensitivity", 0, INT32_MAX)),
    jf_required(JF_CHANNELS(MotionRecord, tri_channels, tri_channel_mask, "triChannels")),
    jf_required(JF_INT(MotionRecord, tri_alarms, "triAlarms", 0, INT32_MAX)),
    jf_required(JF_INT(MotionRecord, interval, "interval", 0, INT32_MAX)),
    jf_required(JF_TEXT(MotionRecord, motion_table, "motionTable")),
    jf_required(JF_ANY_INT(MotionRecord, enable_qx, "enableQX")),
};

// "/6113" and "/6114": whichever members are present.
const JsonField kEnableFields[] = {
    JF_ANY_INT(MotionRecord, sensitivity, "sensitivity"),
    JF_ANY_INT(MotionRecord, enable_qx, "enableQX"),
    JF_ANY_INT(MotionRecord, enable, "enable"),
    JF_ANY_INT(MotionRecord, tri_alarms, "triAlarms"),
    JF_ANY_INT(MotionRecord, interval, "interval"),
};
const JsonField kTriggerFields[] = {
    JF_ANY_INT(MotionRecord, sensitivity, "sensitivity"),
    JF_CHANNELS(MotionRecord, tri_channels, tri_channel_mask, "triChannels"),
    JF_ANY_INT(MotionRecord, tri_alarms, "triAlarms"),
    JF_ANY_INT(MotionRecord, interval, "interval"),
    JF_ANY_INT(MotionRecord, enable_qx, "enableQX"),
};

// "/6119": "type" 1 takes the channel string, 2 the alarm outputs.
const JsonField kOtherChannels[] = {JF_CHANNELS(MotionRecord, tri_channels, tri_channel_mask, "triChannels")};
const JsonField kOtherAlarms[] = {JF_ANY_INT(MotionRecord, tri_alarms, "triAlarms")};

// "/6010": the record's members before the schedules, in answer order.
const JsonField kInfoFields[] = {
    JF_ANY_INT(MotionRecord, chnid, "chnid"),
    JF_ANY_INT(MotionRecord, enable, "enable"),
    JF_ANY_INT(MotionRecord, sensitivity, "sensitivity"),
    JF_TEXT(MotionRecord, tri_channels, "triChannels"),
    JF_ANY_INT(MotionRecord, tri_alarms, "triAlarms"),
    JF_ANY_INT(MotionRecord, interval, "interval"),
    JF_ANY_INT(MotionRecord, enable_qx, "enableQX"),
    JF_TEXT(MotionRecord, motion_table, "motionTable"),
    JF_ANY_INT(MotionRecord, email_enable, "email_enable"),
    JF_ANY_INT(MotionRecord, email_interval, "email_interval"),
    JF_ANY_INT(MotionRecord, email_pic_enable, "email_pic_enable"),
    JF_TEXT(MotionRecord, tri_channels_pic, "tri_channels_pic"),
    JF_ANY_INT(MotionRecord, ptz_interval, "ptz_interval"),
    JF_ANY_INT(MotionRecord, alarmout_interval, "alarmout_interval"),
    JF_ANY_INT(MotionRecord, http_notification_interval, "http_notification_interval"),
};

// Notices and log of "/6012", once the record is stored.
void tell_movedetect(json_object *, int32_t chn, const MotionRecord &m)
{
    event_notify_channel(REQ_MOTION_CHANGED, chn);
    CamMotionRecord cam;
    memset(&cam, 0, sizeof cam);
    copy_text(cam.map, m.motion_table);
    cam.sensitivity = m.sensitivity;
    cam.chnid = chn;
    cgi_notify(REQ_CAM_MOTION_SET, &cam, sizeof cam);
    motion_send_camera_mode(chn, m.enable_qx);
    motion_log(chn);
}

const RecordRoute<MotionRecord> kSetMovedetect = {
    "camId", 0, EVENT_MAX_CHANNEL, read_motion, write_motion, JF_ROWS(kBasicFields), kSetAnswersText, nullptr,
    tell_movedetect};

// The stored channel of "/6113" and "/6114": 0 <= camId < number of stored
// motion records, then that channel's record. False and answered when the
// request names no stored channel (nothing) or the store fails ("CGI ERROR").
bool stored_channel(json_object *obj, int32_t *chn, MotionRecord *rec)
{
    int32_t id = 0;
    if (!obj || !event_json_channel(obj, "camId", &id))
        return false;
    static MotionRecord all[QXDB_MAX_CHANNELS];
    int32_t count = 0;
    if (!cgi_store_ok(read_motions(CONFIG_DB_PATH, all, &count), kSetAnswersText))
        return false;
    if (id >= count)
        return false;
    *chn = id;
    return cgi_store_ok(read_motion(CONFIG_DB_PATH, rec, id), kSetAnswersText);
}

// Applies a field table to the stored channel of the request and writes it.
// False and answered when refused or when the store fails.
template <int N>
bool store_stored_channel(json_object *obj, const JsonField (&fields)[N], int32_t *chn, MotionRecord *m)
{
    if (!stored_channel(obj, chn, m))
        return false;
    if (cgi_fields_apply(obj, fields, m) < 0)
        return false;
    return cgi_store_ok(write_motion(CONFIG_DB_PATH, m), kSetAnswersText);
}

// "/6113" and "/6114": the table applied to the stored channel and written,
// the notice, then the route's own step; "CGI ERROR" when that step's
// store fails, else "OK".
template <int N>
void set_stored_channel(const char *req, const JsonField (&fields)[N],
                        bool (*then)(json_object *req, int32_t chn, const MotionRecord &m))
{
    CgiJsonRequest j(req);
    int32_t chn = 0;
    MotionRecord m;
    if (!store_stored_channel(j.obj, fields, &chn, &m))
        return;
    event_notify_channel(REQ_MOTION_CHANGED, chn);
    if (!then(j.obj, chn, m)) {
        cgi_set_failed(kSetAnswersText);
        return;
    }
    cgi_set_done(kSetAnswersText);
}

// "/6113": the plain schedule, then the camera's motion mode.
bool save_basic_schedule(json_object *req, int32_t chn, const MotionRecord &m)
{
    if (event_save_schedule(kMotionPlain, req, "schedule", chn) < 0)
        return false;
    event_notify_channel(REQ_MOTION_CHANGED, chn);
    motion_send_camera_mode(chn, m.enable_qx);
    return true;
}

// "/6114": the operation log.
bool log_trigger(json_object *, int32_t chn, const MotionRecord &)
{
    motion_log(chn);
    return true;
}

} // namespace

void on_get_movedetect_info(const char *req)
{
    CgiJsonRequest j(req);
    int32_t chn = 0;
    MotionRecord m;
    if (!j.obj || !event_json_channel(j.obj, "chnid", &chn) || !motion_read(chn, &m)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *o = json_object_new_object();
    cgi_fields_answer(o, kInfoFields, &m);
    event_answer_actions(o, kMotionCopyTables, chn, {m.tri_chn_alarms, m.audio_id, &m.white_interval, true});
    cgi_writeback_json(o);
}

void on_set_movedetect_info(const char *req)
{
    cgi_set_record(req, kSetMovedetect);
}

void on_set_motion_basic(const char *req)
{
    set_stored_channel(req, kEnableFields, save_basic_schedule);
}

void on_set_motion_trigger(const char *req)
{
    set_stored_channel(req, kTriggerFields, log_trigger);
}

namespace {

bool apply_others(json_object *req, int32_t, MotionRecord *m)
{
    int type = 0;
    on_cgi_get_int_from_json(req, "type", &type);
    if (type == 1)
        cgi_fields_apply(req, kOtherChannels, m);
    else if (type == 2)
        cgi_fields_apply(req, kOtherAlarms, m);
    return true;
}

void tell_others(json_object *, int32_t chn, const MotionRecord &)
{
    event_notify_channel(REQ_MOTION_CHANGED, chn);
    motion_log(chn);
}

// A request without a channel is answered with the text error.
constexpr SetAnswers kOthersAnswers = {CGI_TEXT, CGI_TEXT, nullptr, "OK"};
const RecordRoute<MotionRecord> kSetOthers = {"camId", 0, EVENT_MAX_CHANNEL, read_motion, write_motion, nullptr, 0,
                                              kOthersAnswers, apply_others, tell_others};

} // namespace

void on_set_move_others(const char *req)
{
    cgi_set_record(req, kSetOthers);
}

// ---- Camera motion map -------------------------------------------------------------

void on_get_motion_map(const char *req)
{
    cgi_ask_channel(req, on_video_ipc_callback, {"id", REQ_CAM_MOTION_GET, CGI_NO_ANSWER, CGI_TEXT});
}

const JsonField kMotionMapAnswer[] = {
    jf_out(JF_TEXT(CamMotionRecord, map, "map")),
    jf_out(JF_ANY_INT(CamMotionRecord, sensitivity, "sensitivity")),
    jf_out(JF_ANY_INT(CamMotionRecord, result, "result")),
    jf_out(JF_ANY_INT(CamMotionRecord, enable, "enable")),
    jf_out(JF_ANY_INT(CamMotionRecord, model_type, "modelType")),
    jf_out(JF_ANY_INT(CamMotionRecord, fish_display, "fishdisplay")),
    jf_out(JF_ANY_INT(CamMotionRecord, fish_transfer, "fishtransfer")),
    jf_out(JF_ANY_INT(CamMotionRecord, fish_install, "fishinstall")),
};

void on_get_motion_map_cb(int count, const void *payload)
{
    // A reply without a whole record is no answer: the handler's wait ends
    // with the error text.
    cgi_fields_reply(count, payload, JF_ROWS(kMotionMapAnswer), sizeof(CamMotionRecord), CGI_NO_ANSWER);
}
