// PTZ control: route handlers, reply functions and the records the PTZ
// pages exchange with the core daemon. Private to webcgi/ptz.
#pragma once

#include <cstdint>

#include <json-c/json.h>

#include "nvr_records.h"
#include "web_utils/ipc_param.h"
#include "outside/qxdb.h"
#include "outside/qxsocket.h"

// Daemon requests of the PTZ pages.
enum {
    PTZ_REQ_MOVE = 1251,          // PtzCmdRecord: move or lens command
    PTZ_REQ_PORT_CHANGED = 1252,  // int32 channel: serial port settings changed
    PTZ_REQ_PRESET = 1253,        // PtzCmdRecord: preset operation
    PTZ_REQ_PATTERN = 1254,       // PtzCmdRecord: pattern command
    PTZ_REQ_TOUR_CLEAR = 1257,    // PtzTourCmdRecord
    PTZ_REQ_TOUR_RUN = 1260,      // PtzTourCmdRecord
    PTZ_REQ_TOUR_STOP = 1261,     // PtzTourCmdRecord
    PTZ_REQ_SUPPORT = 1262,       // int32 channel, reply 6262
    PTZ_REQ_TOUR_SET = 1264,      // PtzTourSetRecord
    PTZ_REQ_INFO = 1265,          // int32 channel, reply 6265
    PTZ_REQ_PRESET_CALL = 1266,   // int32 channel, int32 action
    PTZ_REQ_ZOOM = 1267,          // int32 camera, int32 zoom, int32 zoom speed
    PTZ_REQ_FISH_INFO = 1268,     // int32 channel, int32 stream, reply 6268
    PTZ_REQ_FISH_TOUR = 1269,     // PtzFishTourRecord
    PTZ_REQ_BASIC_GET = 1270,     // int32 channel, reply 6270
    PTZ_REQ_BASIC_SET = 1271,     // PtzBasicRecord, reply 6271
    PTZ_REQ_IPC_PARAM = 3226,     // IpcParamRecord, reply 8226
    PTZ_REQ_CONTROL = 3361,       // int32 channel, int32 control code, reply 8361
    PTZ_REQ_LED = 3363,           // int32 channel, reply 8363

    PTZ_REPLY_SUPPORT = 6262,
    PTZ_REPLY_INFO = 6265,
    PTZ_REPLY_FISH_INFO = 6268,
    PTZ_REPLY_BASIC_GET = 6270,
    PTZ_REPLY_BASIC_SET = 6271,
    PTZ_REPLY_IPC_PARAM = 8226,
    PTZ_REPLY_CONTROL = 8361,
    PTZ_REPLY_LED = 8363,
};

// Operation-log entries of the PTZ pages (main type 4).
enum { PTZ_LOG_SUB = 206, PTZ_LOG_MOVE = 900, PTZ_LOG_SET = 904 };

// PTZ action codes the pages treat specially.
enum { PTZ_ACTION_FOCUS_AUTO = 12, PTZ_ACTION_AUTO_FOCUS_MOVE = 21, PTZ_ACTION_PRESET_SET = 22 };

constexpr int PTZ_PRESETS = 300;   // preset numbers 0-300 are accepted, 300 are reported
constexpr int PTZ_PATTERNS = 4;
constexpr int PTZ_STATE_ROWS = 5;

// PTZ command (requests 1251, 1253, 1254).
struct PtzCmdRecord {
    int32_t chnid;
    int32_t action;
    int32_t preset_id;      // the pattern number for 1254
    int32_t pan_speed;
    int32_t tilt_speed;
    int32_t zoom_speed;
    int32_t focus_speed;
    int32_t reserved;
    char name[32];          // preset name, at most 30 characters
    int32_t fisheye_type;
    int32_t stream_id;
};
RECORD_SIZE(PtzCmdRecord, 72);
RECORD_OFFSET(PtzCmdRecord, action, 4);
RECORD_OFFSET(PtzCmdRecord, preset_id, 8);
RECORD_OFFSET(PtzCmdRecord, pan_speed, 12);
RECORD_OFFSET(PtzCmdRecord, tilt_speed, 16);
RECORD_OFFSET(PtzCmdRecord, zoom_speed, 20);
RECORD_OFFSET(PtzCmdRecord, focus_speed, 24);
RECORD_OFFSET(PtzCmdRecord, name, 32);
RECORD_OFFSET(PtzCmdRecord, fisheye_type, 64);
RECORD_OFFSET(PtzCmdRecord, stream_id, 68);

