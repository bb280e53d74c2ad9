// Named store calls: smart analytics event records and schedules, licence-
// plate event records and schedules, the tables names of their shared
// action tables.
#include <cstdio>
#include <cstring>

#include "outside/qxdb.h"
#include "outside/qxdb_store.h"

namespace {

// Negative store results become -1, every other result 0.
int32_t status(int rc)
{
    return rc < 0 ? -1 : 0;
}

// Keys of the per-type kinds: type and channel are each checked on their
// own, so that channel 64 of type 0 cannot land on channel 0 of type 1.
bool smart_key(int32_t chn, int32_t type, int32_t *key)
{
    // Example: type 2, channel 5 gives key 2 * 64 + 5 = 133.
    if (chn < 0 || chn >= QXDB_MAX_CHANNELS || type < 0 || type >= QXDB_SMART_EVENT_TYPES)
        return false;
    *key = type * QXDB_MAX_CHANNELS + chn;
    return true;
}

bool anpr_key(int32_t chn, int32_t mode, int32_t *key)
{
    // The mode range -1 to 2 is shifted to 0 to 3 before scaling: mode -1, channel 5 gives key 5;
    // mode 2, channel 5 gives 3 * 64 + 5 = 197.
    if (chn < 0 || chn >= QXDB_MAX_CHANNELS || mode < QXDB_ANPR_MODE_MIN || mode > QXDB_ANPR_MODE_MAX)
        return false;
    *key = (mode - QXDB_ANPR_MODE_MIN) * QXDB_MAX_CHANNELS + chn;
    return true;
}

// Shared read step: a null record gives -1 untouched; an invalid key zeroes the record and gives
// -1, so the caller never sees stale contents; otherwise the store result is collapsed to -1 or 0.
template <typename R>
int32_t read_keyed(const char *path, const qxdb::TypedKind<R> &k, bool ok, int32_t key, R *r)
{
    if (!r)
        return -1;
    if (!ok) {
        memset(r, 0, sizeof *r);
        return -1;
    }
    return status(qxdb::read(path, k, key, r));
}

// An invalid key or a null record is refused before the store is touched.
template <typename R>
int32_t write_keyed(const char *path, const qxdb::TypedKind<R> &k, bool ok, int32_t key, const R *r)
{
    return ok && r ? status(qxdb::write_at(path, k, key, r)) : -1;
}

// Callback for qxdb::copy that stamps each stored copy with its target channel; it casts to
// SmartEventRecord and is passed only by copy_smart_events.
void set_chnid(void *rec, int32_t chn)
{
    static_cast<SmartEventRecord *>(rec)->chnid = chn;
}

// For each schedule kind, defines read, write and copy calls keyed by channel and event type. The
// copy call passes the key of channel 0 of the type as base (type 2: 2 * 64 = 128); no chnid
// callback is passed, unlike copy_smart_events.
#define SMART_SCHEDULE_CALLS(name, kind)                                                                    \
    int32_t read_smart_event_##name##_schedule(const char *path, ScheduleRecord *s, int32_t chn,           \
                                                int32_t type)                                               \
    {                                                                                                       \
        int32_t key = 0;                                                                                    \
        bool ok = smart_key(chn, type, &key);                                                               \
        return read_keyed(path, qxdb::kind, ok, key, s);                                                    \
    }                                                                                                       \
    int32_t write_smart_event_##name##_schedule(const char *path, const ScheduleRecord *s, int32_t chn,    \
                                                 int32_t type)                                              \
    {                                                                                                       \
        int32_t key = 0;                                                                                    \
        bool ok = smart_key(chn, type, &key);                                                               \
        return write_keyed(path, qxdb::kind, ok, key, s);                                                   \
    }                                                                                                       \
    int32_t copy_smart_event_##name##_schedules(const char *path, const ScheduleRecord *s, uint64_t mask,  \
                                                 int32_t type)                                              \
    {                                                                                                       \
        int32_t base = 0;                                                                                   \
        if (!smart_key(0, type, &base))                                                                     \
            return -1;                                                                                      \
        return status(qxdb::copy(path, qxdb::kind, s, mask, nullptr, nullptr, base));                       \
    }

// The licence-plate schedule calls are keyed by channel and mode through anpr_key and have no copy
// variant.
#define ANPR_SCHEDULE_CALLS(name, kind)                                                                     \
    int32_t read_anpr_##name##_schedule(const char *path, ScheduleRecord *s, int32_t chn, int32_t mode)    \
    {                                                                                                       \
        int32_t key = 0;                                                                                    \
        bool ok = anpr_key(chn, mode, &key);                                                                \
        return read_keyed(path, qxdb::kind, ok, key, s);                                                    \
    }                                                                                                       \
    int32_t write_anpr_##name##_schedule(const char *path, const ScheduleRecord *s, int32_t chn,           \
                                         int32_t mode)                                                      \
    {                                                                                                       \
        int32_t key = 0;                                                                                    \
        bool ok = anpr_key(chn, mode, &key);                                                                \
        return write_keyed(path, qxdb::kind, ok, key, s);                                                   \
    }

