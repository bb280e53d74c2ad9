// Reading channels: the live camera list, one channel's stored settings and
// the channel names.
#include <cstring>

#include "camera/camera.h"
#include "outside/qxdb.h"
#include "web_utils/codec_util.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"

namespace {

// Highest channel id the stored-settings page may ask for.
constexpr int32_t kInfoMaxChannel = 7;

// Both maxIPCNums in the live list and the length of the channel-name list come from this
// "max_cameras" setting.
int32_t max_cameras()
{
    return get_param_int(CONFIG_DB_PATH, "max_cameras", 32);
}

// The OSD name of a channel; "" for an id outside the channels.
void channel_name(int32_t chn, char (&name)[64])
{
    // The name is cleared first, so an id outside the channels answers "" instead of reading the
    // store.
    name[0] = '\0';
    if (chn >= 0 && chn < QXDB_MAX_CHANNELS)
        read_osd_name(CONFIG_DB_PATH, chn, name, sizeof name);
}

// A channel of the live list after its id, "enable" and name, in answer order.
const JsonField kListFields[] = {
    jf_out(JF_TEXT(CameraStatusRecord, ip_addr, "ipAddr")),
    jf_out(JF_ANY_INT(CameraStatusRecord, manage_port, "managePort")),
    jf_out(JF_ANY_INT(CameraStatusRecord, protocol, "camProtocol")),
    jf_out(JF_TEXT(CameraStatusRecord, vendor, "vendor")),
    jf_out(JF_TEXT(CameraStatusRecord, sn, "sn")),
    jf_out(JF_TEXT(CameraStatusRecord, sn_real, "snReal")),
    jf_out(JF_TEXT(CameraStatusRecord, mac, "mac")),
    jf_out(JF_TEXT(CameraStatusRecord, model, "model")),
    jf_out(JF_TEXT(CameraStatusRecord, fw_version, "fwVersion")),
    jf_out(JF_ANY_INT(CameraStatusRecord, state, "state")),
    jf_out(JF_ANY_INT(CameraStatusRecord, main_rtsp_port, "mainRtspPort")),
    jf_out(JF_ANY_INT(CameraStatusRecord, physicalport, "physicalport")),
    jf_out(JF_ANY_INT(CameraStatusRecord, poechannel, "poechannel")),
    jf_out(JF_ANY_INT(CameraStatusRecord, alarmin, "alarmin")),
    jf_out(JF_ANY_INT(CameraStatusRecord, alarmout, "alarmout")),
    jf_out(JF_ANY_INT(CameraStatusRecord, white_led, "whiteLed")),
    jf_out(JF_ANY_INT(CameraStatusRecord, led_alarm, "ledAlarm")),
    jf_out(JF_ANY_INT(CameraStatusRecord, led_manual, "ledManual")),
    jf_out(JF_ANY_INT(CameraStatusRecord, minorid, "minorid")),
    jf_out(JF_ANY_INT(CameraStatusRecord, sub_state, "subState")),
    jf_out(JF_ANY_INT(CameraStatusRecord, connect_state, "connectState")),
    jf_out(JF_TEXT(CameraStatusRecord, ddns, "ddns")),
};

} // namespace

// The list request carries no payload. The reply is answered by on_get_camera_list_cb.
void on_get_camera_list(const char *)
{
    cgi_query(on_camera_ipc_callback, CAM_REQ_LIST, nullptr, 0, CGI_JSON);
}

void on_get_camera_list_cb(int count, const void *payload)
{
    // An empty or short reply is no reply: the handler answers the error.
    if (count < 1 || !payload)
        return;
    // The payload holds count CameraStatusRecord entries back to back. For example, record 2
    // starts at byte 2 * sizeof(CameraStatusRecord).
    const char *p = static_cast<const char *>(payload);
    json_object *list = json_object_new_array();
    for (int i = 0; i < count; i++) {
        CameraStatusRecord s;
        // The index is cast to size_t before multiplying, so the offset is computed in size_t
        // width.
        memcpy(&s, p + static_cast<size_t>(i) * sizeof s, sizeof s);
        char name[64];
        // The name comes from the stored OSD setting, not from the daemon's reply; "enable" is
        // always answered as 1 for every listed camera.
        channel_name(s.id, name);
        json_object *o = json_object_new_object();
        cgi_json_add_int(o, "id", s.id);
        cgi_json_add_int(o, "enable", 1);
        cgi_json_add_text(o, "name", name);
        // The table rows follow id, enable and name, which fixes the order of members in each
        // answer object.
        cgi_fields_answer(o, kListFields, &s);
        json_object_array_add(list, o);
    }
    json_object *answer = json_object_new_object();
    json_object_object_add(answer, "IPC", list);
    cgi_json_add_int(answer, "maxIPCNums", max_cameras());
    cgi_writeback_json(answer);
}

