// Reply table of the PTZ module: reply code, record size and the reply
// function that answers it.
#include "ptz/ptz.h"
#include "web_utils/common_replies.h"
#include "web_utils/ipc.h"

namespace {

// Each row gives a reply code, the record size expected and its handler. Plain and fisheye info
// share one handler, and basic-set results use the common JSON answer.
const IpcReplyRow kReplies[] = {
    {PTZ_REPLY_SUPPORT, sizeof(int32_t), BY_RECORD, on_get_ptzsupport_info_cb},
    {PTZ_REPLY_INFO, sizeof(PtzInfoRecord), BY_RECORD, on_get_ptz_info_cb},
    {PTZ_REPLY_FISH_INFO, sizeof(PtzInfoRecord), BY_RECORD, on_get_ptz_info_cb},
    {PTZ_REPLY_BASIC_GET, sizeof(PtzBasicRecord), BY_RECORD, on_cgi_get_ptz_basic_cb},
    {PTZ_REPLY_BASIC_SET, sizeof(int32_t), BY_RECORD, on_cgi_common_json_cb},
    {PTZ_REPLY_IPC_PARAM, sizeof(int32_t), BY_RECORD, on_set_ipc_param_cb},
    {PTZ_REPLY_CONTROL, sizeof(int32_t), BY_RECORD, on_cgi_set_ptz_control_cb},
    {PTZ_REPLY_LED, sizeof(PtzLedRecord), BY_RECORD, on_cgi_get_led_status_cb},
};

} // namespace

// The first argument is ignored; the message head alone picks the row that handles the payload.
void on_ptz_ipc_callback(int32_t, const QxMsgHead *head, const void *payload)
{
    cgi_dispatch_reply(kReplies, CGI_REPLY_TABLE_SIZE(kReplies), head, payload);
}
