// System maintenance routes: firmware upgrade request, configuration export
// and import, log search and export, restart, factory restore and the
// automatic maintenance settings. Records exchanged with the core daemon
// and the handlers and reply functions the module's tables name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "web_utils/oplog.h"
#include "nvr_records.h"

// Daemon requests.
enum {
    SYS_REQ_UPGRADE = 1713,             // int32 reset flag; reply 6713: int32
    SYS_REQ_UPGRADE_PREPARE = 1721,     // no payload, no wait
    SYS_REQ_RESTART = 1703,             // no payload, no wait
    SYS_REQ_RESTORE = 3311,             // RestoreRequest, no wait
    SYS_REQ_RESTORE_DONE = 3410,        // no payload, no wait, right after 3311
    SYS_REQ_MAINTAIN_CHANGED = 2102,    // no payload, no wait
    SYS_REQ_AUTOREBOOT_CHANGED = 1718,  // no payload, no wait
    SYS_REQ_LOG_SEARCH = 3495,          // LogQueryRecord; reply 8495: search page
    SYS_REQ_LOG_DETAIL = 3488,          // OpLogRecord; reply 8488: the detail text
    SYS_REQ_LOG_EXPORT = 3494,          // LogQueryRecord; reply 8494: LogExportResult
};

// Operation-log entries of these routes (main type 4, parameter 900).
enum {
    LOG_SUB_RESTART = 200,
    LOG_SUB_UPGRADE = 203,
    LOG_SUB_CONFIG_EXPORT = 213,
    LOG_SUB_CONFIG_IMPORT = 214,
    LOG_SUB_RESTORE = 215,
    LOG_PARAM_NONE = 900,
};

// Main types of log entries (bit values).
enum {
    LOG_MAIN_ALL = 1,
    LOG_MAIN_EVENT = 2,
    LOG_MAIN_OPERATION = 4,
    LOG_MAIN_INFORMATION = 8,
    LOG_MAIN_EXCEPTION = 32,
    LOG_MAIN_DEBUG = 64,
};

enum {
    LOG_QUERY_MAX_SUBTYPES = 100,
    LOG_PAGE_ENTRIES = 100,
    LOG_DETAIL_WORDS = OPLOG_DETAIL_SIZE / 4,   // "detail2": the detail as 128 numbers
    LOG_EXPORT_DETAIL = 4096,                   // detail text after each entry of an export file
};

// Log search and export query (requests 3495 and 3494).
struct LogQueryRecord {
    int32_t start_time;   // seconds since 1970
    int32_t end_time;
    int32_t main_type;
    uint8_t pad0[4];
    int64_t sub_types[LOG_QUERY_MAX_SUBTYPES];
    int32_t sub_type_count;
    int32_t page;
    uint64_t chn_mask;    // bit i = channel i
    int32_t no_chn;       // search entries without a channel
    uint8_t pad1[4];
};
RECORD_SIZE(LogQueryRecord, 840);
RECORD_OFFSET(LogQueryRecord, end_time, 4);
RECORD_OFFSET(LogQueryRecord, main_type, 8);
RECORD_OFFSET(LogQueryRecord, sub_types, 16);
RECORD_OFFSET(LogQueryRecord, sub_type_count, 816);
RECORD_OFFSET(LogQueryRecord, page, 820);
RECORD_OFFSET(LogQueryRecord, chn_mask, 824);
RECORD_OFFSET(LogQueryRecord, no_chn, 832);

// Reply 8495: one page of a search. Shorter replies hold no page.
struct LogSearchPage {
    int32_t total;   // matching entries in all
    int32_t num;     // entries on this page
    OpLogRecord entries[LOG_PAGE_ENTRIES];
};
RECORD_SIZE(LogSearchPage, 67208);
RECORD_OFFSET(LogSearchPage, num, 4);
RECORD_OFFSET(LogSearchPage, entries, 8);

// Reply 8494: the file the daemon wrote the selected entries to.
struct LogExportResult {
    int32_t unused;
    char path[64];
};
RECORD_SIZE(LogExportResult, 68);
RECORD_OFFSET(LogExportResult, path, 4);

// The export file: a 32-bit entry count, then per entry the log entry and
// its formatted detail text.
struct LogExportEntry {
    OpLogRecord log;
    char detail[LOG_EXPORT_DETAIL];
};
RECORD_SIZE(LogExportEntry, 4768);
RECORD_OFFSET(LogExportEntry, detail, 672);

// Request 3311: restore the factory settings.
struct RestoreRequest {
    int32_t keep_network;
    int32_t keep_users;
};
RECORD_SIZE(RestoreRequest, 8);
RECORD_OFFSET(RestoreRequest, keep_users, 4);

// The restart sequence: operation log, then request 1703, both without
// waiting; "OK" after them when `answer` (an upgrade has answered already).
void sys_restart_sequence(bool answer);

// Address of a log entry as shown: an IPv4 address in the IPv6-mapped form
// without "::ffff:", a scoped IPv6 address without its "%zone".
void log_clean_ip(const char *ip, size_t ip_size, char *out, size_t out_size);

// Firmware upgrade and state ("/1010", "/1011", "/1034", "/1005").
void on_set_upgrade(const char *req);
void on_upgrade_cb(int count, const void *payload);
void on_get_upgrade_state(const char *req);
void on_set_upgrade_prepare(const char *req);
void on_get_reboot_state(const char *req);

// Configuration export and import ("/1007", "/1013", "/1008").
void on_set_config_export(const char *req);
void on_get_config_file(const char *req);
void on_set_config_import(const char *req);

// Log search, detail, export and type catalogue ("/1002", "/1021",
// "/1003", "/1022", "/1015").
void on_get_log_info(const char *req);
void on_get_log_info_cb(int count, const void *payload);
void on_get_log_detail(const char *req);
void on_get_log_detail_cb(int count, const void *payload);
void on_get_log_file(const char *req);
void on_get_log_file_cb(int count, const void *payload);
void on_get_log_file_state(const char *req);
void on_get_log_types(const char *req);

// Restart, restore and maintenance ("/1004", "/1006", "/1016", "/1017",
// "/1032", "/1033").
void on_set_reboot(const char *req);
void on_set_default(const char *req);
void on_get_maintain_info(const char *req);
void on_set_maintain_info(const char *req);
void on_get_autoreboot_info(const char *req);
void on_set_autoreboot_info(const char *req);
