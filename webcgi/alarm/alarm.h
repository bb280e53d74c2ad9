// Alarm inputs and outputs module: the recorder's alarm inputs and outputs
// and those of the cameras. Its daemon records, action tables, route
// handlers and reply callback. Private to webcgi/alarm.
#pragma once

#include <cstdint>

#include <json-c/json.h>

#include "events/event_actions.h"
#include "nvr_records.h"
#include "outside/qxdb.h"
#include "outside/qxsocket.h"

enum {
    REQ_ALARM_IN_CHANGED = 1404,      // 4 bytes: recorder input id
    REQ_ALARM_OUT_CHANGED = 1405,     // 4 bytes: recorder output id
    REQ_ALARM_OUT_SWITCH = 1409,      // AlarmOutSwitch
    REQ_ALARM_INS_CHANGED = 1415,     // 8 bytes: mask of recorder inputs
    REQ_CAM_ALARM_INS_CHANGED = 1417, // 8 bytes: mask of camera channels
    REQ_CAM_ALARM_OUTS_CHANGED = 1418,
    REQ_CAM_ALARM_OUT_STATE = 3296,   // 4 bytes: channel, reply 8296
    REQ_CAM_ALARM_IN_STATE = 3298,    // CamAlarmInState, reply 8298
    REQ_CAM_ALARM_OUT_SET = 3324,     // CamAlarmOutSettings
    REQ_CAM_ALARM_IN_SET = 3325,      // CamAlarmInSwitches
    REQ_CAM_ALARM_OUT_SWITCH = 3352,  // CamAlarmOutSwitch
    REPLY_CAM_ALARM_OUT_STATE = 8296,
    REPLY_CAM_ALARM_IN_STATE = 8298,

    ALARM_IN_PTZ_KIND = 0,            // PTZ action lists of recorder inputs
    ALARM_LOG_SUB = 204,
    ALARM_IN_LOG_PARAM = 910,
    ALARM_OUT_LOG_PARAM = 911,
};

// Request 1409: switch a recorder alarm output by hand.
struct AlarmOutSwitch {
    int32_t id;
    int32_t enable;
};
RECORD_SIZE(AlarmOutSwitch, 8);

// Request 3352: switch a camera alarm output by hand.
struct CamAlarmOutSwitch {
    int32_t chnid;
    int32_t index;
    int32_t state;
};
RECORD_SIZE(CamAlarmOutSwitch, 12);

// Request 3298 and reply 8298: the live state of a camera's alarm inputs.
struct CamAlarmInState {
    int32_t chnid;
    int32_t enable[QXDB_CAM_ALARM_INS];
    int32_t type[QXDB_CAM_ALARM_INS];
    int32_t state[QXDB_CAM_ALARM_INS];
    int32_t count;
};
RECORD_SIZE(CamAlarmInState, 56);
RECORD_OFFSET(CamAlarmInState, enable, 4);
RECORD_OFFSET(CamAlarmInState, type, 20);
RECORD_OFFSET(CamAlarmInState, state, 36);
RECORD_OFFSET(CamAlarmInState, count, 52);

// Reply 8296: the live state of a camera's alarm outputs.
struct CamAlarmOutState {
    int32_t chnid;
    int32_t type[QXDB_CAM_ALARM_OUTS];
    int32_t state[QXDB_CAM_ALARM_OUTS];
    int32_t count;
};
RECORD_SIZE(CamAlarmOutState, 24);
RECORD_OFFSET(CamAlarmOutState, type, 4);
RECORD_OFFSET(CamAlarmOutState, state, 12);
RECORD_OFFSET(CamAlarmOutState, count, 20);

