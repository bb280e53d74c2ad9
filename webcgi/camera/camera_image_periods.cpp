// Image periods (seven day/night periods with their own exposure values)
// and image areas of a channel's camera.
#include <cstring>

#include "camera/camera.h"
#include "web_utils/codec_util.h"
#include "web_utils/json_getters.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// Reported in row order (the maximum shutter before the minimum).
const JsonField kPeriodFields[] = {
    JF_ANY_INT(ImagePeriod, enable, "enable"),
    JF_ANY_INT(ImagePeriod, start_hour, "startHour"),
    JF_ANY_INT(ImagePeriod, start_minute, "startMinute"),
    JF_ANY_INT(ImagePeriod, end_hour, "endHour"),
    JF_ANY_INT(ImagePeriod, end_minute, "endMinute"),
    JF_ANY_INT(ImagePeriod, exposure_level, "exposureLevel"),
    JF_ANY_INT(ImagePeriod, max_shutter, "maxShutter"),
    JF_ANY_INT(ImagePeriod, min_shutter, "minShutter"),
    JF_ANY_INT(ImagePeriod, gain_level, "gainLevel"),
    JF_ANY_INT(ImagePeriod, ircut_latency, "irCutLatency"),
    JF_ANY_INT(ImagePeriod, ircut_state, "irCutState"),
    JF_ANY_INT(ImagePeriod, irled_state, "irLedState"),
    JF_ANY_INT(ImagePeriod, color_mode, "colorMode"),
};

// The same five fields are used in both directions for each of the CAM_IMAGE_AREAS rectangles,
// with no jf_in or jf_out rows.
const JsonField kAreaFields[] = {
    JF_ANY_INT(ImageArea, enable, "enable"),
    JF_ANY_INT(ImageArea, left, "left"),
    JF_ANY_INT(ImageArea, top, "top"),
    JF_ANY_INT(ImageArea, right, "right"),
    JF_ANY_INT(ImageArea, bottom, "bottom"),
};

// A period set from a request object: marked set, its values applied.
void fill_period(json_object *obj, ImagePeriod *p)
{
    // valid is set after the fields, so any object that reaches here marks its period as set even
    // if it carried no known member. Periods never passed here stay at the caller's zeros with
    // valid 0.
    cgi_fields_apply(obj, kPeriodFields, p);
    p->valid = 1;
}

// "id" (0-63) of a read page: nothing for a text that does not parse, the
// JSON error for anything but a channel number; -1 then.
int32_t read_page_channel(const char *req)
{
    CgiJsonRequest rq(req);
    // Parses the request itself, so callers pass the raw text. A text that does not parse returns
    // -1 with no answer written.
    if (!rq.obj)
        return -1;
    int32_t id;
    // A channel id outside 0 to QXDB_MAX_CHANNELS - 1 writes the JSON error and returns -1.
    if (!cgi_json_key(rq.obj, "id", 0, QXDB_MAX_CHANNELS - 1, &id)) {
        cgi_error_to_webserver(CGI_JSON);
        return -1;
    }
    return id;
}

} // namespace

void on_get_image_periods(const char *req)
{
    // The channel id is the whole query payload, and the page gets nothing here; the answer
    // depends on the reply handled through on_camera_ipc_callback.
    int32_t id = read_page_channel(req);
    if (id >= 0)
        cgi_query(on_camera_ipc_callback, CAM_REQ_PERIODS_GET, &id, sizeof id, CGI_JSON);
}

void on_get_image_periods_cb(int count, const void *payload)
{
    ImagePeriodsReply r;
    if (!cgi_reply_record(count, payload, &r))
        return;
    // All CAM_IMAGE_PERIODS periods are reported, whether valid or not, each numbered by its
    // position as "id" starting at 0.
    json_object *image = json_object_new_array();
    for (int i = 0; i < CAM_IMAGE_PERIODS; i++) {
        json_object *o = json_object_new_object();
        cgi_json_add_int(o, "id", i);
        cgi_fields_answer(o, kPeriodFields, &r.period[i]);
        json_object_array_add(image, o);
    }
    cgi_writeback_member("image", image);
}

