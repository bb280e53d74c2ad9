// Action tables shared by the event kinds: alarm outputs, white LED, HTTP
// notification, PTZ actions, alarm audio files.
#pragma once

#include <cstdint>

#include "nvr_records.h"
#include "outside/records/files.h"

constexpr int QXDB_MAX_AUDIO_FILES = 10;
constexpr int QXDB_MAX_PTZ_KINDS = 64;   // PTZ event kinds 0 to 63
constexpr int QXDB_PTZ_KIND_PEOPLECNT = 20;
constexpr int QXDB_SMART_EVENT_TYPES = 9;  // smart analytics event types 0 to 8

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
