// Licence-plate recognition: the camera's recognition settings ("/6181",
// "/6182"), whether it recognises plates ("/6186"), its zoom state ("/6189")
// and its plate-format wildcards ("/6190", "/6191"), all through the core
// daemon, with their reply functions.
#include <cstring>

#include "OnVideo/anpr.h"
#include "OnVideo/video.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "web_utils/query_route.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// The settings record's plain members, in answer order.
const JsonField kSettingsFields[] = {
    JF_ANY_INT(AnprSettingsRecord, chnid, "chnid"),
    JF_ANY_INT(AnprSettingsRecord, enable, "enable"),
    JF_ANY_INT(AnprSettingsRecord, resolution_width, "resolution_width"),
    JF_ANY_INT(AnprSettingsRecord, resolution_height, "resolution_height"),
    JF_ANY_INT(AnprSettingsRecord, area_x, "area_x"),
    JF_ANY_INT(AnprSettingsRecord, area_y, "area_y"),
    JF_ANY_INT(AnprSettingsRecord, area_width, "area_width"),
    JF_ANY_INT(AnprSettingsRecord, area_height, "area_height"),
    JF_ANY_INT(AnprSettingsRecord, day_night_mode_enable, "day_night_mode_enable"),
    JF_ANY_INT(AnprSettingsRecord, scene, "scene"),
    JF_ANY_INT(AnprSettingsRecord, direction_enable, "direction_enable"),
    JF_ANY_INT(AnprSettingsRecord, region_enable, "region_enable"),
    JF_ANY_INT(AnprSettingsRecord, roiid_enable, "roiid_enable"),
    JF_ANY_INT(AnprSettingsRecord, process_mode, "process_mode"),
    JF_ANY_INT(AnprSettingsRecord, repeat_check_time_value, "repeat_check_time_value"),
    JF_ANY_INT(AnprSettingsRecord, repeat_check_time_unit, "repeat_check_time_unit"),
    JF_ANY_INT(AnprSettingsRecord, post_enable, "post_enable"),
    JF_ANY_INT(AnprSettingsRecord, post_type, "post_type"),
    JF_ANY_INT(AnprSettingsRecord, post_tcp_port, "post_tcp_port"),
    JF_TEXT(AnprSettingsRecord, post_http_user, "post_http_user"),
    JF_TEXT(AnprSettingsRecord, post_http_password, "post_http_password"),
    JF_TEXT(AnprSettingsRecord, post_http_url, "post_http_url"),
    JF_ANY_INT(AnprSettingsRecord, confidence, "confidence"),
    JF_ANY_INT(AnprSettingsRecord, night_mode_enable, "night_mode_enable"),
    JF_ANY_INT(AnprSettingsRecord, night_mode_level, "night_mode_level"),
    JF_ANY_INT(AnprSettingsRecord, night_mode_starthour, "night_mode_starthour"),
    JF_ANY_INT(AnprSettingsRecord, night_mode_startminute, "night_mode_startminute"),
    JF_ANY_INT(AnprSettingsRecord, night_mode_stophour, "night_mode_stophour"),
    JF_ANY_INT(AnprSettingsRecord, night_mode_stopminute, "night_mode_stopminute"),
    JF_ANY_INT(AnprSettingsRecord, night_mode_effective_mode, "night_mode_effective_mode"),
};
// Answered after "region".
const JsonField kCurArea[] = {JF_TEXT(AnprSettingsRecord, cur_area, "cur_area")};
// Serves the licence-plate pages by turning request JSON into fixed records for the core daemon,
// and the daemon's reply records back into JSON. The field tables here serve both directions, so
// one row both reads a member such as "area_x" from a request and writes it into an answer. The
// get handlers only check the channel and wait through camera_query. Setting the recognition
// settings goes in a fixed order: check the channel, store the dialog actions in the config
// database, send any format wildcards without waiting, then send the settings record and wait for
// its reply. The hand-built replies return without answering when count is below one or the
// payload is null.
const JsonField kInNightMode[] = {JF_ANY_INT(AnprSettingsRecord, in_night_mode, "in_night_mode")};

// An area of "roi", and of "preset" in requests; the answered presets spell
// their end y "endy".
const JsonField kAreaFields[] = {
    JF_TEXT(AnprArea, name, "name"),         JF_ANY_INT(AnprArea, start_x, "startX"),
    JF_ANY_INT(AnprArea, start_y, "startY"), JF_ANY_INT(AnprArea, end_x, "endX"),
    JF_ANY_INT(AnprArea, end_y, "endY"),
};
// Same rows as kAreaFields except the last: a preset sent with "endY" comes back as "endy", so a
// page reading presets must use the lower-case key.
const JsonField kPresetAnswer[] = {
    JF_TEXT(AnprArea, name, "name"),         JF_ANY_INT(AnprArea, start_x, "startX"),
    JF_ANY_INT(AnprArea, start_y, "startY"), JF_ANY_INT(AnprArea, end_x, "endX"),
    JF_ANY_INT(AnprArea, end_y, "endy"),
};

