// Named store calls: the device record.
#include "outside/qxdb_device.h"
#include "outside/qxdb_store.h"

// Reads and writes the one device record at key 0; any negative store result becomes -1, else 0.
int32_t db_get_device(const char *path, DeviceRecord *device)
{
    return qxdb::read(path, qxdb::kDevice, 0, device) < 0 ? -1 : 0;
}

int32_t db_set_device(const char *path, const DeviceRecord *device)
{
    return qxdb::write_at(path, qxdb::kDevice, 0, device) < 0 ? -1 : 0;
}
