// Snapshot, exception, fisheye, regional people counting, PTZ action,
// alarm-input schedule and camera alarm pages of the video and event
// module: handlers, reply functions and the daemon records they exchange.
// Private to webcgi/OnVideo.
#pragma once

#include <cstdint>

#include <json-c/json.h>

#include "nvr_records.h"

// Ids of a batch list ("chnid" with its count "cnt"): the first `count`
// items, at most 64 and never past the array's end; items that are missing,
// not whole numbers or outside lo..hi are skipped. Returns the number kept.
int event_id_list(json_object *req, const char *array, int32_t count, int32_t lo, int32_t hi, int32_t ids[64]);

// Scheduled snapshots.
void on_get_snapshot_schedule(const char *req);
void on_set_snapshot_schedule(const char *req);
void on_get_snapshot_setting_params(const char *req);
void on_set_snapshot_setting_params(const char *req);
void on_set_snapshot_batch_setting(const char *req);

// Exception alarms.
void on_get_exception(const char *req);
void on_set_exception(const char *req);

// PTZ actions of events.
void on_set_ptz_params(const char *req);
void on_get_ptz_params(const char *req);
void on_delete_ptz_params(const char *req);
void on_update_ptz_params(const char *req);
void on_delete_ptz_params_batch(const char *req);

// Alarm-input action schedules.
void on_set_alarmin_audible_sche(const char *req);
void on_set_alarmin_email_sche(const char *req);
void on_set_alarm_others(const char *req);
void on_get_alarmin_email_sche(const char *req);
void on_get_alarmin_audible_sche(const char *req);
void on_set_alarmin_ptz_sche(const char *req);
void on_get_alarmin_ptz_sche(const char *req);
void on_get_alarmin_effective_sche(const char *req);
void on_set_alarmin_effective_sche(const char *req);

// Fisheye cameras.
void on_get_fisheye_mode(const char *req);
void on_cgi_set_fisheye_mode(const char *req);
void on_cgi_check_fisheye_info(const char *req);
void on_cgi_set_fisheye_info(const char *req);
void on_get_fisheye_mode_cb(int count, const void *payload);
void on_set_fisheye_mode_cb(int count, const void *payload);
void on_check_fisheye_info_cb(int count, const void *payload);
void on_set_fisheye_info_cb(int count, const void *payload);

// Regional people counting.
void on_cgi_get_ipc_regional_info(const char *req);
void on_cgi_set_ipc_regional_info(const char *req);
void on_get_ipc_regional_info_cb(int count, const void *payload);
void on_set_ipc_regional_info_cb(int count, const void *payload);

// Camera I/O alarm and audio alarm.
void on_get_camera_io_alarm(const char *req);
void on_set_camera_io_alarm(const char *req);
void on_get_audio_alarm(const char *req);
void on_set_audio_alarm(const char *req);
void on_get_camera_io_alarm_cb(int count, const void *payload);
void on_get_audio_alarm_cb(int count, const void *payload);

enum {
    REQ_SNAPSHOT_PARAMS_CHANGED = 1311,
    REQ_SNAPSHOT_SCHEDULE_CHANGED = 1312,
    REQ_SNAPSHOT_START_STOP = 1313,
    REQ_TRIGGER_ALARMS_CHANGED = 2104,
    REQ_EXCEPT_HTTP_CHANGED = 3394,
    REQ_CAM_IO_ALARM_GET = 3213,
    REQ_CAM_IO_ALARM_SET = 3214,
    REQ_CAM_AUDIO_ALARM_GET = 3215,
    REQ_CAM_AUDIO_ALARM_SET = 3216,
    REPLY_CAM_IO_ALARM = 8213,
    REPLY_CAM_AUDIO_ALARM = 8215,
    REQ_FISHEYE_MODE_SET = 3231,
    REQ_FISHEYE_MODE_GET = 3232,
    REQ_FISHEYE_INFO_GET = 3373,
    REQ_FISHEYE_INFO_SET = 3374,
    REPLY_FISHEYE_MODE_SET = 8231,
    REPLY_FISHEYE_MODE_GET = 8232,
    REPLY_FISHEYE_INFO_GET = 8373,
    REPLY_FISHEYE_INFO_SET = 8374,
    REQ_REGIONAL_GET = 1220,
    REQ_REGIONAL_SET = 1221,
    REPLY_REGIONAL_GET = 6220,
    REPLY_REGIONAL_SET = 6221,
    REGIONAL_REGIONS = 4,
};

