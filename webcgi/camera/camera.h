// Camera channels: handlers, reply functions and the records they exchange
// with the core daemon. Private to the camera module.
#pragma once

#include <cstdint>

#include <json-c/json.h>

#include "nvr_records.h"
#include "outside/qxdb_records.h"
#include "outside/qxsocket.h"
#include "web_utils/json_getters.h"

// Daemon requests of the camera pages.
enum {
    CAM_REQ_BOUND = 1201,       // a camera was bound to the channel
    CAM_REQ_CLEARED = 1202,     // the channel was cleared
    CAM_REQ_CHANGED = 1203,     // the channel's camera settings changed
    CAM_REQ_POE_BIND = 1206,    // PoE binding notice (channel, flag)
    CAM_REQ_LIST = 3201,        // live camera list, answered by 8201
    CAM_REQ_TEST = 3202,        // connection test, answered by 8202
    CAM_REQ_TEST_LOGIN = 3227,  // connection test with a managing port of 80 or more, 8227
    CAM_REQ_SEARCH = 3200,      // search the networks for cameras of a protocol, 8200
    CAM_REQ_NET_CHANGE = 3205,  // change one found camera's address, 8205
    CAM_REQ_NET_BATCH = 3229,   // change one camera of a batch (no wait)
    CAM_REQ_NET_RESULTS = 3230, // results of the batch changes, 8230
    CAM_REQ_STREAM_SET = 3203,  // stream settings of one or more channels, 8203
    CAM_REQ_STREAM_GET = 3204,  // stream capabilities and settings of a channel, 8204
    CAM_REQ_EVENT_STREAM_GET = 1217, // event stream of a channel, 6217
    CAM_REQ_EVENT_STREAM_SET = 1218, // event stream of a channel, 6218
};

// Operation-log entries of camera changes.
enum {
    CAM_LOG_SUB_EDIT = 204,
    CAM_LOG_SUB_ADD = 210,
    CAM_LOG_SUB_DELETE = 211,
    CAM_LOG_ADD = 901,
    CAM_LOG_DELETE = 902,
    CAM_LOG_EDIT = 903,
    CAM_LOG_DETAIL_KIND = 111,
};

// One channel's live state as the daemon reports it (reply 8201).
struct CameraStatusRecord {
    int32_t id;
    int32_t manage_port;
    int32_t protocol;
    int32_t state;
    int32_t main_rtsp_port;
    char ip_addr[32];
    char vendor[192];
    char sn[128];
    char fw_version[64];
    char mac[48];
    char model[324];
    int32_t poechannel;
    int32_t physicalport;
    int32_t alarmin;
    int32_t alarmout;
    int32_t white_led;
    int32_t led_alarm;
    int32_t led_manual;
    int32_t minorid;
    int32_t sub_state;
    int32_t connect_state;
    char sn_real[64];
    char ddns[64];
};
RECORD_SIZE(CameraStatusRecord, 976);
RECORD_OFFSET(CameraStatusRecord, manage_port, 4);
RECORD_OFFSET(CameraStatusRecord, protocol, 8);
RECORD_OFFSET(CameraStatusRecord, state, 12);
RECORD_OFFSET(CameraStatusRecord, main_rtsp_port, 16);
RECORD_OFFSET(CameraStatusRecord, ip_addr, 20);
RECORD_OFFSET(CameraStatusRecord, vendor, 52);
RECORD_OFFSET(CameraStatusRecord, sn, 244);
RECORD_OFFSET(CameraStatusRecord, fw_version, 372);
RECORD_OFFSET(CameraStatusRecord, mac, 436);
RECORD_OFFSET(CameraStatusRecord, model, 484);
RECORD_OFFSET(CameraStatusRecord, poechannel, 808);
RECORD_OFFSET(CameraStatusRecord, physicalport, 812);
RECORD_OFFSET(CameraStatusRecord, alarmin, 816);
RECORD_OFFSET(CameraStatusRecord, alarmout, 820);
RECORD_OFFSET(CameraStatusRecord, white_led, 824);
RECORD_OFFSET(CameraStatusRecord, led_alarm, 828);
RECORD_OFFSET(CameraStatusRecord, led_manual, 832);
RECORD_OFFSET(CameraStatusRecord, minorid, 836);
RECORD_OFFSET(CameraStatusRecord, sub_state, 840);
RECORD_OFFSET(CameraStatusRecord, connect_state, 844);
RECORD_OFFSET(CameraStatusRecord, sn_real, 848);
RECORD_OFFSET(CameraStatusRecord, ddns, 912);

