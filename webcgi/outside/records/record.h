// Recording records of the config store: holidays, each channel's recording
// settings and its weekly recording schedule.
#pragma once

#include <cstdint>

#include "nvr_records.h"
#include "outside/records/files.h"
#include "outside/records/members.h"
#include "outside/records/schedule.h"

constexpr int QXDB_MAX_HOLIDAYS = 32;   // holiday ids 0-31

// One holiday: the dates on which the holiday row of every weekly schedule
// applies. Type and dates are kept as the page sends them.
struct HolidayRecord {
    int32_t id;
    char name[256];
    int32_t enable;          // 0 or 1
    int32_t type;
    int32_t start_year;
    int32_t start_mon;
    int32_t start_mday;
    int32_t start_mweek;
    int32_t start_wday;
    int32_t end_year;
    int32_t end_mon;
    int32_t end_mday;
    int32_t end_mweek;
    int32_t end_wday;
};
RECORD_SIZE(HolidayRecord, 308);
RECORD_OFFSET(HolidayRecord, name, 4);
RECORD_OFFSET(HolidayRecord, enable, 260);
RECORD_OFFSET(HolidayRecord, type, 264);
RECORD_OFFSET(HolidayRecord, start_year, 268);
RECORD_OFFSET(HolidayRecord, start_mon, 272);
RECORD_OFFSET(HolidayRecord, start_mday, 276);
RECORD_OFFSET(HolidayRecord, start_mweek, 280);
RECORD_OFFSET(HolidayRecord, start_wday, 284);
RECORD_OFFSET(HolidayRecord, end_year, 288);
RECORD_OFFSET(HolidayRecord, end_mon, 292);
RECORD_OFFSET(HolidayRecord, end_mday, 296);
RECORD_OFFSET(HolidayRecord, end_mweek, 300);
RECORD_OFFSET(HolidayRecord, end_wday, 304);
RECORD_MEMBERS(HolidayRecord, MEMBER_I32(HolidayRecord, id, "id"), MEMBER_TEXT(HolidayRecord, name, "name"),
    MEMBER_I32(HolidayRecord, enable, "enable"), MEMBER_I32(HolidayRecord, type, "type"),
    MEMBER_I32(HolidayRecord, start_year, "start_year"), MEMBER_I32(HolidayRecord, start_mon, "start_mon"),
    MEMBER_I32(HolidayRecord, start_mday, "start_mday"), MEMBER_I32(HolidayRecord, start_mweek, "start_mweek"),
    MEMBER_I32(HolidayRecord, start_wday, "start_wday"), MEMBER_I32(HolidayRecord, end_year, "end_year"),
    MEMBER_I32(HolidayRecord, end_mon, "end_mon"), MEMBER_I32(HolidayRecord, end_mday, "end_mday"),
    MEMBER_I32(HolidayRecord, end_mweek, "end_mweek"), MEMBER_I32(HolidayRecord, end_wday, "end_wday"))

// Recording settings of one channel. The reserved bytes belong to the core
// daemon and are written back as read.
struct RecordRecord {
    int32_t chnid;
    int32_t mode;            // 0-2
    uint8_t reserved8[28];
    int32_t audio_enable;
    uint8_t reserved40[8];
    int32_t prev_record_on;
    int32_t prev_record_duration;
    int32_t post_record_on;
    int32_t post_record_duration;
    int32_t record_exp_date;
    uint8_t reserved68[4];
};
RECORD_SIZE(RecordRecord, 72);
RECORD_OFFSET(RecordRecord, mode, 4);
RECORD_OFFSET(RecordRecord, audio_enable, 36);
RECORD_OFFSET(RecordRecord, prev_record_on, 48);
RECORD_OFFSET(RecordRecord, prev_record_duration, 52);
RECORD_OFFSET(RecordRecord, post_record_on, 56);
RECORD_OFFSET(RecordRecord, post_record_duration, 60);
RECORD_OFFSET(RecordRecord, record_exp_date, 64);
RECORD_MEMBERS(RecordRecord, MEMBER_I32(RecordRecord, chnid, "id"), MEMBER_I32(RecordRecord, mode, "mode"),
    MEMBER_I32(RecordRecord, audio_enable, "audio_enable"),
    MEMBER_I32(RecordRecord, prev_record_on, "prev_record_on"),
    MEMBER_I32(RecordRecord, prev_record_duration, "prev_record_duration"),
    MEMBER_I32(RecordRecord, post_record_on, "post_record_on"),
    MEMBER_I32(RecordRecord, post_record_duration, "post_record_duration"),
    MEMBER_I32(RecordRecord, record_exp_date, "record_exp_date"))

// Weekly recording schedule of a channel: the day rows of a weekly schedule
// (all 48 slots used; valid = whole-day enable, action = whole-day action
// type) and 4 zero bytes.
struct RecordScheduleRecord {
    ScheduleDay day[SCHEDULE_DAYS];
    int32_t reserved;
};
RECORD_SIZE(RecordScheduleRecord, 26180);
RECORD_OFFSET(RecordScheduleRecord, reserved, 26176);
