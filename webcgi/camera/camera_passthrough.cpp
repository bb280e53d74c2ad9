// Camera pages passed through the core daemon: named web parameters of a
// channel's camera, model types, the local interface's commands, the chip
// code, the channels' motion state and a camera's event text.
#include <cstring>
#include <string>
#include <unistd.h>

#include "camera/camera.h"
#include "web_utils/codec_util.h"
#include "web_utils/ipc.h"
#include "web_utils/ipc_param.h"
#include "web_utils/json_fields.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// Rate-control changes restart the camera's encoder: the camera needs a
// moment before it takes them.
constexpr unsigned kRateControlPauseS = 2;

// Text member or nullptr when absent or not a text.
const char *text_member(json_object *obj, const char *key)
{
    // Callers treat nullptr as "not given": an absent member and a non-text member are handled the
    // same way.
    json_object *m = cgi_json_member(obj, key, json_type_string);
    return m ? json_object_get_string(m) : nullptr;
}

// The parameter record of "/2023" and "/2024". False, with the text error
// answered, when "id" is no channel number.
bool param_request(json_object *obj, bool with_value, IpcParamRecord *rec)
{
    int32_t id;
    // On a bad id, the text error is answered here and false tells the caller to return without
    // answering again.
    if (!cgi_json_key(obj, "id", 0, QXDB_MAX_CHANNELS - 1, &id)) {
        cgi_error_to_webserver(CGI_TEXT);
        return false;
    }
    *rec = cgi_ipc_param(id, text_member(obj, "pagename"), text_member(obj, "httpname"), text_member(obj, "key"),
                         with_value ? text_member(obj, "value") : nullptr);
    return true;
}

} // namespace

void on_get_ipc_common_param(const char *req)
{
    CgiJsonRequest rq(req);
    IpcParamRecord rec;
    // A bad id has already been answered by param_request; both failures return before any query
    // is made.
    if (!rq.obj || !param_request(rq.obj, false, &rec))
        return;
    cgi_query(on_camera_ipc_callback, CGI_REQ_IPC_PARAM_GET, &rec, sizeof rec, CGI_TEXT);
}

// The reply's chnid is answered as "id", the same member name the request used.
const JsonField kIpcCommonParamAnswer[] = {
    jf_out(JF_ANY_INT(IpcParamReply, chnid, "id")),
    jf_out(JF_TEXT(IpcParamReply, page_name, "pagename")),
    jf_out(JF_TEXT(IpcParamReply, http_name, "httpname")),
    jf_out(JF_TEXT(IpcParamReply, key, "key")),
    jf_out(JF_TEXT(IpcParamReply, value, "value")),
};

void on_get_ipc_common_param_cb(int count, const void *payload)
{
    // This callback passes CGI_NO_ANSWER as the answer type, unlike the JSON pages, which pass
    // CGI_JSON.
    cgi_fields_reply(count, payload, JF_ROWS(kIpcCommonParamAnswer), sizeof(IpcParamReply), CGI_NO_ANSWER);
}

void on_set_ipc_common_param(const char *req)
{
    CgiJsonRequest rq(req);
    IpcParamRecord rec;
    if (!rq.obj || !param_request(rq.obj, true, &rec))
        return;
    // Only the exact keys "ratecontrol1" and "ratecontrol2" cause the pause, and it blocks this
    // handler for kRateControlPauseS seconds before the set is sent.
    if (strcmp(rec.key, "ratecontrol1") == 0 || strcmp(rec.key, "ratecontrol2") == 0)
        sleep(kRateControlPauseS);
    cgi_query(on_camera_ipc_callback, CGI_REQ_IPC_PARAM_SET, &rec, sizeof rec, CGI_TEXT);
}

void on_set_ipc_common_param_cb(int count, const void *payload)
{
    cgi_answer_status_text(count, payload, "OK", "ERROR");
}

void on_web_get_ipc_model_type(const char *req)
{
    CgiJsonRequest rq(req);
    if (!rq.obj)
        return;
    int32_t id;
    if (!cgi_json_key(rq.obj, "id", 0, QXDB_MAX_CHANNELS - 1, &id)) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    // The checked channel id alone, four bytes, is the whole request payload.
    cgi_query(on_camera_ipc_callback, CAM_REQ_MODEL_TYPE, &id, sizeof id, CGI_TEXT);
}

void on_web_get_ipc_model_type_cb(int count, const void *payload)
{
    int32_t type;
    if (!cgi_reply_status(count, payload, &type))
        return;
    // The reply's status value is answered as the member "type".
    cgi_writeback_int("type", type);
}

void on_web_sendto_qt_cmd(const char *req)
{
    CgiJsonRequest rq(req);
    const char *cmd = rq.obj ? text_member(rq.obj, "cmd") : nullptr;
    // A request that is unparsed, or that has no text "cmd", returns without sending anything.
    if (!cmd)
        return;
    QtCmdRecord rec;
    memset(&rec, 0, sizeof rec);
    copy_text(rec.cmd, cmd);
    cgi_query(on_camera_ipc_callback, CAM_REQ_QT_CMD, &rec, sizeof rec, CGI_TEXT);
}