// Connection test (request 3202).
struct CameraTestRecord {
    char ip_addr[32];
    int32_t manage_port;
    char user_name[64];
    char password[36];           // at most 32 characters
    int32_t model;
    uint8_t reserved[68];
};
RECORD_SIZE(CameraTestRecord, 208);
RECORD_OFFSET(CameraTestRecord, manage_port, 32);
RECORD_OFFSET(CameraTestRecord, user_name, 36);
RECORD_OFFSET(CameraTestRecord, password, 100);
RECORD_OFFSET(CameraTestRecord, model, 136);

// Connection test with login (request 3227).
struct CameraLoginTestRecord {
    int32_t zero;
    char ip_addr[32];
    int32_t manage_port;         // at least 80
    char user_name[64];
    char password[36];           // at most 32 characters
    int32_t model;
    uint8_t reserved[4];
};
RECORD_SIZE(CameraLoginTestRecord, 148);
RECORD_OFFSET(CameraLoginTestRecord, ip_addr, 4);
RECORD_OFFSET(CameraLoginTestRecord, manage_port, 36);
RECORD_OFFSET(CameraLoginTestRecord, user_name, 40);
RECORD_OFFSET(CameraLoginTestRecord, password, 104);
RECORD_OFFSET(CameraLoginTestRecord, model, 140);

// Detail of a camera change in the operation log (detail kind 111).
struct CameraChangeDetail {
    int32_t param;               // 901 add, 903 edit
    char ip_addr[64];
    int32_t manage_port;
    int32_t chn;                 // one-based
    uint8_t reserved76[64];
    char protocol[16];           // "ONVIF", "RTSP", "QXSF"
    char transport[16];          // "UDP", "TCP"
    uint8_t sync_time;
    uint8_t reserved173[3];
};
RECORD_SIZE(CameraChangeDetail, 176);
RECORD_OFFSET(CameraChangeDetail, ip_addr, 4);
RECORD_OFFSET(CameraChangeDetail, manage_port, 68);
RECORD_OFFSET(CameraChangeDetail, chn, 72);
RECORD_OFFSET(CameraChangeDetail, reserved76, 76);
RECORD_OFFSET(CameraChangeDetail, protocol, 140);
RECORD_OFFSET(CameraChangeDetail, transport, 156);
RECORD_OFFSET(CameraChangeDetail, sync_time, 172);

// One camera found by a search (reply 8200).
struct CameraFoundRecord {
    char ip_addr[32];
    char mac_addr[32];
    int32_t manage_port;
    int32_t protocol;            // 0 ONVIF, 1 RTSP, 2 QXSF, ...
    char vendor[192];
    char sn[128];
    char fw_version[64];
    char model[64];
    int32_t model_id;
    char netmask[32];
    char dns[32];
    char gateway[32];
    char netif[8];               // recorder interface it was found on
    int32_t active_status;
    char name[64];
    char sn_real[64];
};
RECORD_SIZE(CameraFoundRecord, 760);
RECORD_OFFSET(CameraFoundRecord, mac_addr, 32);
RECORD_OFFSET(CameraFoundRecord, manage_port, 64);
RECORD_OFFSET(CameraFoundRecord, protocol, 68);
RECORD_OFFSET(CameraFoundRecord, vendor, 72);
RECORD_OFFSET(CameraFoundRecord, sn, 264);
RECORD_OFFSET(CameraFoundRecord, fw_version, 392);
RECORD_OFFSET(CameraFoundRecord, model, 456);
RECORD_OFFSET(CameraFoundRecord, model_id, 520);
RECORD_OFFSET(CameraFoundRecord, netmask, 524);
RECORD_OFFSET(CameraFoundRecord, dns, 556);
RECORD_OFFSET(CameraFoundRecord, gateway, 588);
RECORD_OFFSET(CameraFoundRecord, netif, 620);
RECORD_OFFSET(CameraFoundRecord, active_status, 628);
RECORD_OFFSET(CameraFoundRecord, name, 632);
RECORD_OFFSET(CameraFoundRecord, sn_real, 696);

