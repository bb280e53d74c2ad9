// The network module's reply callback: reply code -> reply function.
#include "network/network.h"
#include "web_utils/ipc.h"

void net_notify_changed(const char *page)
{
    NetText t = net_text(page);
    cgi_notify(NET_REQ_SETTINGS_CHANGED, &t, sizeof t);
}

namespace {

// The clock and certificate-generation replies are only a go-ahead:
// whatever they hold, even nothing, counts.
const IpcReplyRow kNetworkReplies[] = {
    {6701, 1, BY_BYTES, on_set_time_info_cb},                  // clock settings taken
    {8309, sizeof(int32_t), AS_ONE, on_get_ddns_state_cb},     // DDNS state
    {8409, sizeof(int32_t), AS_ONE, on_send_test_email_cb},    // test mail sent
    {8702, sizeof(P2pStateReply), AS_ONE, on_get_p2p_info_cb}, // P2P state
    {8700, sizeof(int32_t), AS_ONE, on_set_p2p_enable_cb},     // P2P switched on
    {8701, sizeof(int32_t), AS_ONE, on_set_p2p_disable_cb},    // P2P switched off
    {7302, sizeof(int32_t), AS_ONE, on_set_p2p_unbind_cb},     // unbound from the cloud account
    {8316, 1, BY_BYTES, on_set_ssl_create_cb},                 // certificate generation taken
    {8318, sizeof(int32_t), AS_ONE, on_set_ssl_install_cb},    // certificate installed (1)
    {6729, sizeof(int32_t), AS_ONE, on_set_multicast_info_cb}, // multicast applied
    {6724, sizeof(int32_t), AS_ONE, on_set_default_route_cb},  // default route applied
    {8005, sizeof(int32_t), AS_ONE, on_get_ip_conflict_cb},    // address check
    {8006, sizeof(int32_t), AS_ONE, on_get_ip_conflict_cb},    // address check on an interface
};

} // namespace

void on_network_ipc_callback(int32_t, const QxMsgHead *head, const void *payload)
{
    cgi_dispatch_reply(kNetworkReplies, CGI_REPLY_TABLE_SIZE(kNetworkReplies), head, payload);
}
