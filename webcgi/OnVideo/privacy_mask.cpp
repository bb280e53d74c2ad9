// Privacy masks: the stored mask list, and the cameras' masks read, set,
// deleted and edited through the core daemon.
#include <cstring>

#include "OnVideo/privacy_mask.h"
#include "OnVideo/video.h"
#include "events/event_actions.h"
#include "outside/qxdb.h"
#include "web_utils/query_route.h"
#include "web_utils/codec_util.h"
#include "web_utils/event_codecs.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// A stored area as "/6018" answers it.
const JsonField kStoredAreaFields[] = {
    JF_ANY_INT(PrivacyMaskArea, area_id, "area_id"),   JF_ANY_INT(PrivacyMaskArea, enable, "enable"),
    JF_ANY_INT(PrivacyMaskArea, start_x, "start_x"),   JF_ANY_INT(PrivacyMaskArea, start_y, "start_y"),
    JF_ANY_INT(PrivacyMaskArea, width, "area_width"),  JF_ANY_INT(PrivacyMaskArea, height, "area_height"),
    JF_ANY_INT(PrivacyMaskArea, pic_width, "width"),   JF_ANY_INT(PrivacyMaskArea, pic_height, "height"),
    JF_ANY_INT(PrivacyMaskArea, color, "fill_color"),
};

// An area of "/6019" (the members the pages send) and of the "/6115"
// answer, which gives the canvas size after the first kAreaHead rows.
const JsonField kAreaFields[] = {
    JF_ANY_INT(MaskArea, area_id, "area_id"),
    JF_ANY_INT(MaskArea, enable, "enable"),
    JF_ANY_INT(MaskArea, start_x, "start_x"),
    JF_ANY_INT(MaskArea, start_y, "start_y"),
    JF_ANY_INT(MaskArea, area_width, "area_width"),
    JF_ANY_INT(MaskArea, area_height, "area_height"),
    JF_ANY_INT(MaskArea, fill_color, "fill_color"),
    jf_out(JF_ANY_INT(MaskArea, start_x, "left")),
    jf_out(JF_ANY_INT(MaskArea, start_y, "top")),
    jf_out(JF_ANY_INT(MaskArea, area_width, "right")),
    jf_out(JF_ANY_INT(MaskArea, area_height, "bottom")),
    JF_ANY_INT(MaskArea, ratio, "ratio"),
    JF_TEXT(MaskArea, name, "name"),
};
// Splits kAreaFields for cam_area_json: the first six rows (area_id to area_height) go out before
// the canvas "width" and "height", and the rows from fill_color on go out after them.
constexpr int kAreaHead = 6;
// Counted from the array (13 rows now), so a row appended to kAreaFields joins the tail part of
// the answer without further changes.
constexpr int kAreaRows = static_cast<int>(sizeof kAreaFields / sizeof kAreaFields[0]);

// The mask settings of "/6019".
const JsonField kMaskSetFields[] = {
    JF_ANY_INT(MaskSetRecord, enable, "enable"),
    JF_ANY_INT(MaskSetRecord, cgi_sdk_flag, "cgiSdkFlag"),
    JF_ANY_INT(MaskSetRecord, num, "num"),
    JF_ANY_INT(MaskSetRecord, area_mask_enable, "areaMaskEnable"),
    JF_ANY_INT(MaskSetRecord, mosaic_support, "mosaicSupport"),
    JF_ANY_INT(MaskSetRecord, mosaic_num, "mosaicNum"),
};

// The camera record's members before "area", in answer order.
const JsonField kCamMaskFields[] = {
    JF_ANY_INT(CamMaskRecord, id, "id"),
    JF_ANY_INT(CamMaskRecord, num, "num"),
    JF_ANY_INT(CamMaskRecord, max_ptz_zoom_ratio, "maxPtzZoomRatio"),
    JF_ANY_INT(CamMaskRecord, area_enable, "areaEnable"),
    JF_ANY_INT(CamMaskRecord, enable, "enable"),
    JF_TEXT(CamMaskRecord, sdkversion, "sdkversion"),
    JF_ANY_INT(CamMaskRecord, cgi_sdk_flag, "cgiSdkFlag"),
    JF_TEXT(CamMaskRecord, color_list, "colorList"),
    JF_ANY_INT(CamMaskRecord, mosaic_support, "mosaicSupport"),
    JF_ANY_INT(CamMaskRecord, mosaic_num, "mosaicNum"),
};

