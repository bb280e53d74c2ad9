// Binding a camera to a channel, changing that binding and clearing it.
#include <cstdio>
#include <cstring>

#include "camera/camera.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// Highest channel id a channel may be cleared for.
constexpr int32_t kDeleteMaxChannel = 7;
// Camera model id 7 needs neither address nor port.
constexpr int32_t kModelWithoutAddress = 7;
constexpr int32_t kModelRtsp = 1;

bool has_member(json_object *obj, const char *key)
{
    json_object *m = nullptr;
    return json_object_object_get_ex(obj, key, &m);
}

bool int_in(json_object *obj, const char *key, int32_t lo, int32_t hi)
{
    int32_t v;
    return camera_json_int(obj, key, &v) == 0 && v >= lo && v <= hi;
}

// Takes the page's credentials on an edit only when "type" is absent or 0.
bool edit_takes_credentials(json_object *obj)
{
    if (!has_member(obj, "type"))
        return true;
    int32_t type;
    return camera_json_int(obj, "type", &type) == 0 && type == 0;
}

// Clearing a channel answers its errors as JSON.
constexpr SetAnswers kDeleteAnswers = {CGI_JSON, CGI_JSON, nullptr, "OK"};

enum class Save { Add, Edit };

// The add and edit pages always send the whole form: a member that is
// missing or unreadable clears its field.
constexpr JsonField form_int(JsonField f)
{
    return jf_in(jf_form(jf_conv(f, JF_CONV_SWITCH)));
}
constexpr JsonField form_text(JsonField f)
{
    return jf_in(jf_form(f));
}

const JsonField kNameField[] = {form_text(JF_TEXT(OsdRecord, name, "name"))};
const JsonField kCameraFields[] = {
    form_int(JF_ANY_INT(CameraRecord, minorid, "minorid")),
    form_int(JF_ANY_INT(CameraRecord, enable, "enable")),
    form_text(JF_TEXT(CameraRecord, ip_addr, "ipAddr")),
    form_int(JF_ANY_INT(CameraRecord, manage_port, "managePort")),
    form_int(JF_ANY_INT(CameraRecord, model, "camProtocol")),
    form_int(JF_ANY_INT(CameraRecord, transmit_protocol, "transmitProtocol")),
    form_int(JF_ANY_INT(CameraRecord, enable_sub_stream, "enableSubStream")),
    form_int(JF_ANY_INT(CameraRecord, sync_time, "syncTime")),
    form_text(JF_TEXT(CameraRecord, ddns, "ddns")),
};
// Taken on an add, and on an edit unless the page says otherwise.
const JsonField kCredentialFields[] = {
    form_text(JF_TEXT(CameraRecord, user_name, "userName")),
    form_text(JF_TEXT(CameraRecord, password, "password")),
};
// Only an RTSP camera has stream ports and paths of its own.
const JsonField kRtspFields[] = {
    form_int(JF_ANY_INT(CameraRecord, main_rtsp_port, "mainRtspPort")),
    form_text(JF_TEXT(CameraRecord, main_source_path, "mainSourcePath")),
    form_int(JF_ANY_INT(CameraRecord, sub_rtsp_port, "subRtspPort")),
    form_text(JF_TEXT(CameraRecord, sub_source_path, "subSourcePath")),
    form_text(JF_TEXT(CameraRecord, main_rtsp_url, "mainrtspurl")),
    form_text(JF_TEXT(CameraRecord, sub_rtsp_url, "subrtspurl")),
};
// Where the camera is plugged in is fixed when it is added.
const JsonField kAddFields[] = {
    form_text(JF_TEXT(CameraRecord, mac_addr, "mac_addr")),
    form_int(JF_ANY_INT(CameraRecord, poechannel, "poechannel")),
    form_int(JF_ANY_INT(CameraRecord, physicalport, "physicalport")),
};

