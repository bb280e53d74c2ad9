// Image enhancement and image display of a channel's camera: the values
// live in the camera; the core daemon reads and sets them.
#include <cstring>

#include "camera/camera.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// Both directions in one table: the camera reports a few values it does
// not take ("dismode", "exposurectrl", "sdkversion"), takes the model type
// it does not report, and names the autofocus level differently each way.
// Reported in row order.
const JsonField kEnhanceFields[] = {
    JF_ANY_INT(ImageEnhanceBlock, smartir, "smartir"),
    JF_ANY_INT(ImageEnhanceBlock, whiteblance, "whiteblance"),
    JF_ANY_INT(ImageEnhanceBlock, focusmode, "focusmode"),
    JF_ANY_INT(ImageEnhanceBlock, antiblurry, "antiblurry"),
    JF_ANY_INT(ImageEnhanceBlock, wdrenable, "wdrenable"),
    JF_ANY_INT(ImageEnhanceBlock, wdrlevel, "wdrlevel"),
    JF_ANY_INT(ImageEnhanceBlock, wdrstarthour, "wdrstarthour"),
    JF_ANY_INT(ImageEnhanceBlock, wdrstartminute, "wdrstartminute"),
    JF_ANY_INT(ImageEnhanceBlock, wdrstophour, "wdrstophour"),
    JF_ANY_INT(ImageEnhanceBlock, wdrstopminute, "wdrstopminute"),
    JF_ANY_INT(ImageEnhanceBlock, regiontype, "regiontype"),
    JF_ANY_INT(ImageEnhanceBlock, hlcmode, "hlcmode"),
    JF_ANY_INT(ImageEnhanceBlock, exclude, "exclude"),
    JF_ANY_INT(ImageEnhanceBlock, exposemode, "exposemode"),
    JF_TEXT(ImageEnhanceBlock, exposeregion, "exposeregion"),
    jf_in(JF_ANY_INT(ImageEnhanceBlock, model_type, "modelType")),
    JF_ANY_INT(ImageEnhanceBlock, imageschemode, "imageschemode"),
    JF_ANY_INT(ImageEnhanceBlock, hlcday, "hlcday"),
    JF_ANY_INT(ImageEnhanceBlock, hlcnight, "hlcnight"),
    JF_ANY_INT(ImageEnhanceBlock, redgain, "redgain"),
    JF_ANY_INT(ImageEnhanceBlock, bluegain, "bluegain"),
    JF_ANY_INT(ImageEnhanceBlock, defogmode, "defogmode"),
    JF_ANY_INT(ImageEnhanceBlock, defoglevel, "defoglevel"),
    jf_out(JF_ANY_INT(ImageEnhanceBlock, dismode, "dismode")),
    JF_ANY_INT(ImageEnhanceBlock, exposetime, "exposetime"),
    JF_ANY_INT(ImageEnhanceBlock, exposegain, "exposegain"),
    jf_out(JF_ANY_INT(ImageEnhanceBlock, aflevel, "wdraflevel")),
    jf_in(JF_ANY_INT(ImageEnhanceBlock, aflevel, "aflevel")),
    jf_out(JF_ANY_INT(ImageEnhanceBlock, exposurectrl, "exposurectrl")),
    JF_ANY_INT(ImageEnhanceBlock, hlclevel, "hlclevel"),
    JF_ANY_INT(ImageEnhanceBlock, enblur, "enblur"),
    JF_ANY_INT(ImageEnhanceBlock, deblur, "deblur"),
    jf_out(JF_TEXT(ImageEnhanceBlock, sdkversion, "sdkversion")),
    JF_ANY_INT(ImageEnhanceBlock, lens_type, "lensType"),
    JF_ANY_INT(ImageEnhanceBlock, reduce_video_stuttering, "reduceVideoStuttering"),
};

