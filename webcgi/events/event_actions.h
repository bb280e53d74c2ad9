// The event-action model shared by every event kind of the video and event
// pages (motion, video loss, alarm inputs, smart analytics, licence plates,
// people counting): channel strings in event records, the action fields an
// action object changes, the weekly action schedules, the white-LED,
// HTTP-notification and PTZ action tables, copying all of it to other
// channels, and the notices and operation-log entries that follow a change.
//
// Each event kind describes its own pieces with the tables below (which
// JSON key goes to which record field, which store calls keep which
// schedule) and calls these functions with them. All store calls use
// CONFIG_DB_PATH.
#pragma once

#include <cstddef>
#include <cstdint>

#include <json-c/json.h>

#include "outside/qxdb.h"
#include "outside/qxdb_records.h"
#include "web_utils/json_fields.h"
#include "web_utils/oplog.h"

enum {
    EVENT_MAX_CHANNEL = QXDB_MAX_CHANNELS - 1,
    EVENT_CHANNEL_TEXT = JF_CHANNEL_TEXT,
    CGI_REQ_OPLOG_MASK = 3509,        // operation log for a set of channels
};

// ---- Channels ------------------------------------------------------------------

// A member that names a channel: true only when it is present, is a number
// or a text holding a whole number, and lies in 0 to 63.
bool event_json_channel(json_object *obj, const char *key, int32_t *chn);

// Channel strings and their masks: cgi_channel_mask32 and
// cgi_set_channel_text (web_utils/json_fields.h).

// Channel ids of the mask in ascending order, at most `cap`; returns the number.
int32_t event_mask_channels(uint64_t mask, int32_t *ids, int32_t cap);

// ---- Action fields of an event record -----------------------------------------
// Each event kind lists the members an action object may change in a field
// table (web_utils/json_fields.h) and applies it with cgi_fields_apply.

// The two camera alarm-output strings of an event record from the action
// object's member (normally "triChnAlarms"). An item the array lacks keeps
// its stored text. Returns 1 when the member was there, else 0.
int event_apply_alarmouts(int32_t chn, json_object *req, const char *name, char (&first)[65], char (&second)[65]);

// Records built on the shared action block (outside/records/event_actions.h:
// smart events, camera alarm inputs, POS and face actions) change the
// block's members through one field table, with the record's own size:
//   cgi_fields_apply(obj, JF_ROWS(kEventBlockFields), &rec, sizeof rec);
// An event kind that takes "interval" or "http_notification_interval" on
// its own terms applies those rows separately.
struct EventBlockRecord {
    int32_t chnid;
    int32_t mode;
    EVENT_ACTION_MEMBERS;
};
EVENT_ACTION_LAYOUT(EventBlockRecord);

extern const JsonField kEventBlockFields[9];
extern const JsonField kEventBlockInterval[1];
extern const JsonField kEventBlockHttpInterval[1];

// ---- Weekly action schedules ---------------------------------------------------
// A schedule kept either in a table of the event kind's own (read/write/copy
// by channel) or in a table shared by the event kinds, named by `table`.

typedef int32_t (*ScheduleRead)(const char *path, ScheduleRecord *s, int32_t chn);
typedef int32_t (*ScheduleWrite)(const char *path, const ScheduleRecord *s, int32_t chn);
typedef int32_t (*ScheduleCopy)(const char *path, const ScheduleRecord *s, uint64_t mask);
typedef int32_t (*TableScheduleRead)(const char *path, const char *table, ScheduleRecord *s, int32_t chn);
typedef int32_t (*TableScheduleWrite)(const char *path, const char *table, const ScheduleRecord *s, int32_t chn);
typedef int32_t (*TableScheduleCopy)(const char *path, const char *table, const ScheduleRecord *s, uint64_t mask);

struct EventSchedule {
    const char *key;           // member of action objects and answers
    const char *table;         // shared table, or nullptr for the calls below
    ScheduleRead read;
    ScheduleWrite write;
    ScheduleCopy copy;
    TableScheduleRead table_read;
    TableScheduleWrite table_write;
    TableScheduleCopy table_copy;
};

constexpr EventSchedule event_own_schedule(const char *key, ScheduleRead r, ScheduleWrite w, ScheduleCopy c)
{
    return EventSchedule{key, nullptr, r, w, c, nullptr, nullptr, nullptr};
}

constexpr EventSchedule event_table_schedule(const char *key, const char *table, TableScheduleRead r,
                                             TableScheduleWrite w, TableScheduleCopy c)
{
    return EventSchedule{key, table, nullptr, nullptr, nullptr, r, w, c};
}

// A schedule in the kind's own table `x`, through the store's calls
// read_<x>_schedule, write_<x>_schedule and copy_<x>_schedules:
//   const EventSchedule kMotionAudible = EVENT_OWN_SCHEDULE("audible", motion_audible);
#define EVENT_OWN_SCHEDULE(key, x) event_own_schedule(key, read_##x##_schedule, write_##x##_schedule, copy_##x##_schedules)

// The shared white-LED ("white") and HTTP-notification ("httpSche")
// schedule tables, one row per event source under the table's name.
constexpr EventSchedule event_whiteled_schedule(const char *table)
{
    return event_table_schedule("white", table, read_whiteled_effective_schedule, write_whiteled_effective_schedule,
                                copy_whiteled_effective_schedules);
}
constexpr EventSchedule event_http_schedule(const char *table)
{
    return event_table_schedule("httpSche", table, read_http_notification_schedule, write_http_notification_schedule,
                                copy_http_notification_schedules);
}

