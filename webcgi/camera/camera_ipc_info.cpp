// Camera pages of one channel passed through the core daemon: auto
// tracking, PTZ support, camera type, watermark, licence-plate night mode,
// audio, system capabilities, custom parameters and the camera-side
// detection. Each checks the channel, asks and answers the reply as JSON.
#include <cstring>

#include "camera/camera.h"
#include "web_utils/common_replies.h"
#include "web_utils/codec_util.h"
#include "web_utils/event_codecs.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/query_route.h"
#include "web_utils/response.h"
#include "web_utils/schedule_codec.h"
#include "web_utils/set_route.h"

namespace {

// "chnid" of a page of this family; the error answer of the given type
// (the JSON error for a text that does not parse) and -1 when it is no
// channel number.
int32_t page_channel(json_object *obj, int range_error = CGI_JSON)
{
    // Both failures answer the error here and return -1, so callers only test for a negative value
    // and return without answering again; any other result lies in 0 to QXDB_MAX_CHANNELS - 1.
    int32_t chn;
    // An unparsed request always gets the JSON error, whatever range_error is. A bad "chnid" in a
    // parsed request gets range_error instead, which is how the custom-parameter page answers in
    // text.
    if (!obj) {
        cgi_error_to_webserver(CGI_JSON);
        return -1;
    }
    if (!cgi_json_key(obj, "chnid", 0, QXDB_MAX_CHANNELS - 1, &chn)) {
        cgi_error_to_webserver(range_error);
        return -1;
    }
    return chn;
}

// The pages that send the channel id alone.
void ask_channel(const char *req, int32_t code)
{
    // Every page routed here shares the key "chnid", the reply route on_camera_ipc_callback and
    // the JSON answer types, so the request code is the only thing that differs between them.
    cgi_ask_channel(req, on_camera_ipc_callback, {"chnid", code, CGI_JSON, CGI_JSON});
}

// The table works both ways: cgi_fields_answer writes a reply record to JSON and cgi_fields_apply
// reads a set request into one. "chnid" is wrapped in jf_out, and the setter writes chnid before
// applying the table, so the page's own "chnid" member does not replace the checked channel.
const JsonField kTrackingFields[] = {
    jf_out(JF_ANY_INT(AutoTrackingRecord, chnid, "chnid")),
    JF_ANY_INT(AutoTrackingRecord, enable, "enable"),
    JF_ANY_INT(AutoTrackingRecord, show, "show"),
    JF_ANY_INT(AutoTrackingRecord, sensitivity, "sensitivity"),
    JF_ANY_INT(AutoTrackingRecord, time, "time"),
    JF_ANY_INT(AutoTrackingRecord, manual_tracking, "manual_tracking"),
    JF_ANY_INT(AutoTrackingRecord, zoom_mode, "zoom_mode"),
    JF_ANY_INT(AutoTrackingRecord, zoom_number, "zoom_number"),
    JF_TEXT(AutoTrackingRecord, area, "area"),
    JF_ANY_INT(AutoTrackingRecord, human_vehicle_support, "humanVehicleSupport"),
    JF_ANY_INT(AutoTrackingRecord, tracking_object, "trackingObject"),
    // Reported from its low byte by the reply function.
    jf_in(JF_ANY_INT(AutoTrackingRecord, report_motion, "reportMotion")),
};

// This table also marks chnid with jf_out, because on_cgi_set_watermark fills chnid from
// page_channel before the table is applied.
const JsonField kWatermarkFields[] = {
    jf_out(JF_ANY_INT(WatermarkRecord, chnid, "chnid")),
    JF_ANY_INT(WatermarkRecord, enable, "enable"),
    JF_TEXT(WatermarkRecord, watermark, "watermark"),
};

// No member here is wrapped in jf_out, so cgi_fields_apply also takes "chnid" from the request.
// The audio setter depends on this: it builds its mask from rec.config.chnid and never calls
// page_channel.
const JsonField kAudioConfigFields[] = {
    JF_ANY_INT(AudioConfig, chnid, "chnid"),
    JF_ANY_INT(AudioConfig, audio_enable, "audioEnable"),
    JF_ANY_INT(AudioConfig, audio_mode, "audioMode"),
    JF_ANY_INT(AudioConfig, denoise, "denoise"),
    JF_ANY_INT(AudioConfig, encoding, "encoding"),
    JF_ANY_INT(AudioConfig, sample_rate, "sampleRate"),
    JF_ANY_INT(AudioConfig, input_gain, "inputGain"),
    JF_ANY_INT(AudioConfig, input_mode, "inputMode"),
    JF_ANY_INT(AudioConfig, audio_gain_control, "audioGainControl"),
    JF_ANY_INT(AudioConfig, output_volume, "outputVolume"),
    JF_ANY_INT(AudioConfig, audio_bitrate, "audioBitrate"),
};

// Only the capability reply uses this table, through cgi_fields_reply; no route here sets these
// values.
const JsonField kSystemInfoFields[] = {
    JF_ANY_INT(IpcSystemInfoReply, res, "res"),
    JF_ANY_INT(IpcSystemInfoReply, audio_support, "audioSupport"),
    JF_ANY_INT(IpcSystemInfoReply, audio_support_mode, "audioSupportMode"),
    JF_ANY_INT(IpcSystemInfoReply, audio_line_input_support, "audioLineInputSupport"),
    JF_ANY_INT(IpcSystemInfoReply, system_speaker_support, "systemSpeakerSupport"),
    JF_ANY_INT(IpcSystemInfoReply, system_manual_speed_support, "systemManualSpeedSupport"),
};

// The detection schedule is not in this table. It travels separately under "effective", through
// the _ipc schedule helpers in both directions.
const JsonField kDetectionFields[] = {
    jf_out(JF_ANY_INT(CameraDetectionRecord, chnid, "chnid")),
    JF_ANY_INT(CameraDetectionRecord, enable, "enable"),
    JF_ANY_INT(CameraDetectionRecord, sensitivity, "sensitivity"),
    JF_ANY_INT(CameraDetectionRecord, minsize, "minsize"),
    JF_ANY_INT(CameraDetectionRecord, mintime, "mintime"),
    JF_ANY_INT(CameraDetectionRecord, adaptability, "adaptability"),
    JF_TEXT(CameraDetectionRecord, map_mask, "map_mask"),
};

} // namespace

