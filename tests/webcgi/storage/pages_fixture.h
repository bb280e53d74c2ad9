// Fixture of the RAID, network-disk, backup, health and group page tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "storage_fixture.h"

namespace storagetest {

class StoragePageTest : public nvrtest::RouteTest {
protected:
    // Appends each value as four little-endian bytes, in order: {4, 12} gives the 8-byte payload
    // that the rebuild cases expect.
    static Bytes i32s(std::initializer_list<int32_t> v)
    {
        Bytes b;
        for (int32_t x : v)
            b += nvrtest::le32(x);
        return b;
    }
    static std::string text(const std::string &body) { return nvrtest::text_answer(body); }
    static std::string json(const std::string &body) { return nvrtest::json_answer(body); }

    // Every stored disk record, as bytes.
    static Bytes store_snapshot()
    {
        // Static storage, reused by every call. read_disks reports in n how many entries it
        // filled, and only those n records become the returned bytes, so an empty store gives an
        // empty snapshot.
        static DiskRecord disks[QXDB_MAX_DISKS];
        int32_t n = 0;
        read_disks(CONFIG_DB_PATH, disks, &n);
        return Bytes(reinterpret_cast<const char *>(disks), sizeof(DiskRecord) * static_cast<size_t>(n));
    }


    // Clears every byte, padding included, so a record built field by field compares equal, byte
    // for byte, with one that the code under test sends.
    template <typename R>
    static R zeroed()
    {
        R r;
        memset(&r, 0, sizeof r);
        return r;
    }
};

} // namespace storagetest
