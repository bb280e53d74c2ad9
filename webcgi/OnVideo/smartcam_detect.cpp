// Smart analytics detection settings kept in the cameras: entrance/exit
// regions ("/6132", "/6133"), advanced motion ("/6134", "/6135"), tamper
// ("/6136", "/6137"), loitering ("/6140", "/6141"), human detection
// ("/6142", "/6143") and object left/removed ("/6171", "/6172"), with their
// reply functions. A set page's dialog actions are stored before the camera
// hears of anything.
#include <cstring>

#include "OnVideo/smart_event.h"
#include "OnVideo/smartcam.h"
#include "OnVideo/video.h"
#include "web_utils/query_route.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

using R = VcaDetectRecord;
using L = VcaLeftRemoveRecord;

// Each page's members, one table both ways: the request's rows are applied
// over a cleared record, the answer gives the rows that go out, in order.
const JsonField kRegionFields[] = {
    jf_in(JF_ANY_INT(R, chnid, "chnid")),       JF_TEXT(R, region, "region"),
    JF_ANY_INT(R, enable, "enable"),            JF_ANY_INT(R, sensitivity, "sensitivity"),
    JF_ANY_INT(R, objtype, "objtype"),          JF_TEXT(R, polygon_x, "polygonX"),
    JF_TEXT(R, polygon_y, "polygonY"),          jf_in(JF_ANY_INT(R, region_type, "regionType")),
    jf_in(JF_ANY_INT(R, region_scene, "regionScene")), jf_in(JF_TEXT(R, copy_chn, "copyChn")),
};
// Motion is the region table plus "ignore_time", on the same VcaDetectRecord.
const JsonField kMotionFields[] = {
    jf_in(JF_ANY_INT(R, chnid, "chnid")),       JF_TEXT(R, region, "region"),
    JF_ANY_INT(R, enable, "enable"),            JF_ANY_INT(R, sensitivity, "sensitivity"),
    JF_ANY_INT(R, ignore_time, "ignore_time"),  JF_ANY_INT(R, objtype, "objtype"),
    JF_TEXT(R, polygon_x, "polygonX"),          JF_TEXT(R, polygon_y, "polygonY"),
    jf_in(JF_ANY_INT(R, region_type, "regionType")), jf_in(JF_ANY_INT(R, region_scene, "regionScene")),
    jf_in(JF_TEXT(R, copy_chn, "copyChn")),
};
// Tamper has no region texts, so its set page does not read "regionInfo".
const JsonField kTamperFields[] = {
    jf_in(JF_ANY_INT(R, chnid, "chnid")), JF_ANY_INT(R, enable, "enable"),
    JF_ANY_INT(R, sensitivity, "sensitivity"), jf_in(JF_TEXT(R, copy_chn, "copyChn")),
};
// Loitering adds "time" and "size" to the region members.
const JsonField kLoiterFields[] = {
    jf_in(JF_ANY_INT(R, chnid, "chnid")), JF_TEXT(R, region, "region"),
    JF_ANY_INT(R, enable, "enable"),      JF_ANY_INT(R, time, "time"),
    JF_ANY_INT(R, size, "size"),          JF_ANY_INT(R, objtype, "objtype"),
    JF_TEXT(R, polygon_x, "polygonX"),    JF_TEXT(R, polygon_y, "polygonY"),
    jf_in(JF_ANY_INT(R, region_type, "regionType")), jf_in(JF_ANY_INT(R, region_scene, "regionScene")),
    jf_in(JF_TEXT(R, copy_chn, "copyChn")),
};
// Human detection takes only its enable and "tracks" besides the channel and copy list.
const JsonField kHumanFields[] = {
    jf_in(JF_ANY_INT(R, chnid, "chnid")), JF_ANY_INT(R, enable, "enable"),
    JF_ANY_INT(R, tracks, "tracks"),      jf_in(JF_TEXT(R, copy_chn, "copyChn")),
};
// This table works on the left/removed layout, and the reply is decoded with it too. Its key set
// differs from the detection tables by "left_enable", "remove_enable" and "min_time".
const JsonField kLeftFields[] = {
    jf_in(JF_ANY_INT(L, chnid, "chnid")),          JF_TEXT(L, region, "region"),
    JF_ANY_INT(L, left_enable, "left_enable"),     JF_ANY_INT(L, remove_enable, "remove_enable"),
    JF_ANY_INT(L, min_time, "min_time"),           JF_ANY_INT(L, sensitivity, "sensitivity"),
    JF_TEXT(L, polygon_x, "polygonX"),             JF_TEXT(L, polygon_y, "polygonY"),
    jf_in(JF_ANY_INT(L, region_type, "regionType")), jf_in(JF_ANY_INT(L, region_scene, "regionScene")),
    jf_in(JF_TEXT(L, copy_chn, "copyChn")),
};