// Event types in order, as they appear in their tables' names.
const char *const kVcaEventNames[QXDB_SMART_EVENT_TYPES] = {
    "region_in", "region_out", "advanced_motion", "tamper", "line_crossing",
    "loitering", "human",      "people_count",    "object",
};

// The buffer is emptied before any check, so every failure leaves an empty string; which picks the
// pattern, and type picks the event name put into it.
int32_t table_name(const char *pattern0, const char *pattern1, int32_t which, int32_t type, char *buf,
                   int32_t size)
{
    if (!buf || size <= 0)
        return -1;
    buf[0] = '\0';
    if (type < 0 || type >= QXDB_SMART_EVENT_TYPES || (which != 0 && which != 1))
        return -1;
    int n = snprintf(buf, static_cast<size_t>(size), which == 0 ? pattern0 : pattern1, kVcaEventNames[type]);
    // snprintf returns the full length it needed: for the tamper type, "vca_tamper_whiteled_esche"
    // needs 25 characters, so with size 20 n is 25, the name is refused and the buffer emptied.
    if (n < 0 || n >= size) {
        buf[0] = '\0';   // a cut name would name another table
        return -1;
    }
    return 0;
}

} // namespace

SMART_SCHEDULE_CALLS(effective, kSmartEventEffectiveSchedule)
SMART_SCHEDULE_CALLS(audible, kSmartEventAudibleSchedule)
SMART_SCHEDULE_CALLS(mail, kSmartEventMailSchedule)
SMART_SCHEDULE_CALLS(ptz, kSmartEventPtzSchedule)

ANPR_SCHEDULE_CALLS(effective, kAnprEffectiveSchedule)
ANPR_SCHEDULE_CALLS(audible, kAnprAudibleSchedule)
ANPR_SCHEDULE_CALLS(mail, kAnprMailSchedule)
ANPR_SCHEDULE_CALLS(ptz, kAnprPtzSchedule)

int32_t read_smart_event(const char *path, SmartEventRecord *r, int32_t chn, int32_t type)
{
    int32_t key = 0;
    bool ok = smart_key(chn, type, &key);
    // An invalid channel or type leaves r zeroed by read_keyed.
    int32_t rc = read_keyed(path, qxdb::kSmartEvent, ok, key, r);
    // chnid is set whenever the key was valid, also when the store read itself failed.
    if (ok && r)
        r->chnid = chn;   // a channel never stored reads as zeros with its own id
    return rc;
}

int32_t write_smart_event(const char *path, const SmartEventRecord *r, int32_t type)
{
    int32_t key = 0;
    // The channel is taken from r->chnid, so r is checked before it is read, and a record whose
    // chnid is outside 0 to 63 is refused.
    bool ok = r && smart_key(r->chnid, type, &key);
    return write_keyed(path, qxdb::kSmartEvent, ok, key, r);
}

int32_t copy_smart_events(const char *path, const SmartEventRecord *r, uint64_t mask, int32_t type)
{
    int32_t base = 0;
    // base is the key of channel 0 of the type; an invalid type or null record stops the call
    // before the store is touched.
    if (!r || !smart_key(0, type, &base))
        return -1;
    // set_chnid gives each copy the chnid of the channel it is stored for.
    return status(qxdb::copy(path, qxdb::kSmartEvent, r, mask, nullptr, set_chnid, base));
}

int32_t read_anpr_event(const char *path, AnprEventRecord *r, int32_t chn, int32_t mode)
{
    int32_t key = 0;
    bool ok = anpr_key(chn, mode, &key);
    // An invalid channel or mode leaves r zeroed and returns -1.
    int32_t rc = read_keyed(path, qxdb::kAnprEvent, ok, key, r);
    if (ok && r)
        r->chnid = chn;
    return rc;
}

int32_t write_anpr_event(const char *path, const AnprEventRecord *r, int32_t mode)
{
    int32_t key = 0;
    // A mode outside -1 to 2 or a chnid outside 0 to 63 is refused.
    bool ok = r && anpr_key(r->chnid, mode, &key);
    return write_keyed(path, qxdb::kAnprEvent, ok, key, r);
}

int32_t get_vca_white_table_name(int32_t which, int32_t type, char *buf, int32_t size)
{
    // which 0 gives the white-LED schedule table name, 1 its parameter table name.
    return table_name("vca_%s_whiteled_esche", "vca_%s_white_led_params", which, type, buf, size);
}

int32_t get_vca_http_table_name(int32_t which, int32_t type, char *buf, int32_t size)
{
    // which 0 gives the HTTP notification schedule table name, 1 its parameter table name.
    return table_name("vca_%s_http_notification_sche", "vca_%s_http_notification_params", which, type, buf, size);
}

uint64_t get_channel_mask(const char *text)
{
    uint64_t mask = 0;
    // Reading stops at the first NUL, after 64 characters, or at once for null text; any character
    // other than '1' leaves its bit clear, so "0110" gives bits 1 and 2, mask 0x6.
    for (int i = 0; text && i < QXDB_MAX_CHANNELS && text[i]; i++)
        if (text[i] == '1')
            mask |= 1ull << i;
    return mask;
}
