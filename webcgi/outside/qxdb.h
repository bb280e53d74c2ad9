// Config store: the named calls route handlers use.
//
// `path` is a device path (CONFIG_DB_PATH, ANPR_DB_PATH, OEM_DB_PATH); the
// store puts it under NVR_ROOT and makes the file and its tables on first
// use. Every call returns 0 on success and -1 on failure (a refused key, an
// argument missing, a store that cannot be opened, a file that does not hold
// the kind).
//
// A read clears the record first; a record that was never written reads as
// zeros (with its key member set to the key asked for). Array reads take the
// room of the caller's array and report how many entries they filled: the
// stored records in key order, so look at the key member inside each.
//
// Record layouts: outside/records/*.h (all of them through qxdb_records.h).
// Kinds: qxdb_kinds.def. Generic layer: outside/qxdb_store.h.
#pragma once

#include <cstdint>

#include "outside/qxdb_records.h"
#include "outside/qxdb_store.h"

// ---- The usual calls of a kind, one line each ---------------------------------
// The pieces: read_<x>(path, rec, key), one record; copy_<x>s(path, rec,
// mask), the record under every key of the 64-bit mask (key member set to
// each key).
#define QXDB_READ_CALL(x, kind)                                                                             \
    inline int32_t read_##x(const char *path, qxdb::record_of<decltype(qxdb::kind)> *rec, int32_t key)      \
    {                                                                                                       \
        return qxdb::status(qxdb::read(path, qxdb::kind, key, rec));                                        \
    }
#define QXDB_COPY_CALL(x, kind)                                                                             \
    inline int32_t copy_##x##s(const char *path, const qxdb::record_of<decltype(qxdb::kind)> *rec, uint64_t mask) \
    {                                                                                                       \
        return qxdb::status(qxdb::copy(path, qxdb::kind, rec, mask));                                       \
    }

// QXDB_READ_WRITE_CALLS(x, kKind), for a kind keyed by a member of its record:
//   read_<x>(path, rec, key)                  one record
//   write_<x>(path, rec)                      key taken from the record
#define QXDB_READ_WRITE_CALLS(x, kind)                                                                      \
    QXDB_READ_CALL(x, kind)                                                                                 \
    inline int32_t write_##x(const char *path, const qxdb::record_of<decltype(qxdb::kind)> *rec)            \
    {                                                                                                       \
        return qxdb::status(qxdb::write(path, qxdb::kind, rec));                                            \
    }

// QXDB_RECORD_CALLS(x, kKind): the same, and the stored records in key order:
//   read_<x>s(path, array, capacity, count)   at most `capacity`
//   read_<x>s(path, array, count)             the same, capacity = array size
//   write_<x>s(path, array, count)            each under its key member, in one transaction
#define QXDB_RECORD_CALLS(x, kind)                                                                          \
    QXDB_READ_WRITE_CALLS(x, kind)                                                                          \
    inline int32_t read_##x##s(const char *path, qxdb::record_of<decltype(qxdb::kind)> *recs, int32_t capacity, \
                               int32_t *count)                                                              \
    {                                                                                                       \
        return qxdb::status(qxdb::read_all(path, qxdb::kind, recs, capacity, count));                       \
    }                                                                                                       \
    template <int N>                                                                                        \
    inline int32_t read_##x##s(const char *path, qxdb::record_of<decltype(qxdb::kind)>(&recs)[N], int32_t *count) \
    {                                                                                                       \
        return read_##x##s(path, recs, N, count);                                                           \
    }                                                                                                       \
    inline int32_t write_##x##s(const char *path, const qxdb::record_of<decltype(qxdb::kind)> *recs,        \
                                int32_t count)                                                              \
    {                                                                                                       \
        return qxdb::status(qxdb::write_all(path, qxdb::kind, recs, count));                                \
    }

