// Named store calls: maintenance and automatic restart records.
#include "outside/qxdb_maintain.h"
#include "outside/qxdb_store.h"

namespace {

// Maps any negative store result to -1 and every other result to 0, so a caller cannot tell a row
// that was read (1) from a result of 0.
int32_t status(int rc)
{
    return rc < 0 ? -1 : 0;
}

} // namespace

int32_t read_disk_maintain_info(const char *path, DiskMaintainRecord *rec)
{
    // Both maintenance records are kept as a single row under key 0.
    return status(qxdb::read(path, qxdb::kDiskMaintain, 0, rec));
}

int32_t write_disk_maintain_info(const char *path, const DiskMaintainRecord *rec)
{
    return status(qxdb::write_at(path, qxdb::kDiskMaintain, 0, rec));
}

int32_t read_autoreboot_conf(const char *path, AutoRebootRecord *rec)
{
    return status(qxdb::read(path, qxdb::kAutoReboot, 0, rec));
}

int32_t write_autoreboot_conf(const char *path, const AutoRebootRecord *rec)
{
    return status(qxdb::write_at(path, qxdb::kAutoReboot, 0, rec));
}
