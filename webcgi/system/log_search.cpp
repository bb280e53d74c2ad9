// Log search page by page ("/1002"), the detail text of one entry
// ("/1021"), whether an export is running ("/1022") and the catalogue of
// log types for the search form ("/1015").
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unistd.h>

#include "nvr_root.h"
#include "OnSystem/system_private.h"
#include "outside/qxdb.h"
#include "outside/qxfs_log.h"
#include "outside/trans.h"
#include "system/log_common.h"
#include "web_utils/codec_util.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// Must name the same file that on_get_log_file creates and removes around its export query.
// "/1022" only tests whether this file exists, so if the two paths differ, a running export goes
// unseen.
constexpr char kExportMarker[] = "/tmp/log/log_web";

// The 512 detail bytes as 128 numbers, four bytes each, most significant first.
json_object *detail_words(const uint8_t *detail)
{
    json_object *a = json_object_new_array();
    for (int i = 0; i < LOG_DETAIL_WORDS; i++) {
        const uint8_t *b = detail + 4 * i;
        // Bytes are read big-endian: for example 0x12 0x34 0x56 0x78 give 0x12345678, which is
        // 305419896.
        uint32_t w = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
                     static_cast<uint32_t>(b[2]) << 8 | b[3];
        // The signed cast makes a word with its top bit set negative in the JSON: 0xFFFFFFFE goes
        // out as -2. on_get_log_detail reads such numbers back through int64 and uint32, so both
        // forms restore the same four bytes.
        json_object_array_add(a, json_object_new_int(static_cast<int32_t>(w)));
    }
    return a;
}

void add_text(json_object *o, const char *key, const char *text)
{
    json_object_object_add(o, key, json_object_new_string(text));
}

// The "…Value", "pts", "remote", "chanNo", "size", "detail2", "ip" and "user" members are the ones
// on_get_log_detail reads back to rebuild the record. Renaming one here breaks the detail request.
json_object *entry_json(int no, const OpLogRecord &e)
{
    // The ip buffer is one byte longer than the record field, so a full field still leaves room
    // for the terminating NUL. log_translate needs the 128-byte buffers.
    char main_name[128], sub_name[128], param_name[128], when[64], ip[sizeof e.ip + 1];
    log_translate(log_main_type_key(e.main_type), main_name);
    log_translate(static_cast<int>(e.sub_type), sub_name);
    log_translate(e.param, param_name);
    log_local_time(e.time, when);
    log_clean_ip(e.ip, sizeof e.ip, ip, sizeof ip);

    json_object *o = json_object_new_object();
    cgi_json_add_int(o, "no", no);
    cgi_json_add_int(o, "mainTypeValue", e.main_type);
    add_text(o, "mainType", main_name);
    cgi_json_add_int(o, "subTypeValue", static_cast<int32_t>(e.sub_type));
    add_text(o, "subType", sub_name);
    cgi_json_add_int(o, "pts", e.time);
    add_text(o, "ptc", when);
    cgi_json_add_int(o, "parameterValue", e.param);
    add_text(o, "parameter", param_name);
    cgi_json_add_int(o, "remote", e.remote);
    cgi_json_add_int(o, "chanNo", e.chn);
    cgi_json_add_int(o, "disk", log_channo_is_disk(e.main_type, e.sub_type));
    cgi_json_add_int(o, "size", e.detail_size);
    // "detail" ends at the first NUL or at the end of the field, because the field need not be
    // terminated.
    json_object_object_add(o, "detail",
                           json_object_new_string_len(reinterpret_cast<const char *>(e.detail),
                                                      static_cast<int>(strnlen(reinterpret_cast<const char *>(e.detail),
                                                                               sizeof e.detail))));
    // "detail2" carries every byte of the field, including those past a NUL, which "detail" drops.
    json_object_object_add(o, "detail2", detail_words(e.detail));
    add_text(o, "ip", ip);
    cgi_json_add_text(o, "user", e.user);
    return o;
}