// QXDB_CHANNEL_CALLS(x, kKind): the record calls, plus for a kind keyed by
// channel copy_<x>s(path, rec, mask), the record stored for every channel of
// the 64-bit mask (key member set to each channel).
#define QXDB_CHANNEL_CALLS(x, kind)                                                                         \
    QXDB_RECORD_CALLS(x, kind)                                                                              \
    QXDB_COPY_CALL(x, kind)

// QXDB_NOKEY_CALLS(x, kKind), for a kind keyed by the caller (QXDB_KIND_NOKEY):
//   read_<x>(path, rec, key), write_<x>(path, rec, key),
//   copy_<x>s(path, rec, mask)                the record under every key of the mask
#define QXDB_NOKEY_CALLS(x, kind)                                                                           \
    QXDB_READ_CALL(x, kind)                                                                                 \
    inline int32_t write_##x(const char *path, const qxdb::record_of<decltype(qxdb::kind)> *rec, int32_t key) \
    {                                                                                                       \
        return qxdb::status(qxdb::write_at(path, qxdb::kind, key, rec));                                    \
    }                                                                                                       \
    QXDB_COPY_CALL(x, kind)

// QXDB_SCHEDULE_CALLS(x, kKind), for a schedule kind keyed by channel (or id):
//   read_<x>_schedule(path, s, chn), write_<x>_schedule(path, s, chn),
//   copy_<x>_schedules(path, s, mask).
#define QXDB_SCHEDULE_CALLS(x, kind) QXDB_NOKEY_CALLS(x##_schedule, kind)

// QXDB_SINGLE_ROW_CALLS(x, kKind), for a kind that holds one record (its
// only key, QXDB_KIND_NOKEY with first key = last key):
//   read_<x>(path, rec), write_<x>(path, rec)
#define QXDB_SINGLE_ROW_CALLS(x, K)                                                                         \
    inline int32_t read_##x(const char *path, qxdb::record_of<decltype(qxdb::K)> *rec)                      \
    {                                                                                                       \
        return qxdb::status(qxdb::read(path, qxdb::K, qxdb::K.kind.key_min, rec));                          \
    }                                                                                                       \
    inline int32_t write_##x(const char *path, const qxdb::record_of<decltype(qxdb::K)> *rec)               \
    {                                                                                                       \
        return qxdb::status(qxdb::write_at(path, qxdb::K, qxdb::K.kind.key_min, rec));                      \
    }

// QXDB_TABLE_SCHEDULE_CALLS(x): schedules in tables shared by the event
// kinds ("motion_whiteled_esche", "motion_http_notification_sche", ...), the
// table named by the caller: read_<x>_schedule(path, table, s, chn),
// write_<x>_schedule(path, table, s, chn), copy_<x>_schedules(path, table, s, mask).
#define QXDB_TABLE_SCHEDULE_CALLS(x)                                                                        \
    inline int32_t read_##x##_schedule(const char *path, const char *table, ScheduleRecord *s, int32_t chn) \
    {                                                                                                       \
        return qxdb::status(qxdb::read(path, qxdb::kScheduleTable, chn, s, table));                         \
    }                                                                                                       \
    inline int32_t write_##x##_schedule(const char *path, const char *table, const ScheduleRecord *s,       \
                                        int32_t chn)                                                        \
    {                                                                                                       \
        return qxdb::status(qxdb::write_at(path, qxdb::kScheduleTable, chn, s, table));                     \
    }                                                                                                       \
    inline int32_t copy_##x##_schedules(const char *path, const char *table, const ScheduleRecord *s,       \
                                        uint64_t mask)                                                      \
    {                                                                                                       \
        return qxdb::status(qxdb::copy(path, qxdb::kScheduleTable, s, mask, table));                        \
    }

