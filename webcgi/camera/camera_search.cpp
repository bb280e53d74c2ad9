// Searching the networks for cameras and changing a found camera's address,
// netmask, gateway and DNS server, one at a time or in a batch. The core
// daemon does the work; these pages build its requests and list its replies.
#include <cstring>

#include "camera/camera.h"
#include "web_utils/codec_util.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// Highest protocol id the search and the change pages accept.
constexpr int32_t kMaxProtocol = 7;

// A found camera after its address and port, in answer order.
const JsonField kFoundFields[] = {
    jf_out(JF_TEXT(CameraFoundRecord, ip_addr, "ipAddr")),
    jf_out(JF_ANY_INT(CameraFoundRecord, manage_port, "managePort")),
    jf_out(JF_ANY_INT(CameraFoundRecord, protocol, "protocol")),
    jf_out(JF_TEXT(CameraFoundRecord, mac_addr, "macAddr")),
    jf_out(JF_TEXT(CameraFoundRecord, vendor, "vendor")),
    jf_out(JF_TEXT(CameraFoundRecord, sn, "sn")),
    jf_out(JF_TEXT(CameraFoundRecord, fw_version, "fwVersion")),
    jf_out(JF_TEXT(CameraFoundRecord, model, "model")),
    jf_out(JF_ANY_INT(CameraFoundRecord, model_id, "modelId")),
    jf_out(JF_TEXT(CameraFoundRecord, netmask, "netmask")),
    jf_out(JF_TEXT(CameraFoundRecord, dns, "dns")),
    jf_out(JF_TEXT(CameraFoundRecord, gateway, "gateway")),
    jf_out(JF_TEXT(CameraFoundRecord, netif, "netif")),
    jf_out(JF_ANY_INT(CameraFoundRecord, active_status, "active_status")),
};
const JsonField kFoundSerial[] = {jf_out(JF_TEXT(CameraFoundRecord, sn_real, "snReal"))};

// The members of one network change. The single change requires all but
// "netif"; the batch takes what each entry holds (kBatchNetFields).
const JsonField kNetFields[] = {
    jf_required(JF_TEXT(CameraNetChangeRecord, mac_addr, "macAddr")),
    jf_required(JF_TEXT(CameraNetChangeRecord, old_ip_addr, "oldIpcAddr")),
    jf_required(JF_TEXT(CameraNetChangeRecord, new_ip_addr, "newIpcAddr")),
    jf_required(JF_TEXT(CameraNetChangeRecord, netmask, "netmask")),
    jf_required(JF_TEXT(CameraNetChangeRecord, gateway, "gateway")),
    jf_required(JF_TEXT(CameraNetChangeRecord, primary_dns, "primaryDNS")),
    jf_required(jf_conv(JF_INT(CameraNetChangeRecord, port, "port", 0, 65535), JF_CONV_WHOLE)),
    jf_required(JF_TEXT(CameraNetChangeRecord, username, "username")),
    jf_required(JF_TEXT(CameraNetChangeRecord, password, "password")),
    jf_required(jf_conv(JF_INT(CameraNetChangeRecord, protocol, "protocol", 0, kMaxProtocol), JF_CONV_WHOLE)),
    JF_TEXT(CameraNetChangeRecord, netif, "netif"),
};
const JsonField kBatchNetFields[] = {
    jf_form(JF_TEXT(CameraNetBatchRecord, change.mac_addr, "macAddr")),
    jf_form(JF_TEXT(CameraNetBatchRecord, change.old_ip_addr, "oldIpcAddr")),
    jf_form(JF_TEXT(CameraNetBatchRecord, change.new_ip_addr, "newIpcAddr")),
    jf_form(JF_TEXT(CameraNetBatchRecord, change.netmask, "netmask")),
    jf_form(JF_TEXT(CameraNetBatchRecord, change.gateway, "gateway")),
    jf_form(JF_TEXT(CameraNetBatchRecord, change.primary_dns, "primaryDNS")),
    jf_form(JF_ANY_INT(CameraNetBatchRecord, change.port, "port")),
    jf_form(JF_TEXT(CameraNetBatchRecord, change.username, "username")),
    jf_form(JF_TEXT(CameraNetBatchRecord, change.password, "password")),
    jf_form(JF_ANY_INT(CameraNetBatchRecord, change.protocol, "protocol")),
    jf_form(JF_TEXT(CameraNetBatchRecord, change.netif, "netif")),
    jf_form(JF_ANY_INT(CameraNetBatchRecord, channel_id, "channelId")),
    jf_form(JF_ANY_INT(CameraNetBatchRecord, modify_num, "modifynum")),
};

// Cameras take at most 32 password characters; the field holds 36 bytes.
void cut_password(CameraNetChangeRecord *rec)
{
    memset(rec->password + CAM_NET_PASSWORD_MAX, 0, sizeof rec->password - CAM_NET_PASSWORD_MAX);
}