// The display page: "id" is checked by the handler; the white-light
// strength is reported under one name and set under another.
const JsonField kDisplayFields[] = {
    jf_out(JF_ANY_INT(ImageDisplayRecord, id, "id")),
    JF_ANY_INT(ImageDisplayRecord, colorkiller, "colorkiller"),
    JF_ANY_INT(ImageDisplayRecord, modestarthour, "modestarthour"),
    JF_ANY_INT(ImageDisplayRecord, modestartminute, "modestartminute"),
    JF_ANY_INT(ImageDisplayRecord, modestophour, "modestophour"),
    JF_ANY_INT(ImageDisplayRecord, modestopminute, "modestopminute"),
    JF_ANY_INT(ImageDisplayRecord, exposurectrl, "exposurectrl"),
    JF_ANY_INT(ImageDisplayRecord, lighttype, "lighttype"),
    JF_ANY_INT(ImageDisplayRecord, mirctrl, "mirctrl"),
    JF_ANY_INT(ImageDisplayRecord, localdisplay, "localdisplay"),
    JF_ANY_INT(ImageDisplayRecord, ircutaddaytonight, "ircutaddaytonight"),
    JF_ANY_INT(ImageDisplayRecord, ircutadnighttoday, "ircutadnighttoday"),
    JF_ANY_INT(ImageDisplayRecord, corridormode, "corridormode"),
    JF_ANY_INT(ImageDisplayRecord, imagerotation, "imagerotation"),
    jf_in(JF_ANY_INT(ImageDisplayRecord, save_corridor, "saveCorridor")),
    JF_ANY_INT(ImageDisplayRecord, smart_ir_type, "smartIRType"),
    JF_ANY_INT(ImageDisplayRecord, near_ir_level, "nearIRLevel"),
    JF_ANY_INT(ImageDisplayRecord, far_ir_level, "farIRLevel"),
    JF_ANY_INT(ImageDisplayRecord, mid_ir_level, "midIRLevel"),
    JF_ANY_INT(ImageDisplayRecord, lencorrect, "lencorrect"),
    jf_out(JF_ANY_INT(ImageDisplayRecord, smart_ir_math, "smartIrMath")),
    jf_out(JF_ANY_INT(ImageDisplayRecord, smart_ir_limit, "smartIrLimit")),
    jf_out(JF_TEXT(ImageDisplayRecord, chipninterface, "chipninterface")),
    jf_out(JF_ANY_INT(ImageDisplayRecord, near_smartir_value, "nearSmartirValue")),
    jf_out(JF_ANY_INT(ImageDisplayRecord, far_smartir_value, "farSmartirValue")),
    jf_out(JF_ANY_INT(ImageDisplayRecord, mid_smartir_value, "midSmartirValue")),
    jf_out(JF_ANY_INT(ImageDisplayRecord, len_correct_type, "lenCorrectType")),
    JF_ANY_INT(ImageDisplayRecord, fovadjust, "fovadjust"),
    jf_out(JF_TEXT(ImageDisplayRecord, sensortype, "sensortype")),
    jf_out(JF_TEXT(ImageDisplayRecord, productmodel, "productmodel")),
    jf_out(JF_TEXT(ImageDisplayRecord, softversion, "softversion")),
    JF_ANY_INT(ImageDisplayRecord, smokeddomecover, "smokeddomecover"),
    jf_out(JF_ANY_INT(ImageDisplayRecord, white_strength, "smartwhitestrength")),
    jf_in(JF_ANY_INT(ImageDisplayRecord, white_strength, "whiteLedLevel")),
    JF_ANY_INT(ImageDisplayRecord, dn_refocus, "dnRefocus"),
    jf_out(JF_TEXT(ImageDisplayRecord, sdkversion, "sdkversion")),
    jf_out(JF_ANY_INT(ImageDisplayRecord, structuretype, "structuretype")),
    JF_ANY_INT(ImageDisplayRecord, keep_correct_aspect_ratio, "keepCorrectAspectRatio"),
    JF_ANY_INT(ImageDisplayRecord, day_night_sens, "dayNightSens"),
    JF_ANY_INT(ImageDisplayRecord, night_day_sens, "nightDaySens"),
    JF_ANY_INT(ImageDisplayRecord, zoom_limit, "zoomLimit"),
};

// "id" of a read page: nothing for a text that does not parse, the JSON
// error for a member that is no channel number; -1 then.
int32_t request_id(json_object *obj)
{
    int32_t id;
    // A null object means the request text did not parse. It returns -1 without writing any
    // answer, so the calling handler ends silently.
    if (!obj)
        return -1;
    // Accepts channels 0 to QXDB_MAX_CHANNELS - 1. A missing, non-integer or out-of-range id
    // writes the JSON error and returns -1, which is why every caller tests id >= 0 before going
    // on.
    if (!cgi_json_key(obj, "id", 0, QXDB_MAX_CHANNELS - 1, &id)) {
        cgi_error_to_webserver(CGI_JSON);
        return -1;
    }
    return id;
}

} // namespace

