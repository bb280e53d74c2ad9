// Quick switches: SSH service, automatic login, the recording mode of all
// channels, the setup wizard, and one camera's connection settings. Each
// answers "OK" once the store took the change; a request text that is
// missing or not JSON gets no answer.
#include <cstring>

#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "quick/quick.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// A missing member reads as 0.
int32_t member_int(json_object *obj, const char *key)
{
    int v = 0;
    on_cgi_get_int_from_json(obj, key, &v);
    return v;
}

// A named parameter set from one member.
void set_param_switch(const char *req, const char *member, const char *param)
{
    CgiJsonRequest j(req);
    if (!j.obj)
        return;
    if (!cgi_store_ok(set_param_int(CONFIG_DB_PATH, param, member_int(j.obj, member)), kSetAnswersText))
        return;
    cgi_set_done(kSetAnswersText);
}

// "/3304": every member but the key is checked here; the texts missing
// from the request are stored empty.
const JsonField kCameraFields[] = {
    jf_required(JF_INT(CameraRecord, enable, "enable", 0, 1)),
    jf_required(JF_TEXT(CameraRecord, ip_addr, "ipAddr")),
    jf_required(JF_INT(CameraRecord, manage_port, "managePort", 0, INT32_MAX)),
};

bool apply_camera(json_object *req, int32_t, CameraRecord *cam)
{
    if (cam->ip_addr[0] == '\0')
        return false;
    char text[sizeof cam->user_name] = "";
    on_cgi_get_string_from_json(req, "userName", text, sizeof text);
    copy_text(cam->user_name, text);
    text[0] = '\0';
    on_cgi_get_string_from_json(req, "password", text, sizeof text);
    copy_text(cam->password, text);
    cam->model = 0;
    return true;
}

void tell_camera(json_object *, int32_t chn, const CameraRecord &cam)
{
    cgi_notify(cam.enable ? REQ_CAMERA_ENABLED : REQ_CAMERA_DISABLED, &chn, sizeof chn);
}

// Channels 0 to 63 only: a key beyond them must never land on another channel.
const RecordRoute<CameraRecord> kSetCamera = {"id", 0, QXDB_MAX_CHANNELS - 1, read_camera, write_camera,
                                              JF_ROWS(kCameraFields), kSetAnswersText, apply_camera, tell_camera};

} // namespace

void on_set_ssh_enable(const char *req)
{
    CgiJsonRequest j(req);
    if (!j.obj)
        return;
    PortRecord port;
    if (!cgi_store_ok(read_port(CONFIG_DB_PATH, &port), kSetAnswersText))
        return;
    port.enable_ssh = member_int(j.obj, "sshEnable");
    if (!cgi_store_ok(write_port(CONFIG_DB_PATH, &port), kSetAnswersText))
        return;
    cgi_set_done(kSetAnswersText);
    char notice[SERVICES_NOTICE_SIZE];
    memset(notice, 0, sizeof notice);
    copy_text(notice, "More");
    cgi_notify(REQ_SERVICES_CHANGED, notice, sizeof notice);
}

void on_set_auto_login(const char *req)
{
    set_param_switch(req, "autoLoginEnable", "local_auth_enable");
}

void on_set_record_mode_all(const char *req)
{
    CgiJsonRequest j(req);
    if (!j.obj)
        return;
    const int32_t mode = member_int(j.obj, "recordMode");
    // Each channel's record is written back under its own channel, all
    // 64 in one transaction.
    bool stored = false;
    {
        qxdb::Batch batch(CONFIG_DB_PATH);
        stored = batch.ok();
        for (int32_t chn = 0; stored && chn < QXDB_MAX_CHANNELS; chn++) {
            RecordRecord rec;
            stored = read_record(CONFIG_DB_PATH, &rec, chn) == 0;
            rec.mode = mode;
            stored = stored && write_record(CONFIG_DB_PATH, &rec) == 0;
        }
        stored = stored && batch.commit();
    }
    if (!cgi_stored(stored, kSetAnswersText))
        return;
    cgi_set_done(kSetAnswersText);
    for (int32_t chn = 0; chn < QXDB_MAX_CHANNELS; chn++)
        cgi_notify(REQ_RECORD_MODE_CHANGED, &chn, sizeof chn);
}

void on_set_wizard_enable(const char *req)
{
    set_param_switch(req, "wizardEnable", "wizard_enable");
}

void on_set_camera_quick(const char *req)
{
    cgi_set_record(req, kSetCamera);
}
