// Weekly schedules of the event and recording pages: as the pages send
// them, as the store keeps them and as the routes answer them.
#pragma once

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "outside/qxdb.h"

namespace nvrtest {

// A schedule whose 48 segments of every day hold text (segment g of day d
// from "<tag>d.g" to "<tag>-end", type d*100+g) and whose days carry these
// flags, for checking what a route clears or copies.
inline ScheduleRecord full_schedule(const char *tag, int32_t valid = 0, int32_t action = 0)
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
        s.day[d].valid = valid;
        s.day[d].action = action;
    }
    return s;
}

// Segment g of day d of a page's schedule: ["<tag>d:g", "e<d>", d*100+g].
struct PageSegment {
    std::string start, end;
    int type;
};

inline PageSegment page_segment(const std::string &tag, int d, int g)
{
    return {tag + std::to_string(d) + ":" + std::to_string(g), "e" + std::to_string(d), d * 100 + g};
}

// 8 days of 12 [start, end, type] arrays as the pages send them, made of
// page_segment(); `edit` may change a segment on the way.
inline std::string page_schedule(const std::string &tag,
                                 const std::function<void(int d, int g, PageSegment &)> &edit = nullptr)
{
    std::string s = "[";
    for (int d = 0; d < SCHEDULE_DAYS; d++) {
        s += d ? ",[" : "[";
        for (int g = 0; g < SCHEDULE_PAGE_SEGMENTS; g++) {
            PageSegment v = page_segment(tag, d, g);
            if (edit)
                edit(d, g, v);
            s += (g ? "," : "") + std::string("[\"") + v.start + "\",\"" + v.end + "\"," + std::to_string(v.type) +
                 "]";
        }
        s += "]";
    }
    return s + "]";
}

// The stored form of page_schedule(tag): slots 0-11 filled, the rest empty.
inline ScheduleRecord stored_page_schedule(const std::string &tag)
{
    ScheduleRecord s;
    memset(&s, 0, sizeof s);
    for (int d = 0; d < SCHEDULE_DAYS; d++)
        for (int g = 0; g < SCHEDULE_PAGE_SEGMENTS; g++) {
            PageSegment v = page_segment(tag, d, g);
            ScheduleSegment &seg = s.day[d].seg[g];
            snprintf(seg.start_time, sizeof seg.start_time, "%s", v.start.c_str());
            snprintf(seg.end_time, sizeof seg.end_time, "%s", v.end.c_str());
            seg.action_type = v.type;
        }
    return s;
}

// The answer form of a stored schedule (its first 12 segments a day), in
// json-c's default text form.
inline std::string schedule_answer(const ScheduleRecord &s)
{
    std::string out = "[ ";
    for (int d = 0; d < SCHEDULE_DAYS; d++) {
        out += d ? ", [ " : "[ ";
        for (int g = 0; g < SCHEDULE_PAGE_SEGMENTS; g++) {
            const ScheduleSegment &seg = s.day[d].seg[g];
            out += (g ? ", " : "") + std::string("{ \"startTime\": \"") +
                   std::string(seg.start_time, strnlen(seg.start_time, sizeof seg.start_time)) +
                   "\", \"endTime\": \"" + std::string(seg.end_time, strnlen(seg.end_time, sizeof seg.end_time)) +
                   "\", \"actionType\": " + std::to_string(seg.action_type) + " }";
        }
        out += " ]";
    }
    return out + " ]";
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

} // namespace nvrtest
