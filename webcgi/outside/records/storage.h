// Records of the storage pages: the automatic backup to an eSATA disk and
// the disk groups. Layouts as the core daemon reads them.
#pragma once

#include <cstdint>

#include "nvr_records.h"
#include "outside/records/members.h"

constexpr int QXDB_MAX_DISK_GROUPS = 16;   // groups 0 to 15

// Automatic backup settings: one record.
struct EsataBackupRecord {
    int32_t enable;
    int32_t reserved;          // always written as 0
    char backup_time[32];
    int32_t stream_type;
    int32_t file_type;
    int32_t recycle;
    char channel[65];          // one "0"/"1" per channel
    char pad0[3];
    int32_t device;
    int32_t port;              // disk slot
};
RECORD_SIZE(EsataBackupRecord, 128);
RECORD_OFFSET(EsataBackupRecord, backup_time, 8);
RECORD_OFFSET(EsataBackupRecord, stream_type, 40);
RECORD_OFFSET(EsataBackupRecord, file_type, 44);
RECORD_OFFSET(EsataBackupRecord, recycle, 48);
RECORD_OFFSET(EsataBackupRecord, channel, 52);
RECORD_OFFSET(EsataBackupRecord, device, 120);
RECORD_OFFSET(EsataBackupRecord, port, 124);
RECORD_MEMBERS(EsataBackupRecord, MEMBER_I32(EsataBackupRecord, enable, "enable"),
    MEMBER_TEXT(EsataBackupRecord, backup_time, "backup_time"),
    MEMBER_I32(EsataBackupRecord, stream_type, "stream_type"), MEMBER_I32(EsataBackupRecord, file_type, "file_type"),
    MEMBER_I32(EsataBackupRecord, recycle, "recycle"), MEMBER_TEXT(EsataBackupRecord, channel, "channel"),
    MEMBER_I32(EsataBackupRecord, device, "device"), MEMBER_I32(EsataBackupRecord, port, "port"))

// A disk group: which channels record to it. Also the payload of the
// group-change notice (request 3436).
struct DiskGroupRecord {
    int32_t group;
    char channels[65];         // one character per channel
    char channels2[65];
    char pad0[2];
};
RECORD_SIZE(DiskGroupRecord, 136);
RECORD_OFFSET(DiskGroupRecord, channels, 4);
RECORD_OFFSET(DiskGroupRecord, channels2, 69);
RECORD_MEMBERS(DiskGroupRecord, MEMBER_I32(DiskGroupRecord, group, "group"),
    MEMBER_TEXT(DiskGroupRecord, channels, "channels"), MEMBER_TEXT(DiskGroupRecord, channels2, "channels2"))