// ---- Named parameters -------------------------------------------------------
// A key written as an integer reads as text and the other way round; a text
// that holds no number reads as the default.
int32_t get_param_int(const char *path, const char *key, int32_t def);
int32_t set_param_int(const char *path, const char *key, int32_t value);
// Copies the value (or the default, "" when none) cut to size-1. -1 when no
// buffer was given.
int32_t get_param_value(const char *path, const char *key, char *buf, int32_t size, const char *def);
int32_t set_param_value(const char *path, const char *key, const char *value);
// 1 when the key is missing (also when the store cannot be read), 0 when present.
int32_t check_param_key(const char *path, const char *key);
// Creates the key with the text; an existing key is left as it is (-1).
int32_t add_param_value(const char *path, const char *key, const char *value);

// Sets one integer column of the records of a table for every channel of the
// mask; `key_column` names the table's key ("id"). Columns are the named
// members of the record type (see qxdb_kinds.cpp).
int32_t copy_table_column_int(const char *path, const char *table, const char *column, int32_t value,
                              uint64_t mask, const char *key_column);

// ---- Disks (slots 0-36) -----------------------------------------------------
QXDB_RECORD_CALLS(disk, kDisk)

// ---- Cameras (channels 0-63) ------------------------------------------------
QXDB_RECORD_CALLS(camera, kCamera)
// Sets the address of one channel's camera, the rest of its record kept.
int32_t write_camera_ip(const char *path, int32_t chn, const char *ip);

// Recorder OSD of a channel; read_osd_name copies the name alone (cut to size-1).
QXDB_RECORD_CALLS(osd, kOsd)
int32_t read_osd_name(const char *path, int32_t chn, char *name, int32_t size);

// Stored privacy-mask areas of a channel.
QXDB_RECORD_CALLS(privacy_mask, kPrivacyMask)

// Camera protocols (ids 0-63) and models (ids 0-1023), in id order.
QXDB_RECORD_CALLS(ipc_protocol, kIpcProtocol)
QXDB_RECORD_CALLS(ipc_model, kIpcModel)
// The models of one protocol, at most `capacity`.
int32_t read_ipc_models_by_protocol(const char *path, int32_t protocol, IpcModelRecord *models, int32_t capacity,
                                    int32_t *count);

// Exposure pairs of a channel's camera: at most 140 (`capacity` of the
// caller's array, at most 140, bounds a read); *count = the pairs read.
inline int32_t read_exposure(const char *path, ExposurePair *pairs, int32_t chn, int32_t *count,
                             int32_t capacity = QXDB_MAX_EXPOSURE_PAIRS)
{
    ExposureListRecord rec;
    if (!pairs || !count || qxdb::read(path, qxdb::kExposureList, chn, &rec) < 0)
        return -1;
    int32_t n = rec.count < 0 ? 0 : rec.count;
    n = n < QXDB_MAX_EXPOSURE_PAIRS ? n : QXDB_MAX_EXPOSURE_PAIRS;
    n = n < capacity ? n : capacity;
    memcpy(pairs, rec.pairs, static_cast<size_t>(n < 0 ? 0 : n) * sizeof *pairs);
    *count = n < 0 ? 0 : n;
    return 0;
}
// Stores the first `count` pairs (at most 140) as the channel's list.
inline int32_t write_exposure(const char *path, const ExposurePair *pairs, int32_t chn, int32_t count)
{
    if (!pairs || count < 0)
        return -1;
    ExposureListRecord rec;
    memset(&rec, 0, sizeof rec);
    rec.count = count < QXDB_MAX_EXPOSURE_PAIRS ? count : QXDB_MAX_EXPOSURE_PAIRS;
    memcpy(rec.pairs, pairs, static_cast<size_t>(rec.count) * sizeof *pairs);
    return qxdb::status(qxdb::write_at(path, qxdb::kExposureList, chn, &rec));
}

// ---- Motion (channels 0-63) -------------------------------------------------
QXDB_CHANNEL_CALLS(motion, kMotion)