namespace {

// The channel's answer, in its order: the camera record with the name and
// the protocol of its model between its members.
const JsonField kInfoId[] = {jf_out(JF_ANY_INT(CameraRecord, id, "id"))};
const JsonField kInfoName[] = {jf_out(JF_TEXT(OsdRecord, name, "name"))};
const JsonField kInfoAddress[] = {
    jf_out(JF_TEXT(CameraRecord, ip_addr, "ipAddr")),
    jf_out(JF_ANY_INT(CameraRecord, manage_port, "managePort")),
};
const JsonField kInfoProtocol[] = {jf_out(JF_ANY_INT(IpcModelRecord, protocol, "protocol"))};
const JsonField kInfoCamera[] = {
    jf_out(JF_ANY_INT(CameraRecord, model, "model")),
    jf_out(JF_TEXT(CameraRecord, user_name, "userName")),
    jf_out(JF_TEXT(CameraRecord, password, "password")),
    jf_out(JF_ANY_INT(CameraRecord, transmit_protocol, "transmitProtocol")),
    jf_out(JF_ANY_INT(CameraRecord, main_rtsp_port, "mainRtspPort")),
    jf_out(JF_TEXT(CameraRecord, main_source_path, "mainSourcePath")),
    jf_out(JF_ANY_INT(CameraRecord, enable_sub_stream, "subRtspEnable")),
    jf_out(JF_ANY_INT(CameraRecord, sub_rtsp_port, "subRtspPort")),
    jf_out(JF_TEXT(CameraRecord, sub_source_path, "subSourcePath")),
    jf_out(JF_ANY_INT(CameraRecord, sync_time, "syncTime")),
    jf_out(JF_TEXT(CameraRecord, main_rtsp_url, "mainRtspUrl")),
    jf_out(JF_TEXT(CameraRecord, sub_rtsp_url, "subRtspUrl")),
    jf_out(JF_ANY_INT(CameraRecord, physicalport, "physicalport")),
    jf_out(JF_ANY_INT(CameraRecord, poechannel, "poechannel")),
    jf_out(JF_TEXT(CameraRecord, mac_addr, "mac_addr")),
    jf_out(JF_ANY_INT(CameraRecord, minorid, "minorid")),
    jf_out(JF_TEXT(CameraRecord, ddns, "ddns")),
};

} // namespace

// Channels above kInfoMaxChannel, or a request without a usable chnid, get the JSON error.
void on_get_camera_info(const char *req)
{
    int32_t chn;
    if (camera_request_chnid(req, kInfoMaxChannel, &chn) < 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    OsdRecord osd;
    CameraRecord cam;
    IpcModelRecord model;
    read_osd(CONFIG_DB_PATH, &osd, chn);
    read_camera(CONFIG_DB_PATH, &cam, chn);
    // The model record is looked up with cam.model, so the camera record has to be read before it.
    read_ipc_model(CONFIG_DB_PATH, &model, cam.model);

    // Splitting the fields into five tables puts them in answer order: id, name, address,
    // protocol, then the rest of the camera record.
    json_object *o = json_object_new_object();
    cgi_fields_answer(o, kInfoId, &cam);
    cgi_fields_answer(o, kInfoName, &osd);
    cgi_fields_answer(o, kInfoAddress, &cam);
    cgi_fields_answer(o, kInfoProtocol, &model);
    cgi_fields_answer(o, kInfoCamera, &cam);
    cgi_writeback_json(o);
}

void on_get_channel_names(const char *)
{
    int32_t n = max_cameras();
    json_object *list = json_object_new_array();
    // The loop stops at whichever is smaller, so a max_cameras setting above QXDB_MAX_CHANNELS
    // still lists only QXDB_MAX_CHANNELS channels.
    for (int32_t chn = 0; chn < n && chn < QXDB_MAX_CHANNELS; chn++) {
        OsdRecord osd;
        read_osd(CONFIG_DB_PATH, &osd, chn);
        json_object *o = json_object_new_object();
        cgi_json_add_int(o, "id", chn);
        cgi_json_add_text(o, "name", osd.name);
        json_object_array_add(list, o);
    }
    cgi_writeback_member("IPC", list);
}
