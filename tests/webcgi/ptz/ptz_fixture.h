// Shared pieces of the PTZ route tests: a fixture whose store calls follow
// the test's root, payloads built byte by byte at the offsets the core
// daemon reads, and the operation-log check.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "harness.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"

namespace ptztest {

using nvrtest::Bytes;

class PtzTest : public nvrtest::RouteTest {
protected:
    void SetUp() override
    {
        RouteTest::SetUp();
        // The store exists before the first request, as on a recorder, so
        // that a refused request is seen to leave it as it was.
        get_param_int(CONFIG_DB_PATH, "max_cameras", 32);
    }
};

inline Bytes words(std::initializer_list<int32_t> v)
{
    Bytes b;
    for (int32_t w : v)
        b += nvrtest::le32(w);
    return b;
}

// Operation log of a PTZ page: main type 4, sub type 206.
inline void expect_ptz_log(const nvrtest::DaemonMsg &m, int32_t param, int32_t chn_field)
{
    EXPECT_TRUE(nvrtest::oplog_is(m, 4, 206, param, chn_field));
}

// The camera web parameter record of request 3226.
inline Bytes ipc_param(int32_t chn, const std::string &key, const std::string &value)
{
    return nvrtest::Buf(392).i32(0, chn).text(68, "vsetting.html").text(132, key).text(260, value).b;
}

using nvrtest::kOk;
using nvrtest::kTextError;
using nvrtest::kJsonError;

} // namespace ptztest