// The keys inside a region entry's "region" list. They match the record-level "polygonX" and
// "polygonY".
const JsonField kPolygon[] = {JF_TEXT(VcaPolygon, x, "polygonX"), JF_TEXT(VcaPolygon, y, "polygonY")};
// The keys of each "regionInfo" entry. Note "objType" here, against "objtype" at the record's top
// level.
const JsonField kRegionEntry[] = {
    JF_ANY_INT(VcaRegion, enable, "enable"),
    JF_ANY_INT(VcaRegion, time, "time"),
    JF_ANY_INT(VcaRegion, obj_type, "objType"),
};
const JsonField kLeftEntry[] = {
    JF_ANY_INT(VcaLeftRegion, left_enable, "leftEnable"),
    JF_ANY_INT(VcaLeftRegion, remove_enable, "removeEnable"),
};

// Returns null both for an index past the end and for an element that is not an object. Callers
// then skip that slot instead of applying fields to a non-object.
json_object *object_at(json_object *array, size_t i)
{
    json_object *v = json_object_array_get_idx(array, i);
    return v && json_object_is_type(v, json_type_object) ? v : nullptr;
}

// The polygons of one region entry: only the first for a region type of 1
// or less.
void polygons_from_json(json_object *entry, int32_t region_type, VcaPolygon (&poly)[VCA_POLYGONS])
{
    // A missing or non-array "region" leaves the entry's polygons as the cleared record had them.
    json_object *list = cgi_json_member(entry, "region", json_type_array);
    if (!list)
        return;
    size_t n = json_object_array_length(list);
    // For example, region type 2 with seven listed polygons fills five, and region type 1 fills
    // only polygon 0.
    size_t cap = region_type <= 1 ? 1 : VCA_POLYGONS;
    // The list index is also the slot, so a non-object element leaves its slot zero and later
    // polygons keep their positions.
    for (size_t p = 0; p < n && p < cap; p++) {
        json_object *o = object_at(list, p);
        if (o)
            cgi_fields_apply(o, kPolygon, &poly[p]);
    }
}

// The region entries, at most the record's four, when the type asks for them.
template <typename Entry, size_t N>
void regions_from_json(json_object *obj, int32_t region_type, Entry (&regions)[VCA_REGIONS],
                       const JsonField (&rows)[N])
{
    json_object *info = cgi_json_member(obj, "regionInfo", json_type_array);
    // region_type comes from the record the caller already filled from the body. The fields must
    // therefore be applied before this call.
    if (region_type == 0 || !info)
        return;
    size_t n = json_object_array_length(info);
    // Entries beyond the fourth are ignored. As with polygons, a skipped entry keeps its slot
    // index.
    for (size_t i = 0; i < n && i < VCA_REGIONS; i++) {
        json_object *entry = object_at(info, i);
        if (!entry)
            continue;
        cgi_fields_apply(entry, rows, &regions[i]);
        polygons_from_json(entry, region_type, regions[i].polygon);
    }
}

