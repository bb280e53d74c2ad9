// Alarm records of the config store: the recorder's alarm inputs and
// outputs, the alarm inputs and outputs the cameras bring and their names.
//
// Recorder alarm inputs 0-15 and outputs 0-3 are keyed by their id. Camera
// inputs (0-3) and outputs (0-1) of channels 0-63 are keyed by
// index * 64 + channel.
#pragma once

#include <cstdint>

#include "nvr_records.h"
#include "outside/records/event_actions.h"
#include "outside/records/files.h"

constexpr int QXDB_MAX_ALARM_INS = 16;       // recorder alarm inputs 0-15
constexpr int QXDB_MAX_ALARM_OUTS = 4;       // recorder alarm outputs 0-3
constexpr int QXDB_CAM_ALARM_INS = 4;        // per camera channel, 0-3
constexpr int QXDB_CAM_ALARM_OUTS = 2;       // per camera channel, 0-1

// Recorder alarm output.
struct AlarmOutRecord {
    int32_t id;
    char name[256];
    int32_t type;
    int32_t enable;
    int32_t hold_time;           // "durationTime"
};
RECORD_SIZE(AlarmOutRecord, 272);
RECORD_OFFSET(AlarmOutRecord, name, 4);
RECORD_OFFSET(AlarmOutRecord, type, 260);
RECORD_OFFSET(AlarmOutRecord, enable, 264);
RECORD_OFFSET(AlarmOutRecord, hold_time, 268);

// Recorder alarm input with its actions (also read by the alarm-input
// schedule pages and the status pages).
struct AlarmInRecord {
    int32_t id;
    int32_t enable;              // 0 to 2
    char name[256];
    int32_t type;
    uint32_t tri_channel_mask;   // channels 0-31 of tri_channels
    int32_t tri_alarms;          // alarm-output flags
    int32_t interval;            // trigger interval
    char tri_channels[65];       // record channels, "0"/"1" per channel
    char pad0[23];
    int32_t email_mode;
    int32_t email_interval;
    char tri_snapshot[65];       // snapshot channels
    char pad1[7];
    char tri_chn_alarms[2][65];  // camera alarm outputs triggered
    char pad2[6];
    int32_t ptz_interval;
    int32_t alarmout_interval;
    int32_t white_interval;
    int32_t http_notification_interval;
    int32_t email_pic_enable;
    char tri_channels_pic[65];   // e-mail picture channels
    char reserved[263];
    int32_t audio_id;
};
RECORD_SIZE(AlarmInRecord, 936);
RECORD_OFFSET(AlarmInRecord, enable, 4);
RECORD_OFFSET(AlarmInRecord, name, 8);
RECORD_OFFSET(AlarmInRecord, type, 264);
RECORD_OFFSET(AlarmInRecord, tri_channel_mask, 268);
RECORD_OFFSET(AlarmInRecord, tri_alarms, 272);
RECORD_OFFSET(AlarmInRecord, interval, 276);
RECORD_OFFSET(AlarmInRecord, tri_channels, 280);
RECORD_OFFSET(AlarmInRecord, email_mode, 368);
RECORD_OFFSET(AlarmInRecord, email_interval, 372);
RECORD_OFFSET(AlarmInRecord, tri_snapshot, 376);
RECORD_OFFSET(AlarmInRecord, tri_chn_alarms, 448);
RECORD_OFFSET(AlarmInRecord, tri_chn_alarms[1], 513);
RECORD_OFFSET(AlarmInRecord, ptz_interval, 584);
RECORD_OFFSET(AlarmInRecord, alarmout_interval, 588);
RECORD_OFFSET(AlarmInRecord, white_interval, 592);
RECORD_OFFSET(AlarmInRecord, http_notification_interval, 596);
RECORD_OFFSET(AlarmInRecord, email_pic_enable, 600);
RECORD_OFFSET(AlarmInRecord, tri_channels_pic, 604);
RECORD_OFFSET(AlarmInRecord, audio_id, 932);

// Actions of one camera alarm input (one per channel and input index).
struct AlarmChnInEventRecord {
    int32_t chnid;
    int32_t mode;                // set to 2 whenever an interval is stored
    EVENT_ACTION_MEMBERS;
};
EVENT_ACTION_LAYOUT(AlarmChnInEventRecord);
RECORD_OFFSET(AlarmChnInEventRecord, mode, 4);

// Name of a camera alarm input.
struct AlarmChnInNameRecord {
    int32_t chnid;
    int32_t index;               // 0-3
    char name[64];
};
RECORD_SIZE(AlarmChnInNameRecord, 72);
RECORD_OFFSET(AlarmChnInNameRecord, index, 4);
RECORD_OFFSET(AlarmChnInNameRecord, name, 8);

// Name and hold time of a camera alarm output.
struct AlarmChnOutNameRecord {
    int32_t chnid;
    int32_t index;               // 0-1
    int32_t delay_time;          // "delayTime"
    char name[64];
};
RECORD_SIZE(AlarmChnOutNameRecord, 76);
RECORD_OFFSET(AlarmChnOutNameRecord, index, 4);
RECORD_OFFSET(AlarmChnOutNameRecord, delay_time, 8);
RECORD_OFFSET(AlarmChnOutNameRecord, name, 12);
