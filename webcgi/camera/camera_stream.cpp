// A camera's main and sub streams and its event stream: capabilities and
// current settings read through the core daemon, new settings for one
// channel or several. The camera keeps these settings, not the store.
#include <cstdio>
#include <cstring>

#include "camera/camera.h"
#include "outside/qxdb.h"
#include "web_utils/codec_util.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// Highest channel id the stream page may ask for.
constexpr int32_t kStreamMaxChannel = 7;

// ---- reading ("/2009") ------------------------------------------------------

// The answer, in its order: the stream record with the channel's stored
// name, camera and model between its members.
const JsonField kInfoHead[] = {
    jf_out(JF_ANY_INT(StreamInfoRecord, state_code, "stateCode")),
    jf_out(JF_ANY_INT(StreamInfoRecord, id, "id")),
};
const JsonField kInfoName[] = {jf_out(JF_TEXT(OsdRecord, name, "name"))};
const JsonField kInfoSwitches[] = {
    jf_out(JF_ANY_INT(StreamInfoRecord, sub_enable, "subEnable")),
    jf_out(JF_ANY_INT(StreamInfoRecord, audio_enable, "audioEnable")),
    jf_out(JF_ANY_INT(StreamInfoRecord, video_type_enable, "videoTypeEnable")),
    jf_out(JF_ANY_INT(StreamInfoRecord, main.video_type, "mainVideoType")),
    jf_out(JF_ANY_INT(StreamInfoRecord, sub.video_type, "subVideoType")),
    jf_out(JF_ANY_INT(StreamInfoRecord, ipc_type, "ipc_type")),
};
const JsonField kInfoSync[] = {jf_out(JF_ANY_INT(CameraRecord, sync_time, "syncTime"))};
const JsonField kInfoProtocol[] = {jf_out(JF_ANY_INT(IpcModelRecord, protocol, "protocol"))};
const JsonField kInfoCamera[] = {
    jf_out(JF_ANY_INT(CameraRecord, manage_port, "managePort")),
    jf_out(JF_ANY_INT(CameraRecord, physicalport, "physicalport")),
    jf_out(JF_ANY_INT(CameraRecord, poechannel, "poechannel")),
    jf_out(JF_TEXT(CameraRecord, mac_addr, "mac_addr")),
    jf_out(JF_ANY_INT(CameraRecord, transmit_protocol, "transmitProtocol")),
    jf_out(JF_TEXT(CameraRecord, ddns, "ddns")),
};
const JsonField kInfoSmart[] = {
    jf_out(JF_ANY_INT(StreamInfoRecord, main_stream, "mainStream")),
    jf_out(JF_ANY_INT(StreamInfoRecord, sub_stream, "subStream")),
    jf_out(JF_ANY_INT(StreamInfoRecord, support_smart_stream, "SupportSmartStream")),
    jf_out(JF_ANY_INT(StreamInfoRecord, smart_stream, "SmartStream")),
    jf_out(JF_ANY_INT(StreamInfoRecord, smart_stream_level, "SmartStreamLevel")),
    jf_out(JF_ANY_INT(StreamInfoRecord, sub_support_smart_stream, "SubSupportSmartStream")),
    jf_out(JF_ANY_INT(StreamInfoRecord, sub_smart_stream, "SubSmartStream")),
    jf_out(JF_ANY_INT(StreamInfoRecord, sub_smart_stream_level, "SubSmartStreamLevel")),
};
// One stream after "curRes" and "res".
const JsonField kSideFields[] = {
    jf_out(JF_ANY_INT(StreamInfoSide, framerate_max, "framerateMax")),
    jf_out(JF_ANY_INT(StreamInfoSide, framerate_min, "framerateMin")),
    jf_out(JF_ANY_INT(StreamInfoSide, bitrate_max, "bitrateMax")),
    jf_out(JF_ANY_INT(StreamInfoSide, bitrate_min, "bitrateMin")),
    jf_out(JF_ANY_INT(StreamInfoSide, framerate, "framerate")),
    jf_out(JF_ANY_INT(StreamInfoSide, bitrate, "bitrate")),
    jf_out(JF_ANY_INT(StreamInfoSide, iframe_interval, "iframeinterval")),
    jf_out(JF_ANY_INT(StreamInfoSide, bitrate_ctrl, "bitrateCtrl")),
};