// Motion action schedules, by channel.
QXDB_SCHEDULE_CALLS(motion_effective, kMotionEffectiveSchedule)
QXDB_SCHEDULE_CALLS(motion_audible, kMotionAudibleSchedule)
QXDB_SCHEDULE_CALLS(motion_email, kMotionEmailSchedule)
QXDB_SCHEDULE_CALLS(motion_ptz, kMotionPtzSchedule)
QXDB_SCHEDULE_CALLS(motion, kMotionSchedule)

// Schedules in tables shared by the event kinds, by table and channel.
QXDB_TABLE_SCHEDULE_CALLS(whiteled_effective)
QXDB_TABLE_SCHEDULE_CALLS(http_notification)

// ---- White-LED actions, by table ("motion_white_led_params") and channel ----
// *count: the entries up to the last one in use (0 to 8).
int32_t read_whiteled_params(const char *path, const char *table, int32_t chn, WhiteLedParams *params,
                             int32_t *count);
int32_t write_whiteled_params_all(const char *path, const char *table, int32_t chn, const WhiteLedParams *params);
// Copies to every channel of the mask; each copied entry gets that channel as owner.
int32_t copy_whiteled_params(const char *path, const char *table, const WhiteLedParams *params, uint64_t mask);
// People counting, by group.
int32_t read_peoplecnt_wled_params(const char *path, int32_t group, WhiteLedParams *params, int32_t *count);
int32_t write_peoplecnt_wled_params_all(const char *path, int32_t group, const WhiteLedParams *params);

// ---- HTTP notification, by table ("motion_http_notification_params") -------
int32_t read_http_notification_params(const char *path, const char *table, HttpNotificationParams *params,
                                      int32_t chn);
// Key: params->channel.
int32_t write_http_notification_params(const char *path, const char *table, const HttpNotificationParams *params);
int32_t copy_http_notification_params(const char *path, const char *table, const HttpNotificationParams *params,
                                      uint64_t mask);

// ---- PTZ actions, by event kind (0-63) and event number (0-63) --------------
// *count: the number of entries read (64; 8 for people counting). Entries
// whose acto_ptz_channel is 0 or less are empty.
int32_t read_ptz_params(const char *path, PtzActionRecord *record, int32_t kind, int32_t event, int32_t *count);
int32_t write_ptz_params_all(const char *path, const PtzActionRecord *record, int32_t kind, int32_t event);
// Copies the list to every channel of the mask, each entry with that channel as its event number.
int32_t copy_ptz_params_all(const char *path, const PtzActionRecord *record, int32_t kind, uint64_t mask);
int32_t read_peoplecnt_ptz_params(const char *path, PeoplecntPtzRecord *record, int32_t event, int32_t *count);
// Stores the first 8 entries of a full PTZ action record.
int32_t write_peoplecnt_ptz_params_ex(const char *path, const PtzActionRecord *record, int32_t event);

// ---- Alarm audio files ------------------------------------------------------
// Fills the 10 entries by file id (entry i = id i); *count = 10.
int32_t read_alarm_audio_file(const char *path, AlarmAudioFile *files, int32_t *count);
int32_t write_alarm_audio_file(const char *path, const AlarmAudioFile *file);

// ---- Users (slots 0-99) -----------------------------------------------------
QXDB_RECORD_CALLS(user, kUser)
// Stores the account in the first free slot (no record, or enable 0) and
// writes that slot into user->id. -1 when all 100 slots are in use.
int32_t add_user(const char *path, UserRecord *user);
// The enabled account with this name: 0 and the record, or -1 (record
// cleared) when there is none.
int32_t read_user_by_name(const char *path, const char *name, UserRecord *user);
// Same, comparing only the first n characters of the names (duplicate checks).
int32_t read_user_by_name_n(const char *path, const char *name, int32_t n, UserRecord *user);
// Number of enabled accounts (0 when the store cannot be read).
int32_t read_user_count(const char *path);
// Preset users of a customised build, in OEM_DB_PATH (slots 0-99).
QXDB_RECORD_CALLS(user_oem, kPresetUser)
inline int32_t read_users_oem(const char *path, PresetUserRecord *users, int32_t capacity, int32_t *count)
{
    return read_user_oems(path, users, capacity, count);
}