// Every failure of these pages is the JSON error document.
constexpr SetAnswers kJsonAnswers = {CGI_JSON, CGI_JSON, nullptr, "OK"};

// Item i of an array member when the member is an array and has it.
json_object *item_of(json_object *array, size_t i)
{
    // A null member, a non-array or an index past the end all give nullptr. Callers can therefore
    // loop to their fixed count whatever the page sent. For example, a two-item "region" array
    // fills slots 0 and 1, and the rest keep the zeros from the memset.
    if (!array || !json_object_is_type(array, json_type_array) || i >= json_object_array_length(array))
        return nullptr;
    return json_object_array_get_idx(array, i);
}

json_object *object_item(json_object *array, size_t i)
{
    json_object *v = item_of(array, i);
    // Also rejects items that are not objects, so a bare number inside "roi" leaves that area as
    // it was.
    return v && json_object_is_type(v, json_type_object) ? v : nullptr;
}

void area_from_json(json_object *obj, AnprArea *area)
{
    // A null item leaves the area untouched; in settings_from_json that means zeroed.
    if (obj)
        cgi_fields_apply(obj, kAreaFields, area);
}

// rows picks the key spelling (kAreaFields or kPresetAnswer). The caller adds the returned object
// to an array.
json_object *area_json(const AnprArea &area, const JsonField (&rows)[5])
{
    json_object *o = json_object_new_object();
    cgi_fields_answer(o, rows, &area);
    return o;
}

void settings_from_json(json_object *obj, int32_t chn, AnprSettingsRecord *r)
{
    // Clears everything first, so members the page left out go to the daemon as zero. The caller's
    // record is static, so this clear also drops the previous request's values.
    memset(r, 0, sizeof *r);
    cgi_fields_apply(obj, kSettingsFields, r);
    cgi_fields_apply(obj, kCurArea, r);
    cgi_fields_apply(obj, kInNightMode, r);
    // Overrides any "chnid" applied from the body with the channel camera_channel already checked.
    r->chnid = chn;
    // Region items are taken as strings whatever their JSON type; a missing or non-array "region"
    // leaves every region empty.
    json_object *regions = cgi_json_member(obj, "region", json_type_array);
    for (size_t i = 0; i < ANPR_REGIONS; i++) {
        json_object *v = item_of(regions, i);
        if (v)
            copy_text(r->region[i], json_object_get_string(v));
    }
    json_object *roi = cgi_json_member(obj, "roi", json_type_array);
    for (size_t i = 0; i < ANPR_ROIS; i++)
        area_from_json(object_item(roi, i), &r->roi[i]);
    json_object *preset = cgi_json_member(obj, "preset", json_type_array);
    // "preset" is an array of groups, each itself an array of areas. A missing group makes item_of
    // give nullptr, so every area of that group stays zero.
    for (size_t g = 0; g < ANPR_PRESET_GROUPS; g++) {
        json_object *group = item_of(preset, g);
        for (size_t a = 0; a < ANPR_PRESET_AREAS; a++)
            area_from_json(object_item(group, a), &r->preset[g][a]);
    }
}

// The channel member of a camera page's request, 0 to 63; the JSON error
// document otherwise.
bool camera_channel(const CgiJsonRequest &j, int32_t *chn)
{
    // A body that did not parse (null obj) fails here as well as a missing or bad channel.
    if (j.obj && event_json_channel(j.obj, "chnid", chn))
        return true;
    cgi_error_to_webserver(CGI_JSON);
    return false;
}

// A waited camera request naming only the channel: the JSON error for a
// request without one, or when no reply comes.
ChannelAsk camera_query(int32_t code)
{
    // Uses the same "chnid" key that camera_channel checks on the set pages.
    return ChannelAsk{"chnid", code, CGI_JSON, CGI_JSON};
}