// ---- auto tracking ("/2054", "/2055") -----------------------------------------

void on_cgi_get_auto_tracking_status(const char *req)
{
    // The reply comes back through on_camera_ipc_callback and is answered by
    // on_get_auto_tracking_cb.
    ask_channel(req, CAM_REQ_AUTO_TRACK_GET);
}

void on_get_auto_tracking_cb(int count, const void *payload)
{
    // A missing or empty reply still answers the JSON error, so the page always gets a response.
    if (count < 1 || !payload) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    AutoTrackingRecord t;
    // memcpy reads the payload byte by byte into a local record, so the reply buffer does not need
    // the alignment of AutoTrackingRecord.
    memcpy(&t, payload, sizeof t);
    json_object *o = json_object_new_object();
    cgi_fields_answer(o, kTrackingFields, &t);
    // Only the low byte of report_motion is reported. For example, a stored 0x0101 is answered as
    // 1.
    cgi_json_add_int(o, "reportMotion", t.report_motion & 0xff);
    // The schedule is nested as an object built by get_schedule_json_object, the reverse of
    // get_schedule_by_json in the setter.
    json_object_object_add(o, "schedule", get_schedule_json_object(&t.schedule));
    cgi_writeback_json(o);
}

void on_cgi_set_auto_tracking_status(const char *req)
{
    CgiJsonRequest rq(req);
    // A negative channel means page_channel has already answered the error.
    int32_t chn = page_channel(rq.obj);
    if (chn < 0)
        return;
    AutoTrackingSet rec;
    // The record is cleared first, so anything the code below does not write reaches the daemon as
    // zero.
    memset(&rec, 0, sizeof rec);
    // The page's checked channel goes to camera_channels_mask together with the "channels" member,
    // to build the mask of cameras the change applies to.
    rec.mask = camera_channels_mask(rq.obj, "channels", chn);
    rec.t.chnid = chn;
    cgi_fields_apply(rq.obj, kTrackingFields, &rec.t);
    // A schedule that cannot be read is sent empty.
    get_schedule_by_json(rq.obj, "schedule", &rec.t.schedule);
    // No answer is written here: the daemon's reply to the set request comes back through
    // on_camera_ipc_callback.
    cgi_query(on_camera_ipc_callback, CAM_REQ_AUTO_TRACK_SET, &rec, sizeof rec, CGI_JSON);
}

// ---- PTZ support, camera type ("/2056", "/2057") ------------------------------

void on_cgi_get_ptz_support(const char *req)
{
    ask_channel(req, CAM_REQ_PTZ_SUPPORT);
}

// The reply to this request is answered by on_get_ipc_type_cb as a single channel_model_object.
void on_cgi_get_ipc_type(const char *req)
{
    ask_channel(req, CAM_REQ_IPC_TYPE);
}

// ---- watermark ("/2058", "/2059") ---------------------------------------------

void on_cgi_get_watermark(const char *req)
{
    ask_channel(req, CAM_REQ_WATERMARK_GET);
}

