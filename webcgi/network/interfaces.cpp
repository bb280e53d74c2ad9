// Interface settings ("/7040", "/7041"), the network mode ("/7042"), the
// network restart ("/7043") and the factory MAC address ("/7044").
#include <cctype>
#include <cstdio>
#include <cstring>

#include "network/network.h"
#include "outside/qx_net.h"
#include "outside/qxdb.h"
#include "web_utils/file_utils.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/req_parse.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

enum {
    IPV6_TYPE_NO_GATEWAY = 2,   // the gateway of this type is never set by a request
    IPV4_HEAD_ROWS = 5,         // enable to gateway; the DNS servers and MTU follow the MAC
};

// One interface's keys. The bonded set and port 1 share theirs; the mode
// says which set they refer to.
const JsonField kIpv4Keys1[] = {
    JF_ANY_INT(NetIpv4Settings, enable, "enableNetwork1"),
    JF_ANY_INT(NetIpv4Settings, type, "networkType"),
    JF_TEXT(NetIpv4Settings, ip, "ipAddr"),
    JF_TEXT(NetIpv4Settings, netmask, "netmask"),
    JF_TEXT(NetIpv4Settings, gateway, "gateway"),
    JF_TEXT(NetIpv4Settings, dns1, "DNS1"),
    JF_TEXT(NetIpv4Settings, dns2, "DNS2"),
    JF_ANY_INT(NetIpv4Settings, mtu, "mtu"),
};
const JsonField kIpv4Keys2[] = {
    JF_ANY_INT(NetIpv4Settings, enable, "enableNetwork2"),
    JF_ANY_INT(NetIpv4Settings, type, "networkType2"),
    JF_TEXT(NetIpv4Settings, ip, "ipAddr2"),
    JF_TEXT(NetIpv4Settings, netmask, "netmask2"),
    JF_TEXT(NetIpv4Settings, gateway, "gateway2"),
    JF_TEXT(NetIpv4Settings, dns1, "DNS12"),
    JF_TEXT(NetIpv4Settings, dns2, "DNS22"),
    JF_ANY_INT(NetIpv4Settings, mtu, "mtu2"),
};
static_assert(sizeof kIpv4Keys1 == sizeof kIpv4Keys2, "both ports have the same keys");

// Address, prefix length, gateway (the last row).
const JsonField kIpv6Keys1[] = {
    JF_TEXT(NetIpv6Settings, addr, "ip6Addr"),
    JF_TEXT(NetIpv6Settings, prefix, "ip6netmask"),
    JF_TEXT(NetIpv6Settings, gateway, "ip6gateway"),
};
const JsonField kIpv6Keys2[] = {
    JF_TEXT(NetIpv6Settings, addr, "ip6Addr2"),
    JF_TEXT(NetIpv6Settings, prefix, "ip6netmask2"),
    JF_TEXT(NetIpv6Settings, gateway, "ip6gateway2"),
};
enum { IPV6_GATEWAY_ROW = 2 };

const JsonField kModeRow[] = {JF_ANY_INT(NetworkRecord, mode, "mode")};
const JsonField kPrimaryRow[] = {JF_ANY_INT(NetworkRecord, primary_net, "primaryNet")};
const JsonField kDefaultRouteRow[] = {JF_ANY_INT(NetworkRecord, default_route, "defaultRoute")};
const JsonField kBondV6TypeRow[] = {JF_ANY_INT(NetworkRecord, bond_v6_type, "ip6networkType")};
const JsonField kPort1V6TypeRow[] = {JF_ANY_INT(NetworkRecord, port1_v6_type, "ip6networkType")};
const JsonField kPort2V6TypeRow[] = {JF_ANY_INT(NetworkRecord, port2_v6_type, "ip6networkType2")};

// One interface as the pages see it: its settings in the record, its keys
// and the system's name for it.
struct Interface {
    NetIpv4Settings NetworkRecord::*v4;
    NetIpv6Settings NetworkRecord::*v6;
    int32_t NetworkRecord::*v6_type;
    const JsonField *v4_keys;
    const JsonField *v6_keys;
    const JsonField *v6_type_row;
    const char *mac_key;
    const char *ifname;
};

const Interface kBond = {&NetworkRecord::bond, &NetworkRecord::bond_v6, &NetworkRecord::bond_v6_type,
                         kIpv4Keys1, kIpv6Keys1, kBondV6TypeRow, "macAddr", "bond0"};
