// Shared pieces of the video route tests (on-screen display, video loss,
// privacy masks): a fixture whose store calls follow the test's root, the
// common answers, and schedules as the pages send and get them.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "harness.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"

namespace videotest {

using nvrtest::Buf;
using nvrtest::Bytes;

using nvrtest::kOk;
using nvrtest::kTextError;
using nvrtest::kJsonError;

class VideoTest : public nvrtest::RouteTest {
protected:
    void SetUp() override { qxdb::close_all(); }
    void TearDown() override { qxdb::close_all(); }

};

// A schedule whose 48 segments of every day hold text, for checking what a
// route clears or copies.
inline ScheduleRecord full_schedule(const char *tag)
{
    ScheduleRecord s;
    memset(&s, 0, sizeof s);
    for (int d = 0; d < SCHEDULE_DAYS; d++) {
        for (int g = 0; g < SCHEDULE_SEGMENTS; g++) {
            ScheduleSegment &seg = s.day[d].seg[g];
            snprintf(seg.start_time, sizeof seg.start_time, "%s%d.%d", tag, d, g);
            snprintf(seg.end_time, sizeof seg.end_time, "%s-end", tag);
            seg.action_type = d * 100 + g;
        }
    }
    return s;
}

// 8 days of 12 [start, end, type] arrays as the pages send them: segment g
// of day d is ["<tag>d:g", "e<d>", d*100+g].
inline std::string page_schedule(const std::string &tag)
{
    std::string s = "[";
    for (int d = 0; d < 8; d++) {
        s += d ? ",[" : "[";
        for (int g = 0; g < 12; g++)
            s += (g ? "," : "") + std::string("[\"") + tag + std::to_string(d) + ":" + std::to_string(g) +
                 "\",\"e" + std::to_string(d) + "\"," + std::to_string(d * 100 + g) + "]";
        s += "]";
    }
    return s + "]";
}

// The stored form of page_schedule: slots 0-11 filled, the rest empty.
inline ScheduleRecord stored_page_schedule(const std::string &tag)
{
    ScheduleRecord s;
    memset(&s, 0, sizeof s);
    for (int d = 0; d < SCHEDULE_DAYS; d++)
        for (int g = 0; g < SCHEDULE_PAGE_SEGMENTS; g++) {
            ScheduleSegment &seg = s.day[d].seg[g];
            snprintf(seg.start_time, sizeof seg.start_time, "%s%d:%d", tag.c_str(), d, g);
            snprintf(seg.end_time, sizeof seg.end_time, "e%d", d);
            seg.action_type = d * 100 + g;
        }
    return s;
}

// The answer form of a stored schedule, in json-c's default text form.
inline std::string schedule_answer(const ScheduleRecord &s)
{
    std::string out = "[ ";
    for (int d = 0; d < 8; d++) {
        out += d ? ", [ " : "[ ";
        for (int g = 0; g < 12; g++) {
            const ScheduleSegment &seg = s.day[d].seg[g];
            out += (g ? ", " : "") + std::string("{ \"startTime\": \"") + seg.start_time + "\", \"endTime\": \"" +
                   seg.end_time + "\", \"actionType\": " + std::to_string(seg.action_type) + " }";
        }
        out += " ]";
    }
    return out + " ]";
}

inline VideoLostRecord videoloss_record(int32_t chn)
{
    VideoLostRecord v;
    memset(&v, 0, sizeof v);
    v.chnid = chn;
    return v;
}

inline Bytes schedule_bytes(const ScheduleRecord &s)
{
    return nvrtest::bytes_of(s);
}

} // namespace videotest