void on_sendto_qt_cmd_cb(int count, const void *payload)
{
    // The result text starts after a 16-byte head and ends at the first
    // NUL or at the end of the reply.
    if (count < static_cast<int>(CAM_QT_RESULT_OFFSET) || !payload)
        return;
    const char *text = static_cast<const char *>(payload) + CAM_QT_RESULT_OFFSET;
    // Example: a 20-byte reply after the head leaves room 4, so at most four characters are
    // answered. A reply shorter than the head returns without an answer.
    size_t room = static_cast<size_t>(count) - CAM_QT_RESULT_OFFSET;
    cgi_writeback_member("result", json_object_new_string_len(text, static_cast<int>(strnlen(text, room))));
}

void on_web_get_chip_code(const char *)
{
    cgi_query(on_camera_ipc_callback, CAM_REQ_CHIP_CODE, nullptr, 0, CGI_TEXT);
}

void on_get_chip_code_cb(int count, const void *payload)
{
    if (count < 1 || !payload)
        return;
    const char *text = static_cast<const char *>(payload);
    json_object *o = json_object_new_object();
    json_object_object_add(o, "chip_code",
                           json_object_new_string_len(text, static_cast<int>(strnlen(text, static_cast<size_t>(count)))));
    cgi_writeback_json(o);
}

void on_web_get_motion_status(const char *)
{
    cgi_query(on_camera_ipc_callback, CAM_REQ_MOTION_STATUS, nullptr, 0, CGI_TEXT);
}

void on_get_motion_status_cb(int count, const void *payload)
{
    uint64_t mask;
    if (!cgi_reply_record(count, payload, &mask))
        return;
    char text[QXDB_MAX_CHANNELS + 1];
    for (int i = 0; i < QXDB_MAX_CHANNELS; i++)
        text[i] = (mask >> i) & 1u ? '1' : '0';
    text[QXDB_MAX_CHANNELS] = '\0';
    cgi_writeback_member("Motion", json_object_new_string(text));
}

void on_web_get_channels_model(const char *)
{
    cgi_query(on_camera_ipc_callback, CAM_REQ_CHANNEL_MODELS, nullptr, 0, CGI_JSON);
}

// One channel's camera type, as "/2029" and "/2057" answer it.
static json_object *channel_model_object(const ChannelModelRecord &m)
{
    // Both the channel-model list and the single camera-type answer use this helper, so the two
    // answers have the same members.
    json_object *o = json_object_new_object();
    cgi_json_add_int(o, "chnid", m.chnid);
    cgi_json_add_text(o, "ipaddr", m.ipaddr);
    cgi_json_add_text(o, "model", m.model);
    cgi_json_add_text(o, "fwversion", m.fwversion);
    return o;
}

void on_get_channels_model_cb(int count, const void *payload)
{
    if (count < 1 || !payload)
        return;
    const ChannelModelRecord *models = static_cast<const ChannelModelsReply *>(payload)->chn;
    json_object *list = json_object_new_array();
    // Every one of the QXDB_MAX_CHANNELS records of the reply is listed, whatever count says.
    for (int i = 0; i < QXDB_MAX_CHANNELS; i++) {
        ChannelModelRecord m;
        memcpy(&m, &models[i], sizeof m);
        json_object_array_add(list, channel_model_object(m));
    }
    cgi_writeback_member("IPC", list);
}

void on_get_ipc_type_cb(int count, const void *payload)
{
    if (count < 1 || !payload) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    ChannelModelRecord m;
    memcpy(&m, payload, sizeof m);
    cgi_writeback_json(channel_model_object(m));
}

void on_query_camera_text(const char *req)
{
    CgiJsonRequest rq(req);
    int32_t chn;
    // Both an unparsed request and a bad "chnid" answer the text error here.
    if (!rq.obj || !cgi_json_key(rq.obj, "chnid", 0, QXDB_MAX_CHANNELS - 1, &chn)) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    CameraTextQuery q;
    memset(&q, 0, sizeof q);
    q.chnid = chn;
    q.main_type = codec::member_int(rq.obj, "mainType");
    q.sub_type = codec::member_int(rq.obj, "subType");
    // "time" is optional. When it is absent, q.time stays empty from the memset.
    if (const char *t = text_member(rq.obj, "time"))
        copy_text(q.time, t);
    cgi_query(on_camera_ipc_callback, CAM_REQ_CAMERA_TEXT, &q, sizeof q, CGI_TEXT);
}

void on_query_camera_text_cb(int count, const void *payload)
{
    // An empty reply says the camera had nothing: the error text.
    if (count < 1 || !payload) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    const char *text = static_cast<const char *>(payload);
    std::string body(text, strnlen(text, static_cast<size_t>(count)));
    // A reply that starts with a NUL gives an empty body, which is answered as the error, like an
    // empty reply.
    if (body.empty()) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    cgi_writeback_webserver(CGI_TEXT, body.c_str());
}
