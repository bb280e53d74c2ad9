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
    void SetUp() override { qxdb::close_all(); }
    void TearDown() override { qxdb::close_all(); }

    // Makes the store file a directory: every store call fails.
    void break_store()
    {
        qxdb::close_all();
        ASSERT_TRUE(unlink(root.path(CONFIG_DB_PATH).c_str()) == 0 || errno == ENOENT);
        root.mkdirs(CONFIG_DB_PATH);
    }
};

// A zero-filled payload with words and texts placed at offsets.
struct Buf {
    Bytes b;
    explicit Buf(size_t n) : b(n, '\0') {}
    Buf &i32(size_t off, int32_t v)
    {
        memcpy(&b[off], &v, 4);
        return *this;
    }
    Buf &text(size_t off, const std::string &s)
    {
        memcpy(&b[off], s.data(), s.size());
        return *this;
    }
};

inline Bytes words(std::initializer_list<int32_t> v)
{
    Buf b(4 * v.size());
    size_t off = 0;
    for (int32_t w : v) {
        b.i32(off, w);
        off += 4;
    }
    return b.b;
}

inline int32_t word_at(const Bytes &b, size_t off)
{
    int32_t v = 0;
    if (off + 4 <= b.size())
        memcpy(&v, b.data() + off, 4);
    return v;
}

inline std::vector<int32_t> codes_of(const std::vector<nvrtest::DaemonMsg> &msgs)
{
    std::vector<int32_t> codes;
    for (const nvrtest::DaemonMsg &m : msgs)
        codes.push_back(m.code);
    return codes;
}

// Operation log of a PTZ page: main type 4, sub type 206, remote 1.
inline void expect_ptz_log(const nvrtest::DaemonMsg &m, int32_t param, int32_t chn_field)
{
    EXPECT_EQ(m.code, 3485);
    ASSERT_EQ(m.payload.size(), 672u);
    int64_t sub = 0;
    memcpy(&sub, m.payload.data() + 8, 8);
    EXPECT_EQ(word_at(m.payload, 0), 4);
    EXPECT_EQ(sub, 206);
    EXPECT_EQ(word_at(m.payload, 24), param);
    EXPECT_EQ(word_at(m.payload, 28), 1);
    EXPECT_EQ(word_at(m.payload, 32), chn_field);
}

// The camera web parameter record of request 3226.
inline Bytes ipc_param(int32_t chn, const std::string &key, const std::string &value)
{
    return Buf(392).i32(0, chn).text(68, "vsetting.html").text(132, key).text(260, value).b;
}

const std::string kOk = nvrtest::text_answer("OK");
const std::string kTextError = nvrtest::text_answer("CGI ERROR");
const std::string kJsonError = nvrtest::json_answer("{status:\"CGI ERROR\"}");

} // namespace ptztest
