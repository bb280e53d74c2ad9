/*
 * Converts the event-action settings between the configuration store and JSON: white-light lists,
 * PTZ action lists, HTTP notification settings, alarm-output text pairs, channel copy masks and
 * the enabled-audio-file mask. The readers fetch a record from CONFIG_DB_PATH and build a fresh
 * JSON value. The by_json functions fill a caller's record from a named request member, mostly
 * clearing it first. set_ptz_params_by_json is the only writer: it parses and then stores.
 */
#include "web_utils/event_codecs.h"

#include <cstring>

#include "outside/qxdb.h"
#include "web_utils/codec_util.h"
#include "web_utils/json_getters.h"

namespace {

// The length bound used for each alarm-output text, so a text not NUL-terminated within 65 bytes
// is cut there.
constexpr size_t kAlarmOutText = 65;

json_object *text_of(const char *text, size_t field)
{
    // A null text becomes an empty string, and strnlen keeps the read inside the field.
    return json_object_new_string_len(text ? text : "", text ? static_cast<int>(strnlen(text, field)) : 0);
}

json_object *white_array(const WhiteLedParams &p, int32_t count)
{
    json_object *arr = json_object_new_array();
    // The stored count is capped at the record's entries. A zero or negative count gives an empty
    // array.
    if (count > WHITELED_ENTRIES)
        count = WHITELED_ENTRIES;
    for (int32_t i = 0; i < count; i++) {
        json_object *o = json_object_new_object();
        json_object_object_add(o, "chnid", json_object_new_int(p.entry[i].chnid));
        json_object_object_add(o, "mode", json_object_new_int(p.entry[i].mode));
        json_object_object_add(o, "time", json_object_new_int(p.entry[i].time));
        json_object_array_add(arr, o);
    }
    return arr;
}

int white_by_json(int chn, WhiteLedParams *params, json_object *req, const char *name)
{
    if (!params || !req || !name)
        return -1;
    json_object *items = codec::member(req, name);
    if (!codec::is_array(items))
        return -1;
    memset(params, 0, sizeof *params);
    // The form is chosen once for the whole member, as the pages send
    // either objects or [chnid, mode, time] arrays.
    const char *text = json_object_to_json_string(items);
    // The whole member is serialised and searched once. If any item carries a "chnid" key, every
    // item is read by name.
    bool objects = text && strstr(text, "chnid");
    size_t n = codec::bounded_length(items, WHITELED_ENTRIES);
    for (size_t i = 0; i < n; i++) {
        json_object *item = json_object_array_get_idx(items, i);
        // A missing item ends the loop, and the entries after it stay zero from the memset.
        if (!item)
            break;
        WhiteLedEntry &e = params->entry[i];
        // owner is set even for an item that is neither form, whose other fields then stay zero.
        e.owner = chn;
        if (objects) {
            e.chnid = codec::member_int(item, "chnid");
            e.mode = codec::member_int(item, "mode");
            e.time = codec::member_int(item, "time");
        } else if (codec::is_array(item)) {
            size_t k = json_object_array_length(item);
            // Missing positions read as 0. For example, [3, 1] gives chnid 3, mode 1 and time 0.
            e.chnid = k > 0 ? json_object_get_int(json_object_array_get_idx(item, 0)) : 0;
            e.mode = k > 1 ? json_object_get_int(json_object_array_get_idx(item, 1)) : 0;
            e.time = k > 2 ? json_object_get_int(json_object_array_get_idx(item, 2)) : 0;
        }
    }
    return 0;
}

json_object *ptz_array(const PtzActionEntry *entries, int32_t count)
{
    json_object *arr = json_object_new_array();
    for (int32_t i = 0; i < count; i++) {
        const PtzActionEntry &e = entries[i];
        // Entries with no positive channel are skipped, so the array can be shorter than count.
        // Channels 2, 0, 5 give two objects.
        if (e.acto_ptz_channel <= 0)
            continue;
        json_object *o = json_object_new_object();
        json_object_object_add(o, "acto_ptz_channel", json_object_new_int(e.acto_ptz_channel));
        json_object_object_add(o, "acto_ptz_type", json_object_new_int(e.acto_ptz_type));
        json_object_object_add(o, "acto_ptz_preset", json_object_new_int(e.acto_ptz_preset));
        json_object_object_add(o, "acto_ptz_patrol", json_object_new_int(e.acto_ptz_patrol));
        json_object_array_add(arr, o);
    }
    return arr;
}

} // namespace