// A tour as the cameras keep it: all preset ids, then all dwell times,
// then all speeds (PTZ info reply and fisheye tour request).
struct PtzPlanarTour {
    int32_t preset[PTZ_TOUR_ENTRIES];
    int32_t time[PTZ_TOUR_ENTRIES];
    int32_t speed[PTZ_TOUR_ENTRIES];
};
RECORD_SIZE(PtzPlanarTour, 576);
RECORD_OFFSET(PtzPlanarTour, time, 192);
RECORD_OFFSET(PtzPlanarTour, speed, 384);

struct PtzPresetInfo {
    int32_t enable;
    char name[32];
};
RECORD_SIZE(PtzPresetInfo, 36);

// PTZ information of a camera or a fisheye view (replies 6265, 6268).
struct PtzInfoRecord {
    PtzPresetInfo preset[PTZ_PRESETS];
    PtzPlanarTour tour[PTZ_TOURS];
    int32_t pattern_enable[PTZ_PATTERNS];
    int32_t tour_status[PTZ_STATE_ROWS][PTZ_TOURS];
    int32_t autoscan_status[PTZ_STATE_ROWS];
};
RECORD_SIZE(PtzInfoRecord, 15604);
RECORD_OFFSET(PtzInfoRecord, tour, 10800);
RECORD_OFFSET(PtzInfoRecord, pattern_enable, 15408);
RECORD_OFFSET(PtzInfoRecord, tour_status, 15424);
RECORD_OFFSET(PtzInfoRecord, autoscan_status, 15584);

// PTZ basic settings (request 1271, reply 6270).
struct PtzBasicRecord {
    int32_t status;
    int32_t chn_id;
    int32_t zoom_status;
    int32_t pan_tilt_status;
    int32_t preset_status;
    int32_t patrol_status;
    int32_t pattern_status;
    int32_t auto_scan_status;
    int32_t preset_freezing;
    int32_t preset_speed;
    int32_t manual_speed;
    int32_t patrol_recovering;
    int32_t patrol_recovery_time;
    int32_t focus_mode;
    int32_t min_focus_distance;
    int32_t resume_time;
    int32_t fan_working_mode;
    char channel_mask[65];     // request only
    uint8_t reserved[3];
};
RECORD_SIZE(PtzBasicRecord, 136);
RECORD_OFFSET(PtzBasicRecord, chn_id, 4);
RECORD_OFFSET(PtzBasicRecord, zoom_status, 8);
RECORD_OFFSET(PtzBasicRecord, fan_working_mode, 64);
RECORD_OFFSET(PtzBasicRecord, channel_mask, 68);

// Tour set (request 1264): the entries side by side, as stored.
struct PtzTourSetRecord {
    int32_t chnid;
    int32_t tour;            // 1-8
    int32_t rows;
    PtzTourEntry entry[PTZ_TOUR_ENTRIES];   // rows from `rows` on are zero
};
RECORD_SIZE(PtzTourSetRecord, 588);
RECORD_OFFSET(PtzTourSetRecord, tour, 4);
RECORD_OFFSET(PtzTourSetRecord, rows, 8);
RECORD_OFFSET(PtzTourSetRecord, entry, 12);

// Fisheye tour (request 1269): all 8 tours in the cameras' layout, only the
// given one filled.
struct PtzFishTourRecord {
    int32_t chnid;
    int32_t stream_id;
    int32_t tour_index;      // tour number - 1
    PtzPlanarTour tour[PTZ_TOURS];
};
RECORD_SIZE(PtzFishTourRecord, 4620);
RECORD_OFFSET(PtzFishTourRecord, stream_id, 4);
RECORD_OFFSET(PtzFishTourRecord, tour_index, 8);
RECORD_OFFSET(PtzFishTourRecord, tour, 12);

