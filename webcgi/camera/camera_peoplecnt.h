// Camera pages that combine cameras with event actions (people counting
// groups, POS connections, face capture, report backup) and the batch
// upgrade of camera firmware: handlers, reply functions and the records
// they exchange with the core daemon. Private to the camera module.
#pragma once

#include <cstdint>

#include <json-c/json.h>

#include "events/event_actions.h"
#include "nvr_records.h"
#include "outside/qxdb_records.h"

// Daemon requests of these pages.
enum {
    PCNT_REQ_SETTINGS = 2290,        // groups changed (int32 0), answered by 7290
    PCNT_REQ_DB_RESET = 2291,        // reset a group's counting database, 7291
    PCNT_REQ_LIVEVIEW_RESET = 2292,  // reset a group's live-view count, 7292
    PCNT_REQ_ACTION = 2293,          // a group's actions changed (group, -1), 7293
    POS_REQ_SETTINGS = 1421,         // a POS connection changed (int32 id), 6421
    REPORT_REQ_BACKUP = 1423,        // report backup changed (no payload), 6423
    FACE_REQ_ACTION = 3383,          // a face channel's actions changed (int32 channel, no wait)
    FACE_REQ_CONFIG = 3381,          // face capture settings to the camera, 8381
    IPCUP_REQ_PREPARE = 3385,        // prepare a batch upgrade, 8385
    IPCUP_REQ_STATE = 3386,          // batch state after the upload, 8386
    IPCUP_REQ_DOWNLOAD = 3379,       // batch upgrade from a download address, 8379
    IPCUP_REQ_STOP = 3390,           // stop the batch (int32, no wait)
};

// PTZ action event kinds of these pages.
enum { PCNT_PTZ_KIND = QXDB_PTZ_KIND_PEOPLECNT, POS_PTZ_KIND = 21, FACE_PTZ_KIND = 26 };

constexpr int FACE_MAX_CHANNEL = 7;
constexpr int FACE_CAPTURE_MODES = 3;
constexpr int FACE_SHIELDS = 4;

// A masked area of the face capture picture.
struct FaceShield {
    int32_t enable;
    char polygon_x[64];
    char polygon_y[64];
};
RECORD_SIZE(FaceShield, 132);
RECORD_OFFSET(FaceShield, polygon_x, 4);
RECORD_OFFSET(FaceShield, polygon_y, 68);

// Face capture settings of a channel (request 3381).
struct FaceConfigRecord {
    int32_t reserved0;
    int32_t chnid;
    char reserved8[132];
    int32_t enable;
    int32_t width;
    int32_t height;
    int32_t min_pixel;
    int32_t capture_mode;
    int32_t capture_quality[FACE_CAPTURE_MODES];
    int32_t snapshot_type;
    int32_t snapshot_interval;
    int32_t snapshot_background;
    int32_t pose_yaw;
    int32_t pose_roll;
    int32_t pose_pitch;
    int32_t blur_limit;
    char reserved200[16];
    char detection_polygon_x[64];
    char detection_polygon_y[64];
    int32_t upload_enable;
    int32_t upload_file_type;
    int32_t nas_enable;
    int32_t nas_file_type;
    int32_t email_enable;
    int32_t email_file_type;
    int32_t http_enable;
    int32_t http_notify_interval;
    char http_url[128];
    char http_user[64];
    char http_password[64];
    int32_t capture_snapshot[FACE_CAPTURE_MODES];
    int32_t record_seconds;
    int32_t prerecord_seconds;
    int32_t post_enable;
    int32_t post_type;
    char reserved660[80];
    FaceShield shield[FACE_SHIELDS];
    int32_t attribute_enable;
    int32_t attribute_type;
    int32_t mosaic_enable;
    int32_t mosaic_mode_status;
    int32_t mutually_exclusive;
};
RECORD_SIZE(FaceConfigRecord, 1288);
RECORD_OFFSET(FaceConfigRecord, chnid, 4);
RECORD_OFFSET(FaceConfigRecord, enable, 140);
RECORD_OFFSET(FaceConfigRecord, width, 144);
RECORD_OFFSET(FaceConfigRecord, height, 148);
RECORD_OFFSET(FaceConfigRecord, min_pixel, 152);
RECORD_OFFSET(FaceConfigRecord, capture_mode, 156);
RECORD_OFFSET(FaceConfigRecord, capture_quality, 160);
RECORD_OFFSET(FaceConfigRecord, snapshot_type, 172);
RECORD_OFFSET(FaceConfigRecord, snapshot_interval, 176);
RECORD_OFFSET(FaceConfigRecord, snapshot_background, 180);
RECORD_OFFSET(FaceConfigRecord, pose_yaw, 184);
RECORD_OFFSET(FaceConfigRecord, pose_roll, 188);
RECORD_OFFSET(FaceConfigRecord, pose_pitch, 192);
RECORD_OFFSET(FaceConfigRecord, blur_limit, 196);
RECORD_OFFSET(FaceConfigRecord, detection_polygon_x, 216);
RECORD_OFFSET(FaceConfigRecord, detection_polygon_y, 280);
RECORD_OFFSET(FaceConfigRecord, upload_enable, 344);
RECORD_OFFSET(FaceConfigRecord, upload_file_type, 348);
RECORD_OFFSET(FaceConfigRecord, nas_enable, 352);
RECORD_OFFSET(FaceConfigRecord, nas_file_type, 356);
RECORD_OFFSET(FaceConfigRecord, email_enable, 360);
RECORD_OFFSET(FaceConfigRecord, email_file_type, 364);
RECORD_OFFSET(FaceConfigRecord, http_enable, 368);
RECORD_OFFSET(FaceConfigRecord, http_notify_interval, 372);
RECORD_OFFSET(FaceConfigRecord, http_url, 376);
RECORD_OFFSET(FaceConfigRecord, http_user, 504);
RECORD_OFFSET(FaceConfigRecord, http_password, 568);
RECORD_OFFSET(FaceConfigRecord, capture_snapshot, 632);
RECORD_OFFSET(FaceConfigRecord, record_seconds, 644);
RECORD_OFFSET(FaceConfigRecord, prerecord_seconds, 648);
RECORD_OFFSET(FaceConfigRecord, post_enable, 652);
RECORD_OFFSET(FaceConfigRecord, post_type, 656);
RECORD_OFFSET(FaceConfigRecord, shield, 740);
RECORD_OFFSET(FaceConfigRecord, attribute_enable, 1268);
RECORD_OFFSET(FaceConfigRecord, attribute_type, 1272);
RECORD_OFFSET(FaceConfigRecord, mosaic_enable, 1276);
RECORD_OFFSET(FaceConfigRecord, mosaic_mode_status, 1280);
RECORD_OFFSET(FaceConfigRecord, mutually_exclusive, 1284);