// The recognition's own actions carried by "/6182": read, applied and
// written together. False (nothing stored) when the store failed.
bool save_recognition_dialog(json_object *dialog, int32_t chn)
{
    // A request without "dialog" has nothing to store and counts as success, so the settings still
    // go to the camera.
    if (!dialog)
        return true;
    // The batch is opened before the read and committed last. Any early false return leaves commit
    // uncalled.
    qxdb::Batch batch(CONFIG_DB_PATH);
    AnprEventRecord rec;
    if (!batch.ok() || read_anpr_event(CONFIG_DB_PATH, &rec, chn, QXDB_ANPR_MODE_MIN) != 0)
        return false;
    // A negative count is a failure. Zero means nothing changed: the write is skipped but the
    // batch is still committed and true returned. A positive count writes the record back before
    // the commit.
    int changes = save_anpr_dialog_data(dialog, &rec, QXDB_ANPR_MODE_MIN, chn);
    if (changes < 0 || (changes > 0 && write_anpr_event(CONFIG_DB_PATH, &rec, QXDB_ANPR_MODE_MIN) != 0))
        return false;
    return batch.commit();
}

} // namespace

// Zeroes the record, then sets only what the page sent. Up to ANPR_WILDCARDS items are read and
// extra items are ignored. A non-object item keeps its slot zero.
void anpr_wildcards_from_json(json_object *obj, int32_t chn, AnprWildcardRecord *rec)
{
    memset(rec, 0, sizeof *rec);
    rec->chnid = chn;
    // "filter" stays 0 unless it reads as an integer.
    int filter = 0;
    if (on_cgi_get_int_from_json(obj, "filter", &filter) == 0)
        rec->filter = filter;
    json_object *list = cgi_json_member(obj, "wildcards", json_type_array);
    for (size_t i = 0; i < ANPR_WILDCARDS; i++) {
        json_object *w = object_item(list, i);
        if (!w)
            continue;
        // v is reused for both reads; each field is assigned only when its own read returned 0.
        int v = 0;
        if (on_cgi_get_int_from_json(w, "enable", &v) == 0)
            rec->enable[i] = v;
        if (on_cgi_get_int_from_json(w, "cr_count", &v) == 0)
            rec->cr_count[i] = v;
        // Cut to the field: a longer format would run into the next one.
        on_cgi_get_string_from_json(w, "format", rec->format[i], sizeof rec->format[i]);
    }
}

void on_get_anpr_settings(const char *req)
{
    // Only the channel is checked here; the daemon's record is answered through
    // on_video_ipc_callback.
    cgi_ask_channel(req, on_video_ipc_callback, camera_query(REQ_ANPR_SETTINGS_GET));
}

void on_set_anpr_settings(const char *req)
{
    // Any early return below ends the request before the camera is asked for the settings.
    CgiJsonRequest j(req);
    int32_t chn = 0;
    if (!camera_channel(j, &chn))
        return;
    // The actions are stored before the camera hears of anything; a store
    // that failed stops the request.
    if (!cgi_stored(save_recognition_dialog(cgi_json_member(j.obj, "dialog", json_type_object), chn),
                    kJsonAnswers))
        return;

    // The wildcards carry their own "chnid" inside "formatData" and are sent to that channel,
    // which can differ from chn. They are sent only when that channel reads, and without waiting,
    // so their outcome never reaches the answer.
    json_object *format = cgi_json_member(j.obj, "formatData", json_type_object);
    int32_t format_chn = 0;
    if (format && event_json_channel(format, "chnid", &format_chn)) {
        AnprWildcardRecord w;
        anpr_wildcards_from_json(format, format_chn, &w);
        cgi_notify(REQ_ANPR_WILDCARDS_SET, &w, sizeof w);
    }

    // Static, so the record lives across calls; settings_from_json's memset is what keeps one
    // request's values out of the next.
    static AnprSettingsRecord r;
    settings_from_json(j.obj, chn, &r);
    // This is the only waited request of the page; the answer comes from the daemon's reply, with
    // the JSON error document when none comes.
    cgi_query(on_video_ipc_callback, REQ_ANPR_SETTINGS_SET, &r, sizeof r, CGI_JSON);
}

void on_get_anpr_support_anpr(const char *req)
{
    cgi_ask_channel(req, on_video_ipc_callback, camera_query(REQ_ANPR_SUPPORT));
}

void on_get_ipc_zoom_state(const char *req)
{
    cgi_ask_channel(req, on_video_ipc_callback, camera_query(REQ_IPC_ZOOM_STATE));
}

void on_get_ipc_anpr_wildcards(const char *req)
{
    cgi_ask_channel(req, on_video_ipc_callback, camera_query(REQ_ANPR_WILDCARDS_GET));
}