// Only asks the daemon, with the channel id as the whole payload. Nothing is written to the page
// here; the answer depends on the reply handled through on_camera_ipc_callback.
void on_get_image_enhancement(const char *req)
{
    CgiJsonRequest rq(req);
    int32_t id = request_id(rq.obj);
    if (id >= 0)
        cgi_query(on_camera_ipc_callback, CAM_REQ_ENHANCE_GET, &id, sizeof id, CGI_TEXT);
}

// When cgi_reply_record does not accept the payload, the function returns and writes nothing back.
void on_get_image_enhancement_cb(int count, const void *payload)
{
    ImageEnhanceReply r;
    if (!cgi_reply_record(count, payload, &r))
        return;
    // The answer starts with "id" taken from the reply's chnid, then the values in kEnhanceFields
    // row order. The jf_in rows for modelType and aflevel are left out, so the autofocus level
    // appears as "wdraflevel".
    json_object *o = json_object_new_object();
    cgi_json_add_int(o, "id", r.chnid);
    cgi_fields_answer(o, kEnhanceFields, &r.e);
    cgi_writeback_json(o);
}

// The page is told "OK" as soon as the record is handed to cgi_notify, without waiting for any
// reply. This means a camera that rejects the values still shows "OK". There is no "id" check
// here; the target channels come from the "channel" member instead.
void on_set_image_enhancement(const char *req)
{
    CgiJsonRequest rq(req);
    if (!rq.obj)
        return;
    ImageEnhanceSet rec;
    // Zeroed first, so any value the request lacks is sent as 0.
    memset(&rec, 0, sizeof rec);
    // The target channels come from the "channel" member into rec.channels. When the values are
    // applied, the jf_out rows (dismode, exposurectrl, sdkversion, wdraflevel) are not read, and
    // the autofocus level is taken from "aflevel".
    camera_channel_list(rq.obj, "channel", rec.channels);
    cgi_fields_apply(rq.obj, kEnhanceFields, &rec.e);
    cgi_notify(CAM_REQ_ENHANCE_SET, &rec, sizeof rec);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

// Works like the enhancement read: the id is the query payload, and the page's answer depends on
// the reply handled through on_camera_ipc_callback.
void on_get_image_display(const char *req)
{
    CgiJsonRequest rq(req);
    int32_t id = request_id(rq.obj);
    if (id >= 0)
        cgi_query(on_camera_ipc_callback, CAM_REQ_DISPLAY_GET, &id, sizeof id, CGI_TEXT);
}

void on_get_image_display_cb(int count, const void *payload)
{
    // The reply is mapped generically, with the payload read as an ImageDisplayRecord and answered
    // through kDisplayFields. The jf_in rows (saveCorridor, whiteLedLevel) are skipped, so
    // white_strength is reported as "smartwhitestrength".
    cgi_fields_reply(count, payload, JF_ROWS(kDisplayFields), sizeof(ImageDisplayRecord), CGI_NO_ANSWER);
}

// Unlike the enhancement set, this one goes as a query, so the page's answer depends on the
// daemon's reply rather than a fixed "OK". A request without a valid "id" sends nothing.
void on_set_image_display(const char *req)
{
    CgiJsonRequest rq(req);
    int32_t id = request_id(rq.obj);
    if (id < 0)
        return;
    ImageDisplayRecord rec;
    memset(&rec, 0, sizeof rec);
    // The fields are applied before rec.id is assigned, and the "id" row is jf_out, so the channel
    // always comes from request_id's checked value. For example, "id": 5 sends rec.id 5 whatever
    // else the request holds.
    cgi_fields_apply(rq.obj, kDisplayFields, &rec);
    rec.id = id;
    cgi_query(on_camera_ipc_callback, CAM_REQ_DISPLAY_SET, &rec, sizeof rec, CGI_TEXT);
}

void on_set_image_display_cb(int count, const void *payload)
{
    // Turns the daemon's status in the reply into the plain text "OK" or "ERROR" for the page.
    cgi_answer_status_text(count, payload, "OK", "ERROR");
}
