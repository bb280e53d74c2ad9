// User accounts of the config store, and the preset users of a customised
// build (OEM_DB_PATH).
#pragma once

#include <cstdint>

#include "nvr_records.h"
#include "outside/records/files.h"
#include "outside/records/members.h"

// Number of user slots, matching the slot range 0-99 given for both UserRecord and
// PresetUserRecord below.
constexpr int QXDB_MAX_USERS = 100;

// User account: one per slot 0-99; enable 0 = free slot.
struct UserRecord {
    int32_t id;
    int32_t enable;
    char name[64];
    char password[36];           // hex MD5 digest, at most 32 characters
    int32_t type;                // 0 to 3
    char local_liveview[65];
    char local_playback[65];
    char remote_liveview[65];
    char remote_playback[65];
    char reserved[33];
    // created takes 19 bytes from 405 and ends at 424, already a multiple of 4, so local_rights
    // follows it with no padding.
    char created[19];
    int32_t local_rights[10];
    int32_t remote_rights[10];
    int32_t permission;
    int32_t remote_permission;
    // Four 4-byte masks fill 512 to 527, which closes the record at 528.
    uint32_t channel_mask[4];    // local live view, local playback, remote live view, remote playback
};
// The text fields sit back to back with no padding: name (64 bytes from 8) ends at 72, password
// (36) at 108, and after type the four 65-byte channel strings start at 112, 177, 242 and 307,
// followed by reserved at 372 and created at 405; each ten-int rights array then takes 40 bytes,
// at 424 and 464.
RECORD_SIZE(UserRecord, 528);
RECORD_OFFSET(UserRecord, name, 8);
RECORD_OFFSET(UserRecord, password, 72);
RECORD_OFFSET(UserRecord, type, 108);
RECORD_OFFSET(UserRecord, local_liveview, 112);
RECORD_OFFSET(UserRecord, local_playback, 177);
RECORD_OFFSET(UserRecord, remote_liveview, 242);
RECORD_OFFSET(UserRecord, remote_playback, 307);
RECORD_OFFSET(UserRecord, reserved, 372);
RECORD_OFFSET(UserRecord, created, 405);
RECORD_OFFSET(UserRecord, local_rights, 424);
RECORD_OFFSET(UserRecord, remote_rights, 464);
RECORD_OFFSET(UserRecord, permission, 504);
RECORD_OFFSET(UserRecord, remote_permission, 508);
RECORD_OFFSET(UserRecord, channel_mask, 512);
RECORD_OFFSET(UserRecord, enable, 4);
// reserved has no entry here, and channel_mask appears as four hand-written unsigned 32-bit
// fields, channel_mask0 to channel_mask3, at offsets 512, 516, 520 and 524.
RECORD_MEMBERS(UserRecord, MEMBER_I32(UserRecord, id, "id"), MEMBER_I32(UserRecord, enable, "enable"),
    MEMBER_TEXT(UserRecord, name, "name"), MEMBER_TEXT(UserRecord, password, "password"),
    MEMBER_I32(UserRecord, type, "type"), MEMBER_TEXT(UserRecord, local_liveview, "local_liveview"),
    MEMBER_TEXT(UserRecord, local_playback, "local_playback"),
    MEMBER_TEXT(UserRecord, remote_liveview, "remote_liveview"),
    MEMBER_TEXT(UserRecord, remote_playback, "remote_playback"), MEMBER_TEXT(UserRecord, created, "created"),
    MEMBER_FLAGS(UserRecord, local_rights, "local_rights"), MEMBER_FLAGS(UserRecord, remote_rights, "remote_rights"),
    MEMBER_I32(UserRecord, permission, "permission"), MEMBER_I32(UserRecord, remote_permission, "remote_permission"),
    qxdb::Field{"channel_mask0", offsetof(UserRecord, channel_mask), 4, qxdb::FIELD_U32},
    qxdb::Field{"channel_mask1", offsetof(UserRecord, channel_mask) + 4, 4, qxdb::FIELD_U32},
    qxdb::Field{"channel_mask2", offsetof(UserRecord, channel_mask) + 8, 4, qxdb::FIELD_U32},
    qxdb::Field{"channel_mask3", offsetof(UserRecord, channel_mask) + 12, 4, qxdb::FIELD_U32})

// Preset user: one per slot 0-99; enable 0 = unused entry.
struct PresetUserRecord {
    int32_t id;
    int32_t enable;
    char name[64];
    // Same 36-byte size as UserRecord's password.
    char password[36];
    int32_t type;
    int32_t permission;
    int32_t remote_permission;
    // reserved fills bytes 120 to 135 and has no member entry below.
    char reserved[16];
};
// id through type keep UserRecord's offsets 0, 4, 8, 72 and 108, but permission and
// remote_permission sit at 112 and 116 here, against 504 and 508 in UserRecord.
RECORD_SIZE(PresetUserRecord, 136);
RECORD_OFFSET(PresetUserRecord, enable, 4);
RECORD_OFFSET(PresetUserRecord, name, 8);
RECORD_OFFSET(PresetUserRecord, password, 72);
RECORD_OFFSET(PresetUserRecord, type, 108);
RECORD_OFFSET(PresetUserRecord, permission, 112);
RECORD_OFFSET(PresetUserRecord, remote_permission, 116);
RECORD_MEMBERS(PresetUserRecord, MEMBER_I32(PresetUserRecord, id, "id"),
    MEMBER_I32(PresetUserRecord, enable, "enable"), MEMBER_TEXT(PresetUserRecord, name, "name"),
    MEMBER_TEXT(PresetUserRecord, password, "password"), MEMBER_I32(PresetUserRecord, type, "type"),
    MEMBER_I32(PresetUserRecord, permission, "permission"),
    MEMBER_I32(PresetUserRecord, remote_permission, "remote_permission"))

