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

// ---- Image settings kept by the cameras --------------------------------------

enum {
    CAM_REQ_ENHANCE_GET = 3221,       // image enhancement of a channel, 8221
    CAM_REQ_DISPLAY_GET = 3223,       // image display of a channel, 8223
    CAM_REQ_DISPLAY_SET = 3224,       // image display of a channel, 8224 (status)
    CAM_REQ_AREAS_GET = 3271,         // image areas, 8271
    CAM_REQ_IMAGE_SCHED_GET = 3273,   // image schedule, 8273
    CAM_REQ_EXPOSE_SCHED_GET = 3275,  // exposure schedule, 8275
    CAM_REQ_IMAGE_SCHED2_GET = 3277,  // second image schedule, 8277
    CAM_REQ_PERIODS_GET = 3278,       // image periods, 8278
    CAM_REQ_PERIODS_SET = 3279,       // image periods of one channel (no wait)
    CAM_REQ_ENHANCE_SET = 3280,       // image enhancement of several channels (no wait)
    CAM_REQ_IMAGE_SCHED_SET = 3281,   // (no wait)
    CAM_REQ_EXPOSE_SCHED_SET = 3282,  // (no wait)
    CAM_REQ_IMAGE_SCHED2_SET = 3283,  // (no wait)
    CAM_REQ_AREA_CLEAR = 3284,        // channel, area (no wait)
    CAM_REQ_AREAS_SET = 3288,         // (no wait)
};

// Requests to several cameras start with the channel ids in order, every
// unused entry -1.
constexpr int CAM_CHANNEL_LIST = 64;

// Image enhancement: IR, white balance, focus, WDR, backlight and highlight
// compensation, defog, exposure, blur.
struct ImageEnhanceBlock {
    int32_t smartir;
    int32_t whiteblance;
    int32_t focusmode;
    int32_t antiblurry;
    int32_t wdrenable;
    int32_t wdrlevel;
    int32_t wdrstarthour;
    int32_t wdrstartminute;
    int32_t wdrstophour;
    int32_t wdrstopminute;
    int32_t regiontype;
    int32_t hlcmode;
    int32_t exclude;
    int32_t exposemode;
    char exposeregion[64];
    int32_t model_type;          // set only
    int32_t imageschemode;
    int32_t hlcday;
    int32_t hlcnight;
    int32_t redgain;
    int32_t bluegain;
    int32_t defogmode;
    int32_t defoglevel;
    int32_t dismode;             // reported only
    int32_t exposetime;
    int32_t exposegain;
    int32_t aflevel;
    int32_t hlclevel;
    int32_t exposurectrl;        // reported only
    int32_t enblur;
    int32_t deblur;
    char sdkversion[32];         // reported only
    int32_t lens_type;
    int32_t reduce_video_stuttering;
};
RECORD_SIZE(ImageEnhanceBlock, 224);
RECORD_OFFSET(ImageEnhanceBlock, regiontype, 40);
RECORD_OFFSET(ImageEnhanceBlock, exposemode, 52);
RECORD_OFFSET(ImageEnhanceBlock, exposeregion, 56);
RECORD_OFFSET(ImageEnhanceBlock, model_type, 120);
RECORD_OFFSET(ImageEnhanceBlock, imageschemode, 124);
RECORD_OFFSET(ImageEnhanceBlock, defoglevel, 148);
RECORD_OFFSET(ImageEnhanceBlock, dismode, 152);
RECORD_OFFSET(ImageEnhanceBlock, aflevel, 164);
RECORD_OFFSET(ImageEnhanceBlock, exposurectrl, 172);
RECORD_OFFSET(ImageEnhanceBlock, deblur, 180);
RECORD_OFFSET(ImageEnhanceBlock, sdkversion, 184);
RECORD_OFFSET(ImageEnhanceBlock, lens_type, 216);
RECORD_OFFSET(ImageEnhanceBlock, reduce_video_stuttering, 220);

struct ImageEnhanceReply {       // reply 8221
    int32_t chnid;
    ImageEnhanceBlock e;
};
RECORD_SIZE(ImageEnhanceReply, 228);
RECORD_OFFSET(ImageEnhanceReply, e, 4);

struct ImageEnhanceSet {         // request 3280
    int32_t channels[CAM_CHANNEL_LIST];
    ImageEnhanceBlock e;
};
RECORD_SIZE(ImageEnhanceSet, 480);
RECORD_OFFSET(ImageEnhanceSet, e, 256);

