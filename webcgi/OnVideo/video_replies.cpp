// Reply table of the video and event module: reply code, record size and
// the reply function that answers it.
#include "OnVideo/anpr.h"
#include "OnVideo/event_pages.h"
#include "OnVideo/motion.h"
#include "OnVideo/osd.h"
#include "OnVideo/privacy_mask.h"
#include "OnVideo/smartcam.h"
#include "OnVideo/video.h"
#include "web_utils/ipc.h"

namespace {

// One row per daemon reply code, and every row is read BY_RECORD. A reply function may serve
// several codes: on_vca_region_cb serves both entrance and exit, and on_vca_status_cb serves all
// the bare numeric codes, each of which has a single int32_t record. on_video_ipc_callback
// consults no other table, so the module answers a reply only if its code has a row here. When a
// record type is changed, its row's size changes with it, because the size is written as sizeof of
// that type.
const IpcReplyRow kReplies[] = {
    {REPLY_CAM_MOTION, sizeof(CamMotionRecord), BY_RECORD, on_get_motion_map_cb},
    {REPLY_CAM_OSD_SET, sizeof(int32_t), BY_RECORD, on_set_osdconfig_cb},
    {REPLY_CAM_OSD_GET, sizeof(CamOsdRecord), BY_RECORD, on_get_osdconfig_cb},
    {REPLY_CAM_MASK_GET, sizeof(CamMaskRecord), BY_RECORD, on_get_ipc_privacy_mask_cb},
    {REPLY_CAM_MODEL_TYPE, sizeof(int32_t), BY_RECORD, on_get_ipc_model_type_cb},
    {REPLY_CAM_MASK_EDIT, sizeof(int32_t), BY_RECORD, on_set_privacy_edit_cb},
    {REPLY_ANPR_SETTINGS, sizeof(AnprSettingsRecord), BY_RECORD, on_get_anpr_settings_cb},
    {REPLY_ANPR_SETTINGS_SET, sizeof(int32_t), BY_RECORD, on_set_anpr_settings_cb},
    {REPLY_ANPR_SUPPORT, sizeof(AnprSupportRecord), BY_RECORD, on_get_anpr_support_anpr_cb},
    {REPLY_IPC_ZOOM_STATE, sizeof(IpcZoomStateRecord), BY_RECORD, on_get_ipc_zoom_state_cb},
    {REPLY_ANPR_WILDCARDS, sizeof(AnprWildcardRecord), BY_RECORD, on_get_ipc_anpr_wildcards_cb},
    {REPLY_ANPR_WILDCARDS_SET, sizeof(int32_t), BY_RECORD, on_set_ipc_anpr_wildcards_cb},
    {REPLY_VCA_ENTRANCE, sizeof(VcaDetectRecord), BY_RECORD, on_vca_region_cb},
    {REPLY_VCA_EXIT, sizeof(VcaDetectRecord), BY_RECORD, on_vca_region_cb},
    {REPLY_VCA_MOTION, sizeof(VcaDetectRecord), BY_RECORD, on_vca_motion_cb},
    {REPLY_VCA_TAMPER, sizeof(VcaDetectRecord), BY_RECORD, on_vca_tamper_cb},
    {REPLY_VCA_LINE, sizeof(VcaLineRecord), BY_RECORD, on_vca_line_cb},
    {REPLY_VCA_LOITER, sizeof(VcaDetectRecord), BY_RECORD, on_vca_loitering_cb},
    {REPLY_VCA_HUMAN, sizeof(VcaDetectRecord), BY_RECORD, on_vca_human_cb},
    {8244, sizeof(int32_t), BY_RECORD, on_vca_status_cb},
    {8245, sizeof(int32_t), BY_RECORD, on_vca_status_cb},
    {8246, sizeof(int32_t), BY_RECORD, on_vca_status_cb},
    {8247, sizeof(int32_t), BY_RECORD, on_vca_status_cb},
    {8248, sizeof(int32_t), BY_RECORD, on_vca_status_cb},
    {8249, sizeof(int32_t), BY_RECORD, on_vca_status_cb},
    {8250, sizeof(int32_t), BY_RECORD, on_vca_status_cb},
    {8254, sizeof(int32_t), BY_RECORD, on_vca_status_cb},
    {8260, sizeof(int32_t), BY_RECORD, on_vca_status_cb},
    {8261, sizeof(int32_t), BY_RECORD, on_vca_status_cb},
    {8269, sizeof(int32_t), BY_RECORD, on_vca_status_cb},
    {6210, sizeof(int32_t), BY_RECORD, on_vca_status_cb},
    {6212, sizeof(int32_t), BY_RECORD, on_vca_status_cb},
    {REPLY_VCA_PEOPLE, sizeof(VcaPeopleRecord), BY_RECORD, on_vca_people_cb},
    {REPLY_VCA_SUPPORT, sizeof(VcaSupportRecord), BY_RECORD, on_vca_support_cb},
    {REPLY_VCA_SETTINGS, sizeof(VcaSettingsRecord), BY_RECORD, on_vca_settings_cb},
    {REPLY_VCA_LEFTREMOVE, sizeof(VcaLeftRemoveRecord), BY_RECORD, on_vca_leftremove_cb},
    {REPLY_VCA_LINE2, sizeof(VcaLine2Record), BY_RECORD, on_vca_line2_cb},
    {REPLY_VCA_SETTINGS2, sizeof(VcaSettings2Record), BY_RECORD, on_vca_settings2_cb},
    {REPLY_CAM_IO_ALARM, sizeof(CamIoAlarmReply), BY_RECORD, on_get_camera_io_alarm_cb},
    {REPLY_CAM_AUDIO_ALARM, sizeof(CamAudioAlarmReply), BY_RECORD, on_get_audio_alarm_cb},
    {REPLY_FISHEYE_MODE_GET, sizeof(FisheyeModeRecord), BY_RECORD, on_get_fisheye_mode_cb},
    {REPLY_FISHEYE_MODE_SET, sizeof(int32_t), BY_RECORD, on_set_fisheye_mode_cb},
    {REPLY_FISHEYE_INFO_GET, sizeof(FisheyeInfoRecord), BY_RECORD, on_check_fisheye_info_cb},
    {REPLY_FISHEYE_INFO_SET, sizeof(int32_t), BY_RECORD, on_set_fisheye_info_cb},
    {REPLY_REGIONAL_GET, sizeof(RegionalRecord), BY_RECORD, on_get_ipc_regional_info_cb},
    {REPLY_REGIONAL_SET, sizeof(int32_t), BY_RECORD, on_set_ipc_regional_info_cb},
};

} // namespace

// Every daemon request of the module names this function. Its first argument is unnamed and
// ignored, so only the message head and the payload decide which reply function runs.
void on_video_ipc_callback(int32_t, const QxMsgHead *head, const void *payload)
{
    // The row count is taken from kReplies itself through CGI_REPLY_TABLE_SIZE, so added rows need
    // no other edit. Matching the head to a row is left to cgi_dispatch_reply, and the payload
    // pointer is passed on as received.
    cgi_dispatch_reply(kReplies, CGI_REPLY_TABLE_SIZE(kReplies), head, payload);
}