void on_get_watermark_cb(int count, const void *payload)
{
    // The reply record, sizeof(WatermarkRecord) bytes, is turned into JSON through
    // kWatermarkFields, with CGI_JSON as the answer type.
    cgi_fields_reply(count, payload, JF_ROWS(kWatermarkFields), sizeof(WatermarkRecord), CGI_JSON);
}

void on_cgi_set_watermark(const char *req)
{
    CgiJsonRequest rq(req);
    int32_t chn = page_channel(rq.obj);
    if (chn < 0)
        return;
    WatermarkSet rec;
    memset(&rec, 0, sizeof rec);
    rec.w.chnid = chn;
    cgi_fields_apply(rq.obj, kWatermarkFields, &rec.w);
    // "copy" is optional. Its text is cut to rec.channels, and when it is absent the field stays
    // all zero from the memset.
    if (json_object *copy = cgi_json_member(rq.obj, "copy", json_type_string))
        copy_text(rec.channels, json_object_get_string(copy));
    // The page's own camera is always included; a shorter copy text is
    // filled with "0" up to it, so that the text reaches its position.
    for (int32_t i = 0; i < chn; i++)
        if (rec.channels[i] == '\0')
            rec.channels[i] = '0';
    // Example: chn 3 with copy "1" gives "1" followed by two NULs; the loop turns those into
    // "100", and this line then makes "1001". Characters of a longer copy text past chn are kept.
    rec.channels[chn] = '1';
    cgi_query(on_camera_ipc_callback, CAM_REQ_WATERMARK_SET, &rec, sizeof rec, CGI_JSON);
}

// ---- licence-plate night mode ("/2062") ---------------------------------------

void on_cgi_get_ipc_lpr_night_mode(const char *req)
{
    ask_channel(req, CAM_REQ_LPR_NIGHT_GET);
}

// Both rows are answer-only, because this file has no LPR night-mode setter.
const JsonField kLprNightModeAnswer[] = {
    jf_out(JF_ANY_INT(LprNightModeRecord, chnid, "chnid")),
    jf_out(JF_ANY_INT(LprNightModeRecord, night_mode, "nightMode")),
};

void on_get_lpr_night_mode_cb(int count, const void *payload)
{
    cgi_fields_reply(count, payload, JF_ROWS(kLprNightModeAnswer), sizeof(LprNightModeRecord), CGI_JSON);
}

// ---- audio ("/2063", "/2064") -------------------------------------------------

void on_cgi_get_ipc_audio_info(const char *req)
{
    ask_channel(req, CAM_REQ_AUDIO_GET);
}

void on_get_ipc_audio_info_cb(int count, const void *payload)
{
    // As with tracking, a missing reply answers the JSON error rather than leaving the page
    // unanswered.
    if (count < 1 || !payload) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    AudioInfoReply a;
    memcpy(&a, payload, sizeof a);
    json_object *o = json_object_new_object();
    // The answer nests in this order: four top-level support values, the "config" object from
    // kAudioConfigFields, then the "options" tree.
    cgi_json_add_int(o, "res", a.res);
    cgi_json_add_int(o, "support", a.support);
    cgi_json_add_int(o, "supportMode", a.support_mode);
    cgi_json_add_int(o, "supportInputMode", a.support_input_mode);
    json_object *config = json_object_new_object();
    cgi_fields_answer(config, kAudioConfigFields, &a.config);
    json_object_object_add(o, "config", config);
    json_object *options = json_object_new_array();
    // Each level's count comes from the reply and goes to cgi_count_within with its array size,
    // which gives the loop bound. The tree is three levels deep: an encode option holds
    // sampleRateInfo, and each rate holds bitrateInfo.
    for (int i = 0; i < cgi_count_within(a.option_count, CAM_AUDIO_OPTIONS); i++) {
        const AudioOption &opt = a.options[i];
        json_object *rates = json_object_new_array();
        for (int r = 0; r < cgi_count_within(opt.rate_count, CAM_AUDIO_RATES); r++) {
            const AudioSampleRate &rate = opt.rates[r];
            json_object *bitrates = json_object_new_array();
            for (int b = 0; b < cgi_count_within(rate.bitrate_count, CAM_AUDIO_BITRATES); b++)
                json_object_array_add(bitrates, json_object_new_int(rate.bitrates[b]));
            // The bitrate array is built before its rate object and then added to it, so every
            // rate object owns exactly one bitrateInfo array.
            json_object *ro = json_object_new_object();
            cgi_json_add_int(ro, "sampleRateValue", rate.value);
            json_object_object_add(ro, "bitrateInfo", bitrates);
            json_object_array_add(rates, ro);
        }
        json_object *oo = json_object_new_object();
        cgi_json_add_int(oo, "encodeValue", opt.encode);
        json_object_object_add(oo, "sampleRateInfo", rates);
        json_object_array_add(options, oo);
    }
    json_object_object_add(o, "options", options);
    cgi_writeback_json(o);
}

