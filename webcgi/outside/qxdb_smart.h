// Config store: the actions of smart analytics events (per channel and
// event type) and of licence-plate events (per channel and list mode), and
// the plate lists kept in ANPR_DB_PATH. Thin named calls over the generic
// store (outside/qxdb_store.h); same rules as outside/qxdb.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "outside/qxdb_records.h"
#include "web_utils/records.h"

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

// ---- Smart events: channel 0-63, event type 0-8 ------------------------------
// The record's chnid names the channel it is stored for.
int32_t read_smart_event(const char *path, SmartEventRecord *r, int32_t chn, int32_t type);
int32_t write_smart_event(const char *path, const SmartEventRecord *r, int32_t type);
// Stores the record for every channel of the mask, each with its own chnid.
int32_t copy_smart_events(const char *path, const SmartEventRecord *r, uint64_t mask, int32_t type);

int32_t read_smart_event_effective_schedule(const char *path, ScheduleRecord *s, int32_t chn, int32_t type);
int32_t write_smart_event_effective_schedule(const char *path, const ScheduleRecord *s, int32_t chn, int32_t type);
int32_t copy_smart_event_effective_schedules(const char *path, const ScheduleRecord *s, uint64_t mask, int32_t type);
int32_t read_smart_event_audible_schedule(const char *path, ScheduleRecord *s, int32_t chn, int32_t type);
int32_t write_smart_event_audible_schedule(const char *path, const ScheduleRecord *s, int32_t chn, int32_t type);
int32_t copy_smart_event_audible_schedules(const char *path, const ScheduleRecord *s, uint64_t mask, int32_t type);
int32_t read_smart_event_mail_schedule(const char *path, ScheduleRecord *s, int32_t chn, int32_t type);
int32_t write_smart_event_mail_schedule(const char *path, const ScheduleRecord *s, int32_t chn, int32_t type);
int32_t copy_smart_event_mail_schedules(const char *path, const ScheduleRecord *s, uint64_t mask, int32_t type);
int32_t read_smart_event_ptz_schedule(const char *path, ScheduleRecord *s, int32_t chn, int32_t type);
int32_t write_smart_event_ptz_schedule(const char *path, const ScheduleRecord *s, int32_t chn, int32_t type);
int32_t copy_smart_event_ptz_schedules(const char *path, const ScheduleRecord *s, uint64_t mask, int32_t type);

// Names of an event type's white-LED and HTTP-notification tables: `which`
// 0 the schedule table, 1 the parameter table. -1 (buffer emptied) for an
// unknown type or table, or a buffer too small.
int32_t get_vca_white_table_name(int32_t which, int32_t type, char *buf, int32_t size);
int32_t get_vca_http_table_name(int32_t which, int32_t type, char *buf, int32_t size);

// The copy mask of a channel string: character i "1" sets bit i (i < 64).
uint64_t get_channel_mask(const char *text);

// ---- Licence-plate events: channel 0-63, mode -1 to 2 -------------------------
int32_t read_anpr_event(const char *path, AnprEventRecord *r, int32_t chn, int32_t mode);
int32_t write_anpr_event(const char *path, const AnprEventRecord *r, int32_t mode);

int32_t read_anpr_effective_schedule(const char *path, ScheduleRecord *s, int32_t chn, int32_t mode);
int32_t write_anpr_effective_schedule(const char *path, const ScheduleRecord *s, int32_t chn, int32_t mode);
int32_t read_anpr_audible_schedule(const char *path, ScheduleRecord *s, int32_t chn, int32_t mode);
int32_t write_anpr_audible_schedule(const char *path, const ScheduleRecord *s, int32_t chn, int32_t mode);
int32_t read_anpr_mail_schedule(const char *path, ScheduleRecord *s, int32_t chn, int32_t mode);
int32_t write_anpr_mail_schedule(const char *path, const ScheduleRecord *s, int32_t chn, int32_t mode);
int32_t read_anpr_ptz_schedule(const char *path, ScheduleRecord *s, int32_t chn, int32_t mode);
int32_t write_anpr_ptz_schedule(const char *path, const ScheduleRecord *s, int32_t chn, int32_t mode);

// ---- Plate lists (ANPR_DB_PATH) -------------------------------------------------
// One entry per plate text: writing a listed plate replaces its entry.
// Each call is one transaction (inside an open qxdb::Batch, part of it).
int32_t write_anpr_list_replace_batch(const char *path, const AnprPlateEntry *entries, int32_t count);
// Removes the entries of these plates (plates not listed are no error).
int32_t delete_anpr_lists(const char *path, const AnprPlateEntry *entries, int32_t count);
int32_t delete_anpr_list(const char *path, const AnprPlateEntry *entry);
int32_t write_anpr_list(const char *path, const AnprPlateEntry *entry);
// Changes the entry of a listed plate; -1 when the plate is not listed.
int32_t update_anpr_list(const char *path, const AnprPlateEntry *entry);
// The entry of the plate; `found` is all zeros (empty plate) when the plate
// is not listed. 0 either way, -1 when the list could not be read.
int32_t read_anpr_list_plate(const char *path, AnprPlateEntry *found, const char *plate);
// Every listed entry, at most `capacity` (in no particular order).
int32_t read_anpr_lists(const char *path, AnprPlateEntry *entries, int32_t capacity, int32_t *count);