uint64_t get_copy_flag_by_json(json_object *req, const char *array_name, const char *count_name)
{
    if (!req || !array_name || !count_name)
        return 0;
    json_object *count = codec::member(req, count_name);
    // A missing count member, a count of zero or less, or a non-array all give the empty mask 0.
    if (!count)
        return 0;
    int n = json_object_get_int(count);
    json_object *items = codec::member(req, array_name);
    if (n <= 0 || !codec::is_array(items))
        return 0;
    uint64_t mask = 0;
    // The declared count caps the items read, so a count of 2 with five items reads two. Valid
    // channels 0 and 3 give mask 9.
    size_t len = codec::bounded_length(items, static_cast<size_t>(n));
    for (size_t i = 0; i < len; i++) {
        int chn = 0;
        if (cgi_json_channel_item(json_object_array_get_idx(items, i), &chn))
            mask |= 1ull << chn;
    }
    return mask;
}

json_object *get_event_chn_alarmout_object(const char *first, const char *second)
{
    json_object *arr = json_object_new_array();
    json_object_array_add(arr, text_of(first, kAlarmOutText));
    json_object_array_add(arr, text_of(second, kAlarmOutText));
    return arr;
}

int get_event_chn_alarmout_by_object(int chn, json_object *req, const char *name, AlarmOutTrigger entries[2])
{
    if (!req || !name || !entries)
        return -1;
    json_object *items = codec::member(req, name);
    if (!codec::is_array(items))
        return -1;
    // At most two texts are read. The entries are not cleared, so a missing item leaves its slot
    // as the caller had it.
    size_t n = codec::bounded_length(items, 2);
    for (size_t i = 0; i < n; i++) {
        json_object *item = json_object_array_get_idx(items, i);
        if (!item)
            continue;
        entries[i].channel = chn;
        entries[i].index = static_cast<int32_t>(i);
        copy_text(entries[i].text, json_object_get_string(item));
    }
    return 0;
}

json_object *get_white_params_json_object(int chn, const char *table)
{
    WhiteLedParams p;
    int32_t count = 0;
    // A failed read gives an empty array, because count is then 0 and no entry is touched.
    if (read_whiteled_params(CONFIG_DB_PATH, table, chn, &p, &count) != 0)
        count = 0;
    return white_array(p, count);
}

int get_white_params_by_json(int chn, WhiteLedParams *params, json_object *req, const char *name)
{
    return white_by_json(chn, params, req, name);
}

json_object *get_pcnt_white_params_json_object(int group)
{
    WhiteLedParams p;
    int32_t count = 0;
    if (read_peoplecnt_wled_params(CONFIG_DB_PATH, group, &p, &count) != 0)
        count = 0;
    return white_array(p, count);
}

int get_pcnt_white_params_by_json(int group, WhiteLedParams *params, json_object *req, const char *name)
{
    return white_by_json(group, params, req, name);
}

json_object *get_http_params_json_object(int chn, const char *table)
{
    HttpNotificationParams p;
    read_http_notification_params(CONFIG_DB_PATH, table, &p, chn);
    json_object *o = json_object_new_object();
    json_object_object_add(o, "chnId", json_object_new_int(chn));
    json_object_object_add(o, "url", codec::field_string(p.url));
    json_object_object_add(o, "username", codec::field_string(p.username));
    json_object_object_add(o, "password", codec::field_string(p.password));
    return o;
}