// How a detection set page answers no reply or a store that failed; a
// missing or non-JSON body is "CGI ERROR" text, except on the left/removed
// page, which does not answer it.
struct SetPage {
    // The answer form passed both to the error on a failed store and to the camera query.
    int failed;
};
constexpr SetPage kTextPage = {CGI_TEXT};
// The left/removed page answers its failures in JSON.
constexpr SetPage kLeftPage = {CGI_JSON};

// The event type of the body ("type"), 0 when missing.
int32_t body_type(json_object *obj)
{
    // Left at 0 when the getter finds no "type".
    int v = 0;
    on_cgi_get_int_from_json(obj, "type", &v);
    return v;
}

// Saves the dialog for the channels of "copyChn" and then sends the camera
// request; every failure answers the page's form.
void save_and_send(json_object *obj, int32_t type, int32_t code, const void *rec, int32_t size, const SetPage &page)
{
    char copy[128] = "";
    on_cgi_get_string_from_json(obj, "copyChn", copy, sizeof copy);
    // The mask of channels the dialog's actions are copied to.
    uint64_t mask = get_channel_mask(copy);
    // The dialog is stored and copied first; if that fails, the camera request is never sent. A
    // missing dialog makes save_vca_dialog_data return 0, so the request still goes out.
    if (save_vca_dialog_data(type, cgi_json_member(obj, "dialog", json_type_object), mask) < 0) {
        cgi_error_to_webserver(page.failed);
        return;
    }
    // The record goes out as raw bytes of the given size, and the answer arrives through
    // on_video_ipc_callback.
    cgi_query(on_video_ipc_callback, code, rec, size, page.failed);
}

template <size_t N>
void set_detection(const char *req, const JsonField (&rows)[N], bool regions,
                   int32_t (*code_of)(int32_t type))
{
    CgiJsonRequest j(req);
    if (!j.obj) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    // Kept static so the 3200-byte record is off the stack. It is cleared on each call so that
    // members the body omits are zero, not the previous request's values.
    static VcaDetectRecord r;
    memset(&r, 0, sizeof r);
    // This must come before regions_from_json, which reads r.region_type from the record filled
    // here.
    cgi_fields_apply(j.obj, rows, &r);
    if (regions)
        regions_from_json(j.obj, r.region_type, r.regions, kRegionEntry);
    // The same number serves as the smart event type for the dialog and as the selector of the
    // camera code. For example, on the region page, 0 sends 3244 and anything else sends 3245.
    int32_t type = body_type(j.obj);
    save_and_send(j.obj, type, code_of(type), &r, sizeof r, kTextPage);
}

} // namespace

void vca_query_channel(const char *req, const char *key, int32_t code)
{
    // The channel is read from `key` and sent as the request. Failures are answered in JSON.
    cgi_ask_channel(req, on_video_ipc_callback, {key, code, CGI_JSON, CGI_JSON, CGI_NO_ANSWER});
}

