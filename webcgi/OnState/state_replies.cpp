// The status module's reply callback: reply code -> reply function.
#include "OnState/state.h"
#include "web_utils/ipc.h"

namespace {

// The list replies are handed their record count and read no further than
// it (and 64 entries); memory and alarm states only when whole.
const IpcReplyRow kStatusReplies[] = {
    {STATE_REQ_ONLINE_USERS + 5000, sizeof(OnlineUserRecord), BY_RECORD, on_online_users_cb},
    {STATE_REQ_SUPPORT + 5000, sizeof(SupportEntry), BY_RECORD, on_support_info_cb},
    {STATE_REQ_IPC + 5000, sizeof(IpcStatusRecord), BY_RECORD, on_ipc_status_cb},
    {STATE_REQ_NETIF + 5000, sizeof(NetifStatusRecord), BY_RECORD, on_netif_status_cb},
    {STATE_REQ_NETSPEED + 5000, sizeof(NetSpeedRecord), BY_RECORD, on_netif_speed_cb},
    {STATE_REQ_ALARM + 5000, sizeof(AlarmStatusRecord), AS_ONE, on_alarm_status_cb},
    {STATE_REQ_MEMORY + 5000, sizeof(MemoryRecord), AS_ONE, on_memory_info_cb},
};

} // namespace

void on_status_ipc_callback(int32_t, const QxMsgHead *head, const void *payload)
{
    cgi_dispatch_reply(kStatusReplies, CGI_REPLY_TABLE_SIZE(kStatusReplies), head, payload);
}