// Request 3325: the switches of a camera's alarm inputs. Input i is the
// words enable, index, type at 4 + 16 * i; the count takes the fourth word
// of input 3.
struct CamAlarmInSwitches {
    int32_t reserved0;
    int32_t words[15];
    int32_t count;
    int32_t reserved68;
    uint64_t mask;                    // the changed channels
};
RECORD_SIZE(CamAlarmInSwitches, 80);
RECORD_OFFSET(CamAlarmInSwitches, words, 4);
RECORD_OFFSET(CamAlarmInSwitches, count, 64);
RECORD_OFFSET(CamAlarmInSwitches, mask, 72);
enum { CAM_ALARM_IN_SWITCH_STRIDE = 4 };  // words per input

// Request 3324: the settings of a camera's alarm outputs. Output i is the
// words index, type at 4 + 12 * i; the count takes the third word of output 1.
struct CamAlarmOutSettings {
    int32_t reserved0;
    int32_t words[5];
    int32_t count;
    int32_t reserved28;
    uint64_t mask;                    // the changed channels
};
RECORD_SIZE(CamAlarmOutSettings, 40);
RECORD_OFFSET(CamAlarmOutSettings, words, 4);
RECORD_OFFSET(CamAlarmOutSettings, count, 24);
RECORD_OFFSET(CamAlarmOutSettings, mask, 32);
enum { CAM_ALARM_OUT_SETTING_STRIDE = 3 };  // words per output

// ---- Action tables -------------------------------------------------------------

// Recorder alarm inputs, by input id.
extern const EventSchedule kAlarmInEffective;   // "effective": arming
extern const EventSchedule kAlarmInAudible;     // "audible": buzzer
extern const EventSchedule kAlarmInEmail;       // "email"
extern const EventSchedule kAlarmInPtz;         // "ptz"
extern const EventSchedule kAlarmInWhite;       // "white": white-LED schedule
extern const EventSchedule kAlarmInHttp;        // "httpSche"
extern const char *const kAlarmInWhiteLedParams;
extern const char *const kAlarmInHttpParams;
extern const EventActionTables kAlarmInCopyTables;

// Recorder alarm outputs, by output id.
extern const EventSchedule kAlarmOutEffective;

// Camera alarm inputs, by input index and keyed by channel.
struct CamAlarmInTables {
    EventSchedule effective, audible, email, ptz, white, http;
    const char *whiteled_params;
    const char *http_params;
};
extern const CamAlarmInTables kCamAlarmIn[QXDB_CAM_ALARM_INS];
// Everything a copy of camera input i takes along besides its record.
extern const EventActionTables kCamAlarmInCopyTables[QXDB_CAM_ALARM_INS];

// Camera alarm outputs, by output index and keyed by channel.
extern const EventSchedule kCamAlarmOutEffective[QXDB_CAM_ALARM_OUTS];


// ---- Module --------------------------------------------------------------------

void on_alarm_ipc_callback(int32_t unused, const QxMsgHead *head, const void *payload);

// Recorder alarm outputs.
void on_get_alarm_out_list(const char *req);
void on_get_alarm_out_info(const char *req);
void on_set_alarm_out_info(const char *req);
void on_set_alarm_out_switch(const char *req);

// Recorder alarm inputs: the compact pages.
void on_get_alarm_in_list(const char *req);
void on_get_alarm_in_info(const char *req);
void on_set_alarm_in_info(const char *req);
void on_set_alarm_in_basic(const char *req);
void on_set_alarm_in_action(const char *req);

// Recorder alarm inputs: the full page.
void on_get_alarm_in_full(const char *req);
void on_set_alarm_in_full(const char *req);

// Camera alarm inputs and outputs.
void on_get_chn_alarm_in(const char *req);
void on_set_chn_alarm_in(const char *req);
void on_get_chn_alarm_out(const char *req);
void on_set_chn_alarm_out(const char *req);
void on_set_chn_alarm_out_switch(const char *req);

// Names of every alarm input and output.
void on_get_alarm_out_names(const char *req);
void on_get_alarm_in_names(const char *req);

// Reply functions.
void on_get_chn_alarm_in_cb(int count, const void *payload);
void on_get_chn_alarm_out_cb(int count, const void *payload);