const Interface kPort1 = {&NetworkRecord::port1, &NetworkRecord::port1_v6, &NetworkRecord::port1_v6_type,
                          kIpv4Keys1, kIpv6Keys1, kPort1V6TypeRow, "macAddr", "eth0"};
const Interface kPort2 = {&NetworkRecord::port2, &NetworkRecord::port2_v6, &NetworkRecord::port2_v6_type,
                          kIpv4Keys2, kIpv6Keys2, kPort2V6TypeRow, "macAddr2", "eth1"};

constexpr int kIpv4Rows = static_cast<int>(sizeof kIpv4Keys1 / sizeof kIpv4Keys1[0]);

bool bonded(int32_t mode)
{
    return mode == 1 || mode == 2;
}

// Absent keys keep the stored values; the gateway is taken only when the
// (new) IPv6 type lets a request set it.
void take_interface(json_object *req, const Interface &f, NetworkRecord *rec)
{
    cgi_fields_apply(req, f.v4_keys, kIpv4Rows, &(rec->*f.v4), sizeof(NetIpv4Settings));
    cgi_fields_apply(req, f.v6_type_row, 1, rec, sizeof *rec);
    cgi_fields_apply(req, f.v6_keys, IPV6_GATEWAY_ROW, &(rec->*f.v6), sizeof(NetIpv6Settings));
    if (rec->*f.v6_type != IPV6_TYPE_NO_GATEWAY)
        cgi_fields_apply(req, f.v6_keys + IPV6_GATEWAY_ROW, 1, &(rec->*f.v6), sizeof(NetIpv6Settings));
}

// The stored IPv6 texts, or for an interface that gets its address from the
// network, what the system reports now; keys the system cannot fill are
// left out.
void answer_ipv6(json_object *out, const Interface &f, const NetworkRecord &rec)
{
    const NetIpv6Settings &v6 = rec.*f.v6;
    int32_t type = rec.*f.v6_type;
    if (type == 0 || (type == 1 && v6.addr[0] && v6.prefix[0])) {
        cgi_fields_answer(out, f.v6_keys, IPV6_GATEWAY_ROW + 1, &v6, sizeof v6);
        return;
    }
    char addr[sizeof v6.addr], prefix[sizeof v6.prefix], gateway[sizeof v6.gateway];
    if (net_get_ipv6_ifaddr(type == 1 ? 1 : 0, f.ifname, addr, sizeof addr, prefix, sizeof prefix) == 0) {
        json_object_object_add(out, f.v6_keys[0].key, json_object_new_string(addr));
        json_object_object_add(out, f.v6_keys[1].key, json_object_new_string(prefix));
    }
    if (net_get_ipv6_gateway2(0, f.ifname, gateway, sizeof gateway) == 0 ||
        net_get_ipv6_gateway2(1, f.ifname, gateway, sizeof gateway) == 0)
        json_object_object_add(out, f.v6_keys[IPV6_GATEWAY_ROW].key, json_object_new_string(gateway));
}

// The bonded interface shows its MAC before the DNS servers and its IPv6
// values last; a port shows its IPv6 values before its MAC.
void answer_interface(json_object *out, const Interface &f, const NetworkRecord &rec, const char *mac,
                      bool bond)
{
    const NetIpv4Settings &v4 = rec.*f.v4;
    cgi_fields_answer(out, f.v4_keys, IPV4_HEAD_ROWS, &v4, sizeof v4);
    if (!bond) {
        cgi_fields_answer(out, f.v6_type_row, 1, &rec, sizeof rec);
        answer_ipv6(out, f, rec);
    }
    json_object_object_add(out, f.mac_key, json_object_new_string(mac));
    cgi_fields_answer(out, f.v4_keys + IPV4_HEAD_ROWS, kIpv4Rows - IPV4_HEAD_ROWS, &v4, sizeof v4);
    if (bond) {
        cgi_fields_answer(out, f.v6_type_row, 1, &rec, sizeof rec);
        answer_ipv6(out, f, rec);
    }
}

} // namespace