// New network settings of one found camera (request 3205).
struct CameraNetChangeRecord {
    char mac_addr[48];
    char old_ip_addr[32];
    char new_ip_addr[32];
    char netmask[32];
    char gateway[32];
    char primary_dns[32];
    int32_t port;                // managing port
    char username[64];
    char password[36];           // at most 32 characters
    int32_t protocol;
    uint8_t reserved316[64];
    char netif[6];
    uint8_t reserved386[2];
};
RECORD_SIZE(CameraNetChangeRecord, 388);
RECORD_OFFSET(CameraNetChangeRecord, old_ip_addr, 48);
RECORD_OFFSET(CameraNetChangeRecord, new_ip_addr, 80);
RECORD_OFFSET(CameraNetChangeRecord, netmask, 112);
RECORD_OFFSET(CameraNetChangeRecord, gateway, 144);
RECORD_OFFSET(CameraNetChangeRecord, primary_dns, 176);
RECORD_OFFSET(CameraNetChangeRecord, port, 208);
RECORD_OFFSET(CameraNetChangeRecord, username, 212);
RECORD_OFFSET(CameraNetChangeRecord, password, 276);
RECORD_OFFSET(CameraNetChangeRecord, protocol, 312);
RECORD_OFFSET(CameraNetChangeRecord, reserved316, 316);
RECORD_OFFSET(CameraNetChangeRecord, netif, 380);
// Longest password a camera takes.
constexpr size_t CAM_NET_PASSWORD_MAX = 32;

// One camera of a batch change (request 3229): the change and its place in the batch.
struct CameraNetBatchRecord {
    CameraNetChangeRecord change;
    int32_t channel_id;
    int32_t modify_num;
};
RECORD_SIZE(CameraNetBatchRecord, 396);
RECORD_OFFSET(CameraNetBatchRecord, channel_id, 388);
RECORD_OFFSET(CameraNetBatchRecord, modify_num, 392);

// Results of the batch changes (reply 8230).
struct CameraNetResult {
    char mac[48];
    int32_t result;
};
RECORD_SIZE(CameraNetResult, 52);
RECORD_OFFSET(CameraNetResult, result, 48);
constexpr int CAM_NET_RESULTS = 64;
struct CameraNetResultRecord {
    int32_t reserved0;
    int32_t count;
    uint8_t reserved8[8];
    CameraNetResult entries[CAM_NET_RESULTS];
};
RECORD_SIZE(CameraNetResultRecord, 3344);
RECORD_OFFSET(CameraNetResultRecord, count, 4);
RECORD_OFFSET(CameraNetResultRecord, entries, 16);

// A resolution a camera offers; a pair with a zero ends the list.
struct StreamResolution {
    int32_t width;
    int32_t height;
};
constexpr int CAM_STREAM_RESOLUTIONS = 24;

// Capabilities and current settings of one stream of the stream info record.
struct StreamInfoSide {
    StreamResolution res[CAM_STREAM_RESOLUTIONS];
    int32_t framerate_max;
    int32_t framerate_min;
    int32_t bitrate_max;
    int32_t bitrate_min;
    int32_t video_type;
    int32_t cur_width;
    int32_t cur_height;
    int32_t framerate;
    int32_t bitrate;
    int32_t iframe_interval;
    int32_t bitrate_ctrl;
};
RECORD_SIZE(StreamInfoSide, 236);

