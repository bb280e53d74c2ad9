// Action tables shared by the event kinds: alarm outputs, white LED, HTTP
// notification, PTZ actions, alarm audio files.
#pragma once

#include <cstdint>

#include "nvr_records.h"
#include "outside/records/files.h"
#include "outside/records/members.h"
#include "outside/records/schedule.h"

constexpr int QXDB_MAX_AUDIO_FILES = 10;
constexpr int QXDB_MAX_PTZ_KINDS = 64;   // PTZ event kinds 0 to 63
constexpr int QXDB_PTZ_KIND_PEOPLECNT = 20;

// Alarm outputs of cameras that an event triggers (two per event).
struct AlarmOutTrigger {
    int32_t channel;
    int32_t index;           // 0 or 1
    char text[65];
    char pad[3];
};
RECORD_SIZE(AlarmOutTrigger, 76);
RECORD_OFFSET(AlarmOutTrigger, text, 8);

// White-LED actions of one event channel: up to 8 entries.
constexpr int WHITELED_ENTRIES = 8;

struct WhiteLedEntry {
    int32_t owner;           // the event channel
    int32_t chnid;           // channel whose white LED is driven
    int32_t mode;
    int32_t time;
};
RECORD_SIZE(WhiteLedEntry, 16);

struct WhiteLedParams {
    WhiteLedEntry entry[WHITELED_ENTRIES];
};
RECORD_SIZE(WhiteLedParams, 128);

// HTTP notification of one event channel.
struct HttpNotificationParams {
    int32_t channel;
    char url[513];
    char username[97];
    char password[65];
    char pad[1];
};
RECORD_SIZE(HttpNotificationParams, 680);
RECORD_OFFSET(HttpNotificationParams, url, 4);
RECORD_OFFSET(HttpNotificationParams, username, 517);
RECORD_OFFSET(HttpNotificationParams, password, 614);
RECORD_MEMBERS(HttpNotificationParams, MEMBER_I32(HttpNotificationParams, channel, "channel"),
    MEMBER_TEXT(HttpNotificationParams, url, "url"), MEMBER_TEXT(HttpNotificationParams, username, "username"),
    MEMBER_TEXT(HttpNotificationParams, password, "password"))

// PTZ actions of one event source: 64 entries (people counting keeps 8).
constexpr int PTZ_ACTION_ENTRIES = 64;
constexpr int PTZ_PEOPLECNT_ENTRIES = 8;

struct PtzActionEntry {
    int32_t chn_id;              // event number (the event source)
    int32_t acto_ptz_channel;    // PTZ camera channel counted from 1; 0 = empty
    int32_t reserved;
    int32_t acto_ptz_type;       // 1 preset, 2 patrol, 3 pattern
    int32_t acto_ptz_preset;
    int32_t acto_ptz_patrol;
    int32_t acto_ptz_pattern;
};
RECORD_SIZE(PtzActionEntry, 28);
RECORD_OFFSET(PtzActionEntry, acto_ptz_channel, 4);
RECORD_OFFSET(PtzActionEntry, acto_ptz_type, 12);
RECORD_OFFSET(PtzActionEntry, acto_ptz_preset, 16);
RECORD_OFFSET(PtzActionEntry, acto_ptz_patrol, 20);
RECORD_OFFSET(PtzActionEntry, acto_ptz_pattern, 24);

struct PtzActionRecord {
    PtzActionEntry entry[PTZ_ACTION_ENTRIES];
};
RECORD_SIZE(PtzActionRecord, 1792);

struct PeoplecntPtzRecord {
    PtzActionEntry entry[PTZ_PEOPLECNT_ENTRIES];
};
RECORD_SIZE(PeoplecntPtzRecord, 224);

// Alarm audio file table entry (10 entries).
struct AlarmAudioFile {
    int32_t id;
    int32_t enable;          // 1 = the entry holds a file
    char name[128];
};
RECORD_SIZE(AlarmAudioFile, 136);
RECORD_OFFSET(AlarmAudioFile, enable, 4);
RECORD_MEMBERS(AlarmAudioFile, MEMBER_I32(AlarmAudioFile, id, "id"), MEMBER_I32(AlarmAudioFile, enable, "enable"),
    MEMBER_TEXT(AlarmAudioFile, name, "name"))

