// Network services module: handlers, reply functions, the module's reply
// callback and the records it sends the core daemon. Private to
// webcgi/network.
#pragma once

#include <cstdint>
#include <cstring>

#include <json-c/json.h>

#include "nvr_records.h"
#include "outside/qxsocket.h"

// Reply callback of every daemon request this module waits for.
void on_network_ipc_callback(int32_t unused, const QxMsgHead *head, const void *payload);

// Operation-log codes of the module's pages.
enum {
    LOG_MAIN_IP_CONFLICT = 32,
    LOG_SUB_REBOOT = 200,
    LOG_SUB_NETWORK = 204,      // network settings changed
    LOG_SUB_TIME = 225,
    LOG_SUB_IP_CONFLICT = 406,
    LOG_PARAM_NONE = 900,
    LOG_PARAM_TIME = 900,
    LOG_PARAM_NETWORK = 914,
    LOG_PARAM_PPPOE = 915,
    LOG_PARAM_DDNS = 916,
    LOG_PARAM_EMAIL = 917,
    LOG_PARAM_PORTS = 918,
};

// Daemon requests of the module.
enum {
    NET_REQ_TIME_SET = 1701,          // NetText: the manual time in quotes, or empty; wait, reply 6701
    NET_REQ_SETTINGS_CHANGED = 1702,  // NetText: the page whose settings changed; no wait
    NET_REQ_TIME_APPLY = 1711,        // no payload, sent when 6701 arrives; no wait
    NET_REQ_RESTART = 1712,           // NetText, all zero; no wait
    NET_REQ_SLAVE_CLEAR = 3023,       // int32 "slaveClear"; no wait
    NET_REQ_DDNS_STATE = 3309,        // no payload; reply 8309: int32 state
    NET_REQ_TEST_MAIL = 3409,         // NetText "testmail"; reply 8409: int32 status
    NET_REQ_REBOOT = 1703,            // no payload; no wait
    NET_REQ_POS_PORT = 1422,          // int32 point-of-sale port; no wait
    NET_REQ_PUSH_MSG = 3617,          // PushMsgSwitch; no wait
    NET_REQ_CH_ACCESS = 3618,         // int32 "enableAccess"; no wait
    NET_REQ_P2P_ENABLE = 3700,        // P2pRecord with enable set; reply 8700: int32 status.
                                      // The link test sends the server's text instead, no wait
    NET_REQ_P2P_DISABLE = 3701,       // the stored P2pRecord, enable 0; reply 8701: int32 status
    NET_REQ_P2P_STATE = 3702,         // no payload; reply 8702: P2pStateReply
    NET_REQ_P2P_UNBIND = 2302,        // no payload; reply 7302: int32 status
    NET_REQ_SSL_CREATE = 3316,        // SslCreateRecord; reply 8316
    NET_REQ_SSL_REQUEST_DELETE = 3317, // no payload; no wait
    NET_REQ_SSL_INSTALL = 3318,       // no payload; reply 8318: int32, 1 installed
    NET_REQ_SSL_DELETE = 3320,        // no payload; no wait
    NET_REQ_HTTPS_SWITCH = 3322,      // int32 "httpsenable"; no wait
    NET_REQ_MULTICAST = 1729,         // MulticastRecord; reply 6729: int32 status
    NET_REQ_DEFAULT_ROUTE = 1724,     // int32 port; reply 6724: int32 status
    NET_REQ_IP_CHECK = 3005,          // IpCheckAddr; reply 8005: int32, 0 free
    NET_REQ_DEV_IP_CHECK = 3006,      // IpCheckDevAddr; reply 8006: int32, 0 free
};

// The push-message switch, "0" or "1" (3617).
struct PushMsgSwitch {
    char text[10];
};
RECORD_SIZE(PushMsgSwitch, 10);

// P2P state (reply 8702).
struct P2pStateReply {
    int32_t enable;
    int32_t status;
    char model[32];
    char ipc[64];
    char cloud_account[64];
    char cloud_server[64];
    char register_code[128];
    char company[128];
    char email[128];
    char dealer[128];
};
RECORD_SIZE(P2pStateReply, 744);
RECORD_OFFSET(P2pStateReply, status, 4);
RECORD_OFFSET(P2pStateReply, model, 8);
RECORD_OFFSET(P2pStateReply, ipc, 40);
RECORD_OFFSET(P2pStateReply, cloud_account, 104);
RECORD_OFFSET(P2pStateReply, cloud_server, 168);
RECORD_OFFSET(P2pStateReply, register_code, 232);
RECORD_OFFSET(P2pStateReply, company, 360);
RECORD_OFFSET(P2pStateReply, email, 488);
RECORD_OFFSET(P2pStateReply, dealer, 616);