void on_cgi_set_ipc_audio_info(const char *req)
{
    CgiJsonRequest rq(req);
    if (!rq.obj)
        return;
    AudioSet rec;
    memset(&rec, 0, sizeof rec);
    // Because no row is answer-only, "chnid" and every other audio member come straight from the
    // request into the cleared configuration.
    cgi_fields_apply(rq.obj, kAudioConfigFields, &rec.config);
    // The configuration carries "chnid" as the page sent it; only a channel
    // 0-63 becomes a bit of the mask.
    rec.mask = camera_channels_mask(rq.obj, "channels", rec.config.chnid);
    cgi_query(on_camera_ipc_callback, CAM_REQ_AUDIO_SET, &rec, sizeof rec, CGI_JSON);
}

// The setter asked with CGI_JSON, but this callback answers plain text "OK" or "ERROR", depending
// on the reply's status.
void on_set_ipc_audio_info_cb(int count, const void *payload)
{
    cgi_answer_status_text(count, payload, "OK", "ERROR");
}

// ---- system capabilities, custom parameters ("/2065", "/2068") ---------------

void on_cgi_get_ipc_system_info(const char *req)
{
    ask_channel(req, CAM_REQ_SYSTEM_INFO);
}

void on_get_ipc_system_info_cb(int count, const void *payload)
{
    cgi_fields_reply(count, payload, JF_ROWS(kSystemInfoFields), sizeof(IpcSystemInfoReply), CGI_JSON);
}

void on_cgi_get_ipc_custom_param(const char *req)
{
    CgiJsonRequest rq(req);
    // A bad "chnid" is answered in text here, while an unparsed request still gets the JSON error
    // from page_channel.
    int32_t chn = page_channel(rq.obj, CGI_TEXT);
    if (chn < 0)
        return;
    CustomParamQuery q;
    memset(&q, 0, sizeof q);
    q.chnid = chn;
    // "url" is optional. When it is absent, q.url stays empty from the memset.
    if (json_object *url = cgi_json_member(rq.obj, "url", json_type_string))
        copy_text(q.url, json_object_get_string(url));
    cgi_query(on_camera_ipc_callback, CAM_REQ_CUSTOM_PARAM, &q, sizeof q, CGI_JSON);
}

// Every row is answer-only: this table only turns the custom-parameter reply into JSON.
const JsonField kIpcCustomParamAnswer[] = {
    jf_out(JF_ANY_INT(CustomParamReply, res, "res")),
    jf_out(JF_ANY_INT(CustomParamReply, chnid, "chnid")),
    jf_out(JF_TEXT(CustomParamReply, data, "data")),
};

void on_get_ipc_custom_param_cb(int count, const void *payload)
{
    cgi_fields_reply(count, payload, JF_ROWS(kIpcCustomParamAnswer), sizeof(CustomParamReply), CGI_JSON);
}

// ---- camera-side detection ("/2051", "/2052") ---------------------------------

void on_get_camera_detection(const char *req)
{
    ask_channel(req, CAM_REQ_DETECTION_GET);
}

void on_get_camera_detection_cb(int count, const void *payload)
{
    if (count < 1 || !payload) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    CameraDetectionRecord d;
    memcpy(&d, payload, sizeof d);
    json_object *o = json_object_new_object();
    cgi_fields_answer(o, kDetectionFields, &d);
    // The schedule is answered under "effective", through the _ipc form that
    // on_set_camera_detection also reads.
    json_object_object_add(o, "effective", get_schedule_json_object_ipc(&d.schedule));
    cgi_writeback_json(o);
}

void on_set_camera_detection(const char *req)
{
    CgiJsonRequest rq(req);
    int32_t chn = page_channel(rq.obj);
    if (chn < 0)
        return;
    CameraDetectionSet rec;
    memset(&rec, 0, sizeof rec);
    rec.d.chnid = chn;
    cgi_fields_apply(rq.obj, kDetectionFields, &rec.d);
    // A schedule that cannot be read is sent empty.
    get_schedule_by_json_ipc(rq.obj, "effective", &rec.d.schedule);
    // The page's own channel is always set in the mask, on top of the copy flags; 1ull keeps the
    // shift 64 bits wide. Example: chn 2 with copy flags 0b1 gives 0b101.
    rec.mask = get_copy_flag_by_json(rq.obj, "copyChn", "copyCnt") | (1ull << chn);
    cgi_query(on_camera_ipc_callback, CAM_REQ_DETECTION_SET, &rec, sizeof rec, CGI_JSON);
}
