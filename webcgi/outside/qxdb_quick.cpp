// Named store calls: the service-port record and the recording records.
#include "outside/qxdb.h"
#include "outside/qxdb_quick.h"
#include "outside/qxdb_store.h"

namespace {

// Negative store results become -1, every other result 0.
int32_t status(int rc)
{
    return rc < 0 ? -1 : 0;
}

} // namespace

int32_t read_port(const char *path, PortRecord *port)
{
    // The service-port record is the single row under key 0.
    return status(qxdb::read(path, qxdb::kPort, 0, port));
}

int32_t write_port(const char *path, const PortRecord *port)
{
    return status(qxdb::write_at(path, qxdb::kPort, 0, port));
}

int32_t read_record(const char *path, RecordRecord *rec, int32_t chn)
{
    // chn is the row key of the channel's recording record.
    return status(qxdb::read(path, qxdb::kRecord, chn, rec));
}

int32_t read_records(const char *path, RecordRecord *recs, int32_t capacity, int32_t *count)
{
    // read_all returns only the rows that are stored, so entry i is not necessarily channel i when
    // some channels are missing.
    return status(qxdb::read_all(path, qxdb::kRecord, recs, capacity, count));
}

int32_t write_record(const char *path, const RecordRecord *rec)
{
    // The row is chosen from the record's chnid through the kind's key member.
    return status(qxdb::write(path, qxdb::kRecord, rec));
}