// ---- Recording --------------------------------------------------------------
// Holidays (ids 0-31).
QXDB_RECORD_CALLS(holiday, kHoliday)
// Recording settings (channels 0-63).
QXDB_READ_WRITE_CALLS(record, kRecord)
// Entry i is channel i, for all 64 channels (one never stored reads as zeros
// with its channel id); *count = 64.
int32_t read_records(const char *path, RecordRecord (&records)[QXDB_MAX_CHANNELS], int32_t *count);
// Stores entry i under channel i for every bit i of the mask, in one transaction.
int32_t write_records(const char *path, const RecordRecord (&records)[QXDB_MAX_CHANNELS], uint64_t mask);
// Weekly recording schedules (channels 0-63).
QXDB_SCHEDULE_CALLS(record, kRecordSchedule)

// ---- Network pages: one record each -----------------------------------------
// The network record is one row; the bonded and the per-port calls read and
// write all of it (the caller changes only its own set).
QXDB_SINGLE_ROW_CALLS(network, kNetwork)
QXDB_SINGLE_ROW_CALLS(network_bond, kNetwork)
QXDB_SINGLE_ROW_CALLS(network_muti, kNetwork)
// The stored network mode, -1 when none is stored. 0, or -1 when the store
// cannot be read.
inline int32_t read_network_mode(const char *path, int32_t *mode)
{
    NetworkRecord net;
    int rc = qxdb::read(path, qxdb::kNetwork, 0, &net);
    if (rc < 0 || !mode)
        return -1;
    *mode = rc == 1 ? net.mode : -1;
    return 0;
}
QXDB_SINGLE_ROW_CALLS(time, kTime)
QXDB_SINGLE_ROW_CALLS(pppoe, kPppoe)
QXDB_SINGLE_ROW_CALLS(ddns, kDdns)
QXDB_SINGLE_ROW_CALLS(email, kEmail)
QXDB_SINGLE_ROW_CALLS(port, kPort)

// ---- Network services: push messages, P2P, certificates, SNMP, multicast ---
// Push type per channel (key: channel); the recorder's own push event.
QXDB_RECORD_CALLS(push_msg_event, kPushMsgEvent)
QXDB_SINGLE_ROW_CALLS(push_msg_nvr_event, kPushNvrEvent)
QXDB_SINGLE_ROW_CALLS(p2p_info, kP2p)
// Certificate details by index: SSL_PARAMS_CERT (0) or SSL_PARAMS_REQUEST (2).
QXDB_NOKEY_CALLS(ssl_params, kSslParams)
QXDB_SINGLE_ROW_CALLS(snmp, kSnmp)
QXDB_SINGLE_ROW_CALLS(multicast, kMulticast)

// ---- Video loss (channels 0-63) and its action schedules --------------------
QXDB_CHANNEL_CALLS(video_lost, kVideoLost)
QXDB_SCHEDULE_CALLS(videoloss_audible, kVideolossAudibleSchedule)
QXDB_SCHEDULE_CALLS(videoloss_email, kVideolossEmailSchedule)
QXDB_SCHEDULE_CALLS(videoloss_ptz, kVideolossPtzSchedule)
// The schedule of the single-channel schedule page.
QXDB_SCHEDULE_CALLS(video_loss, kVideoLossSchedule)

// ---- Storage pages ----------------------------------------------------------
// Automatic backup to an eSATA disk (one record); disk groups 0-15.
QXDB_SINGLE_ROW_CALLS(esata_auto_backup, kEsataAutoBackup)
QXDB_RECORD_CALLS(group, kDiskGroup)