// Image display: colour, day/night switching, mirror, corridor mode, IR
// levels, lens correction (request 3224, reply 8223).
struct ImageDisplayRecord {
    int32_t id;
    int32_t colorkiller;
    int32_t modestarthour;
    int32_t modestartminute;
    int32_t modestophour;
    int32_t modestopminute;
    int32_t exposurectrl;
    int32_t lighttype;
    int32_t mirctrl;
    int32_t localdisplay;
    int32_t ircutaddaytonight;
    int32_t ircutadnighttoday;
    int32_t corridormode;
    int32_t imagerotation;
    int32_t save_corridor;       // set only
    int32_t reserved60;
    int32_t smart_ir_type;
    int32_t near_ir_level;
    int32_t far_ir_level;
    int32_t mid_ir_level;
    int32_t lencorrect;
    int32_t smart_ir_math;
    int32_t smart_ir_limit;
    char chipninterface[64];
    int32_t near_smartir_value;
    int32_t far_smartir_value;
    int32_t mid_smartir_value;
    int32_t len_correct_type;
    int32_t fovadjust;
    char sensortype[16];
    char productmodel[32];
    char softversion[32];
    int32_t smokeddomecover;
    int32_t white_strength;      // reported as "smartwhitestrength", set from "whiteLedLevel"
    int32_t dn_refocus;
    char sdkversion[32];
    int32_t structuretype;
    int32_t keep_correct_aspect_ratio;
    int32_t day_night_sens;
    int32_t night_day_sens;
    int32_t zoom_limit;
};
RECORD_SIZE(ImageDisplayRecord, 320);
RECORD_OFFSET(ImageDisplayRecord, imagerotation, 52);
RECORD_OFFSET(ImageDisplayRecord, save_corridor, 56);
RECORD_OFFSET(ImageDisplayRecord, smart_ir_type, 64);
RECORD_OFFSET(ImageDisplayRecord, lencorrect, 80);
RECORD_OFFSET(ImageDisplayRecord, smart_ir_limit, 88);
RECORD_OFFSET(ImageDisplayRecord, chipninterface, 92);
RECORD_OFFSET(ImageDisplayRecord, near_smartir_value, 156);
RECORD_OFFSET(ImageDisplayRecord, len_correct_type, 168);
RECORD_OFFSET(ImageDisplayRecord, fovadjust, 172);
RECORD_OFFSET(ImageDisplayRecord, sensortype, 176);
RECORD_OFFSET(ImageDisplayRecord, productmodel, 192);
RECORD_OFFSET(ImageDisplayRecord, softversion, 224);
RECORD_OFFSET(ImageDisplayRecord, smokeddomecover, 256);
RECORD_OFFSET(ImageDisplayRecord, white_strength, 260);
RECORD_OFFSET(ImageDisplayRecord, dn_refocus, 264);
RECORD_OFFSET(ImageDisplayRecord, sdkversion, 268);
RECORD_OFFSET(ImageDisplayRecord, structuretype, 300);
RECORD_OFFSET(ImageDisplayRecord, keep_correct_aspect_ratio, 304);
RECORD_OFFSET(ImageDisplayRecord, zoom_limit, 316);

// One of the seven image periods, each with its own exposure and day/night values.
struct ImagePeriod {
    int32_t valid;               // 1: this period is set
    int32_t enable;
    int32_t start_hour;
    int32_t start_minute;
    int32_t end_hour;
    int32_t end_minute;
    int32_t exposure_level;
    int32_t min_shutter;
    int32_t max_shutter;
    int32_t gain_level;
    int32_t ircut_latency;
    int32_t ircut_state;
    int32_t irled_state;
    int32_t color_mode;
};
RECORD_SIZE(ImagePeriod, 56);
RECORD_OFFSET(ImagePeriod, min_shutter, 28);
RECORD_OFFSET(ImagePeriod, color_mode, 52);
constexpr int CAM_IMAGE_PERIODS = 7;

struct ImagePeriodsReply {       // reply 8278
    ImagePeriod period[CAM_IMAGE_PERIODS];
};
RECORD_SIZE(ImagePeriodsReply, 392);

struct ImagePeriodsSet {         // request 3279
    int32_t chnid;
    ImagePeriod period[CAM_IMAGE_PERIODS];
};
RECORD_SIZE(ImagePeriodsSet, 396);
RECORD_OFFSET(ImagePeriodsSet, period, 4);