// Sub types of each main type on the search form, after the common 10 (all).
bool catalogue_has(int32_t main_type, int key, bool oem90)
{
    switch (main_type) {
    case LOG_MAIN_EVENT:
        // Event keys are 11–36 without 31 and 32, plus 38–41, so 37 is never listed. Keys 15 and
        // 16 are listed only when oem90 is set.
        if ((key >= 11 && key <= 36 && key != 31 && key != 32) || (key >= 38 && key <= 41))
            return oem90 || (key != 15 && key != 16);
        return false;
    case LOG_MAIN_OPERATION:
        return (key >= 101 && key <= 143) || (key >= 200 && key <= 225);
    case LOG_MAIN_INFORMATION:
        return key >= 500 && key <= 519 && (key < 507 || key > 510);
    case LOG_MAIN_EXCEPTION:
        return key >= 400 && key <= 411 && key != 408;
    case LOG_MAIN_DEBUG:
        return key >= 600 && key <= 603;
    default:
        return false;
    }
}

json_object *catalogue_item(int key)
{
    char name[256];
    // Needs trans_init to have run first; on_get_log_types brackets its calls with trans_init and
    // trans_deinit.
    trans_get_value(key, name, sizeof name);
    json_object *o = json_object_new_object();
    cgi_json_add_int(o, "key", key);
    add_text(o, "name", name);
    return o;
}

} // namespace

