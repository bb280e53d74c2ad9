// Pieces shared by the log search and the log export.
#pragma once

#include <cstddef>
#include <cstdint>

#include <json-c/json.h>

#include "system/system.h"

// Kept between a log handler and its reply function.
struct LogQueryState {
    char language[32];
    int32_t page;
    int32_t main_type;
};
extern LogQueryState g_log_query;

// Time text formats of the search and the export form.
constexpr char kLogSearchTimeFormat[] = "%Y-%m-%d %H:%M:%S";
constexpr char kLogExportTimeFormat[] = "%Y-%m-%dT%H:%M:%S";

// Checks the members the search and the export both need and fills the
// query from them: times in `time_format` (local time), main type, sub
// types, page. false: refused, nothing to send.
bool log_query_from_request(json_object *req, const char *time_format, LogQueryRecord *q);

// Translation key and English word of a main type.
int log_main_type_key(int32_t main_type);
const char *log_main_type_word(int32_t main_type);

// The translated text of a key (buffer of 128 bytes).
void log_translate(int key, char (&out)[128]);

// "YYYY-MM-DD hh:mm:ss" of a log time, in local time.
void log_local_time(int32_t t, char (&out)[64]);
