// Reply callback of the system administration module and its reply table.
#include <cstdint>

#include "OnSystem/system_private.h"
#include "web_utils/common_replies.h"
#include "web_utils/ipc.h"

// Each row's reply code is its request code plus 5000, so SYS_REQ_EMAIL_LOGIN (3504) is answered
// by 8504. The row also gives the size of one reply record, how the payload is handed over, and
// the handler that receives it. A single handler can serve several rows: the online download and
// camera removal rows share one, and the four audio file rows share the common JSON answer.
static const IpcReplyRow kReplies[] = {
    {SYS_REQ_EMAIL_LOGIN + 5000, sizeof(int32_t), BY_RECORD, on_email_login_cb},
    {SYS_REQ_POE_PASSWORD + 5000, sizeof(int32_t), BY_RECORD, on_poe_password_cb},
    {SYS_REQ_UPGRADE + 5000, sizeof(int32_t), AS_ONE, on_upgrade_reply_cb},  // "/1010" and "/6088"
    {SYS_REQ_LOG_SEARCH + 5000, 1, BY_BYTES, on_get_log_info_cb},        // a search page, or less: none
    {SYS_REQ_LOG_DETAIL + 5000, 1, BY_BYTES, on_get_log_detail_cb},      // the detail text
    {SYS_REQ_LOG_EXPORT + 5000, sizeof(LogExportResult), AS_ONE, on_get_log_file_cb},
    // Online and camera upgrade.
    {SYS_REQ_CAM_UPGRADE + 5000, sizeof(CamUpgradeResult), AS_ONE, on_ipc_upgrade_cb},
    {SYS_REQ_ONLINE_CHECK + 5000, sizeof(OnlineVersionRecord), AS_ONE, on_online_version_cb},
    {SYS_REQ_ONLINE_DOWNLOAD + 5000, sizeof(int32_t), BY_RECORD, on_online_result_cb},
    {SYS_REQ_ONLINE_CAM_REMOVE + 5000, sizeof(int32_t), BY_RECORD, on_online_result_cb},
    {SYS_REQ_ONLINE_CAM_CHECK + 5000, sizeof(OnlineVersionRecord), BY_RECORD, on_online_ipc_version_cb},
    // Device information, diagnosis package, alarm audio files.
    {SYS_REQ_DEVICE_INFO + 5000, sizeof(DeviceInfoRecord), AS_ONE, on_sys_info_cb},
    {SYS_REQ_DIAGNOSIS + 5000, 1, BY_BYTES, on_diagnosis_cb},
    {SYS_REQ_AUDIO_LIST + 5000, sizeof(AlarmAudioFile), BY_RECORD, on_audio_files_cb},
    {SYS_REQ_AUDIO_ADD + 5000, sizeof(int32_t), BY_RECORD, on_cgi_common_json_cb},
    {SYS_REQ_AUDIO_DELETE + 5000, sizeof(int32_t), BY_RECORD, on_cgi_common_json_cb},
    {SYS_REQ_AUDIO_RENAME + 5000, sizeof(int32_t), BY_RECORD, on_cgi_common_json_cb},
    {SYS_REQ_AUDIO_ACT + 5000, sizeof(int32_t), BY_RECORD, on_cgi_common_json_cb},
};

// Every daemon request this module sends names this callback. It ignores its first argument and
// lets cgi_dispatch_reply find the row in kReplies for the message head.
void on_system_ipc_callback(int32_t, const QxMsgHead *head, const void *payload)
{
    cgi_dispatch_reply(kReplies, CGI_REPLY_TABLE_SIZE(kReplies), head, payload);
}
