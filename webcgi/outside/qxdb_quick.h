// Config store: the service-port record and the per-channel recording
// records, as far as the quick switches use them.
#pragma once

#include <cstdint>

#include "outside/qxdb_records.h"

// Service ports of the recorder (one record, key 0).
struct PortRecord {
    int32_t ssh_enable;
    int32_t ssh_port;
    int32_t http_port;
    int32_t rtsp_port;
    int32_t service_port;
    char host_name[256];
    int32_t host_name_enable;
    int32_t https_port;
    int32_t pos_port;
};
RECORD_SIZE(PortRecord, 288);
RECORD_OFFSET(PortRecord, ssh_port, 4);
RECORD_OFFSET(PortRecord, http_port, 8);
RECORD_OFFSET(PortRecord, rtsp_port, 12);
RECORD_OFFSET(PortRecord, service_port, 16);
RECORD_OFFSET(PortRecord, host_name, 20);
RECORD_OFFSET(PortRecord, host_name_enable, 276);
RECORD_OFFSET(PortRecord, https_port, 280);
RECORD_OFFSET(PortRecord, pos_port, 284);

// Recording settings of one channel.
struct RecordRecord {
    int32_t chnid;
    int32_t mode;                // 0 to 2
    uint8_t reserved8[28];
    int32_t audio_enable;
    uint8_t reserved40[8];
    int32_t prev_record_on;
    int32_t prev_record_duration;
    int32_t post_record_on;
    int32_t post_record_duration;
    int32_t record_exp_date;
    int32_t reserved68;
};
RECORD_SIZE(RecordRecord, 72);
RECORD_OFFSET(RecordRecord, mode, 4);
RECORD_OFFSET(RecordRecord, audio_enable, 36);
RECORD_OFFSET(RecordRecord, prev_record_on, 48);
RECORD_OFFSET(RecordRecord, prev_record_duration, 52);
RECORD_OFFSET(RecordRecord, post_record_on, 56);
RECORD_OFFSET(RecordRecord, post_record_duration, 60);
RECORD_OFFSET(RecordRecord, record_exp_date, 64);

int32_t read_port(const char *path, PortRecord *port);
int32_t write_port(const char *path, const PortRecord *port);

int32_t read_record(const char *path, RecordRecord *rec, int32_t chn);
// Stored records in channel order, at most `capacity`; *count = entries filled.
int32_t read_records(const char *path, RecordRecord *recs, int32_t capacity, int32_t *count);
int32_t write_record(const char *path, const RecordRecord *rec);
