// The camera module's reply callback: every reply code of the camera pages
// with the size of its record. A reply function gets the number of whole
// records (or the payload size for the rows marked BY_BYTES).
#include "camera/camera.h"
#include "camera/camera_peoplecnt.h"
#include "web_utils/common_replies.h"
#include "web_utils/ipc.h"

namespace {

// Replies whose route is not built yet: handled like an unknown code, so the
// waiting handler times out and answers its error text.
void on_camera_reply_unclaimed_cb(int, const void *) {}

// Each row pairs a reply code with the size of one record, whether the count is kept in records
// (BY_RECORD) or bytes (BY_BYTES), and the function to call. For a BY_RECORD row of size 4, a
// 12-byte payload gives a count of 3. A BY_BYTES row of size 1 passes the payload's byte count, so
// 40 bytes give 40. A row's size sets the count its callback sees, so it has to match the record
// the daemon sends. Several codes share on_cgi_common_res_cb, and 8202 and 8227 both reach
// on_test_camera_cb. Codes 8273 and 8277 share a record size but have different callbacks.
const IpcReplyRow kReplies[] = {
    {6213, sizeof(WatermarkRecord), BY_RECORD, on_get_watermark_cb},
    {6216, sizeof(int32_t), BY_RECORD, on_cgi_common_res_cb},
    {6217, sizeof(EventStreamRecord), BY_RECORD, on_get_ipc_event_stream_cb},
    {6218, sizeof(int32_t), BY_RECORD, on_set_ipc_event_stream_cb},
    {6219, sizeof(LprNightModeRecord), BY_RECORD, on_get_lpr_night_mode_cb},
    {6262, sizeof(int32_t), BY_RECORD, on_cgi_common_res_cb},
    {6421, sizeof(int32_t), BY_RECORD, on_cgi_common_res_cb},
    {6423, 1, BY_BYTES, on_set_report_auto_backup_cb},
    {7290, sizeof(int32_t), BY_RECORD, on_cgi_common_res_cb},
    {7291, sizeof(int32_t), BY_RECORD, on_cgi_common_res_cb},
    {7292, sizeof(int32_t), BY_RECORD, on_cgi_common_res_cb},
    {7293, sizeof(int32_t), BY_RECORD, on_cgi_common_res_cb},
    {7503, sizeof(int32_t), BY_RECORD, on_web_get_ipc_model_type_cb},
    {7505, sizeof(ChannelModelsReply), BY_RECORD, on_get_channels_model_cb},
    {7507, sizeof(ChannelModelRecord), BY_RECORD, on_get_ipc_type_cb},
    {8200, sizeof(CameraFoundRecord), BY_RECORD, on_search_camera_cb},
    {8201, 976, BY_RECORD, on_get_camera_list_cb},
    {8202, 4, BY_RECORD, on_test_camera_cb},
    {8203, sizeof(StreamSetResult), BY_RECORD, on_set_camera_stream_cb},
    {8204, sizeof(StreamInfoRecord), BY_RECORD, on_get_camera_stream_cb},
    {8205, sizeof(int32_t), BY_RECORD, on_modify_camera_network_cb},
    {8221, sizeof(ImageEnhanceReply), BY_RECORD, on_get_image_enhancement_cb},
    {8222, 4, BY_RECORD, on_camera_reply_unclaimed_cb},
    {8223, sizeof(ImageDisplayRecord), BY_RECORD, on_get_image_display_cb},
    {8224, sizeof(int32_t), BY_RECORD, on_set_image_display_cb},
    {8225, sizeof(IpcParamReply), BY_RECORD, on_get_ipc_common_param_cb},
    {8226, sizeof(int32_t), BY_RECORD, on_set_ipc_common_param_cb},
    {8227, 4, BY_RECORD, on_test_camera_cb},
    {8230, sizeof(CameraNetResultRecord), BY_RECORD, on_get_network_modify_result_cb},
    {8271, sizeof(ImageAreasReply), BY_RECORD, on_get_image_areas_cb},
    {8273, sizeof(ImageScheduleReply), BY_RECORD, on_get_image_schedule_cb},
    {8275, sizeof(ExposureScheduleReply), BY_RECORD, on_get_exposure_schedule_cb},
    {8277, sizeof(ImageScheduleReply), BY_RECORD, on_get_image_schedule2_cb},
    {8278, sizeof(ImagePeriodsReply), BY_RECORD, on_get_image_periods_cb},
    {8294, sizeof(AutoTrackingRecord), BY_RECORD, on_get_auto_tracking_cb},
    {8307, sizeof(uint64_t), BY_RECORD, on_get_motion_status_cb},
    {8358, sizeof(CameraDetectionRecord), BY_RECORD, on_get_camera_detection_cb},
    {8360, 1, BY_BYTES, on_query_camera_text_cb},
    {8366, sizeof(int32_t), BY_RECORD, on_cgi_common_res_cb},
    {8371, sizeof(AudioInfoReply), BY_RECORD, on_get_ipc_audio_info_cb},
    {8372, sizeof(int32_t), BY_RECORD, on_set_ipc_audio_info_cb},
    {8375, sizeof(int32_t), BY_RECORD, on_cgi_common_res_cb},
    {8376, sizeof(IpcSystemInfoReply), BY_RECORD, on_get_ipc_system_info_cb},
    {8377, sizeof(CustomParamReply), BY_RECORD, on_get_ipc_custom_param_cb},
    {8379, sizeof(BatchStateRecord), BY_RECORD, on_set_ipc_upgrade_download_cb},
    {8381, sizeof(int32_t), BY_RECORD, on_cgi_common_json_cb},
    {8385, sizeof(int32_t), BY_RECORD, on_cgi_common_res_cb},
    {8386, sizeof(BatchStateRecord), BY_RECORD, on_get_ipc_upgrade_state_cb},
    {8493, 132, BY_RECORD, on_camera_reply_unclaimed_cb},
    {9002, 1, BY_BYTES, on_sendto_qt_cmd_cb},
    {9003, 4, BY_RECORD, on_camera_reply_unclaimed_cb},
    {9004, 1, BY_BYTES, on_get_chip_code_cb},
};

} // namespace

// This is the one entry point for every camera reply: the camera pages pass it to cgi_query, and
// it hands the message head and payload to cgi_dispatch_reply along with this table and its row
// count. The first argument is not used. A reply for a new page needs a row in kReplies, or it is
// handled like an unknown code.
void on_camera_ipc_callback(int32_t, const QxMsgHead *head, const void *payload)
{
    cgi_dispatch_reply(kReplies, CGI_REPLY_TABLE_SIZE(kReplies), head, payload);
}
