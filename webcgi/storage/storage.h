// Storage module: disks, formatting, and the records exchanged with the
// core daemon about them. Private to webcgi/storage.
#pragma once

#include <cstdint>

#include "nvr_records.h"
#include "outside/qxsocket.h"

#include <json-c/json.h>

enum {
    STORAGE_MAX_DISKS = 36,      // disk slots 1 to 36
    STORAGE_SLOT_MAX = 36,       // highest slot a request may name (0 to 36)
    STORAGE_MAX_RAID_MEMBERS = 16,
    STORAGE_MAX_SLOT_LIST = 33,
    STORAGE_MAX_SHARES = 64,     // paths in a share list reply
    STORAGE_MAX_QUOTAS = 8,      // entries of a quota record
};

// Disk types as the daemon and the store report them.
enum {
    HDD_TYPE_NFS = 3,
    HDD_TYPE_RAID = 4,
    HDD_TYPE_SMB = 10,
};

inline bool storage_is_network_disk(int32_t type)
{
    return type == HDD_TYPE_NFS || type == HDD_TYPE_SMB;
}

// Daemon requests of the storage module.
enum {
    REQ_GROUPS_CHANGED = 1307,
    REQ_BACKUP_SET = 1316,
    REQ_BACKUP_STATE = 1317,
    REQ_SMART = 3403,
    REQ_RAID_CREATE = 3420,
    REQ_RAID_REMOVE = 3421,
    REQ_HOTSPARE_SET = 3423,
    REQ_HOTSPARE_UNSET = 3424,
    REQ_RAID_REBUILD = 3425,
    REQ_RECYCLE_GET = 3431,
    REQ_DISK_INFO = 3433,
    REQ_FORMAT_DISK = 3434,
    REQ_DISK_PROPERTY = 3435,
    REQ_GROUP_CHANGE = 3436,
    REQ_NETDISK_EDIT = 3439,
    REQ_SHARE_LIST = 3440,
    REQ_GROUP_MODE = 3442,
    REQ_EXPORT_DISK = 3457,
    REQ_RECYCLE_SET = 3475,
    REQ_DISK_REMOVE = 3496,
    REQ_NETDISK_ADD = 3507,
    REQ_NETDISK_DELETE = 3508,
    REQ_QUOTA_GET = 3529,
    REQ_QUOTA_SET = 3530,
    REQ_ESATA_FORMAT = 3535,
    REQ_BACKUP_RUNNING = 3536,
    REQ_BACKUP_STOP = 3537,
    REQ_FORMAT_STATE = 3540,
};

// One disk the daemon knows (reply 8433, one record per disk).
struct StorageInfoRecord {
    int32_t slot;                 // 1 to 36
    char vendor[64];
    char address[64];
    char directory[128];
    int32_t state;
    int32_t usable;
    uint8_t pad0[4];
    uint64_t total_size;          // bytes
    uint64_t used_size;
    uint64_t free_size;
    int32_t type;
    int32_t group;
    int32_t property;
    uint8_t pad1[4];
    int32_t raid_level;
    int32_t raid_state;
    int32_t raid_progress;
    int32_t raid_sata_cnt;
    int32_t raid_sata_port[STORAGE_MAX_RAID_MEMBERS]; // member slots, 0 = empty
    char user[33];
    char password[33];
    uint8_t pad2[6];
};
RECORD_SIZE(StorageInfoRecord, 464);
RECORD_OFFSET(StorageInfoRecord, vendor, 4);
RECORD_OFFSET(StorageInfoRecord, address, 68);
RECORD_OFFSET(StorageInfoRecord, directory, 132);
RECORD_OFFSET(StorageInfoRecord, state, 260);
RECORD_OFFSET(StorageInfoRecord, usable, 264);
RECORD_OFFSET(StorageInfoRecord, total_size, 272);
RECORD_OFFSET(StorageInfoRecord, used_size, 280);
RECORD_OFFSET(StorageInfoRecord, free_size, 288);
RECORD_OFFSET(StorageInfoRecord, type, 296);
RECORD_OFFSET(StorageInfoRecord, group, 300);
RECORD_OFFSET(StorageInfoRecord, property, 304);
RECORD_OFFSET(StorageInfoRecord, raid_level, 312);
RECORD_OFFSET(StorageInfoRecord, raid_state, 316);
RECORD_OFFSET(StorageInfoRecord, raid_progress, 320);
RECORD_OFFSET(StorageInfoRecord, raid_sata_cnt, 324);
RECORD_OFFSET(StorageInfoRecord, raid_sata_port, 328);
RECORD_OFFSET(StorageInfoRecord, user, 392);
RECORD_OFFSET(StorageInfoRecord, password, 425);