// One stream: the offered resolutions up to the first with a zero, the
// index of the current one (the last that matches, 0 when none), the rest.
json_object *stream_side(const StreamInfoSide &s)
{
    json_object *res = json_object_new_array();
    int32_t cur = 0;
    for (int i = 0; i < CAM_STREAM_RESOLUTIONS; i++) {
        const StreamResolution &r = s.res[i];
        if (r.width == 0 || r.height == 0)
            break;
        if (r.width == s.cur_width && r.height == s.cur_height)
            cur = i;
        char name[32];
        snprintf(name, sizeof name, "%d*%d", static_cast<int>(r.width), static_cast<int>(r.height));
        json_object *o = json_object_new_object();
        cgi_json_add_int(o, "width", r.width);
        cgi_json_add_int(o, "height", r.height);
        json_object_object_add(o, "name", json_object_new_string(name));
        json_object_array_add(res, o);
    }
    json_object *side = json_object_new_object();
    cgi_json_add_int(side, "curRes", cur);
    json_object_object_add(side, "res", res);
    cgi_fields_answer(side, kSideFields, &s);
    return side;
}

// The stored records of the channel a stream record names; false when the
// store could not be read. A channel id outside the channels (a confused
// reply) has no stored records: its fields answer as zero.
bool stored_channel(int32_t chn, OsdRecord *osd, CameraRecord *cam, IpcModelRecord *model)
{
    memset(osd, 0, sizeof *osd);
    memset(cam, 0, sizeof *cam);
    memset(model, 0, sizeof *model);
    if (chn < 0 || chn >= QXDB_MAX_CHANNELS)
        return true;
    if (read_osd(CONFIG_DB_PATH, osd, chn) != 0 || read_camera(CONFIG_DB_PATH, cam, chn) != 0)
        return false;
    // A model id the store has no room for is an unknown model: protocol 0.
    if (cam->model < 0 || cam->model >= QXDB_MAX_IPC_MODELS)
        return true;
    return read_ipc_model(CONFIG_DB_PATH, model, cam->model) == 0;
}

// ---- setting ("/2010", "/2030") ---------------------------------------------

// The sub stream's members, alike on both pages (but for the rate control,
// whose key differs); a missing one reads as 0.
const JsonField kSubStreamFields[] = {
    jf_form(JF_ANY_INT(StreamSetRecord, sub_video_type, "subVideoType")),
    jf_form(JF_ANY_INT(StreamSetRecord, sub_res_width, "subResWidth")),
    jf_form(JF_ANY_INT(StreamSetRecord, sub_res_height, "subResHeight")),
    jf_form(JF_ANY_INT(StreamSetRecord, sub_framerate, "subFramerate")),
    jf_form(JF_ANY_INT(StreamSetRecord, sub_bitrate, "subBitrate")),
    jf_form(JF_ANY_INT(StreamSetRecord, sub_iframe_interval, "subIframeInterval")),
    jf_form(JF_ANY_INT(StreamSetRecord, sub_smart_stream, "SubSmartStream")),
    jf_form(JF_ANY_INT(StreamSetRecord, sub_smart_stream_level, "SubSmartStreamLevel")),
};

// "/2010": one channel; the members the page must send are required, the
// rest of the form reads as 0 when missing.
const JsonField kSetFields[] = {
    jf_form(JF_ANY_INT(StreamSetRecord, video_type_enable, "videoTypeEnable")),
    jf_required(JF_ANY_INT(StreamSetRecord, sub_enable, "subEnable")),
    jf_form(JF_ANY_INT(StreamSetRecord, fisheye_type, "fisheyeType")),
    jf_form(JF_ANY_INT(StreamSetRecord, main_video_type, "mainVideoType")),
    jf_required(jf_conv(JF_INT(StreamSetRecord, main_res_width, "mainResWidth", 0, INT32_MAX), JF_CONV_WHOLE)),
    jf_required(jf_conv(JF_INT(StreamSetRecord, main_res_height, "mainResHeight", 0, INT32_MAX), JF_CONV_WHOLE)),
    jf_required(jf_conv(JF_INT(StreamSetRecord, main_framerate, "mainFramerate", 0, INT32_MAX), JF_CONV_WHOLE)),
    jf_required(jf_conv(JF_INT(StreamSetRecord, main_bitrate, "mainBitrate", 0, INT32_MAX), JF_CONV_WHOLE)),
    jf_form(JF_ANY_INT(StreamSetRecord, main_iframe_interval, "IframeInterval")),
    jf_form(JF_ANY_INT(StreamSetRecord, main_bitrate_ctrl, "bitrateControl")),
    jf_form(JF_ANY_INT(StreamSetRecord, smart_stream, "SmartStream")),
    jf_form(JF_ANY_INT(StreamSetRecord, smart_stream_level, "SmartStreamLevel")),
    jf_form(JF_ANY_INT(StreamSetRecord, record_type, "recordtype")),
    jf_form(JF_ANY_INT(StreamSetRecord, et_framerate, "etframerate")),
    jf_form(JF_ANY_INT(StreamSetRecord, et_iframe_interval, "etIframeinterval")),
    jf_form(JF_ANY_INT(StreamSetRecord, et_bitrate, "etbitrate")),
    jf_form(JF_ANY_INT(StreamSetRecord, sub_bitrate_ctrl, "SubBitrateControl")),
};