void on_get_log_info(const char *text)
{
    CgiJsonRequest req(text);
    LogQueryRecord q;
    if (!req.obj || !log_query_from_request(req.obj, kLogSearchTimeFormat, &q)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    char mask_text[65] = "";
    on_cgi_get_string_from_json(req.obj, "chnMask", mask_text, sizeof mask_text);
    // The 65-byte buffer holds at most 64 characters, so i stays below 64 and the shift is
    // defined. Only '1' sets a bit: "0101" sets bits 1 and 3, which is 0xA.
    for (int i = 0; mask_text[i]; i++)
        if (mask_text[i] == '1')
            q.chn_mask |= uint64_t{1} << i;
    q.no_chn = codec::member_int(req.obj, "searchNoChn");

    // The reply callback runs after this handler has sent its query, so the language and page it
    // needs are kept in g_log_query.
    on_cgi_get_string_from_json(req.obj, "language", g_log_query.language, sizeof g_log_query.language);
    g_log_query.page = q.page;
    cgi_query(on_system_ipc_callback, SYS_REQ_LOG_SEARCH, &q, sizeof q, CGI_JSON);
}

void on_get_log_info_cb(int count, const void *payload)
{
    // A reply shorter than a whole LogSearchPage is refused before any field is read from it.
    if (count < static_cast<int>(sizeof(LogSearchPage)) || !payload) {
        cgi_writeback_webserver(CGI_JSON, "ERROR");
        return;
    }
    const char *p = static_cast<const char *>(payload);
    int32_t total = 0, num = 0;
    // The fields are copied out by offset rather than read through a cast pointer, so the payload
    // needs no particular alignment.
    memcpy(&total, p + offsetof(LogSearchPage, total), sizeof total);
    memcpy(&num, p + offsetof(LogSearchPage, num), sizeof num);
    // No more entries than the page record holds, whatever the count says.
    if (num < 0)
        num = 0;
    // Capping num at LOG_PAGE_ENTRIES keeps every entry copy inside the LogSearchPage whose size
    // was checked above.
    if (num > LOG_PAGE_ENTRIES)
        num = LOG_PAGE_ENTRIES;

    trans_init(g_log_query.language);
    json_object *list = json_object_new_array();
    for (int i = 0; i < num; i++) {
        OpLogRecord e;
        memcpy(&e, p + offsetof(LogSearchPage, entries) + i * sizeof e, sizeof e);
        // "no" counts from 0 within this page. The page itself goes out separately as
        // "curPageNum".
        json_object_array_add(list, entry_json(i, e));
    }
    json_object *answer = json_object_new_object();
    cgi_json_add_int(answer, "count", total);
    cgi_json_add_int(answer, "num", num);
    cgi_json_add_int(answer, "curPageNum", g_log_query.page);
    json_object_object_add(answer, "log", list);
    cgi_writeback_json(answer);
    trans_deinit();
}

void on_get_log_detail(const char *text)
{
    CgiJsonRequest req(text);
    // An unreadable request gets no answer at all.
    if (!req.obj)
        return;
    OpLogRecord e;
    // Zeroing first makes absent members, and detail bytes that "detail2" does not cover, read as
    // 0.
    memset(&e, 0, sizeof e);
    e.main_type = codec::member_int(req.obj, "mainTypeValue");
    e.sub_type = static_cast<int64_t>(codec::member_int(req.obj, "subTypeValue"));
    e.time = codec::member_int(req.obj, "pts");
    e.param = codec::member_int(req.obj, "parameterValue");
    e.remote = codec::member_int(req.obj, "remote");
    e.chn = codec::member_int(req.obj, "chanNo");
    e.detail_size = codec::member_int(req.obj, "size");
    // The daemon formats `size` bytes of the detail field: never more than
    // the field holds.
    if (e.detail_size < 0 || e.detail_size > OPLOG_DETAIL_SIZE)
        return;
    if (json_object *words = cgi_json_member(req.obj, "detail2", json_type_array)) {
        // At most LOG_DETAIL_WORDS items are taken, so b[3] stays inside the detail field. Items
        // that are missing leave their four zero bytes.
        size_t n = codec::bounded_length(words, LOG_DETAIL_WORDS);
        for (size_t i = 0; i < n; i++) {
            json_object *item = json_object_array_get_idx(words, i);
            if (!item)
                continue;
            // Numbers the search gave (signed) and their unsigned forms alike.
            uint32_t w = static_cast<uint32_t>(json_object_get_int64(item));
            // Unpacks big-endian, the reverse of detail_words.
            uint8_t *b = e.detail + 4 * i;
            b[0] = static_cast<uint8_t>(w >> 24);
            b[1] = static_cast<uint8_t>(w >> 16);
            b[2] = static_cast<uint8_t>(w >> 8);
            b[3] = static_cast<uint8_t>(w);
        }
    }
    on_cgi_get_string_from_json(req.obj, "ip", e.ip, sizeof e.ip);
    on_cgi_get_string_from_json(req.obj, "user", e.user, sizeof e.user);
    cgi_query(on_system_ipc_callback, SYS_REQ_LOG_DETAIL, &e, sizeof e, CGI_TEXT);
}

void on_get_log_detail_cb(int count, const void *payload)
{
    if (count <= 0 || !payload)
        return;
    // The text ends at its first NUL or at the end of the payload.
    const char *p = static_cast<const char *>(payload);
    // strnlen is bounded by count, so a payload without a NUL is still read only within its
    // length.
    std::string text(p, strnlen(p, static_cast<size_t>(count)));
    cgi_writeback_webserver(CGI_TEXT, text.c_str());
}

void on_get_log_file_state(const char *)
{
    // The marker exists only between safe_touch and unlink in on_get_log_file, so the answer is
    // "OK" while an export query is waiting and "NO" otherwise.
    bool running = access(nvr_path(kExportMarker).c_str(), F_OK) == 0;
    cgi_writeback_webserver(CGI_TEXT, running ? "OK" : "NO");
}

void on_get_log_types(const char *text)
{
    CgiJsonRequest req(text);
    if (!req.obj) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    char lan[16] = "";
    on_cgi_get_string_from_json(req.obj, "lan", lan, sizeof lan);
    trans_init(lan);
    // A missing "oem_type" setting reads as 0, so keys 15 and 16 are hidden.
    bool oem90 = get_param_int(CONFIG_DB_PATH, "oem_type", 0) == 90;

    json_object *mains = json_object_new_array();
    json_object *subs = json_object_new_array();
    // Each main type adds one entry to "mainType" and, at the same index, its list to "subType".
    // LOG_MAIN_ALL falls to the default case of catalogue_has, so its list holds only key 10.
    for (int32_t main_type : {LOG_MAIN_ALL, LOG_MAIN_EVENT, LOG_MAIN_OPERATION, LOG_MAIN_INFORMATION,
                              LOG_MAIN_EXCEPTION, LOG_MAIN_DEBUG}) {
        char name[128];
        log_translate(log_main_type_key(main_type), name);
        json_object *m = json_object_new_object();
        cgi_json_add_int(m, "key", main_type);
        add_text(m, "name", name);
        json_object_array_add(mains, m);

        json_object *list = json_object_new_array();
        json_object_array_add(list, catalogue_item(10));
        // 603 is the highest key any case of catalogue_has accepts (the debug range 600–603).
        for (int key = 11; key <= 603; key++)
            if (catalogue_has(main_type, key, oem90))
                json_object_array_add(list, catalogue_item(key));
        json_object_array_add(subs, list);
    }
    json_object *answer = json_object_new_object();
    json_object_object_add(answer, "mainType", mains);
    json_object_object_add(answer, "subType", subs);
    cgi_writeback_json(answer);
    trans_deinit();
}
