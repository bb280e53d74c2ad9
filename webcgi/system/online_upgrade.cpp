// Camera upgrade from an uploaded image ("/6082", "/6083", "/6084") and the
// online server: recorder version check, download, removal and upgrade
// ("/6087", "/6085", "/6086", "/6088"), camera version check ("/6089").
#include <atomic>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "nvr_root.h"
#include "OnSystem/system_private.h"
#include "system/sysinfo.h"
#include "system/system.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

constexpr char kRecorderImage[] = "/dev/shm/updateFM.bin";
constexpr char kCameraImage[] = "/dev/shm/updateIPCFM.bin";

const JsonField kVersionFields[] = {
    jf_out(JF_ANY_INT(OnlineVersionRecord, state, "state")),
    jf_out(JF_ANY_INT(OnlineVersionRecord, file_size, "fileSize")),
    jf_out(JF_TEXT(OnlineVersionRecord, soft_version, "softversion")),
    jf_out(JF_TEXT(OnlineVersionRecord, url, "url")),
    jf_out(JF_TEXT(OnlineVersionRecord, description, "description")),
};

// "/6088" waits on reply 6713 as well; while it does, the reply leaves its
// value here instead of answering as "/1010" does.
std::atomic<bool> g_online_upgrade{false};
std::atomic<int32_t> g_online_upgrade_flag{0};

bool file_exists(const char *device_path)
{
    return access(nvr_path(device_path).c_str(), F_OK) == 0;
}

// The image type of "/6085" and "/6086": 0 recorder, 1 camera; for any
// other request the JSON error is answered and -1 returned.
int32_t image_type(json_object *req)
{
    int32_t type = -1;
    if (!req || cgi_json_whole_int(req, "type", &type) != 1 || (type != 0 && type != 1)) {
        cgi_error_to_webserver(CGI_JSON);
        return -1;
    }
    return type;
}

void answer_res(int32_t v)
{
    cgi_writeback_int("res", v);
}

} // namespace

void on_get_ipc_upgrade_file(const char *)
{
    cgi_writeback_webserver(CGI_TEXT, file_exists(kCameraImage) ? "OK" : "Error");
}

