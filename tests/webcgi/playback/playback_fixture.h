// Fixture and builders shared by the playback and live view route tests.
// Daemon records are built here byte by byte at their documented offsets,
// independently of the program's own structs.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "outside/qxdb.h"

namespace playbacktest {

using nvrtest::Buf;
using nvrtest::Bytes;
using nvrtest::CgiResult;

// Times are local: every run has the same fixed zone, five hours behind
// UTC all year.
constexpr const char *kZone = "EST5";

using nvrtest::kJsonError;

class PlaybackTest : public nvrtest::RouteTest {
protected:
    void SetUp() override
    {
        RouteTest::SetUp();
        run_env["TZ"] = kZone;
    }
    // The recorder's channel count in the store's device record.
    void set_channel_count(int32_t n)
    {
        DeviceRecord d;
        memset(&d, 0, sizeof d);
        d.device_id = 7;
        d.max_cameras = n;
        ASSERT_EQ(db_set_device(CONFIG_DB_PATH, &d), 0);
    }
};

// A channel string: 64 "0" with "1" at the given positions.
inline std::string channel_text(std::initializer_list<int> ones)
{
    std::string s(64, '0');
    for (int i : ones)
        s[i] = '1';
    return s;
}

// A session list record (776 bytes): ids, step mode, speeds, count.
inline Bytes session_list(const std::vector<int32_t> &sids, int32_t count, const std::vector<int32_t> &speeds = {})
{
    Buf b(776);
    for (size_t i = 0; i < sids.size(); i++)
        b.i32(4 * i, sids[i]);
    for (size_t i = 0; i < speeds.size(); i++)
        b.i32(260 + 4 * i, speeds[i]);
    b.i32(772, count);
    return b.b;
}

// A speed record (76 bytes).
inline Bytes speed_record(const std::string &channels, int32_t speed, int32_t single)
{
    return Buf(76).text(0, channels).i32(68, speed).i32(72, single).b;
}

inline std::vector<int32_t> codes(const CgiResult &r)
{
    return nvrtest::codes_of(r.requests);
}

} // namespace playbacktest
