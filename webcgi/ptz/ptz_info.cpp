// Reading what a PTZ camera holds: its presets, tours and patterns, its
// basic settings, its PTZ support and LED state, and raw control codes.
#include <climits>
#include <cstring>

#include "ptz/ptz.h"
#include "web_utils/common_replies.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/json_getters.h"
#include "web_utils/query_route.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// The last channel index: 63 for the 64 channels.
constexpr int32_t kMaxChannel = QXDB_MAX_CHANNELS - 1;

// The basic settings: "status" is answered only, "channelMask" only sent.
const JsonField kBasicFields[] = {
    jf_out(JF_ANY_INT(PtzBasicRecord, status, "status")),
    JF_ANY_INT(PtzBasicRecord, chn_id, "chnId"),
    JF_ANY_INT(PtzBasicRecord, zoom_status, "zoomStatus"),
    JF_ANY_INT(PtzBasicRecord, pan_tilt_status, "panTiltStatus"),
    JF_ANY_INT(PtzBasicRecord, preset_status, "presetStatus"),
    JF_ANY_INT(PtzBasicRecord, patrol_status, "patrolStatus"),
    JF_ANY_INT(PtzBasicRecord, pattern_status, "patternStatus"),
    JF_ANY_INT(PtzBasicRecord, auto_scan_status, "autoScanStatus"),
    JF_ANY_INT(PtzBasicRecord, preset_freezing, "presetFreezing"),
    JF_ANY_INT(PtzBasicRecord, preset_speed, "presetSpeed"),
    JF_ANY_INT(PtzBasicRecord, manual_speed, "manualSpeed"),
    JF_ANY_INT(PtzBasicRecord, patrol_recovering, "patrolRecovering"),
    JF_ANY_INT(PtzBasicRecord, patrol_recovery_time, "patrolRecoveryTime"),
    JF_ANY_INT(PtzBasicRecord, focus_mode, "focusMode"),
    JF_ANY_INT(PtzBasicRecord, min_focus_distance, "minFocusDistance"),
    JF_ANY_INT(PtzBasicRecord, resume_time, "resumeTime"),
    JF_ANY_INT(PtzBasicRecord, fan_working_mode, "fanWorkingMode"),
    jf_in(JF_TEXT(PtzBasicRecord, channel_mask, "channelMask")),
};

// Builds a JSON array of the first n values; the caller adds it to a parent object.
json_object *int_array(const int32_t *v, int n)
{
    json_object *a = json_object_new_array();
    for (int i = 0; i < n; i++)
        json_object_array_add(a, json_object_new_int(v[i]));
    return a;
}

// A tour's stops up to the first empty preset id.
json_object *tour_json(const PtzPlanarTour &t)
{
    json_object *a = json_object_new_array();
    // At most PTZ_TOUR_ENTRIES stops are taken, and a preset id of 0 or below ends the list, so
    // stops after a gap are not shown.
    for (int i = 0; i < PTZ_TOUR_ENTRIES && t.preset[i] > 0; i++) {
        json_object *e = json_object_new_object();
        cgi_json_add_int(e, "preset_id", t.preset[i]);
        cgi_json_add_int(e, "speed", t.speed[i]);
        cgi_json_add_int(e, "timeout", t.time[i]);
        json_object_array_add(a, e);
    }
    return a;
}

// "chnid" of the control-code and LED pages: the request must parse and
// name a channel 0-63, else the JSON error answer.
bool control_channel(json_object *obj, int32_t *chn)
{
    // A missing or unparsed body and a bad channel both get the JSON error answer, unlike the move
    // handlers, which stay silent.
    if (obj && ptz_json_channel(obj, "chnid", 0, kMaxChannel, chn))
        return true;
    cgi_error_to_webserver(CGI_JSON);
    return false;
}

} // namespace

void on_get_ptz_info(const char *req)
{
    CgiJsonRequest j(req);
    PtzChannelPair q = {0, 0};
    // A bad channel leaves the page without an answer.
    if (!j.obj || !ptz_json_channel(j.obj, "chn", 0, kMaxChannel, &q.chnid))
        return;
    // fisheyeType 0, or the member missing, sends just the channel id. Otherwise a channel/stream
    // pair goes as a fish query; both replies arrive at on_get_ptz_info_cb through the reply
    // table.
    if (ptz_json_int(j.obj, "fisheyeType") == 0) {
        cgi_query(on_ptz_ipc_callback, PTZ_REQ_INFO, &q.chnid, sizeof q.chnid, CGI_JSON);
        return;
    }
    q.value = ptz_json_int(j.obj, "streamId");
    cgi_query(on_ptz_ipc_callback, PTZ_REQ_FISH_INFO, &q, sizeof q, CGI_JSON);
}

