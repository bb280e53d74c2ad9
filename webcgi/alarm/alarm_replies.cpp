// Reply table of the alarm module: reply code, record size and the reply
// function that answers it.
#include "alarm/alarm.h"
#include "web_utils/ipc.h"

namespace {

const IpcReplyRow kReplies[] = {
    {REPLY_CAM_ALARM_OUT_STATE, sizeof(CamAlarmOutState), BY_RECORD, on_get_chn_alarm_out_cb},
    {REPLY_CAM_ALARM_IN_STATE, sizeof(CamAlarmInState), BY_RECORD, on_get_chn_alarm_in_cb},
};

} // namespace

void on_alarm_ipc_callback(int32_t, const QxMsgHead *head, const void *payload)
{
    cgi_dispatch_reply(kReplies, CGI_REPLY_TABLE_SIZE(kReplies), head, payload);
}
