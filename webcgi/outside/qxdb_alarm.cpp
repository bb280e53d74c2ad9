// Named store calls: recorder and camera alarm inputs and outputs.
#include <cstring>

#include "outside/qxdb.h"
#include "outside/qxdb_alarm.h"
#include "outside/qxdb_store.h"

namespace {

int32_t status(int rc)
{
    return rc < 0 ? -1 : 0;
}

bool index_ok(int32_t chn, int32_t index, int32_t indexes)
{
    return chn >= 0 && chn < QXDB_MAX_CHANNELS && index >= 0 && index < indexes;
}

// Camera inputs and outputs are stored under index * 64 + channel.
int32_t chn_key(int32_t chn, int32_t index)
{
    return index * QXDB_MAX_CHANNELS + chn;
}

void set_event_chnid(void *rec, int32_t chn)
{
    static_cast<AlarmChnInEventRecord *>(rec)->chnid = chn;
}

// Records of a kind keyed by id, entry i = id i: a missing row reads as
// zeros with its id set.
template <typename R>
int32_t read_by_id(const char *path, const qxdb::TypedKind<R> &kind, R *recs, int32_t capacity, int32_t n,
                   int32_t *count)
{
    if (count)
        *count = 0;
    if (!recs || capacity <= 0)
        return -1;
    if (n > capacity)
        n = capacity;
    for (int32_t i = 0; i < n; i++)
        if (qxdb::read(path, kind, i, &recs[i]) < 0)
            return -1;
    if (count)
        *count = n;
    return 0;
}

template <typename R>
int32_t write_by_id(const char *path, const qxdb::TypedKind<R> &kind, const R *recs, int32_t count, int32_t max)
{
    if (!recs || count < 0 || count > max)
        return -1;
    qxdb::Batch batch(path);
    if (!batch.ok())
        return -1;
    for (int32_t i = 0; i < count; i++)
        if (qxdb::write(path, kind, &recs[i]) < 0)
            return -1;
    return batch.commit() ? 0 : -1;
}

// All stored names of one index, placed by channel; channels never named
// read as an empty name.
template <typename R, int N>
int32_t read_names(const char *path, const qxdb::TypedKind<R> &kind, int32_t index, int32_t indexes,
                   R (&recs)[QXDB_MAX_CHANNELS])
{
    memset(recs, 0, sizeof recs);
    for (int32_t c = 0; c < QXDB_MAX_CHANNELS; c++) {
        recs[c].chnid = c;
        recs[c].index = index;
    }
    if (index < 0 || index >= indexes)
        return -1;
    static R stored[N];
    int32_t n = 0;
    if (qxdb::read_all(path, kind, stored, N, &n) < 0)
        return -1;
    for (int32_t i = 0; i < n; i++)
        if (stored[i].index == index && stored[i].chnid >= 0 && stored[i].chnid < QXDB_MAX_CHANNELS)
            recs[stored[i].chnid] = stored[i];
    return 0;
}

} // namespace

#define ALARM_SCHEDULE_CALLS(name, kind)                                                        \
    int32_t read_##name##_schedule(const char *path, ScheduleRecord *s, int32_t id)             \
    {                                                                                           \
        return status(qxdb::read(path, qxdb::kind, id, s));                                     \
    }                                                                                           \
    int32_t write_##name##_schedule(const char *path, const ScheduleRecord *s, int32_t id)      \
    {                                                                                           \
        return status(qxdb::write_at(path, qxdb::kind, id, s));                                 \
    }
#define ALARM_SCHEDULE_COPY(name, kind)                                                         \
    int32_t copy_##name##_schedules(const char *path, const ScheduleRecord *s, uint64_t mask)   \
    {                                                                                           \
        return status(qxdb::copy(path, qxdb::kind, s, mask));                                   \
    }

// ---- Recorder alarm outputs -------------------------------------------------

int32_t read_alarm_out(const char *path, AlarmOutRecord *out, int32_t id)
{
    return status(qxdb::read(path, qxdb::kAlarmOut, id, out));
}

