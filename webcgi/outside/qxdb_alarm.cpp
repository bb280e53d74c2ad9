// Named store calls of the alarm pages with more to them than a record
// read or write: the recorder's inputs and outputs placed by id, and the
// cameras' inputs and outputs, kept under index * 64 + channel.
#include <cstring>

#include "outside/qxdb.h"

namespace {

// True only when chn lies in 0 .. QXDB_MAX_CHANNELS - 1 and index in 0 .. indexes - 1; every
// camera-side call checks this before it builds a key, so no key outside the table is formed.
bool index_ok(int32_t chn, int32_t index, int32_t indexes)
{
    return chn >= 0 && chn < QXDB_MAX_CHANNELS && index >= 0 && index < indexes;
}

// Groups keys by index: all channels of one index sit in one unbroken run starting at chn_key(0,
// index). For example, index 2, channel 5 gives 2 * QXDB_MAX_CHANNELS + 5. read_names and
// copy_alarm_chnIn_events read or write from that start.
int32_t chn_key(int32_t chn, int32_t index)
{
    return index * QXDB_MAX_CHANNELS + chn;
}

// Hook handed to qxdb::copy; it writes chn into the record's chnid field.
void set_event_chnid(void *rec, int32_t chn)
{
    static_cast<AlarmChnInEventRecord *>(rec)->chnid = chn;
}

// Records of a kind keyed by id, entry i = id i for the first
// min(capacity, n) ids: a missing row reads as zeros with its id set.
template <typename R>
int32_t read_by_id(const char *path, const qxdb::TypedKind<R> &kind, R *recs, int32_t capacity, int32_t n,
                   int32_t *count)
{
    // Cleared first so every failure path reports zero records.
    if (count)
        *count = 0;
    if (!recs || capacity <= 0)
        return -1;
    // Clipped so read_by_key never fills more than the caller's buffer holds.
    if (n > capacity)
        n = capacity;
    if (qxdb::read_by_key(path, kind, recs, n) < 0)
        return -1;
    if (count)
        *count = n;
    return 0;
}

template <typename R>
int32_t write_by_id(const char *path, const qxdb::TypedKind<R> &kind, const R *recs, int32_t count, int32_t max)
{
    // Only the upper bound is checked here; anything above max fails before any write.
    if (count > max)
        return -1;
    return qxdb::status(qxdb::write_all(path, kind, recs, count));
}

// The name of input or output `index` of channel `chn`: chnid and index set
// also when none is stored.
template <typename R>
int32_t read_name(const char *path, const qxdb::TypedKind<R> &kind, R *rec, int32_t chn, int32_t index,
                  int32_t indexes)
{
    if (!rec)
        return -1;
    // Zeroed before the range check, so a bad place or a missing row still hands back a cleared
    // record.
    memset(rec, 0, sizeof *rec);
    if (!index_ok(chn, index, indexes))
        return -1;
    // rc is kept aside because chnid and index are set whatever the read returned; the caller
    // always sees the place it asked for.
    int rc = qxdb::read(path, kind, chn_key(chn, index), rec);
    rec->chnid = chn;
    rec->index = index;
    return qxdb::status(rc);
}

template <typename R>
int32_t write_name(const char *path, const qxdb::TypedKind<R> &kind, const R *rec, int32_t indexes)
{
    // The place comes from the record's own chnid and index, not from separate arguments.
    if (!rec || !index_ok(rec->chnid, rec->index, indexes))
        return -1;
    return qxdb::status(qxdb::write_at(path, kind, chn_key(rec->chnid, rec->index), rec));
}

// All names of one index, placed by channel; channels never named read as
// an empty name.
template <typename R>
int32_t read_names(const char *path, const qxdb::TypedKind<R> &kind, int32_t index, int32_t indexes,
                   R (&recs)[QXDB_MAX_CHANNELS])
{
    // Reads QXDB_MAX_CHANNELS records from the first key of this index, so recs[c] holds channel
    // c. Anything but 0 counts as failure.
    bool ok = index >= 0 && index < indexes &&
              qxdb::read_by_key(path, kind, recs, QXDB_MAX_CHANNELS, chn_key(0, index)) == 0;
    // On failure the whole array is cleared, so no part of a read that failed is left behind.
    if (!ok)
        memset(recs, 0, sizeof recs);
    // The ids are set on every slot, also after a failure.
    for (int32_t c = 0; c < QXDB_MAX_CHANNELS; c++) {
        recs[c].chnid = c;
        recs[c].index = index;
    }
    return ok ? 0 : -1;
}

} // namespace

// ---- Recorder alarm outputs and inputs --------------------------------------

int32_t read_alarm_outs(const char *path, AlarmOutRecord *outs, int32_t *count)
{
    return read_by_id(path, qxdb::kAlarmOut, outs, QXDB_MAX_ALARM_OUTS, QXDB_MAX_ALARM_OUTS, count);
}

