// Builders shared by the storage route tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "harness.h"
#include "outside/qxdb.h"
#include "storage/storage.h"

namespace storagetest {

using nvrtest::Bytes;

// A disk as the daemon reports it.
inline StorageInfoRecord reported(int32_t slot, int32_t type, const char *vendor = "")
{
    StorageInfoRecord d;
    memset(&d, 0, sizeof d);
    d.slot = slot;
    d.type = type;
    copy_text(d.vendor, vendor);
    return d;
}

// A disk as the store keeps it.
inline DiskRecord stored(int32_t slot, int32_t type, const char *vendor, const char *address = "",
                         const char *directory = "", const char *user = "", const char *password = "")
{
    DiskRecord d;
    memset(&d, 0, sizeof d);
    d.slot = slot;
    d.enable = 1;
    d.type = type;
    copy_text(d.vendor, vendor);
    copy_text(d.address, address);
    copy_text(d.directory, directory);
    copy_text(d.user, user);
    copy_text(d.password, password);
    return d;
}

inline Bytes records(std::initializer_list<StorageInfoRecord> disks)
{
    Bytes b;
    for (const StorageInfoRecord &d : disks)
        b += nvrtest::bytes_of(d);
    return b;
}

// The operation-log entry of a storage change: (4, sub, param, chn).
inline void expect_oplog(const nvrtest::DaemonMsg &m, int64_t sub, int32_t param, int32_t chn)
{
    EXPECT_TRUE(nvrtest::oplog_is(m, 4, sub, param, chn));
}

} // namespace storagetest
