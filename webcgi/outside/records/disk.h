// Disk records of the config store.
#pragma once

#include <cstdint>

#include "nvr_records.h"
#include "outside/records/files.h"
#include "outside/records/members.h"

constexpr int QXDB_MAX_DISKS = 37;       // slots 0 to 36 (the list uses 1 to 36)

// Disk record: one per disk slot.
struct DiskRecord {
    int32_t slot;
    int32_t enable;          // 1 = configured
    char vendor[64];
    char address[64];        // network disks: server
    char directory[128];     // network disks: share path
    int32_t type;            // 4 RAID, 3 and 10 network disks
    int32_t group;
    int32_t property;        // 0 or 1
    int32_t reserved0;
    char user[33];
    char password[33];
    char reserved1[2];
};
RECORD_SIZE(DiskRecord, 348);
RECORD_OFFSET(DiskRecord, enable, 4);
RECORD_OFFSET(DiskRecord, vendor, 8);
RECORD_OFFSET(DiskRecord, address, 72);
RECORD_OFFSET(DiskRecord, directory, 136);
RECORD_OFFSET(DiskRecord, type, 264);
RECORD_OFFSET(DiskRecord, group, 268);
RECORD_OFFSET(DiskRecord, property, 272);
RECORD_OFFSET(DiskRecord, user, 280);
RECORD_OFFSET(DiskRecord, password, 313);
RECORD_MEMBERS(DiskRecord, MEMBER_I32(DiskRecord, slot, "slot"), MEMBER_I32(DiskRecord, enable, "enable"),
    MEMBER_TEXT(DiskRecord, vendor, "vendor"), MEMBER_TEXT(DiskRecord, address, "address"),
    MEMBER_TEXT(DiskRecord, directory, "directory"), MEMBER_I32(DiskRecord, type, "type"),
    MEMBER_I32(DiskRecord, group, "disk_group"), MEMBER_I32(DiskRecord, property, "property"),
    MEMBER_TEXT(DiskRecord, user, "user"), MEMBER_TEXT(DiskRecord, password, "password"))

