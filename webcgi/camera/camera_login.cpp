// Changing a bound camera's login or its transport settings.
#include "camera/camera.h"
#include "outside/qxdb.h"
#include "web_utils/json_fields.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// The channel of "id": 0 to 63, or -1 (missing, not a number, out of range).
int32_t request_channel(json_object *obj)
{
    int32_t id;
    if (camera_json_int(obj, "id", &id) < 0 || id < 0 || id >= QXDB_MAX_CHANNELS)
        return -1;
    return id;
}

// The transport page sends both members; a missing one clears its field.
const JsonField kTransportFields[] = {
    jf_in(jf_form(jf_conv(JF_ANY_INT(CameraRecord, transmit_protocol, "transmitProtocol"), JF_CONV_SWITCH))),
    jf_in(jf_form(jf_conv(JF_ANY_INT(CameraRecord, sync_time, "syncTime"), JF_CONV_SWITCH))),
};

// Reads the channel's camera, lets `change` update it, stores it and tells
// the daemon. A record the store could not read is not written back.
template <typename Change>
void change_camera(int32_t id, Change change)
{
    CameraRecord cam;
    if (!cgi_store_ok(read_camera(CONFIG_DB_PATH, &cam, id), kSetAnswersText))
        return;
    cam.id = id;
    change(&cam);
    if (!cgi_store_ok(write_camera(CONFIG_DB_PATH, &cam), kSetAnswersText))
        return;
    camera_notify_chn(CAM_REQ_CHANGED, cam.id);
    camera_log_change(CAM_LOG_SUB_EDIT, CAM_LOG_EDIT, cam.id, &cam);
    cgi_set_done(kSetAnswersText);
}

} // namespace

void on_set_camera_login(const char *req)
{
    json_object *obj = get_request_tokener_json_object(req);
    if (!obj)
        return;
    char user[64], password[64];
    int32_t id = request_channel(obj);
    if (id >= 0 && on_cgi_get_string_from_json(obj, "userName", user, sizeof user) == 0 && user[0] &&
        on_cgi_get_string_from_json(obj, "password", password, sizeof password) == 0 && password[0]) {
        change_camera(id, [&](CameraRecord *cam) {
            copy_text(cam->user_name, user);
            copy_text(cam->password, password);
        });
    }
    json_object_put(obj);
}

void on_set_camera_transport(const char *req)
{
    json_object *obj = get_request_tokener_json_object(req);
    if (!obj)
        return;
    // Without a channel there is nothing to change: channel 0 is not a default.
    int32_t id = request_channel(obj);
    if (id >= 0) {
        change_camera(id, [&](CameraRecord *cam) { cgi_fields_apply(obj, kTransportFields, cam); });
    }
    json_object_put(obj);
}