// Scheduled snapshots: the weekly schedule of a channel and four spare bytes.
struct SnapshotScheduleRecord {
    ScheduleRecord schedule;
    int32_t reserved;
};
RECORD_SIZE(SnapshotScheduleRecord, 26180);

// Snapshot parameters of a channel; the bytes not named stay zero.
struct SnapshotRecord {
    int32_t reserved0[2];
    int32_t quality;
    int32_t interval;
    int32_t interval_unit;
    int32_t reserved1[2];
    int32_t expiration_date;
    int32_t resolution;
};
RECORD_SIZE(SnapshotRecord, 36);
RECORD_OFFSET(SnapshotRecord, quality, 8);
RECORD_OFFSET(SnapshotRecord, interval, 12);
RECORD_OFFSET(SnapshotRecord, interval_unit, 16);
RECORD_OFFSET(SnapshotRecord, expiration_date, 28);
RECORD_OFFSET(SnapshotRecord, resolution, 32);
RECORD_MEMBERS(SnapshotRecord, MEMBER_I32(SnapshotRecord, quality, "quality"),
    MEMBER_I32(SnapshotRecord, interval, "interval"), MEMBER_I32(SnapshotRecord, interval_unit, "interval_unit"),
    MEMBER_I32(SnapshotRecord, expiration_date, "expiration_date"),
    MEMBER_I32(SnapshotRecord, resolution, "resolution"))

// A list of channel ids in the order given (store calls and daemon requests).
struct SnapshotChannelList {
    int32_t ids[64];
    int32_t count;
};
RECORD_SIZE(SnapshotChannelList, 260);
RECORD_OFFSET(SnapshotChannelList, count, 256);

// Trigger settings of the seven exception kinds.
constexpr int EXCEPTION_TRIGGERS = 7;
constexpr int EXCEPTION_HTTP_ENTRIES = 8;
struct TriggerAlarmsRecord {
    int32_t value[EXCEPTION_TRIGGERS];
};
RECORD_SIZE(TriggerAlarmsRecord, 28);
RECORD_MEMBERS(TriggerAlarmsRecord, MEMBER_I32(TriggerAlarmsRecord, value[0], "value0"),
    MEMBER_I32(TriggerAlarmsRecord, value[1], "value1"), MEMBER_I32(TriggerAlarmsRecord, value[2], "value2"),
    MEMBER_I32(TriggerAlarmsRecord, value[3], "value3"), MEMBER_I32(TriggerAlarmsRecord, value[4], "value4"),
    MEMBER_I32(TriggerAlarmsRecord, value[5], "value5"), MEMBER_I32(TriggerAlarmsRecord, value[6], "value6"))

// Camera I/O alarm and camera audio (volume detection) alarm, recorder side.
struct CameraIoRecord {
    int32_t chnid;
    int32_t enable;
    uint32_t tri_channels_mask;   // channels 0-31 of tri_channels
    int32_t tri_actions;
    char tri_channels[65];
    char pad[3];
};
RECORD_SIZE(CameraIoRecord, 84);
RECORD_OFFSET(CameraIoRecord, enable, 4);
RECORD_OFFSET(CameraIoRecord, tri_channels_mask, 8);
RECORD_OFFSET(CameraIoRecord, tri_actions, 12);
RECORD_OFFSET(CameraIoRecord, tri_channels, 16);
RECORD_MEMBERS(CameraIoRecord, MEMBER_I32(CameraIoRecord, chnid, "chnid"),
    MEMBER_I32(CameraIoRecord, enable, "enable"), MEMBER_U32(CameraIoRecord, tri_channels_mask, "tri_channels_mask"),
    MEMBER_I32(CameraIoRecord, tri_actions, "tri_actions"), MEMBER_TEXT(CameraIoRecord, tri_channels, "tri_channels"))