int event_read_schedule(const EventSchedule &s, int32_t chn, ScheduleRecord *rec);
int event_write_schedule(const EventSchedule &s, int32_t chn, const ScheduleRecord *rec);

// The stored schedule as the pages' JSON (8 days of 12 segments).
json_object *event_schedule_json(const EventSchedule &s, int32_t chn);

// Reads the member (`member`, or the schedule's own key when nullptr) and
// writes the schedule: slots 12-47 are cleared. A member that is missing or
// not an array leaves the stored schedule as it is. 1 when written, 0 when
// there was nothing to write, -1 when the store failed.
int event_save_schedule(const EventSchedule &s, json_object *req, const char *member, int32_t chn);

// event_save_schedule for each schedule of the list, under its own key;
// returns the number written, or -1 when one of them failed.
int event_save_schedules(const EventSchedule *list, int n, json_object *req, int32_t chn);
template <int N>
inline int event_save_schedules(const EventSchedule (&list)[N], json_object *req, int32_t chn)
{
    return event_save_schedules(list, N, req, chn);
}

// Copies the source channel's schedule to the channels of the mask. 0, or
// -1 when the source could not be read or the copy failed.
int event_copy_schedule(const EventSchedule &s, int32_t src, uint64_t mask);
int event_copy_schedules(const EventSchedule *list, int n, int32_t src, uint64_t mask);

// ---- White-LED, HTTP-notification and PTZ actions ------------------------------

// The member ("whiteInfo") into the channel's 8 entries of the table, and
// the member ("httpParams") into the channel's record of the table: 1 when
// written, 0 when the member is missing, -1 when the store failed.
int event_save_whiteled(int32_t chn, json_object *req, const char *member, const char *table);
int event_save_http(int32_t chn, json_object *req, const char *member, const char *table);
// The PTZ actions of an action object ("ptzParams"): the page may name the
// event number and kind ("ptzChnId", "ptzType"); without them, `event` of
// kind `kind`. 1 when stored, 0 when there was nothing to store, -1 when
// the store failed.
int event_save_ptz_actions(json_object *obj, int32_t event, int32_t kind);

// Copies of the source channel's entries: 0, or -1 when the source could
// not be read or the copy failed.
int event_copy_whiteled(int32_t src, uint64_t mask, const char *table);
int event_copy_http(int32_t src, uint64_t mask, const char *table);
// The PTZ action list of event kind `kind` for the source event number.
int event_copy_ptz(int32_t kind, int32_t src, uint64_t mask);

// ---- Copy to other channels ------------------------------------------------------
// Everything an event kind keeps besides its own record, by table.

struct EventActionTables {
    const EventSchedule *schedules;   // the kind's schedules, shared tables included
    int schedule_count;
    const char *whiteled_params;      // nullptr when the kind has no such table
    const char *http_params;
    int32_t ptz_kind;                 // -1 when the kind has no PTZ actions
};

// Copies every schedule and action table of the source channel to the
// mask, in one store transaction: 0 when all of it was stored, -1 (nothing
// stored) otherwise.
int event_copy_actions(const EventActionTables &t, int32_t src, uint64_t mask);

// ---- Saving an action object -------------------------------------------------------
// Every event page saves an action object in the same order: the schedules
// of `t`, then its white-LED table ("whiteInfo") and HTTP table
// ("httpParams"), each skipped when the kind has none. The PTZ actions and
// the event record are the page's own steps. -1 once a store failed, else
// the number of changes.
int event_save_action_tables(const EventActionTables &t, json_object *obj, int32_t chn);

// Adds a step's result to the change count; false once a step failed.
bool event_count_step(int rc, int *changes);

// ---- Answering an action object ----------------------------------------------------

// The record's action members an answer shows besides the tables.
struct EventActionShown {
    const char (*tri_chn_alarms)[65];  // the record's two camera alarm-output strings
    int32_t audio_id;
    const int32_t *white_interval;     // nullptr when the page does not show it here
    bool http;                         // the page shows "httpSche" and "httpParams"
};

// Adds an action object's members in the order every event page answers
// them: the schedules of `t` that stand before its "white" one, then
// "triChnAlarms", "white", "whiteInfo", "white_interval", "httpSche",
// "httpParams", "audioId", "audioIdMask" and "ptzParams" (t.ptz_kind,
// event `chn`).
void event_answer_actions(json_object *o, const EventActionTables &t, int32_t chn, const EventActionShown &shown);

// ---- Notices and operation log ---------------------------------------------------

// No-wait notice naming one channel (4-byte id) or a set (8-byte mask).
void event_notify_channel(int32_t code, int32_t chn);
void event_notify_mask(int32_t code, uint64_t mask);

// Operation-log record for a set of channels: the common record followed
// by the channel mask (request 3509, no wait). The record's own channel
// field stays as cgi_init_log_info leaves it.
struct OpLogMaskRecord {
    OpLogRecord log;
    uint64_t mask;
};
RECORD_SIZE(OpLogMaskRecord, 680);
RECORD_OFFSET(OpLogMaskRecord, mask, 672);

// Operation log of one channel (one-based number chn + 1 in the record).
void event_log_channel(int64_t sub_type, int32_t param, int32_t chn);
// Operation log of the channels of a mask (request 3509).
void event_log_mask(int64_t sub_type, int32_t param, uint64_t mask);
