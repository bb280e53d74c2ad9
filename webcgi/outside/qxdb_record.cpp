// Named store calls of the recording settings with more to them than a
// record read or write: all 64 channels placed by channel.
#include "outside/qxdb.h"

int32_t read_records(const char *path, RecordRecord (&records)[QXDB_MAX_CHANNELS], int32_t *count)
{
    if (count)
        *count = 0;
    // Entry i is channel i, whether or not the channels below it are stored.
    if (qxdb::read_by_key(path, qxdb::kRecord, records, QXDB_MAX_CHANNELS) < 0)
        return -1;
    if (count)
        *count = QXDB_MAX_CHANNELS;
    return 0;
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
