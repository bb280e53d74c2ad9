// Named store calls: display, UPnP and access-filter records.
#include "outside/qxdb_sysinfo.h"
#include "outside/qxdb_store.h"

namespace {

int32_t status(int rc)
{
    return rc < 0 ? -1 : 0;
}

} // namespace

int32_t read_display(const char *path, DisplayRecord *rec)
{
    return status(qxdb::read(path, qxdb::kDisplay, 0, rec));
}

int32_t write_display(const char *path, const DisplayRecord *rec)
{
    return status(qxdb::write_at(path, qxdb::kDisplay, 0, rec));
}

int32_t read_upnp(const char *path, UpnpRecord *rec)
{
    return status(qxdb::read(path, qxdb::kUpnp, 0, rec));
}

int32_t write_upnp(const char *path, const UpnpRecord *rec)
{
    return status(qxdb::write_at(path, qxdb::kUpnp, 0, rec));
}

int32_t read_access_filter(const char *path, AccessFilterEntry *entries, int32_t capacity, int32_t *count)
{
    return status(qxdb::read_all(path, qxdb::kAccessFilter, entries, capacity, count));
}

int32_t write_access_filter(const char *path, const AccessFilterEntry *entries, int32_t count)
{
    // Checked before any transaction: count 0 with null entries passes and clears the whole list.
    if (count < 0 || count > QXDB_MAX_ACCESS_FILTERS || (count > 0 && !entries))
        return -1;
    // The writes and erases form one transaction, so readers see either the old list or the new
    // one whole.
    qxdb::Batch batch(path);
    bool ok = batch.ok();
    // Entry i goes under key i; e.g. count 3 writes keys 0-2, then erases keys 3 onward.
    for (int32_t i = 0; ok && i < count; i++)
        ok = qxdb::write_at(path, qxdb::kAccessFilter, i, &entries[i]) == 0;
    // Entries past the new end belong to the old list.
    for (int32_t i = count; ok && i < QXDB_MAX_ACCESS_FILTERS; i++)
        ok = qxdb::erase_raw(path, qxdb::kAccessFilter.kind, nullptr, i) == 0;
    // Commit runs only if every step succeeded; an uncommitted batch is rolled back when it goes
    // out of scope.
    return ok && batch.commit() ? 0 : -1;
}
