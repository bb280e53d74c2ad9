// SNMP agent ("/7090", "/7091"), channel access switch ("/7092"), stream
// multicast ("/7033", "/7034"), default-route port ("/7096") and the
// address-conflict checks ("/7070", "/7071").
#include <climits>
#include <cstring>

#include "network/network.h"
#include "outside/qxdb.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// Answer order; JSON keys are the field names.
const JsonField kSnmpFields[] = {
    JF_ANY_INT(SnmpRecord, v1_enable, "v1_enable"),
    JF_ANY_INT(SnmpRecord, v2c_enable, "v2c_enable"),
    JF_TEXT(SnmpRecord, write_community, "write_community"),
    JF_TEXT(SnmpRecord, read_community, "read_community"),
    JF_ANY_INT(SnmpRecord, v3_enable, "v3_enable"),
    JF_TEXT(SnmpRecord, read_security_name, "read_security_name"),
    JF_ANY_INT(SnmpRecord, read_level_security, "read_level_security"),
    JF_ANY_INT(SnmpRecord, read_auth_algorithm, "read_auth_algorithm"),
    JF_TEXT(SnmpRecord, read_auth_password, "read_auth_password"),
    JF_ANY_INT(SnmpRecord, read_pri_algorithm, "read_pri_algorithm"),
    JF_TEXT(SnmpRecord, read_pri_password, "read_pri_password"),
    JF_TEXT(SnmpRecord, write_security_name, "write_security_name"),
    JF_ANY_INT(SnmpRecord, write_level_security, "write_level_security"),
    JF_ANY_INT(SnmpRecord, write_auth_algorithm, "write_auth_algorithm"),
    JF_TEXT(SnmpRecord, write_auth_password, "write_auth_password"),
    JF_ANY_INT(SnmpRecord, write_pri_algorithm, "write_pri_algorithm"),
    JF_TEXT(SnmpRecord, write_pri_password, "write_pri_password"),
    JF_ANY_INT(SnmpRecord, port, "port"),
};

// The service ports shown beside the SNMP settings.
const JsonField kSnmpPorts[] = {
    JF_ANY_INT(PortRecord, ssh_port, "sshPort"),
    JF_ANY_INT(PortRecord, http_port, "httpPort"),
    JF_ANY_INT(PortRecord, rtsp_port, "rtspPort"),
    JF_ANY_INT(PortRecord, https_port, "httpsPort"),
};

// The same list answers the multicast page and is applied over the stored record on a set, without
// any range check.
const JsonField kMulticastFields[] = {
    JF_ANY_INT(MulticastRecord, enable, "enable"),
    JF_TEXT(MulticastRecord, ip, "ip"),
};

// The multicast and default-route pages answer every failure with the JSON
// error document.
constexpr SetAnswers kJsonAnswers = {CGI_JSON, CGI_JSON, nullptr, nullptr};

} // namespace

// Shared by the multicast and default-route callbacks: the daemon's reply status becomes the
// answer {"res": status}, and when the reply yields no status nothing is written here.
void net_answer_res(int count, const void *payload)
{
    int32_t status = 0;
    if (!cgi_reply_status(count, payload, &status))
        return;
    cgi_writeback_int("res", status);
}