// Certificate or certificate request to make (3316). Validity and dates
// only for install type 0 (self-signed).
struct SslCreateRecord {
    int32_t install_type;
    char country[3];
    char common_name[64];
    uint8_t pad0[1];
    int32_t validity;
    char password[16];
    char province[64];
    char region[64];
    char organization[64];
    char company[64];
    char email[64];
    uint8_t reserved[448];
    char start_time[16];
    char end_time[16];
};
RECORD_SIZE(SslCreateRecord, 892);
RECORD_OFFSET(SslCreateRecord, country, 4);
RECORD_OFFSET(SslCreateRecord, common_name, 7);
RECORD_OFFSET(SslCreateRecord, validity, 72);
RECORD_OFFSET(SslCreateRecord, password, 76);
RECORD_OFFSET(SslCreateRecord, province, 92);
RECORD_OFFSET(SslCreateRecord, region, 156);
RECORD_OFFSET(SslCreateRecord, organization, 220);
RECORD_OFFSET(SslCreateRecord, company, 284);
RECORD_OFFSET(SslCreateRecord, email, 348);
RECORD_OFFSET(SslCreateRecord, start_time, 860);
RECORD_OFFSET(SslCreateRecord, end_time, 876);

// Address to check for a conflict (3005).
struct IpCheckAddr {
    char ip[20];
};
RECORD_SIZE(IpCheckAddr, 20);

// Address to check on one interface (3006).
struct IpCheckDevAddr {
    char dev[16];
    char ip[16];
};
RECORD_SIZE(IpCheckDevAddr, 32);
RECORD_OFFSET(IpCheckDevAddr, ip, 16);

// The 32-byte text payload of several requests.
struct NetText {
    char text[32];
};
RECORD_SIZE(NetText, 32);

inline NetText net_text(const char *text)
{
    NetText t;
    memset(&t, 0, sizeof t);
    copy_text(t.text, text);
    return t;
}

// Tells the core daemon that the settings of a page changed (1702).
void net_notify_changed(const char *page);

// Answers a status reply as {"res": status}; nothing when it holds none.
void net_answer_res(int count, const void *payload);

// Interfaces ("/7040" to "/7044").
void on_get_network_info(const char *req);
void on_set_network_info(const char *req);
void on_get_network_mode(const char *req);
void on_set_network_restart(const char *req);
void on_get_mac_info(const char *req);

// Date and time ("/7000", "/7001").
void on_get_time_info(const char *req);
void on_set_time_info(const char *req);
void on_set_time_info_cb(int count, const void *payload);
// The members "/7001" needs, in range, and a manual time safe to pass on.
bool check_time_info(json_object *req);

// PPPoE and DDNS ("/7010", "/7011", "/7020", "/7021", "/7094").
void on_get_pppoe_info(const char *req);
void on_set_pppoe_info(const char *req);
void on_get_ddns_info(const char *req);
void on_set_ddns_info(const char *req);
void on_get_ddns_state(const char *req);
void on_get_ddns_state_cb(int count, const void *payload);

// E-mail ("/7030" to "/7032").
void on_get_email_info(const char *req);
void on_set_email_info(const char *req);
void on_send_test_email(const char *req);
void on_send_test_email_cb(int count, const void *payload);

// Service ports and push messages ("/7050", "/7051", "/7093").
void on_get_port_info(const char *req);
void on_set_port_info(const char *req);
void on_get_poe_num(const char *req);
// A port may be taken when it is the one stored, or when it is neither
// reserved for the PoE cameras nor in use on the recorder.
bool net_port_usable(int32_t port, int32_t stored);

// P2P ("/7060", "/7061", "/7062", "/7095").
void on_get_p2p_info(const char *req);
void on_get_p2p_info_cb(int count, const void *payload);
void on_set_p2p_info(const char *req);
void on_set_p2p_enable_cb(int count, const void *payload);
void on_set_p2p_disable_cb(int count, const void *payload);
void on_get_p2p_link_test(const char *req);
void on_set_p2p_unbind(const char *req);
void on_set_p2p_unbind_cb(int count, const void *payload);

// HTTPS certificates ("/7080" to "/7087", "/7089").
void on_set_ssl_create(const char *req);
void on_set_ssl_create_cb(int count, const void *payload);
void on_get_ssl_info(const char *req);
void on_get_ssl_request_file(const char *req);
void on_set_ssl_request_delete(const char *req);
void on_set_ssl_install(const char *req);
void on_set_ssl_install_cb(int count, const void *payload);
void on_set_ssl_delete(const char *req);
void on_set_https_enable(const char *req);
void on_get_https_enable(const char *req);
void on_get_ssl_request_info(const char *req);

// SNMP, access switch, multicast, default route ("/7090" to "/7092",
// "/7033", "/7034", "/7096") and the address checks ("/7070", "/7071").
void on_get_snmp_info(const char *req);
void on_set_snmp_info(const char *req);
void on_get_access_info(const char *req);
void on_get_multicast_info(const char *req);
void on_set_multicast_info(const char *req);
void on_set_multicast_info_cb(int count, const void *payload);
void on_set_default_route(const char *req);
void on_set_default_route_cb(int count, const void *payload);
void on_get_ip_conflict(const char *req);
void on_get_dev_ip_conflict(const char *req);
void on_get_ip_conflict_cb(int count, const void *payload);