// Colour and mosaic areas share the 28 entries of the records: a count
// from a page or a camera never reaches past them.
int32_t clamp_areas(int64_t n)
{
    // Examples: -3 gives 0, 40 gives 28, 10 stays 10; the int64 argument lets a sum of two clamped
    // counts pass through without overflow.
    return n < 0 ? 0 : n > MASK_AREAS ? MASK_AREAS : static_cast<int32_t>(n);
}

// Colour areas come first and mosaic areas after them in the same array; the sum is capped again,
// so 20 + 12 gives 28 and loops over area[] never index past area[27].
int32_t used_areas(int32_t num, int32_t mosaic_num)
{
    return clamp_areas(static_cast<int64_t>(clamp_areas(num)) + clamp_areas(mosaic_num));
}

// Builds one camera area in answer order; the tail also repeats start_x, start_y, area_width and
// area_height under "left", "top", "right" and "bottom", so "right" and "bottom" carry sizes, not
// edges.
json_object *cam_area_json(const MaskArea &a)
{
    json_object *o = json_object_new_object();
    cgi_fields_answer(o, kAreaFields, kAreaHead, &a, sizeof a);
    cgi_json_add_int(o, "width", MASK_CANVAS_WIDTH);
    cgi_json_add_int(o, "height", MASK_CANVAS_HEIGHT);
    cgi_fields_answer(o, kAreaFields + kAreaHead, kAreaRows - kAreaHead, &a, sizeof a);
    return o;
}

} // namespace