// Both records must be read; a failure of either is answered with the JSON error document. The
// answer is one object holding the SNMP members, followed by four of the service ports.
void on_get_snmp_info(const char *)
{
    SnmpRecord snmp;
    PortRecord port;
    if (read_snmp(CONFIG_DB_PATH, &snmp) != 0 || read_port(CONFIG_DB_PATH, &port) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *out = json_object_new_object();
    cgi_fields_answer(out, kSnmpFields, &snmp);
    cgi_fields_answer(out, kSnmpPorts, &port);
    cgi_writeback_json(out);
}

void on_set_snmp_info(const char *req)
{
    CgiJsonRequest body(req);
    // The whole request is checked against the SNMP fields before the stored record is even read.
    if (!body.obj || cgi_fields_check(body.obj, kSnmpFields) != 0)
        return;
    SnmpRecord snmp;
    if (!cgi_store_ok(read_snmp(CONFIG_DB_PATH, &snmp), kSetAnswersText))
        return;
    // Kept before the request is applied, so that resending the current port passes:
    // net_port_usable accepts a port equal to the stored one without the PoE or netstat checks.
    // For example, stored 161 and requested 161 is accepted even though the agent itself is
    // listening on it.
    const int32_t stored_port = snmp.port;
    cgi_fields_apply(body.obj, kSnmpFields, &snmp);
    // A reserved PoE port and a port already in use get the same refusal text as the ports page,
    // and nothing is written.
    if (!net_port_usable(snmp.port, stored_port)) {
        cgi_writeback_webserver(CGI_TEXT, "POE_Port_Error");
        return;
    }
    if (!cgi_store_ok(write_snmp(CONFIG_DB_PATH, &snmp), kSetAnswersText))
        return;
    // The agent is told to reload only after the record has been stored.
    net_notify_changed("snmp");
    cgi_set_done(kSetAnswersText);
}

// A missing "ch_access" key reads as 0.
void on_get_access_info(const char *)
{
    cgi_writeback_int("access", get_param_int(CONFIG_DB_PATH, "ch_access", 0));
}

void on_get_multicast_info(const char *)
{
    MulticastRecord mc;
    if (read_multicast(CONFIG_DB_PATH, &mc) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    cgi_fields_writeback(kMulticastFields, &mc);
}

void on_set_multicast_info(const char *req)
{
    CgiJsonRequest body(req);
    // A body that does not parse is refused with the JSON answers, as store failures are.
    if (!body.obj) {
        cgi_set_refused(kJsonAnswers);
        return;
    }
    MulticastRecord mc;
    if (!cgi_store_ok(read_multicast(CONFIG_DB_PATH, &mc), kJsonAnswers))
        return;
    // Members of the request replace those just read; the rest of the stored record is written
    // back unchanged.
    cgi_fields_apply(body.obj, kMulticastFields, &mc);
    if (!cgi_store_ok(write_multicast(CONFIG_DB_PATH, &mc), kJsonAnswers))
        return;
    // The record is already stored before the daemon is asked; the page's answer comes from the
    // reply, through on_set_multicast_info_cb.
    cgi_query(on_network_ipc_callback, NET_REQ_MULTICAST, &mc, sizeof mc, CGI_JSON);
}

void on_set_multicast_info_cb(int count, const void *payload)
{
    net_answer_res(count, payload);
}

void on_set_default_route(const char *req)
{
    CgiJsonRequest body(req);
    int32_t port = 0;
    // Only a result of 1 from cgi_json_whole_int is taken as a port; every other result is
    // refused.
    if (!body.obj || cgi_json_whole_int(body.obj, "defaultRoute", &port) != 1) {
        cgi_set_refused(kJsonAnswers);
        return;
    }
    NetworkRecord net;
    if (!cgi_store_ok(read_network(CONFIG_DB_PATH, &net), kJsonAnswers))
        return;
    // Only the default route changes; every other member of the network record is written back as
    // it was read.
    net.default_route = port;
    if (!cgi_store_ok(write_network(CONFIG_DB_PATH, &net), kJsonAnswers))
        return;
    cgi_query(on_network_ipc_callback, NET_REQ_DEFAULT_ROUTE, &port, sizeof port, CGI_JSON);
}

void on_set_default_route_cb(int count, const void *payload)
{
    net_answer_res(count, payload);
}

void on_get_ip_conflict(const char *req)
{
    CgiJsonRequest body(req);
    json_object *ip = cgi_json_member(body.obj, "ip", json_type_string);
    if (!ip)
        return;
    IpCheckAddr addr;
    // Zeroed first, so that every byte after the copied text goes to the daemon as zero.
    memset(&addr, 0, sizeof addr);
    copy_text(addr.ip, json_object_get_string(ip));
    cgi_query(on_network_ipc_callback, NET_REQ_IP_CHECK, &addr, sizeof addr, CGI_TEXT);
}

void on_get_dev_ip_conflict(const char *req)
{
    CgiJsonRequest body(req);
    json_object *dev = cgi_json_member(body.obj, "dev", json_type_string);
    json_object *ip = cgi_json_member(body.obj, "ip", json_type_string);
    if (!dev || !ip)
        return;
    IpCheckDevAddr addr;
    memset(&addr, 0, sizeof addr);
    copy_text(addr.dev, json_object_get_string(dev));
    copy_text(addr.ip, json_object_get_string(ip));
    cgi_query(on_network_ipc_callback, NET_REQ_DEV_IP_CHECK, &addr, sizeof addr, CGI_TEXT);
}

// Both conflict checks end here and answer the text "0" or "-1", chosen from the reply status.
void on_get_ip_conflict_cb(int count, const void *payload)
{
    cgi_answer_status_text(count, payload, "0", "-1");
}