// A camera name the page can show: plain ASCII within its field.
bool ascii_name(const char (&name)[64])
{
    for (size_t i = 0; i < field_len(name); i++)
        if (static_cast<unsigned char>(name[i]) >= 128)
            return false;
    return true;
}

} // namespace

void on_search_camera(const char *req)
{
    CgiJsonRequest rq(req);
    int32_t protocol = -1;
    // The page also sends "nic"; the search request carries the protocol
    // alone, so the daemon picks the interfaces.
    if (!rq.obj || camera_json_int(rq.obj, "protocol", &protocol) < 0 || protocol < 0 || protocol > kMaxProtocol)
        return;
    cgi_query(on_camera_ipc_callback, CAM_REQ_SEARCH, &protocol, sizeof protocol, CGI_JSON);
}

void on_search_camera_cb(int count, const void *payload)
{
    // Every camera found is listed, however many the network holds: the
    // count is the number of whole records the payload carries.
    if (count < 0 || !payload)
        count = 0;
    const char *p = static_cast<const char *>(payload);
    json_object *list = json_object_new_array();
    for (int i = 0; i < count; i++) {
        CameraFoundRecord f;
        memcpy(&f, p + static_cast<size_t>(i) * sizeof f, sizeof f);
        json_object *o = json_object_new_object();
        cgi_fields_answer(o, kFoundFields, &f);
        if (ascii_name(f.name))
            cgi_json_add_text(o, "name", f.name);
        else
            cgi_json_add_text(o, "name", "");
        cgi_fields_answer(o, kFoundSerial, &f);
        json_object_array_add(list, o);
    }
    json_object *answer = json_object_new_object();
    json_object_object_add(answer, "resultString", json_object_new_string(count > 0 ? "OK" : "NO"));
    json_object_object_add(answer, "IPC", list);
    cgi_writeback_json(answer);
}

void on_modify_camera_network(const char *req)
{
    CgiJsonRequest rq(req);
    CameraNetChangeRecord rec;
    if (cgi_fields_read(rq.obj, kNetFields, &rec) < 0)
        return;
    cut_password(&rec);
    cgi_query(on_camera_ipc_callback, CAM_REQ_NET_CHANGE, &rec, sizeof rec, CGI_JSON);
}

void on_modify_camera_network_cb(int count, const void *payload)
{
    int32_t result;
    if (!cgi_reply_status(count, payload, &result))
        return;
    static const char *const kResults[] = {
        "{\"resultString\":\"OK\"}",           "{\"resultString\":\"NETWORK_ERR\"}",
        "{\"resultString\":\"INVALID_USER\"}", "{\"resultString\":\"UNKNOWN_ERR\"}",
        "{\"resultString\":\"PROTO_NOT_SUPPORT\"}",
    };
    const int n = static_cast<int>(sizeof kResults / sizeof kResults[0]);
    cgi_writeback_webserver(CGI_JSON, result >= 0 && result < n ? kResults[result] : "{\"resultString\":\"ERROR\"}");
}

void on_modify_camera_network_batch(const char *req)
{
    CgiJsonRequest rq(req);
    if (!rq.obj)
        return;
    // As many cameras as the page counts and the list really holds; an
    // entry that is not an object is skipped, not sent as a blank change.
    int32_t cnt = camera_json_int_or0(rq.obj, "cnt");
    json_object *list = cgi_json_member(rq.obj, "oIPCAddr", json_type_array);
    size_t n = list && cnt > 0 ? codec::bounded_length(list, static_cast<size_t>(cnt)) : 0;
    for (size_t i = 0; i < n; i++) {
        json_object *item = json_object_array_get_idx(list, i);
        if (!codec::is_object(item))
            continue;
        CameraNetBatchRecord rec;
        memset(&rec, 0, sizeof rec);
        cgi_fields_apply(item, kBatchNetFields, &rec);
        cut_password(&rec.change);
        cgi_notify(CAM_REQ_NET_BATCH, &rec, sizeof rec);
    }
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

void on_get_network_modify_result(const char *)
{
    cgi_query(on_camera_ipc_callback, CAM_REQ_NET_RESULTS, nullptr, 0, CGI_JSON);
}

void on_get_network_modify_result_cb(int count, const void *payload)
{
    // A reply without its record is no reply: the handler answers the error.
    CameraNetResultRecord rec;
    if (!cgi_reply_record(count, payload, &rec))
        return;
    int32_t n = cgi_count_within(rec.count, CAM_NET_RESULTS);
    json_object *list = json_object_new_array();
    for (int32_t i = 0; i < n; i++) {
        json_object *o = json_object_new_object();
        cgi_json_add_text(o, "mac", rec.entries[i].mac);
        cgi_json_add_int(o, "result", rec.entries[i].result);
        json_object_array_add(list, o);
    }
    cgi_writeback_member("IPC", list);
}
