/*
 * Packs a kind word and data into an operation-log detail field, and picks out operation entries
 * whose channel number holds a disk slot.
 */
#include "qxfs_log.h"

#include <cstring>

int qxfs_log_pack_detail(OpLogRecord *log, int kind, const void *data, int size)
{
    if (!log || (!data && size > 0) || size < 0)
        return -1;
    int32_t k = kind;
    memcpy(log->detail, &k, sizeof k);
    size_t n = static_cast<size_t>(size);
    // Data past the field less the 4-byte kind is cut: 600 bytes keep 508.
    if (n > sizeof log->detail - sizeof k)
        n = sizeof log->detail - sizeof k;
    if (n)
        memcpy(log->detail + sizeof k, data, n);
    // Zeros the rest of the field so no earlier bytes stay after the data.
    memset(log->detail + sizeof k + n, 0, sizeof log->detail - sizeof k - n);
    log->detail_size = static_cast<int32_t>(sizeof k + n);
    return 0;
}

int log_channo_is_disk(int32_t main_type, int64_t sub_type)
{
    // Disk formatted, network disk added, disk entry removed.
    static const int64_t kDiskSubTypes[] = {207, 219, 224};
    if (main_type != OPLOG_MAIN_OPERATION)
        return 0;
    for (int64_t s : kDiskSubTypes)
        if (sub_type == s)
            return 1;
    return 0;
}