void save_camera(json_object *obj, Save mode)
{
    int32_t id = 0;
    camera_json_int(obj, "id", &id);

    CameraRecord cam;
    OsdRecord osd;
    if (!cgi_store_ok(read_camera(CONFIG_DB_PATH, &cam, id), kSetAnswersText) ||
        !cgi_store_ok(read_osd(CONFIG_DB_PATH, &osd, id), kSetAnswersText))
        return;
    cgi_fields_apply(obj, kNameField, &osd);
    cgi_fields_apply(obj, kCameraFields, &cam);
    if (mode == Save::Add || edit_takes_credentials(obj))
        cgi_fields_apply(obj, kCredentialFields, &cam);
    if (cam.model == kModelRtsp)
        cgi_fields_apply(obj, kRtspFields, &cam);
    if (mode == Save::Add)
        cgi_fields_apply(obj, kAddFields, &cam);
    // Name and camera are stored together or not at all.
    qxdb::Batch batch(CONFIG_DB_PATH);
    if (!cgi_stored(batch.ok() && write_osd(CONFIG_DB_PATH, &osd) == 0 && write_camera(CONFIG_DB_PATH, &cam) == 0 &&
                        batch.commit(),
                    kSetAnswersText))
        return;

    if (mode == Save::Add) {
        camera_notify_chn(CAM_REQ_BOUND, id);
        int32_t poe[2] = {id, camera_json_int_or0(obj, "otherPoe") == 1 ? 1 : 0};
        cgi_notify(CAM_REQ_POE_BIND, poe, sizeof poe);
        camera_log_change(CAM_LOG_SUB_ADD, CAM_LOG_ADD, id, &cam);
    } else {
        camera_notify_chn(CAM_REQ_CHANGED, id);
        camera_log_change(CAM_LOG_SUB_EDIT, CAM_LOG_EDIT, id, &cam);
    }
    cgi_set_done(kSetAnswersText);
}

void add_or_edit(const char *req, Save mode)
{
    json_object *obj = get_request_tokener_json_object(req);
    if (!obj)
        return;
    if (check_digital_channel(obj) == 0)
        save_camera(obj, mode);
    json_object_put(obj);
}

} // namespace

int check_digital_channel(json_object *obj)
{
    if (!obj || !json_object_is_type(obj, json_type_object))
        return -1;
    // Channel ids run from 0 to 63: a camera for channel 64 would have no
    // record to live in, yet the daemon and the log would be told of it.
    if (!int_in(obj, "id", 0, QXDB_MAX_CHANNELS - 1))
        return -1;
    if (!has_member(obj, "name"))
        return -1;
    if (!int_in(obj, "enable", 0, 1))
        return -1;
    int32_t model;
    if (camera_json_int(obj, "camProtocol", &model) < 0 || model < 0 || model > 7)
        return -1;
    if (model != kModelWithoutAddress) {
        char ip[64];
        if (on_cgi_get_string_from_json(obj, "ipAddr", ip, sizeof ip) < 0 || ip[0] == '\0')
            return -1;
        if (!int_in(obj, "managePort", 0, INT32_MAX))
            return -1;
    }
    if (!int_in(obj, "transmitProtocol", 0, 2))
        return -1;
    return 0;
}

void on_add_camera(const char *req)
{
    add_or_edit(req, Save::Add);
}

void on_edit_camera(const char *req)
{
    add_or_edit(req, Save::Edit);
}

void on_delete_camera(const char *req)
{
    int32_t chn;
    if (camera_request_chnid(req, kDeleteMaxChannel, &chn) < 0) {
        cgi_set_refused(kDeleteAnswers);
        return;
    }

    // The channel's mask areas go, their ids, picture size and colour stay.
    PrivacyMaskRecord mask;
    CameraRecord cam;
    OsdRecord osd;
    if (!cgi_store_ok(read_privacy_mask(CONFIG_DB_PATH, &mask, chn), kDeleteAnswers) ||
        !cgi_store_ok(read_camera(CONFIG_DB_PATH, &cam, chn), kDeleteAnswers) ||
        !cgi_store_ok(read_osd(CONFIG_DB_PATH, &osd, chn), kDeleteAnswers))
        return;
    if (mask.chnid == chn) {
        for (PrivacyMaskArea &a : mask.area) {
            a.enable = 0;
            a.start_x = 0;
            a.start_y = 0;
            a.width = 0;
            a.height = 0;
        }
    }
    mask.chnid = chn;

    int32_t record_stream = cam.record_stream;
    memset(&cam, 0, sizeof cam);
    cam.id = chn;
    cam.cleared = 1;
    cam.enable = 0;
    cam.record_stream = record_stream;

    osd.chnid = chn;
    snprintf(osd.name, sizeof osd.name, "CAM%d", chn + 1);

    // The channel is cleared whole or not at all.
    qxdb::Batch batch(CONFIG_DB_PATH);
    if (!cgi_stored(batch.ok() && write_privacy_mask(CONFIG_DB_PATH, &mask) == 0 &&
                        write_camera(CONFIG_DB_PATH, &cam) == 0 && write_osd(CONFIG_DB_PATH, &osd) == 0 &&
                        batch.commit(),
                    kDeleteAnswers))
        return;

    camera_notify_chn(CAM_REQ_CLEARED, chn);
    int32_t poe[2] = {chn, 0};
    cgi_notify(CAM_REQ_POE_BIND, poe, sizeof poe);
    camera_log_change(CAM_LOG_SUB_DELETE, CAM_LOG_DELETE, chn, nullptr);
    cgi_set_done(kDeleteAnswers);
}