int32_t read_alarm_outs(const char *path, AlarmOutRecord *outs, int32_t *count)
{
    return read_by_id(path, qxdb::kAlarmOut, outs, QXDB_MAX_ALARM_OUTS, QXDB_MAX_ALARM_OUTS, count);
}

int32_t write_alarm_out(const char *path, const AlarmOutRecord *out)
{
    return status(qxdb::write(path, qxdb::kAlarmOut, out));
}

int32_t write_alarm_outs(const char *path, const AlarmOutRecord *outs, int32_t count)
{
    return write_by_id(path, qxdb::kAlarmOut, outs, count, QXDB_MAX_ALARM_OUTS);
}

ALARM_SCHEDULE_CALLS(alarm_out, kAlarmOutSchedule)
ALARM_SCHEDULE_COPY(alarm_out, kAlarmOutSchedule)

// ---- Recorder alarm inputs --------------------------------------------------

int32_t read_alarm_in(const char *path, AlarmInRecord *in, int32_t id)
{
    return status(qxdb::read(path, qxdb::kAlarmIn, id, in));
}

int32_t read_alarm_ins(const char *path, AlarmInRecord *ins, int32_t capacity, int32_t *count)
{
    return read_by_id(path, qxdb::kAlarmIn, ins, capacity, QXDB_MAX_ALARM_INS, count);
}

int32_t write_alarm_in(const char *path, const AlarmInRecord *in)
{
    return status(qxdb::write(path, qxdb::kAlarmIn, in));
}

int32_t write_alarm_ins(const char *path, const AlarmInRecord *ins, int32_t count)
{
    return write_by_id(path, qxdb::kAlarmIn, ins, count, QXDB_MAX_ALARM_INS);
}

ALARM_SCHEDULE_CALLS(alarm_in, kAlarmInSchedule)
ALARM_SCHEDULE_CALLS(alarmin_effective, kAlarmInEffectiveSchedule)
ALARM_SCHEDULE_COPY(alarmin_effective, kAlarmInEffectiveSchedule)
ALARM_SCHEDULE_CALLS(alarmin_audible, kAlarmInAudibleSchedule)
ALARM_SCHEDULE_COPY(alarmin_audible, kAlarmInAudibleSchedule)
ALARM_SCHEDULE_CALLS(alarmin_email, kAlarmInEmailSchedule)
ALARM_SCHEDULE_COPY(alarmin_email, kAlarmInEmailSchedule)
ALARM_SCHEDULE_CALLS(alarmin_ptz, kAlarmInPtzSchedule)
ALARM_SCHEDULE_COPY(alarmin_ptz, kAlarmInPtzSchedule)

// ---- Camera alarm inputs and outputs ----------------------------------------

int32_t read_alarm_chnIn_event(const char *path, AlarmChnInEventRecord *rec, int32_t chn, int32_t index)
{
    if (!rec)
        return -1;
    memset(rec, 0, sizeof *rec);
    if (!index_ok(chn, index, QXDB_CAM_ALARM_INS))
        return -1;
    int rc = qxdb::read(path, qxdb::kAlarmChnInEvent, chn_key(chn, index), rec);
    rec->chnid = chn;
    return status(rc);
}

int32_t write_alarm_chnIn_event(const char *path, const AlarmChnInEventRecord *rec, int32_t chn, int32_t index)
{
    if (!rec || !index_ok(chn, index, QXDB_CAM_ALARM_INS))
        return -1;
    AlarmChnInEventRecord r = *rec;
    r.chnid = chn;
    return status(qxdb::write_at(path, qxdb::kAlarmChnInEvent, chn_key(chn, index), &r));
}

int32_t copy_alarm_chnIn_events(const char *path, const AlarmChnInEventRecord *rec, int32_t index, uint64_t mask)
{
    if (!index_ok(0, index, QXDB_CAM_ALARM_INS))
        return -1;
    return status(qxdb::copy(path, qxdb::kAlarmChnInEvent, rec, mask, nullptr, set_event_chnid,
                             chn_key(0, index)));
}

