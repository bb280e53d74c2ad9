// PPPoE dial-up ("/7010", "/7011") and dynamic DNS ("/7020", "/7021",
// "/7094").
#include <climits>
#include <cstdio>
#include <cstring>

#include "network/network.h"
#include "outside/qx_net.h"
#include "outside/qxdb.h"
#include "web_utils/file_utils.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// Only "enable" is required, and it must be 0 or 1. The same table reads set requests and writes
// the get answer.
const JsonField kPppoeFields[] = {
    jf_required(JF_INT(PppoeRecord, enable, "enable", 0, 1)),
    JF_ANY_INT(PppoeRecord, auto_connect, "autoConnect"),
    JF_TEXT(PppoeRecord, user_name, "userName"),
    JF_TEXT(PppoeRecord, password, "password"),
};

// In answer order. The ports are set as "http" / "rtsp" and read back as
// "http_port" / "rtsp_port".
const JsonField kDdnsFields[] = {
    jf_required(JF_INT(DdnsRecord, enable, "enable", 0, 1)),
    JF_TEXT(DdnsRecord, domain, "domain"),
    JF_TEXT(DdnsRecord, user_name, "userName"),
    JF_TEXT(DdnsRecord, password, "password"),
    JF_TEXT(DdnsRecord, host_name, "hostName"),
    JF_TEXT(DdnsRecord, url, "ddnsurl"),
    JF_TEXT(DdnsRecord, free_dns_hash, "freeDNSHash"),
    jf_required(JF_INT(DdnsRecord, update_freq, "updateFreq", 0, INT32_MAX)),
    jf_out(JF_ANY_INT(DdnsRecord, http_port, "http_port")),
    jf_out(JF_ANY_INT(DdnsRecord, rtsp_port, "rtsp_port")),
    jf_in(JF_ANY_INT(DdnsRecord, http_port, "http")),
    jf_in(JF_ANY_INT(DdnsRecord, rtsp_port, "rtsp")),
};

// Both set routes build their record from the request alone.
template <typename R, int N>
bool build_and_store(json_object *req, const JsonField (&fields)[N], int32_t (*write)(const char *, const R *))
{
    R rec;
    // The record is zeroed, so any optional member left out of the request is stored as 0 or as an
    // empty text, replacing the stored value.
    memset(&rec, 0, sizeof rec);
    // A negative result refuses the request, and nothing is written.
    if (cgi_fields_apply(req, fields, &rec) < 0) {
        cgi_set_refused(kSetAnswersText);
        return false;
    }
    // Returns true only when the write succeeded. In either case cgi_store_ok has dealt with the
    // answer on failure.
    return cgi_store_ok(write(CONFIG_DB_PATH, &rec), kSetAnswersText);
}

} // namespace

void on_get_pppoe_info(const char *)
{
    PppoeRecord p;
    if (read_pppoe(CONFIG_DB_PATH, &p) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    char addr[16];
    if (net_get_ifaddr("ppp0", addr, sizeof addr) != 0)
        snprintf(addr, sizeof addr, "%s", "0.0.0.0");
    json_object *out = json_object_new_object();
    cgi_fields_answer(out, kPppoeFields, &p);
    json_object_object_add(out, "pppoeipaddr", json_object_new_string(addr));
    cgi_writeback_json(out);
}

void on_set_pppoe_info(const char *req)
{
    CgiJsonRequest body(req);
    // The daemon notice, the log entry and the done answer follow only a successful store. On
    // failure, build_and_store has already answered.
    if (!body.obj || !build_and_store(body.obj, kPppoeFields, write_pppoe))
        return;
    net_notify_changed("pppoe");
    cgi_log_operation(OPLOG_MAIN_OPERATION, LOG_SUB_NETWORK, LOG_PARAM_PPPOE, 0);
    cgi_set_done(kSetAnswersText);
}

void on_get_ddns_info(const char *)
{
    DdnsRecord d;
    if (read_ddns(CONFIG_DB_PATH, &d) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    char mac1[18], mac2[18];
    get_mac_addr(mac1, mac2);
    json_object *out = json_object_new_object();
    // Because of the jf_out rows, the ports are answered as "http_port" and "rtsp_port". The first
    // MAC is added as "mac".
    cgi_fields_answer(out, kDdnsFields, &d);
    json_object_object_add(out, "mac", json_object_new_string(mac1));
    cgi_writeback_json(out);
}

void on_set_ddns_info(const char *req)
{
    CgiJsonRequest body(req);
    if (!body.obj || !build_and_store(body.obj, kDdnsFields, write_ddns))
        return;
    net_notify_changed("ddns");
    cgi_log_operation(OPLOG_MAIN_OPERATION, LOG_SUB_NETWORK, LOG_PARAM_DDNS, 0);
    cgi_set_done(kSetAnswersText);
}

void on_get_ddns_state(const char *)
{
    // Reply 8309 is answered by on_get_ddns_state_cb.
    cgi_query(on_network_ipc_callback, NET_REQ_DDNS_STATE, nullptr, 0, CGI_JSON);
}

void on_get_ddns_state_cb(int count, const void *payload)
{
    int32_t state = 0;
    // The state is written as {"status": state} only when the reply holds a status.
    if (!cgi_reply_status(count, payload, &state))
        return;
    cgi_writeback_int("status", state);
}