// ---- PTZ: stored speeds, serial ports and tour tables (channels 0-63) -------
QXDB_RECORD_CALLS(ptz_speed, kPtzSpeed)
QXDB_RECORD_CALLS(ptz_port, kPtzPort)
QXDB_NOKEY_CALLS(ptz_tour, kPtzTour)

// ---- System pages: local outputs and UPnP (one record each), access filter --
QXDB_SINGLE_ROW_CALLS(display, kDisplay)
QXDB_SINGLE_ROW_CALLS(upnp, kUpnp)
// The stored entries in order, at most `capacity`; *count = entries read.
int32_t read_access_filter(const char *path, AccessFilterEntry *entries, int32_t capacity, int32_t *count);
// Replaces the whole list (at most 100 entries) in one transaction.
int32_t write_access_filter(const char *path, const AccessFilterEntry *entries, int32_t count);

// ---- System maintenance (one record each) ------------------------------------
QXDB_SINGLE_ROW_CALLS(disk_maintain_info, kDiskMaintain)
QXDB_SINGLE_ROW_CALLS(autoreboot_conf, kAutoReboot)

// ---- The device record (one record) -----------------------------------------
QXDB_SINGLE_ROW_CALLS(device, kDevice)
inline int32_t db_get_device(const char *path, DeviceRecord *device)
{
    return read_device(path, device);
}
inline int32_t db_set_device(const char *path, const DeviceRecord *device)
{
    return write_device(path, device);
}

// ---- Recorder alarm outputs (ids 0-3) and inputs (ids 0-15) -----------------
QXDB_READ_WRITE_CALLS(alarm_out, kAlarmOut)
// All 4 outputs, entry i = output i (never stored: zeros with the id set); *count = 4.
int32_t read_alarm_outs(const char *path, AlarmOutRecord *outs, int32_t *count);
// Writes the first `count` entries (at most 4), each under its own id.
int32_t write_alarm_outs(const char *path, const AlarmOutRecord *outs, int32_t count);
QXDB_SCHEDULE_CALLS(alarm_out, kAlarmOutSchedule)

QXDB_READ_WRITE_CALLS(alarm_in, kAlarmIn)
// The 16 inputs, entry i = input i, within `capacity`; *count = entries filled.
int32_t read_alarm_ins(const char *path, AlarmInRecord *ins, int32_t capacity, int32_t *count);
// Writes the first `count` entries (at most 16), each under its own id.
int32_t write_alarm_ins(const char *path, const AlarmInRecord *ins, int32_t count);
// Legacy action schedule of the compact pages.
QXDB_SCHEDULE_CALLS(alarm_in, kAlarmInSchedule)
// Action schedules by input id; copies take a mask of input ids.
QXDB_SCHEDULE_CALLS(alarmin_effective, kAlarmInEffectiveSchedule)
QXDB_SCHEDULE_CALLS(alarmin_audible, kAlarmInAudibleSchedule)
QXDB_SCHEDULE_CALLS(alarmin_email, kAlarmInEmailSchedule)
QXDB_SCHEDULE_CALLS(alarmin_ptz, kAlarmInPtzSchedule)

// ---- Camera alarm inputs (index 0-3) and outputs (index 0-1) ----------------
// Kept under index * 64 + channel. Event record of input `index` of channel
// `chn` (0-63); chnid is set.
int32_t read_alarm_chnIn_event(const char *path, AlarmChnInEventRecord *rec, int32_t chn, int32_t index);
int32_t write_alarm_chnIn_event(const char *path, const AlarmChnInEventRecord *rec, int32_t chn, int32_t index);
// The record to input `index` of every channel of the mask (chnid set to each).
int32_t copy_alarm_chnIn_events(const char *path, const AlarmChnInEventRecord *rec, int32_t index, uint64_t mask);

