// Fisheye cameras: mounting, display, correction and transfer modes, read
// and set through the core daemon for a bound channel or for a camera
// named by its address and login.
#include <cstring>

#include "OnVideo/event_pages.h"
#include "OnVideo/video.h"
#include "events/event_actions.h"
#include "web_utils/query_route.h"
#include "web_utils/common_replies.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// The camera's channel and result are answered, never taken from the page.
const JsonField kModeFields[] = {
    jf_out(JF_ANY_INT(FisheyeModeRecord, chnid, "chnid")),
    jf_out(JF_ANY_INT(FisheyeModeRecord, result, "result")),
    JF_ANY_INT(FisheyeModeRecord, fishmount, "fishmount"),
    JF_ANY_INT(FisheyeModeRecord, fishdisplay, "fishdisplay"),
    JF_ANY_INT(FisheyeModeRecord, fishcorrect, "fishcorrect"),
};

// Handles the fisheye pages, which send fixed records to the core daemon and answer its replies. A
// bound camera is reached by channel for its mount, display and correction modes. An unbound
// camera is reached by a login record for its transfer, install and display modes. The set
// handlers return without any answer call of their own when the body does not parse or a field
// fails. The reply functions build JSON from the payload in place.
const JsonField kLogin[] = {
    JF_TEXT(FisheyeLoginRecord, ddns, "ddns"),
    JF_TEXT(FisheyeLoginRecord, ipaddr, "ipaddr"),
    JF_TEXT(FisheyeLoginRecord, username, "username"),
    JF_TEXT(FisheyeLoginRecord, password, "password"),
    JF_ANY_INT(FisheyeLoginRecord, port, "port"),
};

// Set and answered alike.
const JsonField kModes[] = {
    JF_ANY_INT(FisheyeModes, transfer, "transfer"),
    JF_ANY_INT(FisheyeModes, install, "install"),
    JF_ANY_INT(FisheyeModes, display, "display"),
};

} // namespace

void on_get_fisheye_mode(const char *req)
{
    // Unlike the set page, this one reads the channel from the member "id".
    cgi_ask_channel(req, on_video_ipc_callback, {"id", REQ_FISHEYE_MODE_GET, CGI_NO_ANSWER, CGI_TEXT});
}

void on_cgi_set_fisheye_mode(const char *req)
{
    // Any failure below returns without calling an answer function here.
    CgiJsonRequest j(req);
    FisheyeModeRecord rec;
    memset(&rec, 0, sizeof rec);
    // The channel names the camera: only 0-63.
    if (!j.obj || !cgi_json_key(j.obj, "chnid", 0, EVENT_MAX_CHANNEL, &rec.chnid) ||
        cgi_fields_apply(j.obj, kModeFields, &rec) < 0)
        return;
    // The request always carries result 0; the page cannot set it.
    rec.result = 0;
    cgi_query(on_video_ipc_callback, REQ_FISHEYE_MODE_SET, &rec, sizeof rec, CGI_JSON);
}

void on_cgi_check_fisheye_info(const char *req)
{
    CgiJsonRequest j(req);
    FisheyeLoginRecord rec;
    memset(&rec, 0, sizeof rec);
    // No login member is required, so an absent one goes to the daemon as zero or empty.
    if (!j.obj || cgi_fields_apply(j.obj, kLogin, &rec) < 0)
        return;
    cgi_query(on_video_ipc_callback, REQ_FISHEYE_INFO_GET, &rec, sizeof rec, CGI_JSON);
}

void on_cgi_set_fisheye_info(const char *req)
{
    CgiJsonRequest j(req);
    FisheyeInfoSetRecord rec;
    memset(&rec, 0, sizeof rec);
    // The login and the modes are both read from the same top-level object.
    if (!j.obj || cgi_fields_apply(j.obj, kLogin, &rec.login) < 0 || cgi_fields_apply(j.obj, kModes, &rec.modes) < 0)
        return;
    cgi_query(on_video_ipc_callback, REQ_FISHEYE_INFO_SET, &rec, sizeof rec, CGI_JSON);
}

void on_get_fisheye_mode_cb(int count, const void *payload)
{
    if (count < 1 || !payload)
        return;
    json_object *o = json_object_new_object();
    cgi_fields_answer(o, kModeFields, static_cast<const FisheyeModeRecord *>(payload));
    cgi_writeback_json(o);
}

void on_set_fisheye_mode_cb(int count, const void *payload)
{
    cgi_answer_status_text(count, payload, "OK", "FAILED");
}

void on_check_fisheye_info_cb(int count, const void *payload)
{
    if (count < 1 || !payload)
        return;
    const auto *rec = static_cast<const FisheyeInfoRecord *>(payload);
    json_object *o = json_object_new_object();
    // Any value other than 1 is answered as 0; for example, 2 becomes 0.
    json_object_object_add(o, "support", json_object_new_int(rec->support == 1 ? 1 : 0));
    cgi_fields_answer(o, kModes, &rec->modes);
    cgi_json_add_int(o, "streamCnt", rec->stream_cnt);
    cgi_writeback_json(o);
}

void on_set_fisheye_info_cb(int count, const void *payload)
{
    // Uses the shared common reply instead of an OK/FAILED text.
    on_cgi_common_res_cb(count, payload);
}