int32_t write_alarm_outs(const char *path, const AlarmOutRecord *outs, int32_t count)
{
    return write_by_id(path, qxdb::kAlarmOut, outs, count, QXDB_MAX_ALARM_OUTS);
}

int32_t read_alarm_ins(const char *path, AlarmInRecord *ins, int32_t capacity, int32_t *count)
{
    return read_by_id(path, qxdb::kAlarmIn, ins, capacity, QXDB_MAX_ALARM_INS, count);
}

int32_t write_alarm_ins(const char *path, const AlarmInRecord *ins, int32_t count)
{
    return write_by_id(path, qxdb::kAlarmIn, ins, count, QXDB_MAX_ALARM_INS);
}

// ---- Camera alarm inputs and outputs ----------------------------------------

int32_t read_alarm_chnIn_event(const char *path, AlarmChnInEventRecord *rec, int32_t chn, int32_t index)
{
    if (!rec)
        return -1;
    // Cleared first, as in read_name; only chnid is filled back in below.
    memset(rec, 0, sizeof *rec);
    if (!index_ok(chn, index, QXDB_CAM_ALARM_INS))
        return -1;
    int rc = qxdb::read(path, qxdb::kAlarmChnInEvent, chn_key(chn, index), rec);
    rec->chnid = chn;
    return qxdb::status(rc);
}

int32_t write_alarm_chnIn_event(const char *path, const AlarmChnInEventRecord *rec, int32_t chn, int32_t index)
{
    if (!rec || !index_ok(chn, index, QXDB_CAM_ALARM_INS))
        return -1;
    // Works on a copy so the caller's record is left alone while chnid is forced to the chn
    // argument.
    AlarmChnInEventRecord r = *rec;
    r.chnid = chn;
    return qxdb::status(qxdb::write_at(path, qxdb::kAlarmChnInEvent, chn_key(chn, index), &r));
}

int32_t copy_alarm_chnIn_events(const char *path, const AlarmChnInEventRecord *rec, int32_t index, uint64_t mask)
{
    // Only the index is checked; channel 0 stands in for the range test, and the copy starts at
    // that index's first key.
    if (!index_ok(0, index, QXDB_CAM_ALARM_INS))
        return -1;
    return qxdb::status(
        qxdb::copy(path, qxdb::kAlarmChnInEvent, rec, mask, nullptr, set_event_chnid, chn_key(0, index)));
}

int32_t read_alarm_chnIn_event_name(const char *path, AlarmChnInNameRecord *rec, int32_t chn, int32_t index)
{
    return read_name(path, qxdb::kAlarmChnInName, rec, chn, index, QXDB_CAM_ALARM_INS);
}

int32_t write_alarm_chnIn_event_name(const char *path, const AlarmChnInNameRecord *rec)
{
    return write_name(path, qxdb::kAlarmChnInName, rec, QXDB_CAM_ALARM_INS);
}

int32_t read_alarm_chnIn_event_names(const char *path, int32_t index, AlarmChnInNameRecord (&recs)[QXDB_MAX_CHANNELS])
{
    return read_names(path, qxdb::kAlarmChnInName, index, QXDB_CAM_ALARM_INS, recs);
}

int32_t read_alarm_chnOut_event_name(const char *path, AlarmChnOutNameRecord *rec, int32_t chn, int32_t index)
{
    return read_name(path, qxdb::kAlarmChnOutName, rec, chn, index, QXDB_CAM_ALARM_OUTS);
}

int32_t write_alarm_chnOut_event_name(const char *path, const AlarmChnOutNameRecord *rec)
{
    return write_name(path, qxdb::kAlarmChnOutName, rec, QXDB_CAM_ALARM_OUTS);
}

int32_t read_alarm_chnOut_event_names(const char *path, int32_t index,
                                      AlarmChnOutNameRecord (&recs)[QXDB_MAX_CHANNELS])
{
    return read_names(path, qxdb::kAlarmChnOutName, index, QXDB_CAM_ALARM_OUTS, recs);
}

int32_t write_alarm_chnOut_event_names(const char *path, const AlarmChnOutNameRecord (&recs)[QXDB_MAX_CHANNELS])
{
    // All names go in one batch; the first name that fails to write returns before commit.
    qxdb::Batch batch(path);
    if (!batch.ok())
        return -1;
    // Each record is placed by its own chnid and index, which write_name checks.
    for (const AlarmChnOutNameRecord &r : recs)
        if (write_alarm_chnOut_event_name(path, &r) != 0)
            return -1;
    return batch.commit() ? 0 : -1;
}

int32_t converse_chn_alarmid_to_event_in(int32_t index)
{
    // Kinds 26-29: after the regional people-counting regions (22-25).
    enum { CAM_ALARM_IN_PTZ_KIND = 26 };
    // Out-of-range indexes give -1 rather than a kind.
    if (index < 0 || index >= QXDB_CAM_ALARM_INS)
        return -1;
    // For example, index 0 gives kind 26 and index 1 gives kind 27.
    return CAM_ALARM_IN_PTZ_KIND + index;
}