// Names: key = chnid and index inside the record.
int32_t read_alarm_chnIn_event_name(const char *path, AlarmChnInNameRecord *rec, int32_t chn, int32_t index);
int32_t write_alarm_chnIn_event_name(const char *path, const AlarmChnInNameRecord *rec);
// The 64 channels' names of one input index, entry i = channel i.
int32_t read_alarm_chnIn_event_names(const char *path, int32_t index, AlarmChnInNameRecord (&recs)[QXDB_MAX_CHANNELS]);
int32_t read_alarm_chnOut_event_name(const char *path, AlarmChnOutNameRecord *rec, int32_t chn, int32_t index);
int32_t write_alarm_chnOut_event_name(const char *path, const AlarmChnOutNameRecord *rec);
int32_t read_alarm_chnOut_event_names(const char *path, int32_t index,
                                      AlarmChnOutNameRecord (&recs)[QXDB_MAX_CHANNELS]);
// Writes the 64 entries of one output index, each under its own channel and index.
int32_t write_alarm_chnOut_event_names(const char *path, const AlarmChnOutNameRecord (&recs)[QXDB_MAX_CHANNELS]);

// Camera alarm schedules, white-LED and HTTP-notification tables are named
// per input or output index ("alarm_chnIn0_effective_sche") and keyed by channel.
QXDB_TABLE_SCHEDULE_CALLS(alarm_chn)

// The PTZ event kind under which the PTZ actions of camera alarm input
// `index` are kept (the event number is the channel); -1 for another index.
int32_t converse_chn_alarmid_to_event_in(int32_t index);

// ---- Smart analytics and licence-plate events, plate lists -------------------
// Keyed by channel and event type (or list mode); the plate lists are in
// ANPR_DB_PATH. Same rules as the calls above.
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
// ---- People counting groups (0-3), their event records and schedules --------
QXDB_READ_WRITE_CALLS(peoplecnt_setting, kPeoplecntSettings)
// Entry i = group i, for the first n groups (at most 4); a group never
// stored reads as zeros with its id. Writes store entry i as group i, all
// of them or none.
int32_t read_peoplecnt_settings(const char *path, PeoplecntGroupRecord *groups, int32_t n);
int32_t write_peoplecnt_settings(const char *path, const PeoplecntGroupRecord *groups, int32_t n);
QXDB_READ_WRITE_CALLS(peoplecnt_event, kPeoplecntEvent)
QXDB_SCHEDULE_CALLS(peoplecnt_audible, kPeoplecntAudibleSchedule)
QXDB_SCHEDULE_CALLS(peoplecnt_email, kPeoplecntEmailSchedule)
QXDB_SCHEDULE_CALLS(peoplecnt_ptz, kPeoplecntPtzSchedule)
QXDB_SCHEDULE_CALLS(peoplecnt_wled, kPeoplecntWledSchedule)
// Automatic backup of counting reports: entry i = backup entry i (at most 4).
int32_t read_peoplecnt_auto_backup(const char *path, ReportBackupRecord *entries, int32_t n);
int32_t write_peoplecnt_auto_backup(const char *path, const ReportBackupRecord *entries, int32_t n);

// ---- POS connections (0-3) ----------------------------------------------------
QXDB_READ_WRITE_CALLS(pos_setting, kPosSetting)
// Entry i = connection i, for the first n connections (at most 4).
int32_t read_pos_settings(const char *path, PosSettingRecord *settings, int32_t n);
QXDB_READ_WRITE_CALLS(pos_event, kPosEvent)
// Action schedules of a connection by kind: 0 effective, 1 audible, 2 e-mail,
// 3 PTZ, 4 white LED, 6 HTTP notification. Kind 6 is the connection's row of
// the shared table "pos_http_notification_sche", so what the HTTP schedule
// page writes there is what it reads back.
int32_t read_pos_schedule(const char *path, ScheduleRecord *s, int32_t id, int32_t kind);
int32_t write_pos_schedule(const char *path, const ScheduleRecord *s, int32_t id, int32_t kind);