// Answers every stored record with its channel id and all of its area entries, used or not; the
// static buffer keeps QXDB_MAX_CHANNELS records off the stack and is refilled on each call.
void on_get_privacy_masks(const char *)
{
    static PrivacyMaskRecord masks[QXDB_MAX_CHANNELS];
    int32_t count = 0;
    // A failed read answers the JSON error and writes no list.
    if (read_privacy_masks(CONFIG_DB_PATH, masks, QXDB_MAX_CHANNELS, &count) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *list = json_object_new_array();
    // The count is capped as well, so a reported count above the buffer is not followed.
    for (int32_t i = 0; i < count && i < QXDB_MAX_CHANNELS; i++) {
        json_object *o = json_object_new_object();
        cgi_json_add_int(o, "id", masks[i].chnid);
        json_object *areas = json_object_new_array();
        for (const PrivacyMaskArea &a : masks[i].area) {
            json_object *ao = json_object_new_object();
            cgi_fields_answer(ao, kStoredAreaFields, &a);
            json_object_array_add(areas, ao);
        }
        json_object_object_add(o, "area", areas);
        json_object_array_add(list, o);
    }
    cgi_writeback_json(list);
}

// A request without "area", "cnt" or a "chnid" array gets no answer at all; otherwise the record
// is sent to the core daemon and "OK" is answered without waiting for a reply.
void on_set_privacy_mask(const char *req)
{
    CgiJsonRequest j(req);
    json_object *areas = j.obj ? cgi_json_member(j.obj, "area", json_type_array) : nullptr;
    // check_privacy_mask_info: "cnt", "area" and "chnid" present.
    if (!areas || !json_object_object_get_ex(j.obj, "cnt", nullptr) ||
        !cgi_json_member(j.obj, "chnid", json_type_array))
        return;

    MaskSetRecord r;
    memset(&r, 0, sizeof r);
    cgi_fields_apply(j.obj, kMaskSetFields, &r);
    // Both counts are clamped before used_areas and the area loop use them, so a page sending num
    // 100 cannot index past area[27].
    r.num = clamp_areas(r.num);
    r.mosaic_num = clamp_areas(r.mosaic_num);
    json_object *del = nullptr;
    if (json_object_object_get_ex(j.obj, "delMask", &del))
        r.del_mask = json_object_get_int64(del);

    // The bound is the used count, e.g. num 3 and mosaic_num 2 take area items into area[0] to
    // area[4]; items beyond are not read.
    size_t n = codec::bounded_length(areas, static_cast<size_t>(used_areas(r.num, r.mosaic_num)));
    for (size_t i = 0; i < n; i++) {
        json_object *item = json_object_array_get_idx(areas, i);
        // An item that is no object leaves its entry empty.
        if (codec::is_object(item))
            cgi_fields_apply(item, kAreaFields, &r.area[i]);
    }

    // All 64 bytes are set to the character '0', so the record needs no terminator; marked
    // channels are then overwritten with '1'.
    memset(r.channels, '0', sizeof r.channels);
    // Bit chn of the mask marks channel chn, e.g. 0x5 gives "1010" followed by '0's.
    uint64_t mask = get_copy_flag_by_json(j.obj, "chnid", "cnt");
    for (int32_t chn = 0; chn < QXDB_MAX_CHANNELS; chn++)
        if (mask & (1ull << chn))
            r.channels[chn] = '1';
    cgi_notify(REQ_CAM_MASK_SET, &r, sizeof r);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

// The camera of the "id" channel is asked; its reply comes back through on_video_ipc_callback.
void on_get_privacy_mask_ovf(const char *req)
{
    cgi_ask_channel(req, on_video_ipc_callback, {"id", REQ_CAM_MASK_GET, CGI_NO_ANSWER, CGI_TEXT});
}

// The payload holds count CamMaskRecords back to back; each is copied out with memcpy before use,
// and a zero count or null payload writes no answer.
void on_get_ipc_privacy_mask_cb(int count, const void *payload)
{
    if (count < 1 || !payload)
        return;
    json_object *list = json_object_new_array();
    for (int i = 0; i < count; i++) {
        CamMaskRecord r;
        memcpy(&r, static_cast<const char *>(payload) + static_cast<size_t>(i) * sizeof r, sizeof r);
        json_object *o = json_object_new_object();
        cgi_fields_answer(o, kCamMaskFields, &r);
        json_object *areas = json_object_new_array();
        // Only the used entries are sent, counted with the same clamping as the set path, so a
        // camera's oversized counts stop at 28.
        for (int32_t a = 0; a < used_areas(r.num, r.mosaic_num); a++)
            json_object_array_add(areas, cam_area_json(r.area[a]));
        json_object_object_add(o, "area", areas);
        cgi_json_add_int(o, "colorSupport", r.color_support);
        json_object_array_add(list, o);
    }
    cgi_writeback_json(list);
}

void on_get_ipc_model_type(const char *req)
{
    cgi_ask_channel(req, on_video_ipc_callback, {"id", REQ_CAM_MODEL_TYPE, CGI_NO_ANSWER, CGI_TEXT});
}

// The reply carries one int32 model type; when cgi_reply_status rejects the reply, nothing is
// written.
void on_get_ipc_model_type_cb(int count, const void *payload)
{
    int32_t type = 0;
    if (!cgi_reply_status(count, payload, &type))
        return;
    json_object *o = json_object_new_object();
    cgi_json_add_int(o, "result", type);
    cgi_writeback_json(o);
}

// area_id must lie in 0-24; a bad channel or area answers the JSON error, and a valid request is
// only notified and answered "OK".
void on_delete_privacy_mask(const char *req)
{
    CgiJsonRequest j(req);
    MaskDeleteRecord r = {0, 0};
    if (!j.obj || !event_json_channel(j.obj, "chan_id", &r.chnid) ||
        !cgi_json_key(j.obj, "area_id", 0, MASK_DELETE_AREA_MAX, &r.area_id)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    cgi_notify(REQ_CAM_MASK_DELETE, &r, sizeof r);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

// A bad channel or a "maskid" that is not a whole integer gets no answer; the daemon's result is
// answered later by on_set_privacy_edit_cb as "res".
void on_cgi_set_privacy_edit(const char *req)
{
    CgiJsonRequest j(req);
    MaskEditRecord r = {0, 0};
    if (!j.obj || !event_json_channel(j.obj, "chnid", &r.chnid) || cgi_json_whole_int(j.obj, "maskid", &r.maskid) != 1)
        return;
    cgi_query(on_video_ipc_callback, REQ_CAM_MASK_EDIT, &r, sizeof r, CGI_JSON);
}

void on_set_privacy_edit_cb(int count, const void *payload)
{
    int32_t result = 0;
    if (!cgi_reply_status(count, payload, &result))
        return;
    json_object *o = json_object_new_object();
    cgi_json_add_int(o, "res", result);
    cgi_writeback_json(o);
}