// Tour clear, run and stop (requests 1257, 1260, 1261).
struct PtzTourCmdRecord {
    int32_t chnid;
    int32_t tour;
    uint8_t reserved[16];
    int32_t fisheye_type;
    int32_t stream_id;
};
RECORD_SIZE(PtzTourCmdRecord, 32);
RECORD_OFFSET(PtzTourCmdRecord, tour, 4);
RECORD_OFFSET(PtzTourCmdRecord, reserved, 8);
RECORD_OFFSET(PtzTourCmdRecord, fisheye_type, 24);
RECORD_OFFSET(PtzTourCmdRecord, stream_id, 28);

// Small requests and replies.
struct PtzChannelPair {      // 1266 {channel, action}, 1268 {channel, stream}, 3361 {channel, code}
    int32_t chnid;
    int32_t value;
};
RECORD_SIZE(PtzChannelPair, 8);

struct PtzZoomRecord {       // 1267
    int32_t cam_id;
    int32_t zoom;
    int32_t zoom_speed;
};
RECORD_SIZE(PtzZoomRecord, 12);

struct PtzLedRecord {        // reply 8363
    int32_t chnid;
    int32_t status;
};
RECORD_SIZE(PtzLedRecord, 8);

// The module's reply callback: every daemon request of the module names it.
void on_ptz_ipc_callback(int32_t unused, const QxMsgHead *head, const void *payload);

// ---- Helpers shared by the PTZ handler files (ptz_common.cpp) ----------------

// A channel member: a whole number (or a text holding one) within lo..hi.
bool ptz_json_channel(json_object *obj, const char *key, int32_t lo, int32_t hi, int32_t *chn);
// An integer member as json-c converts it, 0 when absent.
int32_t ptz_json_int(json_object *obj, const char *key);
// Number of camera channels of the recorder ("max_cameras", at most 64).
int32_t ptz_max_cameras();
// The camera's speed text of a page speed: speed - 1, or "1" below 1.
void ptz_camera_speed(int32_t speed, char (&text)[128]);
// Sets one web parameter of a channel's camera (3226) and waits for the
// camera. True when it answered; otherwise the text error answer is written.
bool ptz_set_camera_param(int32_t chn, const char *key, const char *value);
// Operation-log entry of a PTZ page for a zero-based channel.
void ptz_log(int32_t param, int32_t chn);

// ---- Routes -------------------------------------------------------------------
void on_send_ptz_cmd(const char *req);          // /5000
void on_preset_op(const char *req);             // /5001
void on_get_ptzport_info(const char *req);      // /6050
void on_set_ptzport_info(const char *req);      // /6051
void on_get_ptzsupport_info(const char *req);   // /6052
void on_get_ptz_speed(const char *req);         // /6053
void on_set_ptz_speed(const char *req);         // /6054
void on_set_fish_ptz_tour_set(const char *req); // /6056
void on_set_ptz_tour_set(const char *req);      // /6055
void on_set_ptz_tour_clear(const char *req);    // /6057
void on_set_ptz_tour_run(const char *req);      // /5002
void on_set_ptz_tour_stop(const char *req);     // /5003
void on_set_ptz_pattern(const char *req);       // /5004
void on_get_ptz_info(const char *req);          // /5005
void on_set_ptz_preset_call(const char *req);   // /5006
void on_set_ptz_zomm(const char *req);          // /5007
void on_set_ipc_speed(const char *req);         // /5008
void on_cgi_set_ptz_control(const char *req);   // /5009
void on_cgi_get_led_status(const char *req);    // /5010
void on_cgi_get_ptz_basic(const char *req);     // /5011
void on_cgi_set_ptz_basic(const char *req);     // /5012

// ---- Reply functions ------------------------------------------------------------
void on_get_ptzsupport_info_cb(int count, const void *payload);   // 6262
void on_get_ptz_info_cb(int count, const void *payload);          // 6265, 6268
void on_cgi_get_ptz_basic_cb(int count, const void *payload);     // 6270
void on_set_ipc_param_cb(int count, const void *payload);         // 8226
void on_cgi_set_ptz_control_cb(int count, const void *payload);   // 8361
void on_cgi_get_led_status_cb(int count, const void *payload);    // 8363