// "/2030": several channels, nothing required; its rate-control keys differ
// from the single page's.
const JsonField kBatchFields[] = {
    jf_form(JF_ANY_INT(StreamSetRecord, transmit_protocol, "transmitProtocol")),
    jf_form(JF_ANY_INT(StreamSetRecord, sync_time, "syncTime")),
    jf_form(JF_ANY_INT(StreamSetRecord, sub_enable, "subEnable")),
    jf_form(JF_ANY_INT(StreamSetRecord, main_video_type, "mainVideoType")),
    jf_form(JF_ANY_INT(StreamSetRecord, main_res_width, "mainResWidth")),
    jf_form(JF_ANY_INT(StreamSetRecord, main_res_height, "mainResHeight")),
    jf_form(JF_ANY_INT(StreamSetRecord, main_framerate, "mainFramerate")),
    jf_form(JF_ANY_INT(StreamSetRecord, main_bitrate, "mainBitrate")),
    jf_form(JF_ANY_INT(StreamSetRecord, main_iframe_interval, "IframeInterval")),
    jf_form(JF_ANY_INT(StreamSetRecord, main_bitrate_ctrl, "mainBitrateControl")),
    jf_form(JF_ANY_INT(StreamSetRecord, smart_stream, "SmartStream")),
    jf_form(JF_ANY_INT(StreamSetRecord, smart_stream_level, "SmartStreamLevel")),
    jf_form(JF_ANY_INT(StreamSetRecord, sub_bitrate_ctrl, "subBitrateControl")),
};

// A stream set record with no channel chosen and the fields neither page
// sets marked -1.
void blank_stream_set(StreamSetRecord *rec)
{
    memset(rec, 0, sizeof *rec);
    memset(rec->channels, '0', QXDB_MAX_CHANNELS);
    rec->transmit_protocol = -1;
    rec->sync_time = -1;
    rec->reserved76 = -1;
    for (int32_t &w : rec->reserved188)
        w = -1;
}

// ---- event stream ("/2060", "/2061") ----------------------------------------

const JsonField kEventFields[] = {
    jf_out(JF_ANY_INT(EventStreamRecord, chnid, "chnid")),
    jf_form(JF_ANY_INT(EventStreamRecord, enable, "enable")),
    jf_form(JF_ANY_INT(EventStreamRecord, framerate, "framerate")),
    jf_form(JF_ANY_INT(EventStreamRecord, bitrate, "bitrate")),
    jf_form(JF_ANY_INT(EventStreamRecord, iframe_interval, "iframeinterval")),
};

// "chnid" of an event stream page, 0 to 63; -1 when the request has none.
int32_t event_channel(json_object *obj)
{
    int32_t chn;
    if (!obj || camera_json_int(obj, "chnid", &chn) < 0 || chn < 0 || chn >= QXDB_MAX_CHANNELS)
        return -1;
    return chn;
}

} // namespace