void on_set_ipc_upgrade(const char *text)
{
    CgiJsonRequest req(text);
    CamUpgradeRequest r;
    memset(&r, 0, sizeof r);
    int32_t reset = 0;
    if (!req.obj || !cgi_json_key(req.obj, "chnid", 0, QXDB_MAX_CHANNELS - 1, &r.chn) ||
        cgi_json_whole_int(req.obj, "reset", &reset) < 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    r.reset = reset;
    copy_text(r.path, kCameraImage);
    cgi_query(on_system_ipc_callback, SYS_REQ_CAM_UPGRADE, &r, sizeof r, CGI_TEXT);
}

const JsonField kCamUpgradeAnswer[] = {
    jf_out(JF_ANY_INT(CamUpgradeResult, chn, "chnid")),
    jf_out(JF_ANY_INT(CamUpgradeResult, status, "status")),
};

void on_ipc_upgrade_cb(int count, const void *payload)
{
    cgi_fields_reply(count, payload, JF_ROWS(kCamUpgradeAnswer), sizeof(CamUpgradeResult), CGI_NO_ANSWER);
}

void on_del_ipc_upgrade_file(const char *)
{
    unlink(nvr_path(kCameraImage).c_str());
    cgi_notify(SYS_REQ_CAM_UPGRADE_STOP, nullptr, 0);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

void on_get_online_version(const char *)
{
    cgi_query(on_system_ipc_callback, SYS_REQ_ONLINE_CHECK, nullptr, 0, CGI_TEXT);
}

void on_online_version_cb(int, const void *payload)
{
    OnlineVersionRecord v;
    memcpy(&v, payload, sizeof v);
    cgi_fields_writeback(kVersionFields, &v);
}

void on_set_online_download(const char *text)
{
    CgiJsonRequest req(text);
    int32_t type = image_type(req.obj);
    if (type < 0)
        return;
    OnlineDownloadRequest r;
    memset(&r, 0, sizeof r);
    json_object *url = cgi_json_member(req.obj, "url", json_type_string);
    copy_text(r.url, url ? json_object_get_string(url) : "");
    copy_text(r.path, type == 0 ? kRecorderImage : kCameraImage);
    cgi_query(on_system_ipc_callback, SYS_REQ_ONLINE_DOWNLOAD, &r, sizeof r, CGI_TEXT);
}

void on_del_online_download(const char *text)
{
    CgiJsonRequest req(text);
    int32_t type = image_type(req.obj);
    if (type < 0)
        return;
    if (type == 0) {
        unlink(nvr_path(kRecorderImage).c_str());
        answer_res(0);
        return;
    }
    cgi_query(on_system_ipc_callback, SYS_REQ_ONLINE_CAM_REMOVE, nullptr, 0, CGI_TEXT);
}

// Replies 6716 and 6717: {"res": value}.
void on_online_result_cb(int count, const void *payload)
{
    int32_t v = 0;
    if (cgi_reply_status(count, payload, &v))
        answer_res(v);
}

void on_set_online_upgrade(const char *)
{
    cgi_notify(SYS_REQ_UPGRADE_PREPARE, nullptr, 0);
    cgi_log_operation(OPLOG_MAIN_OPERATION, LOG_SUB_UPGRADE, LOG_PARAM_NONE, 0);
    int32_t reset = 0;
    g_online_upgrade_flag = 0;
    g_online_upgrade = true;
    int rc = cgi_query(on_system_ipc_callback, SYS_REQ_UPGRADE, &reset, sizeof reset, CGI_NO_ANSWER);
    g_online_upgrade = false;
    // Without a reply nothing is known about the upgrade: "res" 0 would
    // tell the page it had started.
    if (rc != 0) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    int32_t flag = g_online_upgrade_flag;
    if (flag != 1) {
        answer_res(flag);
        return;
    }
    answer_res(0);
    sys_restart_sequence(false);
}

void on_upgrade_reply_cb(int count, const void *payload)
{
    if (!g_online_upgrade) {
        on_upgrade_cb(count, payload);
        return;
    }
    int32_t v = 0;
    if (!cgi_reply_status(count, payload, &v))
        return;
    // 0 and 1 both accept the upgrade; anything else is the daemon's reason.
    g_online_upgrade_flag = (v == 0 || v == 1) ? 1 : v;
    cgi_reply_handled();
}

void on_get_online_ipc_version(const char *text)
{
    CgiJsonRequest req(text);
    if (!req.obj) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    // Bit i for a "1" at position i, up to the first character that is
    // neither "0" nor "1" (at most 64 channels).
    uint64_t mask = 0;
    json_object *ch = cgi_json_member(req.obj, "ch", json_type_string);
    const char *s = ch ? json_object_get_string(ch) : "";
    for (int i = 0; i < QXDB_MAX_CHANNELS && (s[i] == '0' || s[i] == '1'); i++)
        if (s[i] == '1')
            mask |= uint64_t{1} << i;
    cgi_query(on_system_ipc_callback, SYS_REQ_ONLINE_CAM_CHECK, &mask, sizeof mask, CGI_TEXT);
}

// Reply 8365: one record per channel. A shorter reply is read as far as
// it goes; the channels it lacks read as zeros.
void on_online_ipc_version_cb(int count, const void *payload)
{
    json_object *list = json_object_new_array();
    for (int chn = 0; chn < QXDB_MAX_CHANNELS; chn++) {
        OnlineVersionRecord v;
        memset(&v, 0, sizeof v);
        if (chn < count && payload)
            memcpy(&v, static_cast<const char *>(payload) + sizeof v * static_cast<size_t>(chn), sizeof v);
        json_object *o = json_object_new_object();
        cgi_fields_answer(o, kVersionFields, &v);
        json_object_array_add(list, o);
    }
    cgi_writeback_member("check", list);
}
