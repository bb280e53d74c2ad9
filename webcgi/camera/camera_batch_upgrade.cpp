// Upgrading the firmware of several cameras at once: the core daemon does
// the transfer and flashing; these routes carry channel masks and results.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "camera/camera.h"
#include "camera/camera_peoplecnt.h"
#include "nvr_root.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// The camera image, shared with the single-camera upgrade.
constexpr char kCameraImage[] = "/dev/shm/updateIPCFM.bin";

constexpr size_t kMaskText = 64;   // characters read of a page's mask text

// Bits 0-7 of a text mask: character i "1" sets bit i.
uint64_t mask_of_text(const char *text)
{
    uint64_t mask = 0;
    for (int i = 0; i < IPCUP_CHANNELS && text[i]; i++)
        if (text[i] == '1')
            mask |= 1ull << i;
    return mask;
}

// The 8-character text of bits 0-7.
void text_of_mask(uint64_t mask, char (&text)[IPCUP_CHANNELS + 1])
{
    for (int i = 0; i < IPCUP_CHANNELS; i++)
        text[i] = (mask >> i) & 1 ? '1' : '0';
    text[IPCUP_CHANNELS] = '\0';
}

// The batch state of a reply, or nullptr for a reply without a whole record.
const BatchStateRecord *state_of(int count, const void *payload, BatchStateRecord *rec)
{
    if (count < 1 || !payload)
        return nullptr;
    memcpy(rec, payload, sizeof *rec);
    return rec;
}

} // namespace

void on_cgi_set_ipc_batch_upgrade(const char *req)
{
    CgiJsonRequest j(req);
    if (!j.obj) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    char chn_text[kMaskText + 1] = "";
    char reset_text[kMaskText + 1] = "";
    on_cgi_get_string_from_json(j.obj, "chnMask", chn_text, sizeof chn_text);
    on_cgi_get_string_from_json(j.obj, "resetMask", reset_text, sizeof reset_text);
    int size = 0;
    on_cgi_get_int_from_json(j.obj, "fileSize", &size);

    BatchUpgradeRecord rec;
    memset(&rec, 0, sizeof rec);
    rec.chn_mask = mask_of_text(chn_text);
    // A channel marked for reset has its bit clear.
    rec.reset = ~mask_of_text(reset_text);
    rec.file_size = size;
    cgi_query(on_camera_ipc_callback, IPCUP_REQ_PREPARE, &rec, sizeof rec, CGI_JSON);
}

void on_cgi_get_ipc_upgrade_state(const char *)
{
    cgi_query(on_camera_ipc_callback, IPCUP_REQ_STATE, nullptr, 0, CGI_JSON);
}

void on_get_ipc_upgrade_state_cb(int count, const void *payload)
{
    BatchStateRecord rec;
    if (!state_of(count, payload, &rec)) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    char text[2048];
    size_t used = 0;
    // A line that does not fit is cut; the buffer stays terminated.
    auto add = [&](int n) {
        if (n > 0)
            used = used + static_cast<size_t>(n) < sizeof text ? used + static_cast<size_t>(n) : sizeof text - 1;
    };
    add(snprintf(text, sizeof text, "chnid=%" PRId64 "\r\n", static_cast<int64_t>(rec.chn_mask)));
    for (int i = 0; i < IPCUP_CHANNELS; i++)
        if ((rec.chn_mask >> i) & 1)
            add(snprintf(text + used, sizeof text - used, "status%d=%d\r\n", i, static_cast<int>(rec.status[i])));
    char mask[IPCUP_CHANNELS + 1];
    text_of_mask(rec.chn_mask, mask);
    add(snprintf(text + used, sizeof text - used, "chnMask=%s\r\n", mask));
    cgi_writeback_webserver(CGI_TEXT, text);
}

void on_cgi_set_ipc_upgrade_download(const char *req)
{
    CgiJsonRequest j(req);
    if (!j.obj) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    BatchUpgradeRecord rec;
    memset(&rec, 0, sizeof rec);
    json_object *list = cgi_json_member(j.obj, "chnAry", json_type_array);
    size_t n = list ? json_object_array_length(list) : 0;
    for (size_t i = 0; i < n; i++) {
        int chn = 0;
        if (cgi_json_channel_item(json_object_array_get_idx(list, i), &chn))
            rec.chn_mask |= 1ull << chn;
    }
    int reset = 0;
    on_cgi_get_int_from_json(j.obj, "reset", &reset);
    rec.reset = static_cast<uint64_t>(static_cast<int64_t>(reset));
    on_cgi_get_string_from_json(j.obj, "url", rec.url, sizeof rec.url);

    // The daemon opens the image by this path: a path cut to the field
    // would name another file, so such a request goes no further.
    char image[sizeof rec.path + 1];
    nvr_path(image, sizeof image, kCameraImage);
    if (strlen(image) >= sizeof rec.path) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    copy_text(rec.path, image);
    cgi_query(on_camera_ipc_callback, IPCUP_REQ_DOWNLOAD, &rec, sizeof rec, CGI_JSON);
}

void on_set_ipc_upgrade_download_cb(int count, const void *payload)
{
    BatchStateRecord rec;
    if (!state_of(count, payload, &rec)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *o = json_object_new_object();
    cgi_json_add_int(o, "chnid", static_cast<int32_t>(static_cast<uint32_t>(rec.chn_mask & 0xffffffffu)));
    json_object *status = json_object_new_array();
    for (int i = 0; i < IPCUP_CHANNELS; i++)
        if ((rec.chn_mask >> i) & 1)
            json_object_array_add(status, json_object_new_int(rec.status[i]));
    json_object_object_add(o, "status", status);
    char mask[IPCUP_CHANNELS + 1];
    text_of_mask(rec.chn_mask, mask);
    json_object_object_add(o, "chnMask", json_object_new_string(mask));
    cgi_writeback_json(o);
}

void on_cgi_set_ipc_upgrade_stop(const char *req)
{
    // Never answered, whatever the request.
    CgiJsonRequest j(req);
    if (!j.obj)
        return;
    int stop = 0;
    on_cgi_get_int_from_json(j.obj, "stop", &stop);
    int32_t value = stop;
    cgi_notify(IPCUP_REQ_STOP, &value, sizeof value);
}

void on_cgi_ipc_upgrade_ack(const char *req)
{
    if (!req || !*req) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    cgi_writeback_webserver(CGI_TEXT, "CGI SUCCESS");
}