// Image areas.
struct ImageArea {
    int32_t enable;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
RECORD_SIZE(ImageArea, 20);
constexpr int CAM_IMAGE_AREAS = 16;
constexpr int CAM_AREA_ID_MAX = 16;      // area numbers of the clear request

struct ImageAreasReply {         // reply 8271
    int32_t reserved0;
    int32_t enable;
    int32_t reserved8;
    char sdkversion[32];
    ImageArea area[CAM_IMAGE_AREAS];
};
RECORD_SIZE(ImageAreasReply, 364);
RECORD_OFFSET(ImageAreasReply, enable, 4);
RECORD_OFFSET(ImageAreasReply, sdkversion, 12);
RECORD_OFFSET(ImageAreasReply, area, 44);

struct ImageAreasSet {           // request 3288
    int32_t channels[CAM_CHANNEL_LIST];
    int32_t enable;
    int32_t count;               // channels listed
    ImageArea area[CAM_IMAGE_AREAS];
};
RECORD_SIZE(ImageAreasSet, 584);
RECORD_OFFSET(ImageAreasSet, enable, 256);
RECORD_OFFSET(ImageAreasSet, count, 260);
RECORD_OFFSET(ImageAreasSet, area, 264);

// Weekly schedules kept by the camera: 8 day rows (days 0-6 used here) of
// 48 slots. The image schedules use the slot and row of the store's
// weekly schedule (68-byte slots, 3272-byte rows); the exposure schedule
// adds the exposure time and gain level to each slot.
constexpr int CAM_SCHEDULE_DAYS = 7;     // rows exchanged with the pages
constexpr int CAM_SCHEDULE_SET_SLOTS = 10;

struct ExposureSlot {
    char start_time[32];
    char end_time[32];
    int32_t action_type;
    int32_t exposure_time;
    int32_t gain_level;
};
RECORD_SIZE(ExposureSlot, 76);
RECORD_OFFSET(ExposureSlot, action_type, 64);
RECORD_OFFSET(ExposureSlot, gain_level, 72);

struct ExposureScheduleDay {
    ExposureSlot slot[SCHEDULE_SEGMENTS];
};
RECORD_SIZE(ExposureScheduleDay, 3648);

struct ImageScheduleReply {      // replies 8273, 8277
    int32_t reserved0;
    ScheduleDay day[SCHEDULE_DAYS];
};
RECORD_SIZE(ImageScheduleReply, 26180);
RECORD_OFFSET(ImageScheduleReply, day, 4);

struct ExposureScheduleReply {   // reply 8275
    int32_t reserved0;
    ExposureScheduleDay day[SCHEDULE_DAYS];
};
RECORD_SIZE(ExposureScheduleReply, 29188);
RECORD_OFFSET(ExposureScheduleReply, day, 4);

// Requests 3281, 3283 and 3282: the channel list, then the rows; the
// request is cut at the size the camera takes, inside the last row.
struct ImageScheduleSet {
    int32_t channels[CAM_CHANNEL_LIST];
    ScheduleDay day[SCHEDULE_DAYS];
};
RECORD_OFFSET(ImageScheduleSet, day, 256);
constexpr int32_t CAM_IMAGE_SCHEDULE_SET_SIZE = 26180;
static_assert(CAM_IMAGE_SCHEDULE_SET_SIZE <= sizeof(ImageScheduleSet), "image schedule request inside its record");

struct ExposureScheduleSet {
    int32_t channels[CAM_CHANNEL_LIST];
    ExposureScheduleDay day[SCHEDULE_DAYS];
};
RECORD_OFFSET(ExposureScheduleSet, day, 256);
constexpr int32_t CAM_EXPOSURE_SCHEDULE_SET_SIZE = 29188;
static_assert(CAM_EXPOSURE_SCHEDULE_SET_SIZE <= sizeof(ExposureScheduleSet),
              "exposure schedule request inside its record");

// ---- Camera pass-through pages ------------------------------------------------

enum {
    CAM_REQ_WATERMARK_GET = 1213,     // 6213
    CAM_REQ_WATERMARK_SET = 1216,     // 6216
    CAM_REQ_LPR_NIGHT_GET = 1219,     // 6219
    CAM_REQ_PTZ_SUPPORT = 1262,       // 6262
    CAM_REQ_MODEL_TYPE = 2503,        // 7503
    CAM_REQ_CHANNEL_MODELS = 2505,    // 7505
    CAM_REQ_IPC_TYPE = 2507,          // 7507
    CAM_REQ_AUTO_TRACK_GET = 3294,    // 8294
    CAM_REQ_MOTION_STATUS = 3307,     // 8307
    CAM_REQ_DETECTION_GET = 3358,     // 8358
    CAM_REQ_CAMERA_TEXT = 3360,       // 8360
    CAM_REQ_DETECTION_SET = 3366,     // 8366
    CAM_REQ_AUDIO_GET = 3371,         // 8371
    CAM_REQ_AUDIO_SET = 3372,         // 8372
    CAM_REQ_AUTO_TRACK_SET = 3375,    // 8375
    CAM_REQ_SYSTEM_INFO = 3376,       // 8376
    CAM_REQ_CUSTOM_PARAM = 3377,      // 8377
    CAM_REQ_QT_CMD = 4002,            // 9002
    CAM_REQ_CHIP_CODE = 4004,         // 9004
};

// Reply 8225: one web parameter of a channel's camera.
struct IpcParamReply {
    int32_t chnid;
    int32_t reserved4;
    char page_name[64];
    char http_name[64];
    char key[128];
    char value[128];
};
RECORD_SIZE(IpcParamReply, 392);
RECORD_OFFSET(IpcParamReply, page_name, 8);
RECORD_OFFSET(IpcParamReply, http_name, 72);
RECORD_OFFSET(IpcParamReply, key, 136);
RECORD_OFFSET(IpcParamReply, value, 264);

// Command for the recorder's local interface (request 4002).
struct QtCmdRecord {
    char cmd[100];
};
RECORD_SIZE(QtCmdRecord, 100);
// Reply 9002: the result text from this offset on.
constexpr size_t CAM_QT_RESULT_OFFSET = 16;

// A channel's camera type (reply 7507; reply 7505 holds one per channel).
struct ChannelModelRecord {
    int32_t chnid;
    char ipaddr[32];
    char model[64];
    char fwversion[64];
};
RECORD_SIZE(ChannelModelRecord, 164);
RECORD_OFFSET(ChannelModelRecord, ipaddr, 4);
RECORD_OFFSET(ChannelModelRecord, model, 36);
RECORD_OFFSET(ChannelModelRecord, fwversion, 100);

struct ChannelModelsReply {
    ChannelModelRecord chn[QXDB_MAX_CHANNELS];
};
RECORD_SIZE(ChannelModelsReply, 10496);

// Event text of a camera (request 3360).
struct CameraTextQuery {
    int32_t chnid;
    int32_t main_type;
    int32_t sub_type;
    char time[64];
};
RECORD_SIZE(CameraTextQuery, 76);
RECORD_OFFSET(CameraTextQuery, time, 12);

// Watermark (reply 6213; request 1216 adds the channels to copy to).
struct WatermarkRecord {
    int32_t chnid;
    int32_t enable;
    char watermark[32];
};
RECORD_SIZE(WatermarkRecord, 40);
RECORD_OFFSET(WatermarkRecord, watermark, 8);

struct WatermarkSet {
    WatermarkRecord w;
    char channels[65];
    uint8_t reserved105[3];
};
RECORD_SIZE(WatermarkSet, 108);
RECORD_OFFSET(WatermarkSet, channels, 40);

// Licence-plate night mode (reply 6219).
struct LprNightModeRecord {
    int32_t chnid;
    int32_t night_mode;
};
RECORD_SIZE(LprNightModeRecord, 8);

// Auto tracking (reply 8294; request 3375 puts a channel mask before it).
struct AutoTrackingRecord {
    int32_t chnid;
    int32_t enable;
    int32_t show;
    int32_t sensitivity;
    int32_t time;
    int32_t manual_tracking;
    int32_t zoom_mode;
    int32_t zoom_number;
    ScheduleRecord schedule;
    char area[300];
    int32_t human_vehicle_support;
    int32_t tracking_object;
    int32_t report_motion;       // the camera reports it in the low byte
};
RECORD_SIZE(AutoTrackingRecord, 26520);
RECORD_OFFSET(AutoTrackingRecord, zoom_number, 28);
RECORD_OFFSET(AutoTrackingRecord, schedule, 32);
RECORD_OFFSET(AutoTrackingRecord, area, 26208);
RECORD_OFFSET(AutoTrackingRecord, human_vehicle_support, 26508);
RECORD_OFFSET(AutoTrackingRecord, tracking_object, 26512);
RECORD_OFFSET(AutoTrackingRecord, report_motion, 26516);

struct AutoTrackingSet {
    uint64_t mask;
    AutoTrackingRecord t;
};
RECORD_SIZE(AutoTrackingSet, 26528);
RECORD_OFFSET(AutoTrackingSet, t, 8);
RECORD_OFFSET(AutoTrackingSet, t.report_motion, 26524);

// Audio of a camera (reply 8371): what it supports and how it is set.
constexpr int CAM_AUDIO_OPTIONS = 9;
constexpr int CAM_AUDIO_RATES = 9;
constexpr int CAM_AUDIO_BITRATES = 16;
struct AudioSampleRate {
    int32_t value;
    int32_t bitrate_count;
    int32_t bitrates[CAM_AUDIO_BITRATES];
};
RECORD_SIZE(AudioSampleRate, 72);
struct AudioOption {
    int32_t encode;
    int32_t rate_count;
    AudioSampleRate rates[CAM_AUDIO_RATES];
};
RECORD_SIZE(AudioOption, 656);
struct AudioConfig {
    int32_t chnid;
    int32_t audio_enable;
    int32_t audio_mode;
    int32_t denoise;
    int32_t encoding;
    int32_t sample_rate;
    int32_t input_gain;
    int32_t input_mode;
    int32_t audio_gain_control;
    int32_t output_volume;
    int32_t audio_bitrate;
};
RECORD_SIZE(AudioConfig, 44);
struct AudioInfoReply {
    int32_t res;
    int32_t support;
    int32_t support_mode;
    int32_t support_input_mode;
    int32_t option_count;
    AudioOption options[CAM_AUDIO_OPTIONS];
    AudioConfig config;
};
RECORD_SIZE(AudioInfoReply, 5968);
RECORD_OFFSET(AudioInfoReply, options, 20);
RECORD_OFFSET(AudioInfoReply, config, 5924);

struct AudioSet {                // request 3372
    uint64_t mask;
    AudioConfig config;
    uint8_t reserved52[4];
};
RECORD_SIZE(AudioSet, 56);
RECORD_OFFSET(AudioSet, config, 8);

// A camera's system capabilities (reply 8376).
struct IpcSystemInfoReply {
    int32_t res;
    int32_t audio_support;
    int32_t audio_support_mode;
    int32_t audio_line_input_support;
    int32_t system_speaker_support;
    int32_t system_manual_speed_support;
    uint8_t reserved24[340];
};
RECORD_SIZE(IpcSystemInfoReply, 364);
RECORD_OFFSET(IpcSystemInfoReply, system_manual_speed_support, 20);

// Custom parameters fetched by URL (request 3377, reply 8377).
struct CustomParamQuery {
    int32_t chnid;
    char url[256];
};
RECORD_SIZE(CustomParamQuery, 260);
struct CustomParamReply {
    int32_t res;
    int32_t chnid;
    char data[512];
};
RECORD_SIZE(CustomParamReply, 520);
RECORD_OFFSET(CustomParamReply, data, 8);

// A camera-side detection with its arming schedule (reply 8358; request
// 3366 puts a channel mask before it).
struct CameraDetectionRecord {
    int32_t chnid;
    int32_t enable;
    int32_t sensitivity;
    int32_t minsize;
    int32_t mintime;
    int32_t adaptability;
    char map_mask[300];
    ScheduleRecord schedule;
};
RECORD_SIZE(CameraDetectionRecord, 26500);
RECORD_OFFSET(CameraDetectionRecord, map_mask, 24);
RECORD_OFFSET(CameraDetectionRecord, schedule, 324);

struct CameraDetectionSet {
    uint64_t mask;
    CameraDetectionRecord d;
    uint8_t reserved[4];
};
RECORD_SIZE(CameraDetectionSet, 26512);
RECORD_OFFSET(CameraDetectionSet, d.map_mask, 32);
RECORD_OFFSET(CameraDetectionSet, d.schedule, 332);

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

// The channel list of a request to several cameras: the items of the
// array member that are channel numbers (0-63), in order, at most 64, every
// unused entry -1. Returns the number listed.
int camera_channel_list(json_object *obj, const char *key, int32_t (&list)[CAM_CHANNEL_LIST]);
// The 64-bit channel mask of a "0"/"1" text member (at most 64 characters),
// with the bit of `chn` added when it is a channel number.
uint64_t camera_channels_mask(json_object *obj, const char *key, int32_t chn);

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

void on_get_image_enhancement(const char *req);   // /2019
void on_set_image_enhancement(const char *req);   // /2020
void on_get_image_display(const char *req);       // /2021
void on_set_image_display(const char *req);       // /2022
void on_get_image_periods(const char *req);       // /2037
void on_set_image_period(const char *req);        // /2038
void on_set_image_periods_batch(const char *req); // /2047
void on_get_image_areas(const char *req);         // /2039
void on_set_image_areas(const char *req);         // /2040
void on_clear_image_area(const char *req);        // /2050
void on_get_image_schedule(const char *req);      // /2041
void on_set_image_schedule(const char *req);      // /2042
void on_get_exposure_schedule(const char *req);   // /2043
void on_set_exposure_schedule(const char *req);   // /2044
void on_get_image_schedule2(const char *req);     // /2045
void on_set_image_schedule2(const char *req);     // /2046
void on_set_exposure_list(const char *req);       // /2048
void on_get_exposure_list(const char *req);       // /2049
void on_get_ipc_common_param(const char *req);    // /2023
void on_set_ipc_common_param(const char *req);    // /2024
void on_web_get_ipc_model_type(const char *req);  // /2025
void on_web_sendto_qt_cmd(const char *req);       // /2026
void on_web_get_chip_code(const char *req);       // /2027
void on_web_get_motion_status(const char *req);   // /2028
void on_web_get_channels_model(const char *req);  // /2029
void on_query_camera_text(const char *req);       // /2053
void on_cgi_get_auto_tracking_status(const char *req); // /2054
void on_cgi_set_auto_tracking_status(const char *req); // /2055
void on_cgi_get_ptz_support(const char *req);     // /2056
void on_cgi_get_ipc_type(const char *req);        // /2057
void on_cgi_get_watermark(const char *req);       // /2058
void on_cgi_set_watermark(const char *req);       // /2059
void on_cgi_get_ipc_lpr_night_mode(const char *req); // /2062
void on_cgi_get_ipc_audio_info(const char *req);  // /2063
void on_cgi_set_ipc_audio_info(const char *req);  // /2064
void on_cgi_get_ipc_system_info(const char *req); // /2065
void on_cgi_get_ipc_custom_param(const char *req); // /2068
void on_get_camera_detection(const char *req);    // /2051
void on_set_camera_detection(const char *req);    // /2052
void on_get_camera_event_schedules(const char *req); // /2035
void on_set_camera_event_schedules(const char *req); // /2036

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
void on_get_image_enhancement_cb(int count, const void *payload); // 8221
void on_get_image_display_cb(int count, const void *payload);   // 8223
void on_set_image_display_cb(int count, const void *payload);   // 8224
void on_get_image_periods_cb(int count, const void *payload);   // 8278
void on_get_image_areas_cb(int count, const void *payload);     // 8271
void on_get_image_schedule_cb(int count, const void *payload);  // 8273
void on_get_exposure_schedule_cb(int count, const void *payload); // 8275
void on_get_image_schedule2_cb(int count, const void *payload); // 8277
void on_get_ipc_common_param_cb(int count, const void *payload); // 8225
void on_set_ipc_common_param_cb(int count, const void *payload); // 8226
void on_web_get_ipc_model_type_cb(int count, const void *payload);  // 7503
void on_sendto_qt_cmd_cb(int count, const void *payload);       // 9002 (bytes)
void on_get_chip_code_cb(int count, const void *payload);       // 9004 (bytes)
void on_get_motion_status_cb(int count, const void *payload);   // 8307
void on_get_channels_model_cb(int count, const void *payload);  // 7505
void on_query_camera_text_cb(int count, const void *payload);   // 8360 (bytes)
void on_get_auto_tracking_cb(int count, const void *payload);   // 8294
void on_get_ipc_type_cb(int count, const void *payload);        // 7507
void on_get_watermark_cb(int count, const void *payload);       // 6213
void on_get_lpr_night_mode_cb(int count, const void *payload);  // 6219
void on_get_ipc_audio_info_cb(int count, const void *payload);  // 8371
void on_set_ipc_audio_info_cb(int count, const void *payload);  // 8372
void on_get_ipc_system_info_cb(int count, const void *payload); // 8376
void on_get_ipc_custom_param_cb(int count, const void *payload); // 8377
void on_get_camera_detection_cb(int count, const void *payload); // 8358

// Checks a camera object of the add and edit pages: 0 when it may be stored.
int check_digital_channel(json_object *obj);