// A camera's streams (reply 8204).
struct StreamInfoRecord {
    int32_t state_code;          // 0 when the camera answered
    int32_t id;
    StreamInfoSide main;
    StreamInfoSide sub;
    int32_t sub_enable;
    int32_t audio_enable;
    int32_t video_type_enable;
    int32_t ipc_type;
    int32_t main_stream;
    int32_t sub_stream;
    int32_t support_smart_stream;
    int32_t smart_stream;
    int32_t smart_stream_level;
    int32_t sub_support_smart_stream;
    int32_t sub_smart_stream;
    int32_t sub_smart_stream_level;
    uint8_t reserved528[64];
};
RECORD_SIZE(StreamInfoRecord, 592);
RECORD_OFFSET(StreamInfoRecord, main, 8);
RECORD_OFFSET(StreamInfoRecord, main.framerate_max, 200);
RECORD_OFFSET(StreamInfoRecord, main.bitrate_min, 212);
RECORD_OFFSET(StreamInfoRecord, main.video_type, 216);
RECORD_OFFSET(StreamInfoRecord, main.cur_width, 220);
RECORD_OFFSET(StreamInfoRecord, main.framerate, 228);
RECORD_OFFSET(StreamInfoRecord, main.bitrate_ctrl, 240);
RECORD_OFFSET(StreamInfoRecord, sub, 244);
RECORD_OFFSET(StreamInfoRecord, sub.framerate_max, 436);
RECORD_OFFSET(StreamInfoRecord, sub.video_type, 452);
RECORD_OFFSET(StreamInfoRecord, sub.cur_width, 456);
RECORD_OFFSET(StreamInfoRecord, sub.framerate, 464);
RECORD_OFFSET(StreamInfoRecord, sub.bitrate_ctrl, 476);
RECORD_OFFSET(StreamInfoRecord, sub_enable, 480);
RECORD_OFFSET(StreamInfoRecord, audio_enable, 484);
RECORD_OFFSET(StreamInfoRecord, video_type_enable, 488);
RECORD_OFFSET(StreamInfoRecord, ipc_type, 492);
RECORD_OFFSET(StreamInfoRecord, main_stream, 496);
RECORD_OFFSET(StreamInfoRecord, sub_stream, 500);
RECORD_OFFSET(StreamInfoRecord, support_smart_stream, 504);
RECORD_OFFSET(StreamInfoRecord, sub_support_smart_stream, 516);
RECORD_OFFSET(StreamInfoRecord, sub_smart_stream_level, 524);

// New stream settings for the channels of a channel string (request 3203).
// -1 marks a field the page does not set.
struct StreamSetRecord {
    char channels[68];           // "0"/"1" per channel, 64 characters, zero-padded
    int32_t transmit_protocol;
    int32_t sync_time;
    int32_t reserved76;
    int32_t video_type_enable;
    int32_t sub_enable;
    int32_t fisheye_type;
    int32_t reserved92;
    int32_t main_video_type;
    int32_t main_res_width;
    int32_t main_res_height;
    int32_t main_framerate;
    int32_t main_bitrate;
    int32_t main_iframe_interval;
    int32_t main_bitrate_ctrl;
    int32_t smart_stream;
    int32_t smart_stream_level;
    int32_t record_type;
    int32_t et_framerate;
    int32_t et_iframe_interval;
    int32_t et_bitrate;
    int32_t reserved148;
    int32_t sub_video_type;
    int32_t sub_res_width;
    int32_t sub_res_height;
    int32_t sub_framerate;
    int32_t sub_bitrate;
    int32_t sub_iframe_interval;
    int32_t sub_bitrate_ctrl;
    int32_t sub_smart_stream;
    int32_t sub_smart_stream_level;
    int32_t reserved188[4];
};
RECORD_SIZE(StreamSetRecord, 204);
RECORD_OFFSET(StreamSetRecord, transmit_protocol, 68);
RECORD_OFFSET(StreamSetRecord, video_type_enable, 80);
RECORD_OFFSET(StreamSetRecord, fisheye_type, 88);
RECORD_OFFSET(StreamSetRecord, main_video_type, 96);
RECORD_OFFSET(StreamSetRecord, main_bitrate_ctrl, 120);
RECORD_OFFSET(StreamSetRecord, smart_stream_level, 128);
RECORD_OFFSET(StreamSetRecord, record_type, 132);
RECORD_OFFSET(StreamSetRecord, et_bitrate, 144);
RECORD_OFFSET(StreamSetRecord, sub_video_type, 152);
RECORD_OFFSET(StreamSetRecord, sub_bitrate_ctrl, 176);
RECORD_OFFSET(StreamSetRecord, sub_smart_stream_level, 184);
RECORD_OFFSET(StreamSetRecord, reserved188, 188);

