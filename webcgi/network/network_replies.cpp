// The network module's reply callback: reply code -> reply function.
#include "network/network.h"
#include "web_utils/ipc.h"

void net_notify_changed(const char *page)
{
    NetText t = net_text(page);
    cgi_notify(NET_REQ_SETTINGS_CHANGED, &t, sizeof t);
}

namespace {

// The clock reply is only a go-ahead: whatever it holds, even nothing,
// starts the next step.
const IpcReplyRow kNetworkReplies[] = {
    {6701, 1, BY_BYTES, on_set_time_info_cb},                  // clock settings taken
    {8309, sizeof(int32_t), AS_ONE, on_get_ddns_state_cb},     // DDNS state
    {8409, sizeof(int32_t), AS_ONE, on_send_test_email_cb},    // test mail sent
};

} // namespace

void on_network_ipc_callback(int32_t, const QxMsgHead *head, const void *payload)
{
    cgi_dispatch_reply(kNetworkReplies, CGI_REPLY_TABLE_SIZE(kNetworkReplies), head, payload);
}