int32_t read_alarm_chnIn_event_name(const char *path, AlarmChnInNameRecord *rec, int32_t chn, int32_t index)
{
    if (!rec)
        return -1;
    memset(rec, 0, sizeof *rec);
    if (!index_ok(chn, index, QXDB_CAM_ALARM_INS))
        return -1;
    int rc = qxdb::read(path, qxdb::kAlarmChnInName, chn_key(chn, index), rec);
    rec->chnid = chn;
    rec->index = index;
    return status(rc);
}

int32_t write_alarm_chnIn_event_name(const char *path, const AlarmChnInNameRecord *rec)
{
    if (!rec || !index_ok(rec->chnid, rec->index, QXDB_CAM_ALARM_INS))
        return -1;
    return status(qxdb::write_at(path, qxdb::kAlarmChnInName, chn_key(rec->chnid, rec->index), rec));
}

int32_t read_alarm_chnIn_event_names(const char *path, int32_t index, AlarmChnInNameRecord (&recs)[QXDB_MAX_CHANNELS])
{
    return read_names<AlarmChnInNameRecord, QXDB_CAM_ALARM_INS * QXDB_MAX_CHANNELS>(
        path, qxdb::kAlarmChnInName, index, QXDB_CAM_ALARM_INS, recs);
}

int32_t read_alarm_chnOut_event_name(const char *path, AlarmChnOutNameRecord *rec, int32_t chn, int32_t index)
{
    if (!rec)
        return -1;
    memset(rec, 0, sizeof *rec);
    if (!index_ok(chn, index, QXDB_CAM_ALARM_OUTS))
        return -1;
    int rc = qxdb::read(path, qxdb::kAlarmChnOutName, chn_key(chn, index), rec);
    rec->chnid = chn;
    rec->index = index;
    return status(rc);
}

int32_t write_alarm_chnOut_event_name(const char *path, const AlarmChnOutNameRecord *rec)
{
    if (!rec || !index_ok(rec->chnid, rec->index, QXDB_CAM_ALARM_OUTS))
        return -1;
    return status(qxdb::write_at(path, qxdb::kAlarmChnOutName, chn_key(rec->chnid, rec->index), rec));
}

int32_t read_alarm_chnOut_event_names(const char *path, int32_t index,
                                      AlarmChnOutNameRecord (&recs)[QXDB_MAX_CHANNELS])
{
    return read_names<AlarmChnOutNameRecord, QXDB_CAM_ALARM_OUTS * QXDB_MAX_CHANNELS>(
        path, qxdb::kAlarmChnOutName, index, QXDB_CAM_ALARM_OUTS, recs);
}

int32_t write_alarm_chnOut_event_names(const char *path, const AlarmChnOutNameRecord (&recs)[QXDB_MAX_CHANNELS])
{
    qxdb::Batch batch(path);
    if (!batch.ok())
        return -1;
    for (const AlarmChnOutNameRecord &r : recs)
        if (write_alarm_chnOut_event_name(path, &r) != 0)
            return -1;
    return batch.commit() ? 0 : -1;
}

int32_t read_alarm_chn_schedule(const char *path, const char *table, ScheduleRecord *s, int32_t chn)
{
    return status(qxdb::read(path, qxdb::kScheduleTable, chn, s, table));
}

int32_t write_alarm_chn_schedule(const char *path, const char *table, const ScheduleRecord *s, int32_t chn)
{
    return status(qxdb::write_at(path, qxdb::kScheduleTable, chn, s, table));
}

int32_t copy_alarm_chn_schedules(const char *path, const char *table, const ScheduleRecord *s, uint64_t mask)
{
    return status(qxdb::copy(path, qxdb::kScheduleTable, s, mask, table));
}

int32_t converse_chn_alarmid_to_event_in(int32_t index)
{
    // Kinds 26-29: after the regional people-counting regions (22-25).
    enum { CAM_ALARM_IN_PTZ_KIND = 26 };
    if (index < 0 || index >= QXDB_CAM_ALARM_INS)
        return -1;
    return CAM_ALARM_IN_PTZ_KIND + index;
}
