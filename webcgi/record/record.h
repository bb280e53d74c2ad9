// Recording module: holidays, recording schedules, modes and settings, and
// the records exchanged with the core daemon about them. Private to
// webcgi/record.
#pragma once

#include <cstdint>

#include <json-c/json.h>

#include "nvr_records.h"
#include "outside/qxsocket.h"

enum { RECORD_MAX_CHANNELS = 64 };

// Daemon requests of the recording module.
enum {
    REQ_HOLIDAYS_CHANGED = 1401,
    REQ_RECORD_MODE_CHANGED = 1407,   // int32 channel
    REQ_RECORD_SCHEDULES_CHANGED = 1411,  // uint64 channel mask
    REQ_RECORD_MODES_CHANGED = 1413,  // uint64 channel mask
    REQ_RECORD_SETTINGS_CHANGED = 1310,  // channel list
    REQ_CAMERA_ANR = 2285,            // ANR channel list, waited
    REQ_CAMERA_ANR_SUPPORT = 2286,    // int32 channel, waited
    REQ_RECORD_STREAMS = 3218,        // no payload, waited
};

// Operation-log parameters of the recording pages (sub type 204).
enum {
    LOG_SUB_RECORD = 204,
    LOG_PARAM_RECORD_MODES = 905,
    LOG_PARAM_RECORD_SETTINGS = 906,
    LOG_PARAM_RECORD_SCHEDULE = 907,
    LOG_PARAM_HOLIDAY = 920,
};

// Channels named by a request, in the order listed (request 1310).
struct RecordChannelList {
    int32_t ids[RECORD_MAX_CHANNELS];
    int32_t count;
};
RECORD_SIZE(RecordChannelList, 260);
RECORD_OFFSET(RecordChannelList, count, 256);

// Channels whose camera ANR flag changes, with the new value (request 2285).
struct AnrChannelList {
    int32_t ids[RECORD_MAX_CHANNELS];
    int32_t count;
    int32_t anr;
};
RECORD_SIZE(AnrChannelList, 264);
RECORD_OFFSET(AnrChannelList, count, 256);
RECORD_OFFSET(AnrChannelList, anr, 260);

// Result of an ANR change per listed channel (reply 7285).
struct AnrReply {
    int32_t ids[RECORD_MAX_CHANNELS];     // not read
    int32_t results[RECORD_MAX_CHANNELS]; // 0 = done
    int32_t count;
    int32_t flag;
};
RECORD_SIZE(AnrReply, 520);
RECORD_OFFSET(AnrReply, results, 256);
RECORD_OFFSET(AnrReply, count, 512);
RECORD_OFFSET(AnrReply, flag, 516);

// Whether a channel's camera supports ANR (reply 7286).
struct AnrSupportReply {
    int32_t chnid;
    int32_t support;
};
RECORD_SIZE(AnrSupportReply, 8);

// Recording stream lists (reply 8218).
struct RecordStreamReply {
    int32_t primary[RECORD_MAX_CHANNELS];
    int32_t secondary[RECORD_MAX_CHANNELS];
    int32_t size;
};
RECORD_SIZE(RecordStreamReply, 516);
RECORD_OFFSET(RecordStreamReply, secondary, 256);
RECORD_OFFSET(RecordStreamReply, size, 512);

// ---- Shared by the pages -----------------------------------------------------
// The channel of a read route: decimal text 0-63.
bool record_channel_text(const char *text, int32_t *chn);

// The channels of "cnt" and "chnid": the first "cnt" items of the array
// that name a channel 0-63 (a JSON integer or a text holding one; missing
// and other items are skipped), listed in order, each channel once. `last`
// is the last accepted item, -1 when none.
struct RecordChannels {
    uint64_t mask;
    RecordChannelList list;
    int32_t last;
};
void record_request_channels(json_object *req, RecordChannels *out);

// ---- Module reply callback --------------------------------------------------
void on_record_ipc_callback(int32_t unused, const QxMsgHead *head, const void *payload);

// ---- Route handlers ----------------------------------------------------------
void on_get_holiday_info(const char *req);        // "/6030"
void on_set_holiday_info(const char *req);        // "/6031"
void on_get_record_info(const char *req);         // "/6040"
void on_set_record_info(const char *req);         // "/6041"
void on_get_record_modes(const char *req);        // "/6042"
void on_set_record_modes(const char *req);        // "/6043"
void on_get_record_settings(const char *req);     // "/6044"
void on_set_record_settings(const char *req);     // "/6045"
void on_get_record_support(const char *req);      // "/6046"
void on_get_record_stream_info(const char *req);  // "/6047"

// ---- Reply functions ---------------------------------------------------------
void on_set_camera_anr_cb(int count, const void *payload);         // 7285
void on_get_record_support_cb(int count, const void *payload);     // 7286
void on_get_record_stream_info_cb(int count, const void *payload); // 8218
