// The recording module's reply callback: reply code -> reply function.
#include "record/record.h"
#include "web_utils/ipc.h"

namespace {

// Every reply is handed over only when whole.
const IpcReplyRow kRecordReplies[] = {
    {7285, sizeof(AnrReply), AS_ONE, on_set_camera_anr_cb},                   // ANR changed
    {7286, sizeof(AnrSupportReply), AS_ONE, on_get_record_support_cb},        // ANR support
    {8218, sizeof(RecordStreamReply), AS_ONE, on_get_record_stream_info_cb},  // recording streams
};

} // namespace

void on_record_ipc_callback(int32_t, const QxMsgHead *head, const void *payload)
{
    cgi_dispatch_reply(kRecordReplies, CGI_REPLY_TABLE_SIZE(kRecordReplies), head, payload);
}
