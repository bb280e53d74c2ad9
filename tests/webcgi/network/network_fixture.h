// Shared pieces of the network route tests: a fixture whose store calls
// follow the test's root, the 32-byte text payloads, operation-log checks
// and a store that cannot be written.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "web_utils/oplog.h"

namespace nettest {

using nvrtest::Bytes;

class NetworkTest : public nvrtest::RouteTest {
protected:
    void SetUp() override { qxdb::close_all(); }
    void TearDown() override { qxdb::close_all(); }

    // The store file becomes a directory: every store call fails.
    void break_store()
    {
        qxdb::close_all();
        root.mkdirs("/mnt/nand/app/qxdb.db");
    }
};

// A text in a zero-filled 32-byte payload.
inline Bytes text32(const std::string &s)
{
    Bytes b(32, '\0');
    memcpy(&b[0], s.data(), s.size() < 32 ? s.size() : 32);
    return b;
}

inline std::vector<int32_t> codes_of(const std::vector<nvrtest::DaemonMsg> &msgs)
{
    std::vector<int32_t> codes;
    for (const nvrtest::DaemonMsg &m : msgs)
        codes.push_back(m.code);
    return codes;
}

inline void expect_oplog(const nvrtest::DaemonMsg &m, int32_t main, int64_t sub, int32_t param)
{
    OpLogRecord log;
    memset(&log, 0, sizeof log);
    EXPECT_EQ(m.code, 3485);
    ASSERT_EQ(m.payload.size(), sizeof log);
    memcpy(&log, m.payload.data(), sizeof log);
    EXPECT_EQ(log.main_type, main);
    EXPECT_EQ(log.sub_type, sub);
    EXPECT_EQ(log.param, param);
    EXPECT_EQ(log.chn, 0);
    EXPECT_EQ(log.remote, 1);
}

// A string of n copies of a character, for texts longer than their field.
inline std::string many(char c, size_t n)
{
    return std::string(n, c);
}

} // namespace nettest
