// Named store calls: the action tables shared by the event kinds (white LED,
// HTTP notification, PTZ actions) and the alarm audio file table.
#include <cstring>

#include "outside/qxdb.h"

using qxdb::status;

namespace {

// An entry counts as used when any of owner, chnid, mode or time is nonzero, so an entry with all
// four at zero cannot be told apart from a free slot.
bool entry_used(const WhiteLedEntry &e)
{
    return e.owner || e.chnid || e.mode || e.time;
}

// Entries are kept as a block of 8; the block reports the ones up to the
// last entry in use.
int32_t used_entries(const WhiteLedParams &p)
{
    // Scans back from the last slot and drops only trailing empty slots; empty slots between used
    // ones still count. With slots 0 and 3 used this gives 4, and with none used it gives 0.
    int32_t n = WHITELED_ENTRIES;
    while (n > 0 && !entry_used(p.entry[n - 1]))
        n--;
    return n;
}

// Callback for qxdb::copy: sets owner on each used entry to the channel the copy is written for.
// Empty entries stay all zero, so used_entries still skips them after the copy.
void whiteled_owner(void *rec, int32_t chn)
{
    WhiteLedParams *p = static_cast<WhiteLedParams *>(rec);
    for (WhiteLedEntry &e : p->entry)
        if (entry_used(e))
            e.owner = chn;
}

// Callback for the PTZ copy: an entry with a nonzero acto_ptz_channel takes the number that copy
// passes in as its chn_id, and other entries are left unchanged.
void ptz_event_number(void *rec, int32_t chn)
{
    PtzActionRecord *r = static_cast<PtzActionRecord *>(rec);
    for (PtzActionEntry &e : r->entry)
        if (e.acto_ptz_channel != 0)
            e.chn_id = chn;
}

// PTZ lists are keyed by kind and event number together; each is checked on
// its own so that event 64 of kind 1 cannot land on event 0 of kind 2.
bool ptz_key(int32_t kind, int32_t event, int32_t *key)
{
    // On failure *key is left untouched. Example: kind 2, event 5 gives key 133, and event 64 is
    // refused rather than wrapping to key 128 of the next kind.
    if (kind < 0 || kind >= QXDB_MAX_PTZ_KINDS || event < 0 || event >= 64)
        return false;
    *key = kind * 64 + event;
    return true;
}

} // namespace

int32_t read_whiteled_params(const char *path, const char *table, int32_t chn, WhiteLedParams *params,
                             int32_t *count)
{
    // Zeroed first, so a caller sees 0 on every failure path.
    if (count)
        *count = 0;
    // The table name picks which event kind's table is used; chn is the row key.
    int rc = qxdb::read(path, qxdb::kWhiteLedTable, chn, params, table);
    if (rc < 0)
        return -1;
    // This is one past the last used entry, not the number of used entries.
    if (count)
        *count = used_entries(*params);
    return 0;
}

int32_t write_whiteled_params_all(const char *path, const char *table, int32_t chn, const WhiteLedParams *params)
{
    return status(qxdb::write_at(path, qxdb::kWhiteLedTable, chn, params, table));
}

int32_t copy_whiteled_params(const char *path, const char *table, const WhiteLedParams *params, uint64_t mask)
{
    // whiteled_owner is passed so that the used entries in each copy can be re-owned to the
    // channel they are written for.
    return status(qxdb::copy(path, qxdb::kWhiteLedTable, params, mask, table, whiteled_owner));
}

int32_t read_peoplecnt_wled_params(const char *path, int32_t group, WhiteLedParams *params, int32_t *count)
{
    if (count)
        *count = 0;
    // Keyed by group rather than by channel; count follows the same rule as read_whiteled_params.
    if (qxdb::read(path, qxdb::kPeoplecntWledParams, group, params) < 0)
        return -1;
    if (count)
        *count = used_entries(*params);
    return 0;
}

int32_t write_peoplecnt_wled_params_all(const char *path, int32_t group, const WhiteLedParams *params)
{
    return status(qxdb::write_at(path, qxdb::kPeoplecntWledParams, group, params));
}