void on_set_image_period(const char *req)
{
    CgiJsonRequest rq(req);
    if (!rq.obj)
        return;
    int32_t chn, id;
    // A period number outside the seven would send a record that sets
    // nothing while the page is told "OK": refused like the channel.
    if (!cgi_json_key(rq.obj, "channel", 0, QXDB_MAX_CHANNELS - 1, &chn) ||
        !cgi_json_key(rq.obj, "id", 0, CAM_IMAGE_PERIODS - 1, &id)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    // Only period[id] is filled and marked valid; the others stay zeroed with valid 0. For
    // example, id 3 sends period[3] set and periods 0-2 and 4-6 empty.
    ImagePeriodsSet rec;
    memset(&rec, 0, sizeof rec);
    rec.chnid = chn;
    fill_period(rq.obj, &rec.period[id]);
    cgi_notify(CAM_REQ_PERIODS_SET, &rec, sizeof rec);
    // The page is told "OK" once the record is handed to cgi_notify, without any reply from the
    // camera.
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

void on_set_image_periods_batch(const char *req)
{
    CgiJsonRequest rq(req);
    if (!rq.obj)
        return;
    // One record is built from "image" and then sent once per accepted channel in "chnid". The
    // page gets "OK" even when no channel was sent at all.
    ImagePeriodsSet rec;
    memset(&rec, 0, sizeof rec);
    if (json_object *image = cgi_json_member(rq.obj, "image", json_type_array)) {
        // Items past CAM_IMAGE_PERIODS are ignored. Item i fills period i, so a non-object item
        // leaves that period unset while later items keep their positions.
        size_t n = codec::bounded_length(image, CAM_IMAGE_PERIODS);
        for (size_t i = 0; i < n; i++) {
            json_object *item = json_object_array_get_idx(image, i);
            if (codec::is_object(item))
                fill_period(item, &rec.period[i]);
        }
    }
    // "cnt" entries of "chnid", as far as the array goes; entries that are
    // no channel number are skipped.
    int32_t cnt = 0;
    json_object *chns = cgi_json_member(rq.obj, "chnid", json_type_array);
    if (chns && cgi_json_whole_int(rq.obj, "cnt", &cnt) == 1 && cnt > 0) {
        // The number of chnid entries read is the smaller of cnt and the array length. For
        // example, cnt 3 with [1, "x", 2] sends to channels 1 and 2, because the text entry is
        // skipped. rec.chnid is overwritten before each send.
        size_t n = codec::bounded_length(chns, static_cast<size_t>(cnt));
        for (size_t i = 0; i < n; i++) {
            int32_t chn;
            if (!cgi_json_channel_item(json_object_array_get_idx(chns, i), &chn))
                continue;
            rec.chnid = chn;
            cgi_notify(CAM_REQ_PERIODS_SET, &rec, sizeof rec);
        }
    }
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

void on_get_image_areas(const char *req)
{
    int32_t id = read_page_channel(req);
    if (id >= 0)
        cgi_query(on_camera_ipc_callback, CAM_REQ_AREAS_GET, &id, sizeof id, CGI_JSON);
}

void on_get_image_areas_cb(int count, const void *payload)
{
    ImageAreasReply r;
    if (!cgi_reply_record(count, payload, &r))
        return;
    json_object *areas = json_object_new_array();
    for (int i = 0; i < CAM_IMAGE_AREAS; i++) {
        json_object *a = json_object_new_object();
        cgi_json_add_int(a, "id", i);
        cgi_fields_answer(a, kAreaFields, &r.area[i]);
        json_object_array_add(areas, a);
    }
    json_object *o = json_object_new_object();
    cgi_json_add_int(o, "enable", r.enable);
    cgi_json_add_text(o, "sdkversion", r.sdkversion);
    json_object_object_add(o, "area", areas);
    cgi_writeback_json(o);
}

void on_set_image_areas(const char *req)
{
    CgiJsonRequest rq(req);
    if (!rq.obj)
        return;
    ImageAreasSet rec;
    memset(&rec, 0, sizeof rec);
    // Slots past the accepted channels hold -1 rather than 0, so an unused slot cannot be mistaken
    // for channel 0.
    for (int32_t &c : rec.channels)
        c = -1;
    rec.enable = codec::member_int(rq.obj, "enable");
    // At most the 16 areas the record holds.
    if (json_object *areas = cgi_json_member(rq.obj, "area", json_type_array)) {
        size_t n = codec::bounded_length(areas, CAM_IMAGE_AREAS);
        for (size_t i = 0; i < n; i++) {
            json_object *item = json_object_array_get_idx(areas, i);
            if (codec::is_object(item))
                cgi_fields_apply(item, kAreaFields, &rec.area[i]);
        }
    }
    int32_t cnt = 0;
    json_object *chns = cgi_json_member(rq.obj, "chnid", json_type_array);
    if (chns && cgi_json_whole_int(rq.obj, "cnt", &cnt) == 1 && cnt > 0) {
        // Here the count is capped at CAM_CHANNEL_LIST as well as at cnt and the array length. For
        // example, cnt 5 with a three-item array reads three entries.
        size_t n = codec::bounded_length(chns, static_cast<size_t>(cnt < CAM_CHANNEL_LIST ? cnt : CAM_CHANNEL_LIST));
        for (size_t i = 0; i < n; i++) {
            int32_t chn;
            // rec.count grows only for accepted entries, so the good channels are packed at the
            // front of rec.channels in request order.
            if (cgi_json_channel_item(json_object_array_get_idx(chns, i), &chn))
                rec.channels[rec.count++] = chn;
        }
    }
    // All accepted channels go in one notification, unlike the period batch, which sends one per
    // channel. The page is told "OK" regardless of the result.
    cgi_notify(CAM_REQ_AREAS_SET, &rec, sizeof rec);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

void on_clear_image_area(const char *req)
{
    CgiJsonRequest rq(req);
    // clear[0] is the channel and clear[1] the area, sent as two ints in that order. Area ids run
    // from 0 to CAM_AREA_ID_MAX inclusive.
    int32_t clear[2];
    if (!rq.obj || !cgi_json_key(rq.obj, "chan_id", 0, QXDB_MAX_CHANNELS - 1, &clear[0]) ||
        !cgi_json_key(rq.obj, "area_id", 0, CAM_AREA_ID_MAX, &clear[1])) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    cgi_notify(CAM_REQ_AREA_CLEAR, clear, sizeof clear);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}
