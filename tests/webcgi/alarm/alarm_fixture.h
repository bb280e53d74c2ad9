// Shared pieces of the alarm route tests: a fixture whose store calls follow
// the test's root, payloads built byte by byte at the offsets the core
// daemon reads, and checks of operation-log records.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"

namespace alarmtest {

using nvrtest::Bytes;

using nvrtest::kOk;
using nvrtest::kTextError;
using nvrtest::kJsonError;

class AlarmTest : public nvrtest::RouteTest {
protected:
    void SetUp() override { qxdb::close_all(); }
    void TearDown() override { qxdb::close_all(); }

};

using nvrtest::Buf;
using nvrtest::codes_of;
using nvrtest::word64_at;
using nvrtest::word_at;

// An alarm operation-log record: main 4, sub 204, the parameter and channel field.
inline void expect_alarm_log(const Bytes &rec, int32_t param, int32_t chn_field)
{
    ASSERT_GE(rec.size(), 672u);
    EXPECT_EQ(word_at(rec, 0), 4);
    EXPECT_EQ(static_cast<int64_t>(word64_at(rec, 8)), 204);
    EXPECT_EQ(word_at(rec, 24), param);
    EXPECT_EQ(word_at(rec, 32), chn_field);
}

// A schedule whose 48 segments of every day hold text.
inline ScheduleRecord full_schedule(const char *tag)
{
    ScheduleRecord s;
    memset(&s, 0, sizeof s);
    for (int d = 0; d < SCHEDULE_DAYS; d++)
        for (int g = 0; g < SCHEDULE_SEGMENTS; g++) {
            ScheduleSegment &seg = s.day[d].seg[g];
            snprintf(seg.start_time, sizeof seg.start_time, "%s%d.%d", tag, d, g);
            snprintf(seg.end_time, sizeof seg.end_time, "%s-end", tag);
            seg.action_type = d * 100 + g;
        }
    return s;
}

// The page form of a schedule with one segment on day 0.
inline std::string one_segment_schedule(const std::string &start, const std::string &end, int type)
{
    return R"([[[")" + start + R"(",")" + end + R"(",)" + std::to_string(type) + "]]]";
}

// The beginning of a schedule answer whose first segment is as given.
inline std::string schedule_answer_start(const std::string &start, const std::string &end, int type)
{
    return R"([ [ { "startTime": ")" + start + R"(", "endTime": ")" + end + R"(", "actionType": )" +
           std::to_string(type) + " }";
}

inline AlarmInRecord alarm_in(int32_t id)
{
    AlarmInRecord r;
    memset(&r, 0, sizeof r);
    r.id = id;
    return r;
}

inline AlarmOutRecord alarm_out(int32_t id)
{
    AlarmOutRecord r;
    memset(&r, 0, sizeof r);
    r.id = id;
    return r;
}

} // namespace alarmtest
