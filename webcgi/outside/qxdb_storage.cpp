// Named store calls: automatic backup settings and disk groups.
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"

namespace {
// Folds store results into the named calls' 0/-1: read's 1 (found) and 0 (missing, record
// zero-filled) both count as success.
int32_t status(int rc)
{
    return rc < 0 ? -1 : 0;
}
} // namespace

int32_t read_esata_auto_backup(const char *path, EsataBackupRecord *backup)
{
    // The backup settings are a single record kept under key 0, given explicitly to both read and
    // write_at.
    return status(qxdb::read(path, qxdb::kEsataAutoBackup, 0, backup));
}

int32_t write_esata_auto_backup(const char *path, const EsataBackupRecord *backup)
{
    return status(qxdb::write_at(path, qxdb::kEsataAutoBackup, 0, backup));
}

int32_t read_groups(const char *path, DiskGroupRecord *groups, int32_t capacity, int32_t *count)
{
    return status(qxdb::read_all(path, qxdb::kDiskGroup, groups, capacity, count));
}

int32_t write_group(const char *path, const DiskGroupRecord *group)
{
    return status(qxdb::write(path, qxdb::kDiskGroup, group));
}
