// Smart analytics events: the actions the recorder takes on a camera's
// smart event (per channel and event type 0-8), shared by every page that
// carries them: the smart-event action pages, the smart analytics camera
// pages (their "dialog" objects), regional people counting, and, with their
// own tables, the licence-plate pages. Private to webcgi/OnVideo.
#pragma once

#include <cstdint>

#include <json-c/json.h>

#include "events/event_actions.h"
#include "outside/qxdb.h"

enum {
    REQ_SMART_EVENT_CHANGED = 1412,   // 8 bytes: mask of channels whose smart-event actions changed
    SMART_EVENT_TYPES = QXDB_SMART_EVENT_TYPES,
    SMART_PTZ_KIND_BASE = 5,          // PTZ action lists of event type e: kind e + 5
    SMART_SCHEDULES = 6,              // effective, audible, email, ptz, white, httpSche
    SMART_DIRECT_SCHEDULES = 5,       // the same without httpSche
};

// The action tables of one event type: its own schedules, and the shared
// white-LED and HTTP-notification tables under the names the store gives.
// Filled in place (the schedules point at the names).
struct SmartEventTables {
    char white_schedule[QXDB_VCA_TABLE_NAME];
    char white_params[QXDB_VCA_TABLE_NAME];
    char http_schedule[QXDB_VCA_TABLE_NAME];
    char http_params[QXDB_VCA_TABLE_NAME];
    EventSchedule schedules[SMART_SCHEDULES];
    EventActionTables all;            // everything, as a copy takes it along
    SmartEventTables() = default;
    SmartEventTables(const SmartEventTables &) = delete;
    SmartEventTables &operator=(const SmartEventTables &) = delete;
};

// Fills the tables of event type 0-8; false for any other type.
bool smart_event_tables(int32_t type, SmartEventTables *t);

// What an action object may change besides the schedules and tables of `t`
// (whose http_params, when nullptr, and ptz_kind, when -1, keep "httpParams"
// and the PTZ keys out).
enum : unsigned {
    SMART_TAKE_ENABLE = 1,            // "enable"
    SMART_TAKE_HTTP_INTERVAL = 2,     // "http_notification_interval"
};

// Applies an action object for one channel: writes the schedules of `t`
// present in it, the white-LED ("whiteInfo") and HTTP ("httpParams")
// parameters and the PTZ actions ("ptzChnId", "ptzType", "ptzParams"), and
// changes the action fields of `rec` in memory ("triChnAlarms", "triAlarms",
// "interval", "audioId", "email_interval", "email_pic_enable",
// "tri_channels_pic", "ptz_interval", "alarmout_interval", "white_interval",
// "triChannels" and what `take` adds). Returns the number of changes (the
// record counts once), or -1 when the store failed. The caller writes the
// record; run it inside a qxdb::Batch so that a failure leaves nothing.
int smart_apply_actions(const EventActionTables &t, int32_t chn, json_object *obj, SmartEventRecord *rec,
                        unsigned take);

// Saves the event actions of a smart analytics page's dialog for the
// channel named inside it ("chnid", 0 when missing), copies them to the
// channels of the mask and tells the core daemon (request 1412 with the
// copied channels and the dialog's own). Does nothing for a type outside
// 0-8, a missing dialog or a dialog channel outside 0-63. Returns the
// number of changes, or -1 when the store failed (then nothing is sent).
int save_vca_dialog_data(int32_t type, json_object *dialog, uint64_t mask);

// Copies a channel's whole action configuration of an event type (record,
// schedules, white-LED, HTTP-notification and PTZ actions) to the channels
// of the mask, in one store transaction. 0, or -1 (nothing copied).
int copy_smart_event_action(int32_t type, int32_t chn, uint64_t mask, int32_t flags);
