// Operation-log entries: filling the record (outside/oplog_record.h) with
// the current user and client address before it goes to the core daemon.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nvr_records.h"
#include "outside/oplog_record.h"

// Zeroes the record and fills main type 4, remote 1, user and client address.
int cgi_init_log_info(OpLogRecord *log);

// The user name from the "userName" cookie item (buffer of 64 bytes).
int get_current_username(char *name);
