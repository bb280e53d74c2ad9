// Shared pieces of the motion route tests: a fixture whose store calls
// follow the test's root, and expected daemon payloads built byte by byte
// at the offsets the core daemon and the cameras read.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "schedules.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"

namespace motiontest {

using nvrtest::Bytes;

class MotionTest : public nvrtest::RouteTest {};

using nvrtest::Buf;

// The full-day camera schedule: days 0-6 enabled, slots 0-3 0:00-24:00.
inline Buf full_day_schedule(int32_t chn)
{
    Buf b(1216);
    b.i32(0, chn);
    for (int d = 0; d < 7; d++) {
        size_t day = 68 + 136 * static_cast<size_t>(d);
        b.i32(day, d).i32(day + 4, 1);
        for (size_t s = 0; s < 4; s++)
            b.i32(day + 8 + 16 * s + 8, 24);
    }
    return b;
}

// The operation-log entry of motion: (4, 204, 909, chn).
inline void expect_motion_log(const Bytes &rec, int32_t chn_field)
{
    EXPECT_TRUE(nvrtest::oplog_is(rec, 4, 204, 909, chn_field));
}

using nvrtest::full_schedule;

inline MotionRecord motion_record(int32_t chn)
{
    MotionRecord m;
    memset(&m, 0, sizeof m);
    m.chnid = chn;
    return m;
}

} // namespace motiontest