void on_get_network_info(const char *req)
{
    if (!req || !*req)
        return;
    int32_t mode = 0;
    if (!cgi_text_to_int(req, &mode))
        mode = 0;
    if (mode < 0 || mode > 2) {
        if (read_network_mode(CONFIG_DB_PATH, &mode) != 0) {
            cgi_error_to_webserver(CGI_JSON);
            return;
        }
        // Nothing stored yet (or a mode no page sends): the two-port form.
        if (mode < 0 || mode > 2)
            mode = 0;
    }
    bool bond = bonded(mode);
    NetworkRecord rec;
    if ((bond ? read_network_bond : read_network_muti)(CONFIG_DB_PATH, &rec) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    char mac1[18], mac2[18];
    get_mac_addr(mac1, mac2);

    json_object *out = json_object_new_object();
    cgi_json_add_int(out, "mode", mode);
    cgi_json_add_text(out, "hostName", rec.host_name);
    if (bond) {
        cgi_fields_answer(out, kPrimaryRow, &rec);
        answer_interface(out, kBond, rec, mac1, true);
    } else {
        answer_interface(out, kPort1, rec, mac1, false);
        answer_interface(out, kPort2, rec, mac2, false);
    }
    cgi_fields_answer(out, kDefaultRouteRow, &rec);
    cgi_writeback_json(out);
}

void on_set_network_info(const char *req)
{
    CgiJsonRequest body(req);
    if (!body.obj)
        return;
    NetworkRecord rec;
    if (!cgi_store_ok(read_network(CONFIG_DB_PATH, &rec), kSetAnswersText))
        return;
    cgi_fields_apply(body.obj, kModeRow, &rec);
    // Only the modes 0 to 2 have settings to store; any other would be
    // answered "OK" with nothing stored.
    if (rec.mode < 0 || rec.mode > 2) {
        cgi_set_refused(kSetAnswersText);
        return;
    }
    int32_t conflict = codec::member_int(body.obj, "Conflict");
    int32_t slave_clear = codec::member_int(body.obj, "slaveClear");
    int32_t stored = 0;
    if (bonded(rec.mode)) {
        if (rec.mode == 2)
            cgi_fields_apply(body.obj, kPrimaryRow, &rec);
        take_interface(body.obj, kBond, &rec);
        stored = write_network_bond(CONFIG_DB_PATH, &rec);
    } else {
        take_interface(body.obj, kPort1, &rec);
        take_interface(body.obj, kPort2, &rec);
        cgi_fields_apply(body.obj, kDefaultRouteRow, &rec);
        stored = write_network_muti(CONFIG_DB_PATH, &rec);
    }
    if (!cgi_store_ok(stored, kSetAnswersText))
        return;
    cgi_notify(NET_REQ_SLAVE_CLEAR, &slave_clear, sizeof slave_clear);
    net_notify_changed("network");
    cgi_log_operation(OPLOG_MAIN_OPERATION, LOG_SUB_NETWORK, LOG_PARAM_NETWORK, 0);
    if (conflict == 1)
        cgi_log_operation(LOG_MAIN_IP_CONFLICT, LOG_SUB_IP_CONFLICT, LOG_PARAM_NETWORK, 0);
    cgi_set_done(kSetAnswersText);
}

void on_get_network_mode(const char *)
{
    int32_t mode = -1;
    if (read_network_mode(CONFIG_DB_PATH, &mode) != 0) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    char text[16];
    snprintf(text, sizeof text, "%d", static_cast<int>(mode));
    cgi_writeback_webserver(CGI_TEXT, text);
}

void on_set_network_restart(const char *)
{
    NetText zero = net_text("");
    cgi_notify(NET_REQ_RESTART, &zero, sizeof zero);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

void on_get_mac_info(const char *)
{
    char mac[64];
    if (read_mac_conf(mac, sizeof mac) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    // "024B7D112230" -> "02:4B:7D:11:22:30": a ':' after every second
    // character that another letter or digit follows.
    char text[sizeof mac * 3 / 2 + 1];
    size_t n = 0;
    size_t len = strnlen(mac, sizeof mac);
    for (size_t i = 0; i < len && n + 2 < sizeof text; i++) {
        text[n++] = mac[i];
        if (i % 2 == 1 && i + 1 < len && isalnum(static_cast<unsigned char>(mac[i + 1])))
            text[n++] = ':';
    }
    text[n] = '\0';
    cgi_writeback_member("mac0", json_object_new_string(text));
}
