// Service ports and push messages ("/7050", "/7051") and the number of PoE
// ports ("/7093").
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "network/network.h"
#include "nvr_root.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"
#include "web_utils/safe_file.h"
#include "web_utils/shell.h"

namespace {

enum {
    POE_FIRST_PORT = 23001,
    PUSH_ALARMIN_DEFAULT = 65535,
};

// netstat's listing of one port, looked at and removed at once.
constexpr char kPortScratch[] = "/tmp/port";

// Answer order.
const JsonField kPortAnswer[] = {
    JF_ANY_INT(PortRecord, enable_ssh, "enableSsh"),   JF_ANY_INT(PortRecord, ssh_port, "sshPort"),
    JF_ANY_INT(PortRecord, http_port, "httpPort"),     JF_ANY_INT(PortRecord, https_port, "httpsPort"),
    JF_ANY_INT(PortRecord, rtsp_port, "rtspPort"),     JF_ANY_INT(PortRecord, service_port, "servicePort"),
    JF_ANY_INT(PortRecord, pos_port, "posPort"),
};

// What a change takes into the port record.
const JsonField kPortSet[] = {
    jf_required(JF_INT(PortRecord, enable_ssh, "enableSsh", 0, 1)),
    jf_required(JF_INT(PortRecord, ssh_port, "sshPort", 0, INT32_MAX)),
    jf_required(JF_INT(PortRecord, http_port, "httpPort", 0, INT32_MAX)),
    jf_required(JF_INT(PortRecord, rtsp_port, "rtspPort", 0, INT32_MAX)),
    JF_ANY_INT(PortRecord, pos_port, "posPort"),
    JF_ANY_INT(PortRecord, https_port, "httpsPort"),
};

// Members a change must carry that do not go into the port record.
struct PortChecks {
    int32_t service_port;
    int32_t enable_msg;
};
const JsonField kPortChecks[] = {
    jf_required(JF_INT(PortChecks, service_port, "servicePort", 0, INT32_MAX)),
    jf_required(JF_INT(PortChecks, enable_msg, "enableMsg", 0, INT32_MAX)),
};

// An integer member as json-c reads it; false when absent.
bool take_int(json_object *req, const char *key, int32_t *out)
{
    json_object *v = codec::member(req, key);
    if (!v)
        return false;
    *out = json_object_get_int(v);
    return true;
}

bool poe_reserved(int32_t port)
{
    int32_t poe = get_param_int(CONFIG_DB_PATH, "max_poe_num", 0);
    if (poe != 4 && poe != 8 && poe != 16)
        return false;
    return port >= POE_FIRST_PORT && port < POE_FIRST_PORT + poe;
}

// A port is in use when netstat lists a socket bound to it on every
// address. When the listing cannot be read the port counts as taken.
bool port_in_use(int32_t port)
{
    // The listing goes to a file made new (never through a name planted in
    // /tmp); grep finds nothing for a free port and fails, the file tells.
    char made[64];
    int fd = safe_create_fresh(kPortScratch, made, sizeof made, 0600);
    if (fd < 0)
        return true;
    char cmd[128];
    snprintf(cmd, sizeof cmd, "netstat -an | grep \"0.0.0.0:%d \"", static_cast<int>(port));
    web_system_to_fd(cmd, fd);
    const std::string scratch = nvr_path(made);
    FILE *f = lseek(fd, 0, SEEK_SET) == 0 ? fdopen(fd, "r") : nullptr;
    if (!f) {
        close(fd);
        unlink(scratch.c_str());
        return true;
    }
    bool used = false;
    char line[512];
    while (!used && fgets(line, sizeof line, f))
        used = line[strspn(line, "\r\n")] != '\0';
    fclose(f);
    unlink(scratch.c_str());
    return used;
}

// The answer for the first port of the request that cannot be taken, or
// nullptr when all of them can.
const char *refused_port(const PortRecord &want, const PortRecord &stored)
{
    if (!net_port_usable(want.ssh_port, stored.ssh_port) || !net_port_usable(want.http_port, stored.http_port) ||
        !net_port_usable(want.https_port, stored.https_port))
        return "POE_Port_Error";
    if (!net_port_usable(want.pos_port, stored.pos_port))
        return "POS_Port_Error";
    return nullptr;
}

// Push type of channel i from item i of "pushTypeArr", for the first
// "channel_num" channels; the count stops at the channel range and at the
// array's end, and a missing item is skipped.
bool store_push_types(json_object *req, int32_t channels)
{
    json_object *list = cgi_json_member(req, "pushTypeArr", json_type_array);
    if (!list || channels <= 0)
        return true;
    size_t n = codec::bounded_length(list, QXDB_MAX_CHANNELS);
    if (static_cast<size_t>(channels) < n)
        n = static_cast<size_t>(channels);
    for (size_t i = 0; i < n; i++) {
        json_object *item = json_object_array_get_idx(list, i);
        if (!item)
            continue;
        PushMsgEvent e = {static_cast<int32_t>(i), json_object_get_int(item)};
        if (write_push_msg_event(CONFIG_DB_PATH, &e) != 0)
            return false;
    }
    return true;
}

} // namespace

