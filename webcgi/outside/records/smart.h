// Config-store records of the smart analytics and licence-plate events
// (per channel and event type, or per channel and list mode) and of the
// plate lists, which live in their own store file (ANPR_DB_PATH).
#pragma once

#include <cstddef>
#include <cstdint>

#include "nvr_records.h"
#include "outside/records/files.h"

constexpr int QXDB_SMART_EVENT_TYPES = 9;   // event types 0-8
constexpr int QXDB_ANPR_MODE_MIN = -1;      // -1 the recognition as a whole
constexpr int QXDB_ANPR_MODE_MAX = 2;       // 0 black list, 1 white list, 2 visitor
constexpr int QXDB_ANPR_MODES = QXDB_ANPR_MODE_MAX - QXDB_ANPR_MODE_MIN + 1;
constexpr int QXDB_VCA_TABLE_NAME = 64;     // room for a table name

// Actions of one smart event of one channel; licence-plate events use the
// same record per channel and mode.
struct SmartEventRecord {
    int32_t chnid;
    int32_t enable;
    uint32_t tri_channel_mask;   // channels 0-31 of tri_channels
    char tri_channels[65];
    char pad0[3];
    int32_t tri_alarms;
    int32_t interval;
    int32_t email_interval;
    char tri_chn_alarms[2][65];
    char pad1[6];
    int32_t ptz_interval;
    int32_t alarmout_interval;
    int32_t white_interval;
    int32_t email_pic_enable;
    char tri_channels_pic[65];
    char pad2[3];
    int32_t audio_id;
    int32_t http_notification_interval;
    int32_t reserved[2];
};
RECORD_SIZE(SmartEventRecord, 328);
RECORD_OFFSET(SmartEventRecord, enable, 4);
RECORD_OFFSET(SmartEventRecord, tri_channel_mask, 8);
RECORD_OFFSET(SmartEventRecord, tri_channels, 12);
RECORD_OFFSET(SmartEventRecord, tri_alarms, 80);
RECORD_OFFSET(SmartEventRecord, interval, 84);
RECORD_OFFSET(SmartEventRecord, email_interval, 88);
RECORD_OFFSET(SmartEventRecord, tri_chn_alarms, 92);
RECORD_OFFSET(SmartEventRecord, tri_chn_alarms[1], 157);
RECORD_OFFSET(SmartEventRecord, ptz_interval, 228);
RECORD_OFFSET(SmartEventRecord, alarmout_interval, 232);
RECORD_OFFSET(SmartEventRecord, white_interval, 236);
RECORD_OFFSET(SmartEventRecord, email_pic_enable, 240);
RECORD_OFFSET(SmartEventRecord, tri_channels_pic, 244);
RECORD_OFFSET(SmartEventRecord, audio_id, 312);
RECORD_OFFSET(SmartEventRecord, http_notification_interval, 316);

typedef SmartEventRecord AnprEventRecord;

// One entry of a plate list, as the calls exchange it.
struct AnprPlateEntry {
    char type[16];               // list type text, as the page sends it
    char plate[64];
};
RECORD_SIZE(AnprPlateEntry, 80);
RECORD_OFFSET(AnprPlateEntry, plate, 16);

// A stored plate: its row key is found from the plate text.
struct AnprListRow {
    int32_t slot;
    AnprPlateEntry entry;
};
RECORD_SIZE(AnprListRow, 84);
RECORD_OFFSET(AnprListRow, entry, 4);

// Row keys of the per-type and per-mode kinds.
constexpr int32_t QXDB_SMART_EVENT_KEYS = QXDB_SMART_EVENT_TYPES * QXDB_MAX_CHANNELS;
constexpr int32_t QXDB_ANPR_EVENT_KEYS = QXDB_ANPR_MODES * QXDB_MAX_CHANNELS;
constexpr int32_t QXDB_ANPR_LIST_KEYS = 0x7fffffff;