int32_t read_http_notification_params(const char *path, const char *table, HttpNotificationParams *params,
                                      int32_t chn)
{
    // Unlike the white LED reads, params comes before chn here.
    return status(qxdb::read(path, qxdb::kHttpNotificationTable, chn, params, table));
}

int32_t write_http_notification_params(const char *path, const char *table, const HttpNotificationParams *params)
{
    // No key is given, so write is used here rather than write_at.
    return status(qxdb::write(path, qxdb::kHttpNotificationTable, params, table));
}

int32_t copy_http_notification_params(const char *path, const char *table, const HttpNotificationParams *params,
                                      uint64_t mask)
{
    return status(qxdb::copy(path, qxdb::kHttpNotificationTable, params, mask, table));
}

int32_t read_ptz_params(const char *path, PtzActionRecord *record, int32_t kind, int32_t event, int32_t *count)
{
    if (count)
        *count = 0;
    int32_t key = 0;
    // The null check comes before the key check, so a null record is never passed to memset.
    if (!record)
        return -1;
    // An out-of-range kind or event zeroes the record, so the caller holds no stale data along
    // with the -1.
    if (!ptz_key(kind, event, &key)) {
        memset(record, 0, sizeof *record);
        return -1;
    }
    if (qxdb::read(path, qxdb::kPtzParams, key, record) < 0)
        return -1;
    // This is the fixed entry count, whatever the number of entries that are set.
    if (count)
        *count = PTZ_ACTION_ENTRIES;
    return 0;
}

int32_t write_ptz_params_all(const char *path, const PtzActionRecord *record, int32_t kind, int32_t event)
{
    int32_t key = 0;
    if (!ptz_key(kind, event, &key))
        return -1;
    return status(qxdb::write_at(path, qxdb::kPtzParams, key, record));
}

int32_t copy_ptz_params_all(const char *path, const PtzActionRecord *record, int32_t kind, uint64_t mask)
{
    int32_t base = 0;
    // base is the key of event 0 of this kind (kind * 64). It goes to copy together with
    // ptz_event_number, with no table name.
    if (!ptz_key(kind, 0, &base))
        return -1;
    return status(qxdb::copy(path, qxdb::kPtzParams, record, mask, nullptr, ptz_event_number, base));
}

int32_t read_peoplecnt_ptz_params(const char *path, PeoplecntPtzRecord *record, int32_t event, int32_t *count)
{
    if (count)
        *count = 0;
    // event is not range-checked here and is used directly as the key.
    if (qxdb::read(path, qxdb::kPeoplecntPtzParams, event, record) < 0)
        return -1;
    if (count)
        *count = PTZ_PEOPLECNT_ENTRIES;
    return 0;
}

int32_t write_peoplecnt_ptz_params_ex(const char *path, const PtzActionRecord *record, int32_t event)
{
    if (!record)
        return -1;
    PeoplecntPtzRecord r;
    // The copy is sized by the people-count record's entry array, so the source record must have
    // at least that many bytes of entries.
    memcpy(r.entry, record->entry, sizeof r.entry);
    return status(qxdb::write_at(path, qxdb::kPeoplecntPtzParams, event, &r));
}

int32_t read_alarm_audio_file(const char *path, AlarmAudioFile *files, int32_t *count)
{
    if (count)
        *count = 0;
    if (!files)
        return -1;
    // The full array of QXDB_MAX_AUDIO_FILES slots is cleared, so ids with no stored row read as
    // zero; the caller must supply that many slots.
    memset(files, 0, sizeof(AlarmAudioFile) * QXDB_MAX_AUDIO_FILES);
    // Entry i is file id i, whether or not the ids below it are stored.
    int rc = qxdb::for_each(path, qxdb::kAlarmAudioFile, [files](const AlarmAudioFile &f, int32_t id) {
        files[id] = f;
        return false;
    });
    if (rc < 0)
        return -1;
    // Always the full table size, not the number of rows found.
    if (count)
        *count = QXDB_MAX_AUDIO_FILES;
    return 0;
}

int32_t write_alarm_audio_file(const char *path, const AlarmAudioFile *file)
{
    return status(qxdb::write(path, qxdb::kAlarmAudioFile, file));
}
