// System maintenance records of the config store: how long logs and
// snapshots are kept, and the weekly automatic restart (one record each,
// key 0).
#pragma once

#include <cstdint>

#include "nvr_records.h"
#include "outside/records/members.h"

// Log and snapshot retention. Values the pages offer: -1, 0, 1, 2, 4, 6, 8,
// 10, 12.
struct DiskMaintainRecord {
    int32_t log_retention;
    int32_t photo_retention;
};
RECORD_SIZE(DiskMaintainRecord, 8);
RECORD_OFFSET(DiskMaintainRecord, photo_retention, 4);
RECORD_MEMBERS(DiskMaintainRecord, MEMBER_I32(DiskMaintainRecord, log_retention, "log_retention"),
    MEMBER_I32(DiskMaintainRecord, photo_retention, "photo_retention"))

// Weekly automatic restart. The bytes after the five values belong to the
// core daemon and are written back as read.
struct AutoRebootRecord {
    int32_t enable;
    int32_t wday;
    int32_t hour;
    int32_t minutes;
    int32_t seconds;
    uint8_t reserved[108];
};
RECORD_SIZE(AutoRebootRecord, 128);
RECORD_OFFSET(AutoRebootRecord, wday, 4);
RECORD_OFFSET(AutoRebootRecord, hour, 8);
RECORD_OFFSET(AutoRebootRecord, minutes, 12);
RECORD_OFFSET(AutoRebootRecord, seconds, 16);
RECORD_OFFSET(AutoRebootRecord, reserved, 20);
RECORD_MEMBERS(AutoRebootRecord, MEMBER_I32(AutoRebootRecord, enable, "enable"),
    MEMBER_I32(AutoRebootRecord, wday, "wday"), MEMBER_I32(AutoRebootRecord, hour, "hour"),
    MEMBER_I32(AutoRebootRecord, minutes, "minutes"), MEMBER_I32(AutoRebootRecord, seconds, "seconds"))