// Progress of a format (reply 8540).
struct FormatStateRecord {
    int32_t status;
    uint8_t percent;
    uint8_t slot;
    uint8_t pad0[2];
    int32_t type;
};
RECORD_SIZE(FormatStateRecord, 12);
RECORD_OFFSET(FormatStateRecord, percent, 4);
RECORD_OFFSET(FormatStateRecord, slot, 5);
RECORD_OFFSET(FormatStateRecord, type, 8);

// A disk's property and recording group changed (request 3435).
struct DiskPropertyRequest {
    int32_t slot;
    int32_t property;
    int32_t group;
    int32_t reserved;
};
RECORD_SIZE(DiskPropertyRequest, 16);

// RAID array request (requests 3420 create, 3421 remove).
struct RaidRequest {
    int32_t id;
    int32_t enable;
    int32_t level;
    int32_t reserved0[2];
    int32_t sata_cnt;
    int32_t sata_port[STORAGE_MAX_RAID_MEMBERS]; // ascending member slots
    uint8_t reserved1[16];
};
RECORD_SIZE(RaidRequest, 104);
RECORD_OFFSET(RaidRequest, sata_cnt, 20);
RECORD_OFFSET(RaidRequest, sata_port, 24);

// A list of disk slots (requests 3507 add, 3508 delete network disks).
struct SlotList {
    int32_t count;
    int32_t slots[STORAGE_MAX_SLOT_LIST];
};
RECORD_SIZE(SlotList, 136);

// Operation-log codes of the module's pages.
enum {
    LOG_SUB_DISK_PROPERTY = 204,
    LOG_SUB_FORMAT = 207,
    LOG_SUB_NETDISK_ADD = 219,
    LOG_SUB_NETDISK_DELETE = 220,
    LOG_SUB_NETDISK_EDIT = 221,
    LOG_SUB_DISK_REMOVE = 224,
    LOG_PARAM_DISK = 900,
    LOG_PARAM_DISK_PROPERTY = 919,
};

// Operation-log detail of a network-disk entry (kinds 101 and 110).
enum { LOG_DETAIL_NETDISK = 101, LOG_DETAIL_NETDISK_EDIT = 110 };
struct NetDiskLogDetail {
    char kind[16];               // "NFS", "SMB/CIFS" or empty
    char address[64];
    char directory[128];
};
RECORD_SIZE(NetDiskLogDetail, 208);
RECORD_OFFSET(NetDiskLogDetail, address, 16);
RECORD_OFFSET(NetDiskLogDetail, directory, 80);

// The shared directories of a server (request 3440).
struct ShareQuery {
    int32_t slot;
    char address[64];
};
RECORD_SIZE(ShareQuery, 68);

// Reply 8440: a count, then the paths.
struct ShareListReply {
    int32_t count;
    char paths[STORAGE_MAX_SHARES][256];
};
RECORD_SIZE(ShareListReply, 16388);
RECORD_OFFSET(ShareListReply, paths, 4);

// Recycle mode and eSATA use (request 3475, reply 8431).
struct RecycleMode {
    int32_t mode;
    int32_t esata;
};
RECORD_SIZE(RecycleMode, 8);

// Hot spare and rebuild (requests 3423, 3424: the port alone; 3425 both).
struct RaidRebuildRequest {
    int32_t disk_port;
    int32_t raid_port;
};
RECORD_SIZE(RaidRebuildRequest, 8);

// State of the automatic backup (reply 6317).
static_assert(sizeof(float) == 4, "the backup state carries a 32-bit float");
struct BackupStateReply {
    int32_t status;
    char last_time[32];
    float percent;
    int32_t capacity;
    uint8_t reserved[4];
};
RECORD_SIZE(BackupStateReply, 48);
RECORD_OFFSET(BackupStateReply, last_time, 4);
RECORD_OFFSET(BackupStateReply, percent, 36);
RECORD_OFFSET(BackupStateReply, capacity, 40);

// One disk of the export-disk reply (8457); kind 5 takes exports.
enum { EXPORT_DISK_KIND = 5 };
struct ExportDiskRecord {
    uint8_t slot;
    uint8_t reserved0[151];
    int32_t kind;
    uint8_t reserved1[28];
};
RECORD_SIZE(ExportDiskRecord, 184);
RECORD_OFFSET(ExportDiskRecord, kind, 152);

// S.M.A.R.T. self-evaluation (reply 8403).
struct SmartReply {
    uint8_t reserved[12];
    char result[28];             // "PASSED" somewhere when the disk is fine
};
RECORD_SIZE(SmartReply, 40);
RECORD_OFFSET(SmartReply, result, 12);

