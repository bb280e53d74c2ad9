// Moving a PTZ camera: commands with speeds, presets, preset calls, zoom
// steps and the camera's own PTZ speed.
#include <climits>
#include <cstdio>
#include <cstring>

#include "ptz/ptz.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// presetId is accepted from 0 to PRESET_MAX in on_preset_op. A preset name is read into a buffer
// of FISH_PRESET_NAME_MAX + 1 bytes, then passed through one of PRESET_NAME_MAX + 1 before
// reaching cmd.name.
enum { PRESET_MAX = 300, PRESET_NAME_MAX = 30, FISH_PRESET_NAME_MAX = 31 };

const char kCameraSpeedKey[] = "ptzspeed";
// The value sent under this key is "stream:preset:name", built in on_preset_op.
const char kFishPresetKey[] = "ipncptz=setfishpreset";

// The command members of "/5000" and "/5001" ("channelId", "action",
// "presetId" and the name are checked and taken by the handlers).
const JsonField kCmdFields[] = {
    JF_ANY_INT(PtzCmdRecord, pan_speed, "panSpeed"),
    JF_ANY_INT(PtzCmdRecord, tilt_speed, "tiltSpeed"),
    JF_ANY_INT(PtzCmdRecord, zoom_speed, "zoomSpeed"),
    JF_ANY_INT(PtzCmdRecord, focus_speed, "focusSpeed"),
    JF_ANY_INT(PtzCmdRecord, fisheye_type, "fisheyeType"),
    JF_ANY_INT(PtzCmdRecord, stream_id, "streamId"),
};

// "/5001" wants the four speeds, none below 0.
const JsonField kPresetSpeeds[] = {
    jf_required(JF_INT(PtzCmdRecord, pan_speed, "panSpeed", 0, INT32_MAX)),
    jf_required(JF_INT(PtzCmdRecord, tilt_speed, "tiltSpeed", 0, INT32_MAX)),
    jf_required(JF_INT(PtzCmdRecord, zoom_speed, "zoomSpeed", 0, INT32_MAX)),
    jf_required(JF_INT(PtzCmdRecord, focus_speed, "focusSpeed", 0, INT32_MAX)),
};

// Channel (0 to the number of cameras - 1) and a non-negative action, the
// common check of "/5000" and "/5001". Fills the command record.
bool command_of(json_object *obj, PtzCmdRecord *cmd)
{
    // Zeroing first means members no check or table fills, such as preset_id and name, go to the
    // camera as 0.
    memset(cmd, 0, sizeof *cmd);
    // The channel bound follows ptz_max_cameras(): with 32 stored, channelId 0-31 passes and 32
    // fails. "action" only has to be non-negative.
    if (!obj || !ptz_json_channel(obj, "channelId", 0, ptz_max_cameras() - 1, &cmd->chnid) ||
        !ptz_json_channel(obj, "action", 0, INT32_MAX, &cmd->action))
        return false;
    // A negative result from the field table rejects the whole command, so nothing is sent.
    return cgi_fields_apply(obj, kCmdFields, cmd) >= 0;
}

} // namespace

// The page gets no answer from this handler itself; on_set_ipc_param_cb answers it when the camera
// confirms the speed parameter.
void on_send_ptz_cmd(const char *req)
{
    CgiJsonRequest j(req);
    PtzCmdRecord cmd;
    if (!command_of(j.obj, &cmd))
        return;
    cgi_notify(PTZ_REQ_MOVE, &cmd, sizeof cmd);
    // An auto-focus move with "isAutoFocus" 1 sends a second notice, FOCUS_AUTO, after the move
    // itself.
    if (cmd.action == PTZ_ACTION_AUTO_FOCUS_MOVE && ptz_json_int(j.obj, "isAutoFocus") == 1) {
        cmd.action = PTZ_ACTION_FOCUS_AUTO;
        cgi_notify(PTZ_REQ_MOVE, &cmd, sizeof cmd);
    }
    char speed[128];
    // The camera speed is the pan speed minus one: panSpeed 5 gives "4" and 1 gives "0", but 0
    // gives "1".
    ptz_camera_speed(cmd.pan_speed, speed);
    ptz_set_camera_param(cmd.chnid, kCameraSpeedKey, speed);
    // The move is logged even if the camera parameter query failed.
    ptz_log(PTZ_LOG_MOVE, cmd.chnid);
}