// Unlike "/6182", the whole body is the wildcard record, and its channel is the checked top-level
// "chnid".
void on_set_ipc_anpr_wildcards(const char *req)
{
    CgiJsonRequest j(req);
    int32_t chn = 0;
    if (!camera_channel(j, &chn))
        return;
    AnprWildcardRecord w;
    anpr_wildcards_from_json(j.obj, chn, &w);
    cgi_query(on_video_ipc_callback, REQ_ANPR_WILDCARDS_SET, &w, sizeof w, CGI_JSON);
}

// ---- Reply functions ----------------------------------------------------------------
// Less than a whole record is no answer: the handler's wait ends with the
// JSON error document.

void on_get_anpr_settings_cb(int count, const void *payload)
{
    if (count < 1 || !payload)
        return;
    // The answer order is the plain fields, "region", "cur_area", "in_night_mode", "roi", then
    // "preset", with the preset groups nested as arrays of areas.
    static AnprSettingsRecord r;
    memcpy(&r, payload, sizeof r);
    json_object *o = json_object_new_object();
    cgi_fields_answer(o, kSettingsFields, &r);
    json_object *regions = json_object_new_array();
    for (const auto &region : r.region)
        json_object_array_add(regions, codec::field_string(region));
    json_object_object_add(o, "region", regions);
    cgi_fields_answer(o, kCurArea, &r);
    cgi_fields_answer(o, kInNightMode, &r);
    json_object *roi = json_object_new_array();
    for (const AnprArea &a : r.roi)
        json_object_array_add(roi, area_json(a, kAreaFields));
    json_object_object_add(o, "roi", roi);
    json_object *preset = json_object_new_array();
    for (const auto &group : r.preset) {
        json_object *g = json_object_new_array();
        for (const AnprArea &a : group)
            json_object_array_add(g, area_json(a, kPresetAnswer));
        json_object_array_add(preset, g);
    }
    json_object_object_add(o, "preset", preset);
    cgi_writeback_json(o);
}

void on_set_anpr_settings_cb(int count, const void *payload)
{
    // Turns the daemon's status into the text OK or FAILED.
    cgi_answer_status_text(count, payload, "OK", "FAILED");
}

// Rows marked jf_out are only answered, never read from a request.
const JsonField kAnprSupportAnprAnswer[] = {
    jf_out(JF_ANY_INT(AnprSupportRecord, chnid, "chnid")),
    jf_out(JF_ANY_INT(AnprSupportRecord, vca_support, "vca_support")),
    jf_out(JF_ANY_INT(AnprSupportRecord, vca_version, "vca_version")),
};

void on_get_anpr_support_anpr_cb(int count, const void *payload)
{
    cgi_fields_reply(count, payload, JF_ROWS(kAnprSupportAnprAnswer), sizeof(AnprSupportRecord), CGI_NO_ANSWER);
}

const JsonField kIpcZoomStateAnswer[] = {
    jf_out(JF_ANY_INT(IpcZoomStateRecord, chnid, "chnid")),
    jf_out(JF_ANY_INT(IpcZoomStateRecord, state, "state")),
    jf_out(JF_ANY_INT(IpcZoomStateRecord, zoom_number, "zoomNumber")),
};

// The field zoom_number goes out under the key "zoomNumber".
void on_get_ipc_zoom_state_cb(int count, const void *payload)
{
    cgi_fields_reply(count, payload, JF_ROWS(kIpcZoomStateAnswer), sizeof(IpcZoomStateRecord), CGI_NO_ANSWER);
}

void on_get_ipc_anpr_wildcards_cb(int count, const void *payload)
{
    // Built by hand with the same keys anpr_wildcards_from_json reads, so an answer can be sent
    // back unchanged as a set request.
    if (count < 1 || !payload)
        return;
    AnprWildcardRecord r;
    memcpy(&r, payload, sizeof r);
    json_object *o = json_object_new_object();
    cgi_json_add_int(o, "chnid", r.chnid);
    cgi_json_add_int(o, "filter", r.filter);
    json_object *list = json_object_new_array();
    // Every one of the ANPR_WILDCARDS slots is answered, including disabled or empty ones.
    for (int i = 0; i < ANPR_WILDCARDS; i++) {
        json_object *w = json_object_new_object();
        cgi_json_add_int(w, "enable", r.enable[i]);
        cgi_json_add_int(w, "cr_count", r.cr_count[i]);
        cgi_json_add_text(w, "format", r.format[i]);
        json_object_array_add(list, w);
    }
    json_object_object_add(o, "wildcards", list);
    cgi_writeback_json(o);
}

void on_set_ipc_anpr_wildcards_cb(int count, const void *payload)
{
    // Same OK/FAILED text answer as the settings set.
    cgi_answer_status_text(count, payload, "OK", "FAILED");
}
