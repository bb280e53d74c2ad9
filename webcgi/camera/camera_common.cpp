// Helpers shared by the camera handlers: request members, notices and the
// operation-log entry of a camera change.
#include <cstdlib>
#include <cstring>

#include "camera/camera.h"
#include "outside/qxfs_log.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/oplog.h"
#include "web_utils/req_parse.h"

// Gives 0 and the value when the member can be read as a whole number, else -1; a boolean counts
// as 1 or 0, and any other type is left to cgi_json_whole_int, which must answer 1.
int camera_json_int(json_object *obj, const char *key, int32_t *value)
{
    json_object *m = nullptr;
    if (!obj || !key || !value || !json_object_is_type(obj, json_type_object) ||
        !json_object_object_get_ex(obj, key, &m) || !m)
        return -1;
    // The camera pages also send switches as true and false.
    if (json_object_is_type(m, json_type_boolean)) {
        *value = json_object_get_boolean(m) ? 1 : 0;
        return 0;
    }
    return cgi_json_whole_int(obj, key, value) == 1 ? 0 : -1;
}

// A missing or unreadable member gives 0, so a sent 0 cannot be told from an absent one.
int32_t camera_json_int_or0(json_object *obj, const char *key)
{
    int32_t v = 0;
    return camera_json_int(obj, key, &v) == 0 ? v : 0;
}

// Accepts "chnid" from 0 to max inclusive and writes *chn only then; with max 7, a chnid of 8
// gives -1.
int camera_request_chnid(const char *req, int32_t max, int32_t *chn)
{
    json_object *obj = get_request_tokener_json_object(req);
    int32_t v = -1;
    int rc = camera_json_int(obj, "chnid", &v);
    if (obj)
        json_object_put(obj);
    if (rc < 0 || v < 0 || v > max)
        return -1;
    *chn = v;
    return 0;
}

void camera_notify_chn(int32_t code, int32_t chn)
{
    cgi_notify(code, &chn, sizeof chn);
}

// Log channels are one-based: channel 0 is logged as 1. Model 0 reads ONVIF, 1 RTSP and any other
// QXSF; transport 0 reads UDP and any other TCP. Without a camera, no detail is packed.
void camera_log_change(int64_t sub_type, int32_t param, int32_t chn, const CameraRecord *cam)
{
    OpLogRecord log;
    cgi_init_log_info(&log);
    log.sub_type = sub_type;
    log.param = param;
    log.chn = chn + 1;
    if (cam) {
        CameraChangeDetail d;
        memset(&d, 0, sizeof d);
        d.param = param;
        copy_text(d.ip_addr, cam->ip_addr); // reads at most 63 bytes of the field
        d.manage_port = cam->manage_port;
        d.chn = chn + 1;
        copy_text(d.protocol, cam->model == 0 ? "ONVIF" : cam->model == 1 ? "RTSP" : "QXSF");
        copy_text(d.transport, cam->transmit_protocol == 0 ? "UDP" : "TCP");
        d.sync_time = static_cast<uint8_t>(cam->sync_time);
        qxfs_log_pack_detail(&log, CAM_LOG_DETAIL_KIND, &d, sizeof d);
    }
    cgi_send_oplog(&log);
}

int camera_channel_list(json_object *obj, const char *key, int32_t (&list)[CAM_CHANNEL_LIST])
{
    // Unused slots stay -1, so readers can stop at the first -1 or use the returned count.
    for (int32_t &c : list)
        c = -1;
    json_object *items = cgi_json_member(obj, key, json_type_array);
    // A missing or non-array member leaves every slot -1.
    if (!items)
        return 0;
    int n = 0;
    size_t len = json_object_array_length(items);
    // Items that are no channel number are left out; the list holds 64.
    for (size_t i = 0; i < len && n < CAM_CHANNEL_LIST; i++) {
        int32_t chn;
        if (cgi_json_channel_item(json_object_array_get_idx(items, i), &chn))
            list[n++] = chn;
    }
    return n;
}

uint64_t camera_channels_mask(json_object *obj, const char *key, int32_t chn)
{
    uint64_t mask = 0;
    // Character i being "1" sets bit i; with "101" and chn 4 the mask is bits 0, 2 and 4, 0x15.
    json_object *text = cgi_json_member(obj, key, json_type_string);
    if (text) {
        const char *s = json_object_get_string(text);
        for (int i = 0; i < QXDB_MAX_CHANNELS && s[i]; i++)
            if (s[i] == '1')
                mask |= 1ull << i;
    }
    // A negative or too-large chn adds no bit.
    if (chn >= 0 && chn < QXDB_MAX_CHANNELS)
        mask |= 1ull << chn;
    return mask;
}
