// Named store calls of the access filter: a list replaced whole.
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"

int32_t read_access_filter(const char *path, AccessFilterEntry *entries, int32_t capacity, int32_t *count)
{
    return qxdb::status(qxdb::read_all(path, qxdb::kAccessFilter, entries, capacity, count));
}

int32_t write_access_filter(const char *path, const AccessFilterEntry *entries, int32_t count)
{
    if (count < 0 || count > QXDB_MAX_ACCESS_FILTERS || (count > 0 && !entries))
        return -1;
    qxdb::Batch batch(path);
    bool ok = batch.ok();
    for (int32_t i = 0; ok && i < count; i++)
        ok = qxdb::write_at(path, qxdb::kAccessFilter, i, &entries[i]) == 0;
    // Entries past the new end belong to the old list.
    for (int32_t i = count; ok && i < QXDB_MAX_ACCESS_FILTERS; i++)
        ok = qxdb::erase_raw(path, qxdb::kAccessFilter.kind, nullptr, i) == 0;
    return ok && batch.commit() ? 0 : -1;
}