// Batch camera upgrade (requests 3385 and 3379). Only channels 0-7 take
// part in the masks built from the pages' texts and in the answers.
constexpr int IPCUP_CHANNELS = 8;

struct BatchUpgradeRecord {
    uint64_t chn_mask;
    uint64_t reset;          // 3385: complement of the reset mask; 3379: the page's value
    int32_t file_size;       // 3385 only
    char url[128];           // 3379 only
    char path[132];          // 3379 only: the image file
};
RECORD_SIZE(BatchUpgradeRecord, 280);
RECORD_OFFSET(BatchUpgradeRecord, reset, 8);
RECORD_OFFSET(BatchUpgradeRecord, file_size, 16);
RECORD_OFFSET(BatchUpgradeRecord, url, 20);
RECORD_OFFSET(BatchUpgradeRecord, path, 148);

// State of a batch (replies 8386 and 8379).
struct BatchStateRecord {
    uint64_t chn_mask;
    int32_t status[IPCUP_CHANNELS];
};
RECORD_SIZE(BatchStateRecord, 40);
RECORD_OFFSET(BatchStateRecord, status, 8);

// ---- The event actions of a POS connection or a face channel ------------------
// Both keep an EventActionRecord with schedules and action tables of their own.
struct CamEventKind {
    const EventSchedule *schedules;   // written from the action object, by key
    int schedule_count;
    const char *whiteled_params;
    const char *http_params;
    int32_t ptz_kind;
    int32_t (*read)(const char *path, EventActionRecord *rec, int32_t id);
    int32_t (*write)(const char *path, const EventActionRecord *rec);
};

// Stores the action object of connection or channel `id`: its schedules,
// white-LED and HTTP tables, PTZ actions and the fields of its event
// record (written whole). 0, or -1 when the store failed. Call inside a
// store batch.
int cam_save_event_actions(const CamEventKind &k, int32_t id, json_object *action);

// ---- Handlers -------------------------------------------------------------------
void on_cgi_get_peoplecnt_settings(const char *req);         // /2066
void on_cgi_set_peoplecnt_settings(const char *req);         // /2067
void on_cgi_get_peoplecnt_action(const char *req);           // /2069
void on_cgi_set_peoplecnt_action(const char *req);           // /2070
void on_cgi_set_peoplecnt_db_reset(const char *req);         // /2071
void on_cgi_set_peoplecnt_liveview_reset(const char *req);   // /2072
void on_cgi_get_pos_info(const char *req);                   // /2073
void on_cgi_set_pos_info(const char *req);                   // /2074
void on_cgi_get_report_auto_backup(const char *req);         // /2075
void on_cgi_set_report_auto_backup(const char *req);         // /2076
void on_cgi_set_face_config(const char *req);                // /2077
void on_cgi_set_ipc_batch_upgrade(const char *req);          // /2078
void on_cgi_get_ipc_upgrade_state(const char *req);          // /2079
void on_cgi_set_ipc_upgrade_download(const char *req);       // /2080
void on_cgi_set_ipc_upgrade_stop(const char *req);           // /2081
void on_cgi_ipc_upgrade_ack(const char *req);                // /2082

// ---- Reply functions --------------------------------------------------------------
// {"res": int32}; the JSON error answer for a reply without one.
void on_set_report_auto_backup_cb(int count, const void *payload); // 6423
void on_get_ipc_upgrade_state_cb(int count, const void *payload);  // 8386
void on_set_ipc_upgrade_download_cb(int count, const void *payload); // 8379