// Result of request 3203 (reply 8203): bit i set when channel i took the settings.
struct StreamSetResult {
    uint64_t mask;
};
RECORD_SIZE(StreamSetResult, 8);

// A camera's event stream, the encoding used while an event records
// (request 1218, reply 6217).
struct EventStreamRecord {
    int32_t chnid;
    int32_t reserved4;
    int32_t enable;
    int32_t framerate;
    int32_t bitrate;
    int32_t iframe_interval;
};
RECORD_SIZE(EventStreamRecord, 24);
RECORD_OFFSET(EventStreamRecord, enable, 8);
RECORD_OFFSET(EventStreamRecord, iframe_interval, 20);

// The camera module's reply callback, named in every camera request.
void on_camera_ipc_callback(int32_t unused, const QxMsgHead *head, const void *payload);

// Request helpers (camera_common.cpp).
// An integer member: a JSON integer (or boolean), or a text holding a whole
// decimal number. -1 when absent or anything else, *value then untouched.
int camera_json_int(json_object *obj, const char *key, int32_t *value);
// An integer member or 0 when absent or not a number.
int32_t camera_json_int_or0(json_object *obj, const char *key);
// A text member cut into the field, "" when absent.
template <size_t N>
inline void camera_json_text(json_object *obj, const char *key, char (&field)[N])
{
    if (on_cgi_get_string_from_json(obj, key, field, static_cast<int>(N)) < 0)
        field[0] = '\0';
}
// "chnid" of a JSON request text, 0 to max; -1 when missing, not a number or out of range.
int camera_request_chnid(const char *req, int32_t max, int32_t *chn);
// Sends the operation-log entry of a camera change (main type 4, one-based
// channel); with a camera record, the change detail built from it.
void camera_log_change(int64_t sub_type, int32_t param, int32_t chn, const CameraRecord *cam);
// A no-wait notice carrying a channel id.
void camera_notify_chn(int32_t code, int32_t chn);

// Routes.
void on_get_camera_info(const char *req);         // /2000
void on_get_camera_list(const char *req);         // /2001, /2007
void on_edit_camera(const char *req);             // /2003
void on_add_camera(const char *req);              // /2004
void on_delete_camera(const char *req);           // /2005
void on_get_ipc_protocols(const char *req);       // /2008
void on_get_channel_names(const char *req);       // /2012
void on_test_camera_connect(const char *req);     // /2014
void on_test_camera_login(const char *req);       // /2015
void on_get_poe_password(const char *req);        // /2016
void on_set_camera_login(const char *req);        // /2017
void on_get_max_poe_num(const char *req);         // /2018
void on_set_camera_transport(const char *req);    // /2031
void on_get_ipv6_support(const char *req);        // /2034
void on_search_camera(const char *req);           // /2006
void on_modify_camera_network(const char *req);   // /2011
void on_modify_camera_network_batch(const char *req); // /2032
void on_get_network_modify_result(const char *req);   // /2033
void on_get_camera_stream(const char *req);       // /2009
void on_set_camera_stream(const char *req);       // /2010
void on_set_camera_stream_batch(const char *req); // /2030
void on_cgi_get_ipc_event_stream(const char *req);  // /2060
void on_cgi_set_ipc_event_stream(const char *req);  // /2061

// Reply functions.
void on_get_camera_list_cb(int count, const void *payload);    // 8201
void on_test_camera_cb(int count, const void *payload);        // 8202, 8227
void on_search_camera_cb(int count, const void *payload);      // 8200
void on_modify_camera_network_cb(int count, const void *payload); // 8205
void on_get_network_modify_result_cb(int count, const void *payload); // 8230
void on_get_camera_stream_cb(int count, const void *payload);  // 8204
void on_set_camera_stream_cb(int count, const void *payload);  // 8203
void on_get_ipc_event_stream_cb(int count, const void *payload); // 6217
void on_set_ipc_event_stream_cb(int count, const void *payload); // 6218

// Checks a camera object of the add and edit pages: 0 when it may be stored.
int check_digital_channel(json_object *obj);
