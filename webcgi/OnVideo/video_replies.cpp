// Reply table of the video and event module: reply code, record size and
// the reply function that answers it.
#include "OnVideo/anpr.h"
#include "OnVideo/event_pages.h"
#include "OnVideo/motion.h"
#include "OnVideo/osd.h"
#include "OnVideo/privacy_mask.h"
#include "OnVideo/video.h"
#include "web_utils/ipc.h"

namespace {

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

void on_video_ipc_callback(int32_t, const QxMsgHead *head, const void *payload)
{
    cgi_dispatch_reply(kReplies, CGI_REPLY_TABLE_SIZE(kReplies), head, payload);
}