int get_http_params_by_json(int chn, HttpNotificationParams *params, json_object *req, const char *name)
{
    if (!params || !req || !name)
        return -1;
    json_object *o = codec::member(req, name);
    if (!codec::is_object(o))
        return -1;
    // Cleared first, so each field holds only what the request sets.
    memset(params, 0, sizeof *params);
    params->channel = chn;
    // Stored exactly as sent: a URL-encoded path keeps its percent signs.
    copy_text(params->url, json_object_get_string(codec::member(o, "url")));
    copy_text(params->username, json_object_get_string(codec::member(o, "username")));
    copy_text(params->password, json_object_get_string(codec::member(o, "password")));
    return 0;
}

json_object *get_ptz_params_json_object(int kind, int event)
{
    int32_t count = 0;
    if (kind == QXDB_PTZ_KIND_PEOPLECNT) {
        PeoplecntPtzRecord r;
        if (read_peoplecnt_ptz_params(CONFIG_DB_PATH, &r, event, &count) != 0)
            count = 0;
        // The people-count record has its own entry limit, so the count is capped to that array
        // rather than PTZ_ACTION_ENTRIES.
        return ptz_array(r.entry, count < PTZ_PEOPLECNT_ENTRIES ? count : PTZ_PEOPLECNT_ENTRIES);
    }
    PtzActionRecord r;
    if (read_ptz_params(CONFIG_DB_PATH, &r, kind, event, &count) != 0)
        count = 0;
    return ptz_array(r.entry, count < PTZ_ACTION_ENTRIES ? count : PTZ_ACTION_ENTRIES);
}

int get_ptz_params_by_json(int event, int kind, json_object *array, PtzActionRecord *record)
{
    (void)kind;    // the kind selects the store table, not the entries
    // Every channel (and alarm input) has its own list: event numbers 0-63.
    if (event < 0 || event > 63 || !codec::is_array(array) || !record)
        return -1;
    memset(record, 0, sizeof *record);
    // At most PTZ_ACTION_ENTRIES items. The entries after them stay zero, and each one read is
    // tagged with the event number.
    size_t n = codec::bounded_length(array, PTZ_ACTION_ENTRIES);
    for (size_t i = 0; i < n; i++) {
        json_object *item = json_object_array_get_idx(array, i);
        PtzActionEntry &e = record->entry[i];
        e.chn_id = event;
        e.acto_ptz_channel = codec::member_int(item, "acto_ptz_channel");
        e.acto_ptz_type = codec::member_int(item, "acto_ptz_type");
        e.acto_ptz_preset = codec::member_int(item, "acto_ptz_preset");
        e.acto_ptz_patrol = codec::member_int(item, "acto_ptz_patrol");
        e.acto_ptz_pattern = codec::member_int(item, "acto_ptz_pattern");
    }
    return 0;
}

int set_ptz_params_by_json(int event, int kind, json_object *array)
{
    // A kind the store has no table for is a request to ignore, not a
    // store failure.
    if (!array || kind < 0 || kind >= QXDB_MAX_PTZ_KINDS)
        return 0;
    PtzActionRecord r;
    // A request that does not parse also returns 0, the same as an ignored kind. A caller sees 1
    // for written, -1 for a refused write and 0 for nothing done.
    if (get_ptz_params_by_json(event, kind, array, &r) != 0)
        return 0;
    // The people-count kind is stored by its own call with the event number. Every other kind is
    // written through the kind and event together.
    int rc = kind == QXDB_PTZ_KIND_PEOPLECNT ? write_peoplecnt_ptz_params_ex(CONFIG_DB_PATH, &r, event)
                                             : write_ptz_params_all(CONFIG_DB_PATH, &r, kind, event);
    return rc == 0 ? 1 : -1;
}

uint32_t get_audio_file_id_mask()
{
    AlarmAudioFile files[QXDB_MAX_AUDIO_FILES];
    int32_t count = 0;
    if (read_alarm_audio_file(CONFIG_DB_PATH, files, &count) != 0)
        return 0;
    uint32_t mask = 0;
    // Bit i stands for the i-th file in read order. Files 0 and 2 enabled give 5. A failed read
    // returns 0, the same as no enabled file.
    for (int32_t i = 0; i < count && i < QXDB_MAX_AUDIO_FILES; i++)
        if (files[i].enable == 1)
            mask |= 1u << i;
    return mask;
}
