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

// Daemon requests of the module.
enum {
    NET_REQ_TIME_SET = 1701,          // NetText: the manual time in quotes, or empty; wait, reply 6701
    NET_REQ_SETTINGS_CHANGED = 1702,  // NetText: the page whose settings changed; no wait
    NET_REQ_TIME_APPLY = 1711,        // no payload, sent when 6701 arrives; no wait
    NET_REQ_RESTART = 1712,           // NetText, all zero; no wait
    NET_REQ_SLAVE_CLEAR = 3023,       // int32 "slaveClear"; no wait
    NET_REQ_DDNS_STATE = 3309,        // no payload; reply 8309: int32 state
    NET_REQ_TEST_MAIL = 3409,         // NetText "testmail"; reply 8409: int32 status
};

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
