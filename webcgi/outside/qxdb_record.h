// Config-store records of recording: holidays, each channel's recording
// settings and its weekly recording schedule, with their named calls.
#pragma once

#include <cstdint>

#include "outside/qxdb_records.h"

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

// Weekly recording schedule of a channel: the day rows of a weekly schedule
// (all 48 slots used; valid = whole-day enable, action = whole-day action
// type) and 4 zero bytes.
struct RecordScheduleRecord {
    ScheduleDay day[SCHEDULE_DAYS];
    int32_t reserved;
};
RECORD_SIZE(RecordScheduleRecord, 26180);
RECORD_OFFSET(RecordScheduleRecord, reserved, 26176);

// ---- Holidays (ids 0-31) ----------------------------------------------------
// The stored holidays in id order, at most `capacity`.
int32_t read_holidays(const char *path, HolidayRecord *holidays, int32_t capacity, int32_t *count);
template <int N>
inline int32_t read_holidays(const char *path, HolidayRecord (&holidays)[N], int32_t *count)
{
    return read_holidays(path, holidays, N, count);
}
int32_t write_holiday(const char *path, const HolidayRecord *holiday);

// ---- Recording settings (channels 0-63) -------------------------------------
int32_t read_record(const char *path, RecordRecord *record, int32_t chn);
// Entry i is channel i, for all 64 channels (one never stored reads as
// zeros with its channel id); *count = 64.
int32_t read_records(const char *path, RecordRecord (&records)[QXDB_MAX_CHANNELS], int32_t *count);
int32_t write_record(const char *path, const RecordRecord *record);
// Stores entry i under channel i for every bit i of the mask, in one
// transaction.
int32_t write_records(const char *path, const RecordRecord (&records)[QXDB_MAX_CHANNELS], uint64_t mask);

// ---- Recording schedules (channels 0-63) ------------------------------------
int32_t read_record_schedule(const char *path, RecordScheduleRecord *s, int32_t chn);
int32_t copy_record_schedules(const char *path, const RecordScheduleRecord *s, uint64_t mask);