void on_get_vca_region(const char *req)
{
    CgiJsonRequest j(req);
    if (!j.obj)
        return;
    int32_t chn = 0;
    // A channel outside the store's range gets a JSON error, and no camera request is sent.
    if (!event_json_channel(j.obj, "channel", &chn)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    // A missing "type" counts as 0 and asks for entrance. Any other value, such as 5, asks for
    // exit.
    int32_t code = body_type(j.obj) == 0 ? REQ_VCA_ENTRANCE_GET : REQ_VCA_EXIT_GET;
    cgi_query(on_video_ipc_callback, code, &chn, sizeof chn, CGI_JSON);
}

void on_set_vca_region(const char *req)
{
    set_detection(req, kRegionFields, true,
                  [](int32_t type) { return type == 0 ? int32_t{REQ_VCA_ENTRANCE_SET} : int32_t{REQ_VCA_EXIT_SET}; });
}

void on_get_vca_motion(const char *req)
{
    vca_query_channel(req, "channel", REQ_VCA_MOTION_GET);
}

void on_set_vca_motion(const char *req)
{
    set_detection(req, kMotionFields, true, [](int32_t) { return int32_t{REQ_VCA_MOTION_SET}; });
}

void on_get_vca_tamper(const char *req)
{
    vca_query_channel(req, "channel", REQ_VCA_TAMPER_GET);
}

void on_set_vca_tamper(const char *req)
{
    set_detection(req, kTamperFields, false, [](int32_t) { return int32_t{REQ_VCA_TAMPER_SET}; });
}

void on_get_vca_loitering(const char *req)
{
    vca_query_channel(req, "channel", REQ_VCA_LOITER_GET);
}

void on_set_vca_loitering(const char *req)
{
    set_detection(req, kLoiterFields, true, [](int32_t) { return int32_t{REQ_VCA_LOITER_SET}; });
}

void on_get_vca_human(const char *req)
{
    vca_query_channel(req, "channel", REQ_VCA_HUMAN_GET);
}

void on_set_vca_human(const char *req)
{
    set_detection(req, kHumanFields, false, [](int32_t) { return int32_t{REQ_VCA_HUMAN_SET}; });
}

void on_get_vca_leftremove(const char *req)
{
    vca_query_channel(req, "channel", REQ_VCA_LEFTREMOVE_GET);
}

void on_set_vca_leftremove(const char *req)
{
    // Unlike the detection set pages, a body that is not JSON gets no answer at all.
    CgiJsonRequest j(req);
    if (!j.obj)
        return;   // not answered
    static VcaLeftRemoveRecord r;
    memset(&r, 0, sizeof r);
    cgi_fields_apply(j.obj, kLeftFields, &r);
    // Regions are always read here, after the fields, so that region_type is already set.
    regions_from_json(j.obj, r.region_type, r.regions, kLeftEntry);
    // The event type is fixed at 8, and the body's "type" is not read on this page.
    save_and_send(j.obj, 8, REQ_VCA_LEFTREMOVE_SET, &r, sizeof r, kLeftPage);
}

// ---- Reply functions: less than a whole record is no answer -----------------

void on_vca_region_cb(int count, const void *payload)
{
    // The same table as the request, so a row added there is both taken from the page and answered
    // from the camera's record.
    cgi_fields_reply(count, payload, JF_ROWS(kRegionFields), sizeof(VcaDetectRecord), CGI_NO_ANSWER);
}

void on_vca_motion_cb(int count, const void *payload)
{
    cgi_fields_reply(count, payload, JF_ROWS(kMotionFields), sizeof(VcaDetectRecord), CGI_NO_ANSWER);
}

void on_vca_tamper_cb(int count, const void *payload)
{
    cgi_fields_reply(count, payload, JF_ROWS(kTamperFields), sizeof(VcaDetectRecord), CGI_NO_ANSWER);
}

void on_vca_loitering_cb(int count, const void *payload)
{
    cgi_fields_reply(count, payload, JF_ROWS(kLoiterFields), sizeof(VcaDetectRecord), CGI_NO_ANSWER);
}

void on_vca_human_cb(int count, const void *payload)
{
    cgi_fields_reply(count, payload, JF_ROWS(kHumanFields), sizeof(VcaDetectRecord), CGI_NO_ANSWER);
}

void on_vca_leftremove_cb(int count, const void *payload)
{
    // The size check uses the 3188-byte left/removed record, not the 3200-byte detection record.
    cgi_fields_reply(count, payload, JF_ROWS(kLeftFields), sizeof(VcaLeftRemoveRecord), CGI_NO_ANSWER);
}

void on_vca_status_cb(int count, const void *payload)
{
    // Used where the camera's answer is a status rather than a record.
    cgi_answer_status_text(count, payload, "OK", "FAILED");
}
