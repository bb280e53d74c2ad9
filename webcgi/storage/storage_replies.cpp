// The storage module's reply callback: reply code -> reply function.
#include <cstring>

#include "storage/storage.h"
#include "web_utils/common_replies.h"
#include "web_utils/ipc.h"
#include "web_utils/response.h"

void on_storage_status_cb(int count, const void *payload)
{
    cgi_answer_status_text(count, payload, "OK", "Error");
}

namespace {

// A disk list may hold no record at all (the daemon sees no disk), so its
// function gets the record count and builds the list from the store alone
// when it is 0. Every other reply is handed over only when whole.
//
// The share list and the quota page are handed their size in bytes: their
// counts are bounded by what the payload carries. The recycle mode is taken
// once any reply came.
const IpcReplyRow kStorageReplies[] = {
    {6316, sizeof(int32_t), AS_ONE, on_storage_result_cb},            // backup set or stopped
    {6317, sizeof(BackupStateReply), AS_ONE, on_backup_state_cb},      // backup state
    {8403, sizeof(SmartReply), AS_ONE, on_smart_info_cb},              // S.M.A.R.T. self-evaluation
    {8420, sizeof(int32_t), AS_ONE, on_storage_status_cb},            // RAID array created
    {8421, sizeof(int32_t), AS_ONE, on_storage_status_cb},            // RAID array removed
    {8423, sizeof(int32_t), AS_ONE, on_storage_status_cb},            // hot spare set
    {8424, sizeof(int32_t), AS_ONE, on_storage_status_cb},            // hot spare unset
    {8425, sizeof(int32_t), AS_ONE, on_storage_status_cb},            // RAID rebuild
    {8431, sizeof(RecycleMode), AS_ONE, on_get_recycle_mode_cb},       // recycle mode
    {8433, sizeof(StorageInfoRecord), BY_RECORD, on_get_disk_info_cb}, // disk list
    {8434, sizeof(int32_t), AS_ONE, on_format_disk_cb},                // format
    {8439, sizeof(int32_t), AS_ONE, on_net_disk_cb},                   // network disk edited
    {8440, 1, BY_BYTES, on_net_shares_cb},                             // shares of a server
    {8457, sizeof(ExportDiskRecord), BY_RECORD, on_export_disk_cb},    // export disk
    {8475, 1, BY_BYTES, on_set_recycle_mode_cb},                       // recycle mode set
    {8496, sizeof(int32_t), AS_ONE, on_del_disk_cb},                  // disk entry removed
    {8507, sizeof(int32_t), AS_ONE, on_net_disk_cb},                   // network disks added
    {8508, sizeof(int32_t), AS_ONE, on_storage_status_cb},            // network disks deleted
    {8529, 1, BY_BYTES, on_quota_info_cb},                             // quotas and groups
    {8530, sizeof(int32_t), AS_ONE, on_storage_status_cb},            // quotas set
    {8535, sizeof(int32_t), AS_ONE, on_storage_result_cb},            // eSATA disk formatted
    {8536, sizeof(int32_t), AS_ONE, on_cgi_common_json_cb},           // backup running
    {8537, sizeof(int32_t), AS_ONE, on_storage_result_cb},            // backup stopped
    {8540, sizeof(FormatStateRecord), AS_ONE, on_format_state_cb},     // format progress
};

} // namespace

void on_storage_ipc_callback(int32_t, const QxMsgHead *head, const void *payload)
{
    cgi_dispatch_reply(kStorageReplies, CGI_REPLY_TABLE_SIZE(kStorageReplies), head, payload);
}
