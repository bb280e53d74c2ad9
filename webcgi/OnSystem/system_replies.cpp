// Reply callback of the system administration module and its reply table.
#include <cstdint>

#include "OnSystem/system_private.h"
#include "web_utils/ipc.h"

static const IpcReplyRow kReplies[] = {
    {SYS_REQ_EMAIL_LOGIN + 5000, sizeof(int32_t), BY_RECORD, on_email_login_cb},
    {SYS_REQ_POE_PASSWORD + 5000, sizeof(int32_t), BY_RECORD, on_poe_password_cb},
    {SYS_REQ_UPGRADE + 5000, sizeof(int32_t), AS_ONE, on_upgrade_cb},
    {SYS_REQ_LOG_SEARCH + 5000, 1, BY_BYTES, on_get_log_info_cb},        // a search page, or less: none
    {SYS_REQ_LOG_DETAIL + 5000, 1, BY_BYTES, on_get_log_detail_cb},      // the detail text
    {SYS_REQ_LOG_EXPORT + 5000, sizeof(LogExportResult), AS_ONE, on_get_log_file_cb},
};

void on_system_ipc_callback(int32_t, const QxMsgHead *head, const void *payload)
{
    cgi_dispatch_reply(kReplies, CGI_REPLY_TABLE_SIZE(kReplies), head, payload);
}
