// Named store calls: holidays, recording settings and recording schedules.
#include "outside/qxdb_record.h"
#include "outside/qxdb_store.h"

namespace {

int32_t status(int rc)
{
    return rc < 0 ? -1 : 0;
}

} // namespace

int32_t read_holidays(const char *path, HolidayRecord *holidays, int32_t capacity, int32_t *count)
{
    return status(qxdb::read_all(path, qxdb::kHoliday, holidays, capacity, count));
}

int32_t write_holiday(const char *path, const HolidayRecord *holiday)
{
    return status(qxdb::write(path, qxdb::kHoliday, holiday));
}

int32_t read_record(const char *path, RecordRecord *record, int32_t chn)
{
    return status(qxdb::read(path, qxdb::kRecord, chn, record));
}

int32_t read_records(const char *path, RecordRecord (&records)[QXDB_MAX_CHANNELS], int32_t *count)
{
    if (count)
        *count = 0;
    RecordRecord stored[QXDB_MAX_CHANNELS];
    int32_t n = 0;
    int rc = qxdb::read_all(path, qxdb::kRecord, stored, QXDB_MAX_CHANNELS, &n);
    memset(records, 0, sizeof records);
    for (int32_t c = 0; c < QXDB_MAX_CHANNELS; c++)
        records[c].chnid = c;
    if (rc < 0)
        return -1;
    // Entry i is channel i, whether or not the channels below it are stored.
    for (int32_t i = 0; i < n; i++)
        if (stored[i].chnid >= 0 && stored[i].chnid < QXDB_MAX_CHANNELS)
            records[stored[i].chnid] = stored[i];
    if (count)
        *count = QXDB_MAX_CHANNELS;
    return 0;
}

int32_t write_record(const char *path, const RecordRecord *record)
{
    return status(qxdb::write(path, qxdb::kRecord, record));
}

int32_t write_records(const char *path, const RecordRecord (&records)[QXDB_MAX_CHANNELS], uint64_t mask)
{
    qxdb::Batch batch(path);
    bool ok = batch.ok();
    for (int32_t c = 0; ok && c < QXDB_MAX_CHANNELS; c++) {
        if (!(mask >> c & 1u))
            continue;
        RecordRecord rec = records[c];
        rec.chnid = c;
        ok = qxdb::write(path, qxdb::kRecord, &rec) == 0;
    }
    return ok && batch.commit() ? 0 : -1;
}

int32_t read_record_schedule(const char *path, RecordScheduleRecord *s, int32_t chn)
{
    return status(qxdb::read(path, qxdb::kRecordSchedule, chn, s));
}

int32_t copy_record_schedules(const char *path, const RecordScheduleRecord *s, uint64_t mask)
{
    return status(qxdb::copy(path, qxdb::kRecordSchedule, s, mask));
}
