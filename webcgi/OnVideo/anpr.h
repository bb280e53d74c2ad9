// Licence-plate recognition: the records exchanged with the cameras through
// the core daemon, and the pieces shared by the licence-plate handler files.
// Private to webcgi/OnVideo.
#pragma once

#include <cstdint>

#include <json-c/json.h>

#include "OnVideo/smart_event.h"
#include "nvr_records.h"

enum {
    REQ_ANPR_MODE_CHANGED = 1416,     // AnprModeNotice
    REQ_ANPR_SETTINGS_GET = 3289,     // channel id, reply 8289
    REQ_ANPR_SETTINGS_SET = 3290,     // AnprSettingsRecord, status reply 8290
    REQ_ANPR_SUPPORT = 3293,          // channel id, reply 8293
    REQ_IPC_ZOOM_STATE = 1215,        // channel id, reply 6215
    REQ_ANPR_WILDCARDS_GET = 1207,    // channel id, reply 6207
    REQ_ANPR_WILDCARDS_SET = 1208,    // AnprWildcardRecord, status reply 6208
    REPLY_ANPR_SETTINGS = 8289,
    REPLY_ANPR_SETTINGS_SET = 8290,
    REPLY_ANPR_SUPPORT = 8293,
    REPLY_IPC_ZOOM_STATE = 6215,
    REPLY_ANPR_WILDCARDS = 6207,
    REPLY_ANPR_WILDCARDS_SET = 6208,

    ANPR_PTZ_KIND_BASE = 15,          // PTZ action lists of mode m: kind m + 15
    ANPR_REGIONS = 32,
    ANPR_ROIS = 4,
    ANPR_PRESET_GROUPS = 4,
    ANPR_PRESET_AREAS = 4,
    ANPR_WILDCARDS = 9,
    ANPR_MAX_PLATES = 10000,          // entries one plate request may carry
};

// Request 1416: the channel and mode whose actions changed.
struct AnprModeNotice {
    int32_t chnid;
    int32_t mode;
};
RECORD_SIZE(AnprModeNotice, 8);

// A named area of the camera picture.
struct AnprArea {
    char name[64];
    int32_t start_x;
    int32_t start_y;
    int32_t end_x;
    int32_t end_y;
};
RECORD_SIZE(AnprArea, 80);
RECORD_OFFSET(AnprArea, start_x, 64);
RECORD_OFFSET(AnprArea, end_y, 76);

// The camera's recognition settings (reply 8289, request 3290).
struct AnprSettingsRecord {
    int32_t chnid;
    int32_t enable;
    int32_t resolution_width;
    int32_t resolution_height;
    int32_t area_x;
    int32_t area_y;
    int32_t area_width;
    int32_t area_height;
    int32_t day_night_mode_enable;
    int32_t scene;
    int32_t direction_enable;
    int32_t region_enable;
    int32_t roiid_enable;
    int32_t process_mode;
    int32_t repeat_check_time_value;
    int32_t repeat_check_time_unit;
    int32_t post_enable;
    int32_t post_type;
    int32_t post_tcp_port;
    char post_http_user[64];
    char post_http_password[64];
    char post_http_url[512];
    int32_t confidence;
    char region[ANPR_REGIONS][32];
    char cur_area[32];
    int32_t in_night_mode;            // reported by the camera
    AnprArea roi[ANPR_ROIS];
    AnprArea preset[ANPR_PRESET_GROUPS][ANPR_PRESET_AREAS];
    uint8_t reserved[264];            // zero when sent
    int32_t night_mode_enable;
    int32_t night_mode_level;
    int32_t night_mode_starthour;
    int32_t night_mode_startminute;
    int32_t night_mode_stophour;
    int32_t night_mode_stopminute;
    int32_t night_mode_effective_mode;
};
RECORD_SIZE(AnprSettingsRecord, 3672);
RECORD_OFFSET(AnprSettingsRecord, area_x, 16);
RECORD_OFFSET(AnprSettingsRecord, day_night_mode_enable, 32);
RECORD_OFFSET(AnprSettingsRecord, process_mode, 52);
RECORD_OFFSET(AnprSettingsRecord, post_enable, 64);
RECORD_OFFSET(AnprSettingsRecord, post_tcp_port, 72);
RECORD_OFFSET(AnprSettingsRecord, post_http_user, 76);
RECORD_OFFSET(AnprSettingsRecord, post_http_password, 140);
RECORD_OFFSET(AnprSettingsRecord, post_http_url, 204);
RECORD_OFFSET(AnprSettingsRecord, confidence, 716);
RECORD_OFFSET(AnprSettingsRecord, region, 720);
RECORD_OFFSET(AnprSettingsRecord, cur_area, 1744);
RECORD_OFFSET(AnprSettingsRecord, in_night_mode, 1776);
RECORD_OFFSET(AnprSettingsRecord, roi, 1780);
RECORD_OFFSET(AnprSettingsRecord, preset, 2100);
RECORD_OFFSET(AnprSettingsRecord, preset[1][0], 2420);
RECORD_OFFSET(AnprSettingsRecord, reserved, 3380);
RECORD_OFFSET(AnprSettingsRecord, night_mode_enable, 3644);
RECORD_OFFSET(AnprSettingsRecord, night_mode_effective_mode, 3668);

// The camera's plate-format wildcards (reply 6207, request 1208).
struct AnprWildcardRecord {
    int32_t chnid;
    int32_t filter;
    int32_t enable[ANPR_WILDCARDS];
    int32_t cr_count[ANPR_WILDCARDS];
    char format[ANPR_WILDCARDS][16];
};
RECORD_SIZE(AnprWildcardRecord, 224);
RECORD_OFFSET(AnprWildcardRecord, enable, 8);
RECORD_OFFSET(AnprWildcardRecord, cr_count, 44);
RECORD_OFFSET(AnprWildcardRecord, format, 80);

// Reply 8293: whether the camera recognises plates.
struct AnprSupportRecord {
    int32_t chnid;
    int32_t vca_support;
    int32_t vca_version;
};
RECORD_SIZE(AnprSupportRecord, 12);

// Reply 6215: the camera's zoom state.
struct IpcZoomStateRecord {
    int32_t chnid;
    int32_t state;
    int32_t zoom_number;
};
RECORD_SIZE(IpcZoomStateRecord, 12);

// Fills a wildcard record from an object with "chnid", "filter" and
// "wildcards" (9 objects of "enable", "cr_count", "format"; an element
// left out keeps zeros). The caller checks the channel.
void anpr_wildcards_from_json(json_object *obj, int32_t chn, AnprWildcardRecord *rec);

// Saves the actions of a mode carried by a dialog object for the channel:
// schedules and tables are written, the action fields change `rec` in
// memory (the caller writes it). Returns the number of changes, 0 without
// a dialog, -1 when the store failed.
int save_anpr_dialog_data(json_object *dialog, AnprEventRecord *rec, int32_t mode, int32_t chn);