bool net_port_usable(int32_t port, int32_t stored)
{
    return port == stored || (!poe_reserved(port) && !port_in_use(port));
}

void on_get_port_info(const char *)
{
    PortRecord port;
    PushNvrEvent nvr;
    PushMsgEvent events[QXDB_MAX_CHANNELS];
    int32_t count = 0;
    // A missing push switch is created off; a store that cannot take it is
    // answered with the error, as a failed read is.
    if (read_port(CONFIG_DB_PATH, &port) != 0 || read_push_msg_nvr_event(CONFIG_DB_PATH, &nvr) != 0 ||
        read_push_msg_events(CONFIG_DB_PATH, events, QXDB_MAX_CHANNELS, &count) != 0 ||
        (check_param_key(CONFIG_DB_PATH, "enable_push_msg") == 1 &&
         add_param_value(CONFIG_DB_PATH, "enable_push_msg", "0") != 0)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    int32_t push_types[QXDB_MAX_CHANNELS] = {};
    for (int32_t i = 0; i < count && i < QXDB_MAX_CHANNELS; i++)
        if (events[i].channel >= 0 && events[i].channel < QXDB_MAX_CHANNELS)
            push_types[events[i].channel] = events[i].push_type;
    int32_t cameras = get_param_int(CONFIG_DB_PATH, "max_cameras", 0);
    if (cameras > QXDB_MAX_CHANNELS)
        cameras = QXDB_MAX_CHANNELS;
    int32_t enable_msg = get_param_int(CONFIG_DB_PATH, "enable_push_msg", 0);

    json_object *out = json_object_new_object();
    cgi_fields_answer(out, kPortAnswer, &port);
    cgi_json_add_int(out, "enable_access", get_param_int(CONFIG_DB_PATH, "ch_access", 0));
    json_object *list = json_object_new_array();
    for (int32_t i = 0; i < cameras; i++)
        json_object_array_add(list, json_object_new_int(push_types[i]));
    json_object_object_add(out, "PushTypeArr", list);
    cgi_json_add_int(out, "PushNvrAlarmInType",
                     get_param_int(CONFIG_DB_PATH, "pushmsg_alarmin_type", PUSH_ALARMIN_DEFAULT));
    cgi_json_add_int(out, "enableMsg", enable_msg == 0 || enable_msg == 1 ? enable_msg : 0);
    cgi_json_add_int(out, "push_stream", get_param_int(CONFIG_DB_PATH, "video_push_stream", 0));
    cgi_json_add_text(out, "pushNvrPos", nvr.text);
    cgi_writeback_json(out);
}

void on_set_port_info(const char *req)
{
    CgiJsonRequest body(req);
    PortChecks checks = {};
    if (!body.obj || cgi_fields_check(body.obj, kPortSet) != 0 || cgi_fields_apply(body.obj, kPortChecks, &checks) < 0)
        return;
    PortRecord stored;
    if (!cgi_store_ok(read_port(CONFIG_DB_PATH, &stored), kSetAnswersText))
        return;
    PortRecord port = stored;
    cgi_fields_apply(body.obj, kPortSet, &port);
    int32_t access = 0, need_reboot = 0, channels = 0, push_type = 0, alarmin_type = 0, video_stream = 0;
    bool has_access = take_int(body.obj, "enableAccess", &access);
    take_int(body.obj, "needReboot", &need_reboot);
    take_int(body.obj, "channel_num", &channels);
    bool has_push_type = take_int(body.obj, "pushType", &push_type);
    bool has_alarmin_type = take_int(body.obj, "PushTypeNvrAlarmIn", &alarmin_type);
    bool has_video_stream = take_int(body.obj, "pushVideoStream", &video_stream);
    json_object *nvr_pos = cgi_json_member(body.obj, "pushNvrPos", json_type_string);

    // Every port is checked before anything is stored: a refused port
    // leaves all settings of the page as they were.
    if (const char *refusal = refused_port(port, stored)) {
        cgi_writeback_webserver(CGI_TEXT, refusal);
        return;
    }

    const char *enable_msg = checks.enable_msg == 1 ? "1" : "0";
    qxdb::Batch batch(CONFIG_DB_PATH);
    bool stored_all = batch.ok() && write_port(CONFIG_DB_PATH, &port) == 0 &&
                      (!has_push_type || set_param_int(CONFIG_DB_PATH, "push_type", push_type) == 0) &&
                      (!has_alarmin_type ||
                       set_param_int(CONFIG_DB_PATH, "pushmsg_alarmin_type", alarmin_type) == 0) &&
                      store_push_types(body.obj, channels) &&
                      set_param_value(CONFIG_DB_PATH, "enable_push_msg", enable_msg) == 0;
    if (stored_all && nvr_pos) {
        PushNvrEvent nvr;
        memset(&nvr, 0, sizeof nvr);
        copy_text(nvr.text, json_object_get_string(nvr_pos));
        stored_all = write_push_msg_nvr_event(CONFIG_DB_PATH, &nvr) == 0;
    }
    if (stored_all && has_video_stream)
        stored_all = set_param_int(CONFIG_DB_PATH, "video_push_stream", video_stream) == 0;
    int32_t old_access = get_param_int(CONFIG_DB_PATH, "ch_access", 0);
    if (!cgi_stored(stored_all && batch.commit(), kSetAnswersText))
        return;

    if (has_access && access != old_access)
        cgi_notify(NET_REQ_CH_ACCESS, &access, sizeof access);
    if (port.pos_port != stored.pos_port)
        cgi_notify(NET_REQ_POS_PORT, &port.pos_port, sizeof port.pos_port);
    PushMsgSwitch sw;
    memset(&sw, 0, sizeof sw);
    copy_text(sw.text, enable_msg);
    cgi_notify(NET_REQ_PUSH_MSG, &sw, sizeof sw);
    cgi_log_operation(OPLOG_MAIN_OPERATION, LOG_SUB_NETWORK, LOG_PARAM_PORTS, 0);
    cgi_set_done(kSetAnswersText);
    net_notify_changed("more");
    if (need_reboot != 0) {
        cgi_log_operation(OPLOG_MAIN_OPERATION, LOG_SUB_REBOOT, LOG_PARAM_NONE, 0);
        cgi_notify(NET_REQ_REBOOT, nullptr, 0);
    }
}

void on_get_poe_num(const char *)
{
    cgi_writeback_int("max_poe_num", get_param_int(CONFIG_DB_PATH, "max_poe_num", 0));
}