void on_preset_op(const char *req)
{
    CgiJsonRequest j(req);
    PtzCmdRecord cmd;
    // A preset operation also needs presetId 0-300 and all four speeds present and non-negative.
    // Any failure leaves the page without an answer.
    if (!command_of(j.obj, &cmd) || !ptz_json_channel(j.obj, "presetId", 0, PRESET_MAX, &cmd.preset_id) ||
        cgi_fields_apply(j.obj, kPresetSpeeds, &cmd) < 0)
        return;
    char name[FISH_PRESET_NAME_MAX + 1] = "";
    if (cmd.action == PTZ_ACTION_PRESET_SET) {
        on_cgi_get_string_from_json(j.obj, "name", name, sizeof name);
        char shown[PRESET_NAME_MAX + 1];
        copy_text(shown, name);
        copy_text(cmd.name, shown);
    }
    cgi_notify(PTZ_REQ_PRESET, &cmd, sizeof cmd);
    // On a fisheye preset set, the page's answer comes from the camera parameter reply; every
    // other case answers "OK" here.
    if (cmd.fisheye_type == 1 && cmd.action == PTZ_ACTION_PRESET_SET) {
        // A fisheye camera keeps the presets of its views itself.
        char value[128];
        // For example, stream 1, preset 5 and name "door" give "1:5:door".
        snprintf(value, sizeof value, "%d:%d:%s", cmd.stream_id, cmd.preset_id, name);
        ptz_set_camera_param(cmd.chnid, kFishPresetKey, value);
    } else {
        cgi_writeback_webserver(CGI_TEXT, "OK");
    }
    ptz_log(PTZ_LOG_SET, cmd.chnid);
}

void on_set_ptz_preset_call(const char *req)
{
    CgiJsonRequest j(req);
    PtzChannelPair call = {0, 0};
    // Unlike "/5000", the channel bound is the full 0-63, not the stored camera count, and
    // "action" is sent unchecked (0 when missing).
    if (!j.obj || !ptz_json_channel(j.obj, "channelId", 0, QXDB_MAX_CHANNELS - 1, &call.chnid))
        return;
    call.value = ptz_json_int(j.obj, "action");
    cgi_notify(PTZ_REQ_PRESET_CALL, &call, sizeof call);
    cgi_writeback_webserver(CGI_TEXT, "OK");
    ptz_log(PTZ_LOG_MOVE, call.chnid);
}

void on_set_ptz_zomm(const char *req)
{
    CgiJsonRequest j(req);
    PtzZoomRecord zoom = {0, 0, 0};
    if (!j.obj || !ptz_json_channel(j.obj, "camId", 0, QXDB_MAX_CHANNELS - 1, &zoom.cam_id))
        return;
    // A missing "Zoom" or "ZoomSpeed" member goes out as 0.
    zoom.zoom = ptz_json_int(j.obj, "Zoom");
    zoom.zoom_speed = ptz_json_int(j.obj, "ZoomSpeed");
    cgi_notify(PTZ_REQ_ZOOM, &zoom, sizeof zoom);
    cgi_writeback_webserver(CGI_TEXT, "OK");
    ptz_log(PTZ_LOG_MOVE, zoom.cam_id);
}

void on_set_ipc_speed(const char *req)
{
    CgiJsonRequest j(req);
    int32_t chn = 0;
    if (!j.obj || !ptz_json_channel(j.obj, "chn", 0, QXDB_MAX_CHANNELS - 1, &chn))
        return;
    char speed[128];
    // "Speed" 3 is stored on the camera as "2", and a missing or zero speed as "1".
    ptz_camera_speed(ptz_json_int(j.obj, "Speed"), speed);
    ptz_set_camera_param(chn, kCameraSpeedKey, speed);
    ptz_log(PTZ_LOG_SET, chn);
}