void on_get_camera_stream(const char *req)
{
    int32_t chn;
    if (camera_request_chnid(req, kStreamMaxChannel, &chn) < 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    cgi_query(on_camera_ipc_callback, CAM_REQ_STREAM_GET, &chn, sizeof chn, CGI_JSON);
}

void on_get_camera_stream_cb(int count, const void *payload)
{
    // A reply without its record is no reply: the handler answers the error.
    StreamInfoRecord s;
    if (!cgi_reply_record(count, payload, &s))
        return;
    json_object *o = json_object_new_object();
    if (s.state_code != 0) {
        // The camera could not be asked: its state code says why.
        cgi_json_add_int(o, "stateCode", s.state_code);
        cgi_writeback_json(o);
        return;
    }
    OsdRecord osd;
    CameraRecord cam;
    IpcModelRecord model;
    if (!stored_channel(s.id, &osd, &cam, &model)) {
        // Zeros from a store that failed would pass for the channel's settings.
        json_object_put(o);
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    cgi_fields_answer(o, kInfoHead, &s);
    cgi_fields_answer(o, kInfoName, &osd);
    cgi_fields_answer(o, kInfoSwitches, &s);
    cgi_fields_answer(o, kInfoSync, &cam);
    cgi_fields_answer(o, kInfoProtocol, &model);
    cgi_fields_answer(o, kInfoCamera, &cam);
    cgi_fields_answer(o, kInfoSmart, &s);
    json_object_object_add(o, "main", stream_side(s.main));
    json_object_object_add(o, "sub", stream_side(s.sub));
    cgi_writeback_json(o);
}

void on_set_camera_stream(const char *req)
{
    CgiJsonRequest rq(req);
    int32_t id, audio;
    StreamSetRecord rec;
    blank_stream_set(&rec);
    if (!rq.obj || !cgi_json_key(rq.obj, "id", 0, QXDB_MAX_CHANNELS - 1, &id) ||
        !cgi_json_key(rq.obj, "audioEnable", 0, 1, &audio) || cgi_fields_apply(rq.obj, kSetFields, &rec) < 0)
        return;
    cgi_fields_apply(rq.obj, kSubStreamFields, &rec);
    rec.channels[id] = '1';
    cgi_query(on_camera_ipc_callback, CAM_REQ_STREAM_SET, &rec, sizeof rec, CGI_TEXT);
}

void on_set_camera_stream_batch(const char *req)
{
    CgiJsonRequest rq(req);
    if (!rq.obj)
        return;
    StreamSetRecord rec;
    blank_stream_set(&rec);
    cgi_fields_apply(rq.obj, kBatchFields, &rec);
    cgi_fields_apply(rq.obj, kSubStreamFields, &rec);
    rec.video_type_enable = 1;
    rec.record_type = -1;
    rec.et_framerate = -1;
    rec.et_iframe_interval = -1;
    rec.et_bitrate = -1;
    // Element i of "chans" stands for channel i; a missing element leaves its channel out.
    if (json_object *chans = cgi_json_member(rq.obj, "chans", json_type_array)) {
        size_t n = codec::bounded_length(chans, QXDB_MAX_CHANNELS);
        for (size_t i = 0; i < n; i++) {
            json_object *v = json_object_array_get_idx(chans, i);
            if (v && json_object_get_int(v) != 0)
                rec.channels[i] = '1';
        }
    }
    cgi_query(on_camera_ipc_callback, CAM_REQ_STREAM_SET, &rec, sizeof rec, CGI_JSON);
}

void on_set_camera_stream_cb(int count, const void *payload)
{
    StreamSetResult result;
    if (!cgi_reply_record(count, payload, &result))
        return;
    char res[QXDB_MAX_CHANNELS + 1];
    for (int i = 0; i < QXDB_MAX_CHANNELS; i++)
        res[i] = (result.mask >> i) & 1u ? '1' : '0';
    res[QXDB_MAX_CHANNELS] = '\0';
    cgi_writeback_member("res", json_object_new_string(res));
}

void on_cgi_get_ipc_event_stream(const char *req)
{
    CgiJsonRequest rq(req);
    int32_t chn = event_channel(rq.obj);
    if (chn < 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    int32_t payload[2] = {chn, camera_json_int_or0(rq.obj, "fisheyeType")};
    cgi_query(on_camera_ipc_callback, CAM_REQ_EVENT_STREAM_GET, payload, sizeof payload, CGI_JSON);
}

void on_get_ipc_event_stream_cb(int count, const void *payload)
{
    cgi_fields_reply(count, payload, JF_ROWS(kEventFields), sizeof(EventStreamRecord), CGI_JSON);
}

void on_cgi_set_ipc_event_stream(const char *req)
{
    CgiJsonRequest rq(req);
    int32_t chn = event_channel(rq.obj);
    if (chn < 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    EventStreamRecord rec;
    memset(&rec, 0, sizeof rec);
    rec.chnid = chn;
    cgi_fields_apply(rq.obj, kEventFields, &rec);
    cgi_query(on_camera_ipc_callback, CAM_REQ_EVENT_STREAM_SET, &rec, sizeof rec, CGI_JSON);
}

void on_set_ipc_event_stream_cb(int count, const void *payload)
{
    int32_t result;
    if (!cgi_reply_status(count, payload, &result)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    cgi_writeback_int("res", result);
}
