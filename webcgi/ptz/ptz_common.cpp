// Helpers shared by the PTZ pages.
#include <cstdio>
#include <cstring>

#include "outside/qxdb.h"
#include "ptz/ptz.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/req_parse.h"
#include "web_utils/set_route.h"

namespace {

const char kCameraPage[] = "vsetting.html";

} // namespace

bool ptz_json_channel(json_object *obj, const char *key, int32_t lo, int32_t hi, int32_t *chn)
{
    return cgi_json_key(obj, key, lo, hi, chn);
}

int32_t ptz_json_int(json_object *obj, const char *key)
{
    int v = 0;
    on_cgi_get_int_from_json(obj, key, &v);
    return v;
}

int32_t ptz_max_cameras()
{
    // A stored count above the recorder's 64 channels would let channel ids
    // through that no camera has.
    int32_t n = get_param_int(CONFIG_DB_PATH, "max_cameras", 32);
    return n > QXDB_MAX_CHANNELS ? QXDB_MAX_CHANNELS : n;
}

void ptz_camera_speed(int32_t speed, char (&text)[128])
{
    snprintf(text, sizeof text, "%d", speed >= 1 ? speed - 1 : 1);
}

bool ptz_set_camera_param(int32_t chn, const char *key, const char *value)
{
    IpcParamRecord p = cgi_ipc_param(chn, nullptr, kCameraPage, key, value);
    return cgi_query(on_ptz_ipc_callback, PTZ_REQ_IPC_PARAM, &p, sizeof p, CGI_TEXT) == 0;
}

void ptz_log(int32_t param, int32_t chn)
{
    cgi_log_operation(OPLOG_MAIN_OPERATION, PTZ_LOG_SUB, param, chn + 1);
}

void on_set_ipc_param_cb(int count, const void *payload)
{
    // The camera's confirmation carries nothing to show: the page gets an
    // empty answer, and the handler's wait ends here.
    if (count < 1 || !payload)
        return;
    cgi_reply_handled();
}
