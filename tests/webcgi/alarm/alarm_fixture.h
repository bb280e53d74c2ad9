// Shared pieces of the alarm route tests: a fixture whose store calls follow
// the test's root, payloads built byte by byte at the offsets the core
// daemon reads, and checks of operation-log records.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "schedules.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"

namespace alarmtest {

using nvrtest::Bytes;

using nvrtest::kOk;
using nvrtest::kTextError;
using nvrtest::kJsonError;

class AlarmTest : public nvrtest::RouteTest {};

using nvrtest::Buf;
using nvrtest::codes_of;
using nvrtest::full_schedule;
using nvrtest::one_segment_schedule;
using nvrtest::schedule_answer_start;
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
