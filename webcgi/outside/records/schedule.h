// Weekly action schedules of the config store.
#pragma once

#include <cstdint>

#include "nvr_records.h"
#include "outside/records/files.h"

// Weekly action schedule: days 0-6 of the week, then the holiday (7).
// Pages exchange the first 12 segments of a day; the store keeps 48.
constexpr int SCHEDULE_DAYS = 8;
constexpr int SCHEDULE_SEGMENTS = 48;
constexpr int SCHEDULE_PAGE_SEGMENTS = 12;

struct ScheduleSegment {
    char start_time[32];     // as the page sends it, "00:00"
    char end_time[32];
    int32_t action_type;
};
RECORD_SIZE(ScheduleSegment, 68);
RECORD_OFFSET(ScheduleSegment, end_time, 32);
RECORD_OFFSET(ScheduleSegment, action_type, 64);

struct ScheduleDay {
    ScheduleSegment seg[SCHEDULE_SEGMENTS];
    int32_t valid;           // camera-side form: day holds data; recording: whole-day enable
    int32_t action;          // recording: whole-day action type
};
RECORD_SIZE(ScheduleDay, 3272);
RECORD_OFFSET(ScheduleDay, valid, 3264);
RECORD_OFFSET(ScheduleDay, action, 3268);

struct ScheduleRecord {
    ScheduleDay day[SCHEDULE_DAYS];
};
RECORD_SIZE(ScheduleRecord, 26176);