void on_get_ptz_info_cb(int count, const void *payload)
{
    // A reply shorter than one record holds no information to show.
    if (count < 1 || !payload) {
        cgi_writeback_member("status", json_object_new_string("Error"));
        return;
    }
    // The record is static, so this large reply is kept out of the stack frame; it is overwritten
    // on each reply.
    static PtzInfoRecord info;
    memcpy(&info, payload, sizeof info);
    json_object *o = json_object_new_object();
    json_object_object_add(o, "status", json_object_new_string("OK"));
    json_object *presets = json_object_new_array();
    for (const PtzPresetInfo &p : info.preset) {
        json_object *e = json_object_new_object();
        cgi_json_add_int(e, "enable", p.enable);
        cgi_json_add_text(e, "name", p.name);
        json_object_array_add(presets, e);
    }
    json_object_object_add(o, "PRESET", presets);
    json_object *tours = json_object_new_array();
    for (const PtzPlanarTour &t : info.tour)
        json_object_array_add(tours, tour_json(t));
    json_object_object_add(o, "TOUR", tours);
    json_object *patterns = json_object_new_array();
    for (int32_t enable : info.pattern_enable) {
        json_object *e = json_object_new_object();
        cgi_json_add_int(e, "enable", enable);
        json_object_array_add(patterns, e);
    }
    json_object_object_add(o, "PATTERN", patterns);
    // autoscan_status has PTZ_STATE_ROWS values, and tour_status is one array of PTZ_TOURS values
    // per row.
    json_object_object_add(o, "autoscan_status", int_array(info.autoscan_status, PTZ_STATE_ROWS));
    json_object *states = json_object_new_array();
    for (const auto &row : info.tour_status)
        json_object_array_add(states, int_array(row, PTZ_TOURS));
    json_object_object_add(o, "tour_status", states);
    cgi_writeback_json(o);
}

void on_get_ptzsupport_info(const char *req)
{
    cgi_ask_channel(req, on_ptz_ipc_callback, {"camId", PTZ_REQ_SUPPORT, CGI_NO_ANSWER, CGI_TEXT});
}

void on_get_ptzsupport_info_cb(int count, const void *payload)
{
    int32_t support = 0;
    // Any support value other than -1 is answered as "0". A reply without a status writes nothing.
    if (cgi_reply_status(count, payload, &support))
        cgi_writeback_webserver(CGI_TEXT, support == -1 ? "-1" : "0");
}

void on_cgi_set_ptz_control(const char *req)
{
    CgiJsonRequest j(req);
    PtzChannelPair ctl = {0, 0};
    if (!control_channel(j.obj, &ctl.chnid))
        return;
    ctl.value = ptz_json_int(j.obj, "ptzCmd");
    // The answer {"res": value} is written by on_cgi_set_ptz_control_cb when the camera replies.
    cgi_query(on_ptz_ipc_callback, PTZ_REQ_CONTROL, &ctl, sizeof ctl, CGI_JSON);
    // The code went to the camera whether or not its answer came back.
    ptz_log(PTZ_LOG_SET, ctl.chnid);
}

void on_cgi_set_ptz_control_cb(int count, const void *payload)
{
    int32_t res = 0;
    if (!cgi_reply_status(count, payload, &res))
        return;
    cgi_writeback_int("res", res);
}

void on_cgi_get_led_status(const char *req)
{
    cgi_ask_channel(req, on_ptz_ipc_callback, {"chnid", PTZ_REQ_LED, CGI_JSON, CGI_JSON});
}

// Both members are answer-only, so the LED page reads back the channel and its status.
const JsonField kLedStatusAnswer[] = {
    jf_out(JF_ANY_INT(PtzLedRecord, chnid, "chnid")),
    jf_out(JF_ANY_INT(PtzLedRecord, status, "status")),
};

void on_cgi_get_led_status_cb(int count, const void *payload)
{
    // The reply is mapped through kLedStatusAnswer, with PtzLedRecord as the record size.
    cgi_fields_reply(count, payload, JF_ROWS(kLedStatusAnswer), sizeof(PtzLedRecord), CGI_NO_ANSWER);
}

void on_cgi_get_ptz_basic(const char *req)
{
    cgi_ask_channel(req, on_ptz_ipc_callback, {"chnId", PTZ_REQ_BASIC_GET, CGI_JSON, CGI_JSON});
}

void on_cgi_get_ptz_basic_cb(int count, const void *payload)
{
    // The basic reply is mapped through kBasicFields, so "channelMask" is left out of the answer
    // and "status" is included.
    cgi_fields_reply(count, payload, JF_ROWS(kBasicFields), sizeof(PtzBasicRecord), CGI_NO_ANSWER);
}

void on_cgi_set_ptz_basic(const char *req)
{
    CgiJsonRequest j(req);
    PtzBasicRecord basic;
    // Zeroed so the fields the request omits go to the camera as 0.
    memset(&basic, 0, sizeof basic);
    // The field table takes every member except "status", which is answer-only; "channelMask" is
    // read here as text.
    if (!j.obj || !ptz_json_channel(j.obj, "chnId", 0, kMaxChannel, &basic.chn_id) ||
        cgi_fields_apply(j.obj, kBasicFields, &basic) < 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    // The camera's result is answered by on_cgi_common_json_cb, per the reply table.
    cgi_query(on_ptz_ipc_callback, PTZ_REQ_BASIC_SET, &basic, sizeof basic, CGI_JSON);
}