// Start or stop snapshotting of the marked channels.
struct SnapshotStartStopRecord {
    int32_t action;          // 1 start, 0 stop
    uint8_t chn[64];         // 1 = channel i included
    uint8_t reserved[192];
};
RECORD_SIZE(SnapshotStartStopRecord, 260);
RECORD_OFFSET(SnapshotStartStopRecord, chn, 4);

// Camera requests of the I/O alarm and the audio alarm.
struct CamIoAlarmSet {
    int32_t chnid;
    int32_t enable;
    int32_t type;
};
RECORD_SIZE(CamIoAlarmSet, 12);

struct CamAudioAlarmSet {
    int32_t chnid;
    int32_t enable;
    int32_t type;
    int32_t volume;
    int32_t duration;
    int32_t on_event;
    int32_t off_event;
    int32_t ongoing_event;
};
RECORD_SIZE(CamAudioAlarmSet, 32);

struct CamIoAlarmReply {
    int32_t reserved;
    int32_t cam_id;
    int32_t enable;
    int32_t type;
    int32_t tri_actions;
    int32_t reserved1;
    char tri_channels[65];
    char pad[3];
};
RECORD_SIZE(CamIoAlarmReply, 92);
RECORD_OFFSET(CamIoAlarmReply, cam_id, 4);
RECORD_OFFSET(CamIoAlarmReply, tri_actions, 16);
RECORD_OFFSET(CamIoAlarmReply, tri_channels, 24);

struct CamAudioAlarmReply {
    int32_t reserved;
    int32_t cam_id;
    int32_t enable;
    int32_t type;
    int32_t volume;
    int32_t duration;
    int32_t on_event;
    int32_t off_event;
    int32_t ongoing_event;
    int32_t tri_actions;
    int32_t reserved1;
    char tri_channels[65];
    char pad[3];
};
RECORD_SIZE(CamAudioAlarmReply, 112);
RECORD_OFFSET(CamAudioAlarmReply, ongoing_event, 32);
RECORD_OFFSET(CamAudioAlarmReply, tri_actions, 36);
RECORD_OFFSET(CamAudioAlarmReply, tri_channels, 44);

// Fisheye mode of a bound camera: request 3231 (result 0) and reply 8232.
struct FisheyeModeRecord {
    int32_t chnid;
    int32_t fishmount;
    int32_t fishdisplay;
    int32_t fishcorrect;
    int32_t result;
};
RECORD_SIZE(FisheyeModeRecord, 20);
RECORD_OFFSET(FisheyeModeRecord, result, 16);

// A camera named by its address and login (request 3373).
struct FisheyeLoginRecord {
    char ddns[64];
    char ipaddr[64];
    char username[64];
    char password[64];
    int32_t port;
};
RECORD_SIZE(FisheyeLoginRecord, 260);
RECORD_OFFSET(FisheyeLoginRecord, port, 256);

// The modes a fisheye camera is set to and reports, in both records.
struct FisheyeModes {
    int32_t transfer;
    int32_t install;
    int32_t display;
};
RECORD_SIZE(FisheyeModes, 12);

struct FisheyeInfoSetRecord {
    FisheyeLoginRecord login;
    FisheyeModes modes;
};
RECORD_SIZE(FisheyeInfoSetRecord, 272);
RECORD_OFFSET(FisheyeInfoSetRecord, modes, 260);

// Reply 8373.
struct FisheyeInfoRecord {
    int32_t support;     // 1 = fisheye supported
    FisheyeModes modes;
    int32_t stream_cnt;
};
RECORD_SIZE(FisheyeInfoRecord, 20);
RECORD_OFFSET(FisheyeInfoRecord, modes, 4);
RECORD_OFFSET(FisheyeInfoRecord, stream_cnt, 16);

// One counting region of a camera.
struct RegionalEntry {
    int32_t enable;
    char polygon_x[64];
    char polygon_y[64];
    int32_t max_stay_enable;
    int32_t max_stay_value;
    int32_t min_stay_enable;
    int32_t min_stay_value;
    int32_t max_stay_time_enable;
    int32_t max_stay_time_value;
};
RECORD_SIZE(RegionalEntry, 156);
RECORD_OFFSET(RegionalEntry, max_stay_enable, 132);

// Camera regional people counting (request 1221, reply 6220).
struct RegionalRecord {
    int32_t result;
    int32_t chnid;
    int32_t sensitivity;
    int32_t obj[8];           // min x, y, width, height; max x, y, width, height
    RegionalEntry region[REGIONAL_REGIONS];
    char copy_chn[65];
    char pad[3];
};
RECORD_SIZE(RegionalRecord, 736);
RECORD_OFFSET(RegionalRecord, obj, 12);
RECORD_OFFSET(RegionalRecord, region, 44);
RECORD_OFFSET(RegionalRecord, copy_chn, 668);