// ---- Face capture (channels) ---------------------------------------------------
QXDB_READ_WRITE_CALLS(face_event, kFaceEvent)
QXDB_SCHEDULE_CALLS(face_effective, kFaceEffectiveSchedule)
QXDB_SCHEDULE_CALLS(face_audible, kFaceAudibleSchedule)
QXDB_SCHEDULE_CALLS(face_mail, kFaceMailSchedule)
QXDB_SCHEDULE_CALLS(face_ptz, kFacePtzSchedule)
QXDB_SCHEDULE_CALLS(face_whiteled, kFaceWhiteledSchedule)

// ---- Scheduled snapshots, by channel ----------------------------------------
QXDB_NOKEY_CALLS(snapshot_schedule, kSnapshotSchedule)
QXDB_NOKEY_CALLS(snapshot, kSnapshot)
// The listed channels' schedules from an array of 64 indexed by channel id,
// in one transaction. A listed id outside 0-63 fails the whole call.
inline int32_t write_snapshot_schedules(const char *path, const SnapshotScheduleRecord *schedules,
                                        const SnapshotChannelList *list)
{
    if (!schedules || !list || list->count < 0 || list->count > 64)
        return -1;
    qxdb::Batch batch(path);
    if (!batch.ok())
        return -1;
    for (int32_t i = 0; i < list->count; i++) {
        int32_t chn = list->ids[i];
        if (chn < 0 || chn > 63 || write_snapshot_schedule(path, &schedules[chn], chn) != 0)
            return -1;
    }
    return batch.commit() ? 0 : -1;
}

// ---- Exception triggers and their HTTP notification entries (0-7) -----------
QXDB_SINGLE_ROW_CALLS(trigger_alarms, kTriggerAlarms)
QXDB_NOKEY_CALLS(except_http, kExceptHttp)
// Name of exception kind 0-7 (the key of its HTTP target in the pages),
// cut to size-1. -1 for another index or no buffer.
int32_t get_exception_name(int32_t index, char *buf, int32_t size);

// ---- Camera I/O alarm and audio alarm, by channel ---------------------------
QXDB_READ_WRITE_CALLS(cameraio, kCameraIo)
QXDB_READ_WRITE_CALLS(volumedetect, kVolumeDetect)

// ---- Regional people counting: event records by channel and region 0-3 ------
inline int32_t read_regional_pcnt_event(const char *path, SmartEventRecord *rec, int32_t chn, int32_t region)
{
    if (!rec || chn < 0 || chn >= QXDB_MAX_CHANNELS || region < 0 || region > 3)
        return -1;
    int rc = qxdb::read(path, qxdb::kRegionalPcntEvent, region * QXDB_MAX_CHANNELS + chn, rec);
    rec->chnid = chn;
    return qxdb::status(rc);
}
// Key: rec->chnid.
inline int32_t write_regional_pcnt_event(const char *path, const SmartEventRecord *rec, int32_t region)
{
    if (!rec || rec->chnid < 0 || rec->chnid >= QXDB_MAX_CHANNELS || region < 0 || region > 3)
        return -1;
    return qxdb::status(qxdb::write_at(path, qxdb::kRegionalPcntEvent, region * QXDB_MAX_CHANNELS + rec->chnid, rec));
}
// The record under every channel of the mask (chnid set to each).
inline int32_t copy_regional_pcnt_event(const char *path, const SmartEventRecord *rec, int32_t region, uint64_t mask)
{
    if (!rec || region < 0 || region > 3)
        return -1;
    return qxdb::status(qxdb::copy(
        path, qxdb::kRegionalPcntEvent, rec, mask, nullptr,
        [](void *r, int32_t chn) { static_cast<SmartEventRecord *>(r)->chnid = chn; }, region * QXDB_MAX_CHANNELS));
}