// Per-channel storage quotas (request 3530, reply 8529).
struct QuotaEntry {
    uint8_t channel;
    uint8_t pad0[3];
    int32_t video_quota;
    int32_t picture_quota;
    int32_t video_used;          // reply only
    int32_t picture_used;        // reply only
};
RECORD_SIZE(QuotaEntry, 20);
RECORD_OFFSET(QuotaEntry, video_quota, 4);
RECORD_OFFSET(QuotaEntry, picture_quota, 8);
RECORD_OFFSET(QuotaEntry, video_used, 12);
RECORD_OFFSET(QuotaEntry, picture_used, 16);

struct QuotaRecord {
    int32_t enable;
    int32_t count;
    QuotaEntry entries[STORAGE_MAX_QUOTAS];
};
RECORD_SIZE(QuotaRecord, 168);
RECORD_OFFSET(QuotaRecord, count, 4);
RECORD_OFFSET(QuotaRecord, entries, 8);

// Operation-log detail of a format: the slot and 1 (done) or -1 (failed).
enum { LOG_DETAIL_FORMAT = 102 };
struct FormatLogDetail {
    int32_t slot;
    int32_t result;
    uint8_t reserved[64];
};
RECORD_SIZE(FormatLogDetail, 72);


// ---- Module reply callback --------------------------------------------------
void on_storage_ipc_callback(int32_t unused, const QxMsgHead *head, const void *payload);

// ---- Route handlers ----------------------------------------------------------
void on_get_disk_info(const char *req);        // "/6100"
void on_set_disk_property(const char *req);    // "/6101"
void on_set_format_disk(const char *req);      // "/6102"
void on_check_disk_number(const char *req);    // "/6103"
void on_del_disk(const char *req);             // "/6207"
void on_get_format_state(const char *req);     // "/6227"
// RAID arrays
void on_set_raid_create(const char *req);      // "/6104"
void on_set_raid_remove(const char *req);      // "/6105"
void on_set_raid_hotspare(const char *req);    // "/6106"
void on_set_raid_rebuild(const char *req);     // "/6107"
void on_get_raid_mode(const char *req);        // "/6108"
void on_set_raid_mode(const char *req);        // "/6109"
// Network disks
void on_del_net_disk(const char *req);         // "/6200"
void on_add_net_disk(const char *req);         // "/6201"
void on_get_net_shares(const char *req);       // "/6202"
void on_set_net_disk(const char *req);         // "/6203"
// Recycle mode, eSATA disk, automatic backup
void on_set_recycle_mode(const char *req);     // "/6204"
void on_get_recycle_mode(const char *req);     // "/6205"
void on_get_backup_info(const char *req);      // "/6220"
void on_set_backup_info(const char *req);      // "/6221"
void on_get_backup_state(const char *req);     // "/6222"
void on_get_export_disk(const char *req);      // "/6223"
void on_set_esata_format(const char *req);     // "/6224"
void on_get_backup_running(const char *req);   // "/6225"
void on_set_backup_stop(const char *req);      // "/6226"
// Disk health, quotas, disk groups
void on_get_smart_info(const char *req);       // "/6206"
void on_get_quota_info(const char *req);       // "/6208"
void on_set_quota_info(const char *req);       // "/6209"
void on_set_disk_group(const char *req);       // "/6210"

// ---- Reply functions ---------------------------------------------------------
void on_get_disk_info_cb(int count, const void *payload);   // 8433
void on_format_disk_cb(int count, const void *payload);     // 8434
void on_format_state_cb(int count, const void *payload);    // 8540
// A 32-bit status answered as "OK" (0) or "Error" (anything else).
void on_storage_status_cb(int count, const void *payload);
void on_net_disk_cb(int count, const void *payload);        // 8507, 8439
void on_del_disk_cb(int count, const void *payload);        // 8496 (status left for "/6207")
void on_net_shares_cb(int count, const void *payload);      // 8440 (bytes)
void on_set_recycle_mode_cb(int count, const void *payload); // 8475 (bytes)
void on_get_recycle_mode_cb(int count, const void *payload); // 8431
void on_storage_result_cb(int count, const void *payload);  // {"result": status}
void on_backup_state_cb(int count, const void *payload);    // 6317
void on_export_disk_cb(int count, const void *payload);     // 8457
void on_smart_info_cb(int count, const void *payload);      // 8403
void on_quota_info_cb(int count, const void *payload);      // 8529 (bytes)

// ---- Request helpers (storage_json.cpp) -------------------------------------
// Item i of a JSON array as a whole number (a JSON integer or a text holding
// one) within lo..hi. False when the array is missing, the item is missing,
// or the item is anything else.
bool storage_item_int(json_object *array, size_t i, int32_t lo, int32_t hi, int32_t *out);
// Item i of a JSON array as a text; "" when the array or the item is missing
// or the item is not a text.
const char *storage_item_text(json_object *array, size_t i);
// The number of items a request names: "num" bounded by the array's length
// and the capacity; 0 for a missing array. -1 when "num" is not a whole
// number.
int storage_item_count(json_object *req, const char *num_key, json_object *array, int capacity);
