// Log search and export: the query both send, main-type names and times.
#include "system/log_common.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "outside/trans.h"
#include "web_utils/codec_util.h"
#include "web_utils/json_getters.h"

LogQueryState g_log_query;

namespace {

// Local time text of a page ("2025-03-01 08:00:00") as seconds since 1970;
// false when it does not read as such a time.
bool parse_time(json_object *req, const char *key, const char *format, int32_t *out)
{
    // The time text is read into 32 bytes; strptime must take all of it, so trailing characters
    // fail the parse.
    char text[32];
    if (on_cgi_get_string_from_json(req, key, text, sizeof text) != 0)
        return false;
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    const char *end = strptime(text, format, &tm);
    if (!end || *end)
        return false;
    // -1 lets mktime decide whether daylight saving applies to that local time; the result is
    // narrowed to 32 bits.
    tm.tm_isdst = -1;
    *out = static_cast<int32_t>(mktime(&tm));
    return true;
}

} // namespace

// The query record is zeroed first. All five keys must exist, mainType must lie in 1 to 64, and
// subTypeArr must be a non-empty array whose first item is at least 10; a failure once the start
// time has parsed leaves that time in the record.
bool log_query_from_request(json_object *req, const char *time_format, LogQueryRecord *q)
{
    memset(q, 0, sizeof *q);
    if (!codec::is_object(req))
        return false;
    for (const char *key : {"language", "mainType", "startTime", "endTime", "curPageNum"})
        if (!json_object_object_get_ex(req, key, nullptr))
            return false;
    int32_t main_type = codec::member_int(req, "mainType");
    if (main_type < 1 || main_type > 64)
        return false;
    json_object *subs = cgi_json_member(req, "subTypeArr", json_type_array);
    if (!subs || json_object_array_length(subs) < 1)
        return false;
    json_object *first = json_object_array_get_idx(subs, 0);
    if (!first || json_object_get_int(first) < 10)
        return false;
    if (!parse_time(req, "startTime", time_format, &q->start_time) ||
        !parse_time(req, "endTime", time_format, &q->end_time))
        return false;

    q->main_type = main_type;
    // At most the record's 100 sub types; a null item is left out.
    size_t n = codec::bounded_length(subs, LOG_QUERY_MAX_SUBTYPES);
    // Example: [10, null, 12] gives sub_types {10, 12} and sub_type_count 2, since a JSON null
    // reads back as nullptr.
    for (size_t i = 0; i < n; i++) {
        json_object *item = json_object_array_get_idx(subs, i);
        if (item)
            q->sub_types[q->sub_type_count++] = static_cast<int64_t>(json_object_get_int(item));
    }
    q->page = codec::member_int(req, "curPageNum");
    return true;
}

// Main types map to keys 1 to 6; any other value gives -1.
int log_main_type_key(int32_t main_type)
{
    switch (main_type) {
    case LOG_MAIN_ALL: return 1;
    case LOG_MAIN_EVENT: return 2;
    case LOG_MAIN_OPERATION: return 3;
    case LOG_MAIN_INFORMATION: return 4;
    case LOG_MAIN_EXCEPTION: return 5;
    case LOG_MAIN_DEBUG: return 6;
    default: return -1;
    }
}

// Any main type not listed, LOG_MAIN_ALL among them, gives "All".
const char *log_main_type_word(int32_t main_type)
{
    switch (main_type) {
    case LOG_MAIN_EVENT: return "Event";
    case LOG_MAIN_OPERATION: return "Operation";
    case LOG_MAIN_INFORMATION: return "Information";
    case LOG_MAIN_EXCEPTION: return "Exception";
    case LOG_MAIN_DEBUG: return "Debug";
    default: return "All";
    }
}

void log_translate(int key, char (&out)[128])
{
    trans_get_value(key, out, sizeof out);
}

void log_local_time(int32_t t, char (&out)[64])
{
    // Example: t = 0 with the zone at UTC gives "1970-01-01 00:00:00".
    time_t tt = t;
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    localtime_r(&tt, &tm);
    snprintf(out, sizeof out, "%4d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
             tm.tm_hour, tm.tm_min, tm.tm_sec);
}

void log_clean_ip(const char *ip, size_t ip_size, char *out, size_t out_size)
{
    if (!out || out_size == 0)
        return;
    size_t n = ip ? strnlen(ip, ip_size) : 0;
    const char *p = ip ? ip : "";
    const char *dot = static_cast<const char *>(memchr(p, '.', n));
    if (n >= 7 && strncmp(p, "::ffff:", 7) == 0 && dot) {
        p += 7;
        n -= 7;
    } else if (const char *pct = static_cast<const char *>(memchr(p, '%', n))) {
        n = static_cast<size_t>(pct - p);
    }
    if (n > out_size - 1)
        n = out_size - 1;
    memcpy(out, p, n);
    out[n] = '\0';
}
