// Detail blocks of operation-log records.
#pragma once

#include <cstdint>

#include "outside/oplog_record.h"

// Stores a detail block: its kind as a little-endian 32-bit word, then the
// data (cut to fit the 512-byte detail field); detail_size counts both.
// Returns 0, or -1 for a missing record or data.
int qxfs_log_pack_detail(OpLogRecord *log, int kind, const void *data, int size);

// 1 when an entry of this main and sub type carries a disk slot in its
// channel number rather than a camera channel, else 0: the operation
// entries of a disk formatted (207), a network disk added (219) and a disk
// entry removed (224).
int log_channo_is_disk(int32_t main_type, int64_t sub_type);
