// Video and event settings module: its route handlers and reply callback.
// Private to webcgi/OnVideo.
#pragma once

#include <cstdint>

#include "outside/qxsocket.h"

// The module's reply callback: every daemon request of the module names it.
void on_video_ipc_callback(int32_t unused, const QxMsgHead *head, const void *payload);

// Motion detection.
void on_get_movedetect_info(const char *req);
void OnGetMotionSchedule(const char *req);
void on_set_movedetect_info(const char *req);
void OnSetMotionSchedule(const char *req);
void on_get_motion_map(const char *req);
void on_set_motion_dialog(const char *req);
void on_set_motion_basic(const char *req);
void on_set_motion_trigger(const char *req);
void on_set_move_action(const char *req);
void on_set_move_email_sche(const char *req);
void on_set_move_others(const char *req);
void on_get_move_email_sche(const char *req);
void on_set_move_effective_sche(const char *req);
void on_get_move_effective_sche(const char *req);
void on_get_move_ptz_sche(const char *req);
void on_set_move_ptz_sche(const char *req);

// Reply functions.
void on_get_motion_map_cb(int count, const void *payload);

// On-screen display.
void on_get_osd_info(const char *req);
void on_set_osd_info(const char *req);
void OnSetOSDName(const char *req);
void on_get_osdconfig(const char *req);
void on_set_osdconfig(const char *req);

// Video loss.
void on_get_videolost_info(const char *req);
// Answers the buzzer ("audible") schedule of the channel given as decimal text. Text that is not a
// channel from 0 to EVENT_MAX_CHANNEL gets no answer at all.
void on_get_videolost_schedule(const char *req);
// Requires "triAlarms" and "interval" and checks that "enable" is from 0 to 2, but stores only the
// first two.
void on_set_videolost_info(const char *req);
// Takes "camId" and stores the "schedule" member together with the record's "enable" switch in one
// store transaction, so neither is kept without the other.
void on_set_videolost_schedule(const char *req);
// Reads the JSON member "chnid"; a missing channel or an unreadable record gets a JSON error.
void on_get_videoloss_info(const char *req);
// Stores the "dialog" object for "chnid", then copies the result to the "copyChn" channels in the
// same transaction. The named channel itself is never a copy target.
void on_set_videoloss_info(const char *req);
// Sets the buzzer schedule, "enable" and "interval" for every channel listed in "chnid"; the
// e-mail page below does the same with the e-mail switch and interval.
void on_set_videolost_audible_sche(const char *req);
void on_set_videolost_email_sche(const char *req);
// Writes "triAlarms" only to the listed channels whose stored value differs.
void on_set_videolost_others(const char *req);
void on_get_videolost_email_sche(const char *req);
// Copies the "camId" channel's PTZ actions to the other listed channels and the schedule to all of
// the listed ones.
void on_set_videoloss_ptz_sche(const char *req);
void on_get_videoloss_ptz_sche(const char *req);

// Privacy masks.
void on_get_privacy_masks(const char *req);
void on_set_privacy_mask(const char *req);
void on_get_privacy_mask_ovf(const char *req);
void on_get_ipc_model_type(const char *req);
void on_delete_privacy_mask(const char *req);
void on_cgi_set_privacy_edit(const char *req);

// Reply functions of the on-screen display and privacy masks.
void on_get_osdconfig_cb(int count, const void *payload);
// Reached through on_video_ipc_callback's table under REPLY_CAM_OSD_SET, with a record size of one
// int32_t. The other reply functions here are reached the same way, each under its own code.
void on_set_osdconfig_cb(int count, const void *payload);
void on_get_ipc_privacy_mask_cb(int count, const void *payload);
void on_get_ipc_model_type_cb(int count, const void *payload);
void on_set_privacy_edit_cb(int count, const void *payload);

// Smart analytics event actions.
void on_get_smart_event_schedule(const char *req);
void on_set_smart_event_schedule(const char *req);
void on_set_vca_allrtm_others(const char *req);
void on_get_vca_common_para(const char *req);

// Licence-plate recognition.
void on_get_anpr_mode_params(const char *req);
void on_set_anpr_mode_params(const char *req);
void on_get_anpr_settings(const char *req);
void on_set_anpr_settings(const char *req);
void on_set_anpr_del_lpr_plate(const char *req);
void on_set_anpr_add_lpr_plate(const char *req);
void on_set_anpr_update_lpr_plate(const char *req);
void on_get_anpr_support_anpr(const char *req);
void on_get_ipc_zoom_state(const char *req);
void on_get_ipc_anpr_wildcards(const char *req);
void on_set_ipc_anpr_wildcards(const char *req);

// Reply functions of licence-plate recognition.
void on_get_anpr_settings_cb(int count, const void *payload);
void on_set_anpr_settings_cb(int count, const void *payload);
void on_get_anpr_support_anpr_cb(int count, const void *payload);
void on_get_ipc_zoom_state_cb(int count, const void *payload);
void on_get_ipc_anpr_wildcards_cb(int count, const void *payload);
void on_set_ipc_anpr_wildcards_cb(int count, const void *payload);

// A request text that holds nothing but blanks (a missing body).
bool video_request_empty(const char *req);
