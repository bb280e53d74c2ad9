// Motion detection: the event actions of a channel ("/6117") and the
// settings dialog with its copy to other channels ("/6112").
#include <cstring>

#include "OnVideo/motion.h"
#include "OnVideo/video.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "web_utils/event_codecs.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// Action fields of the motion record an action object may change.
const JsonField kActionFields[] = {
    JF_ANY_INT(MotionRecord, enable, "enable"),
    JF_ANY_INT(MotionRecord, tri_alarms, "triAlarms"),
    JF_ANY_INT(MotionRecord, interval, "interval"),
    JF_ANY_INT(MotionRecord, audio_id, "audioId"),
    JF_ANY_INT(MotionRecord, email_interval, "email_interval"),
    JF_ANY_INT(MotionRecord, email_pic_enable, "email_pic_enable"),
    JF_TEXT(MotionRecord, tri_channels_pic, "tri_channels_pic"),
    JF_ANY_INT(MotionRecord, ptz_interval, "ptz_interval"),
    JF_ANY_INT(MotionRecord, alarmout_interval, "alarmout_interval"),
    JF_ANY_INT(MotionRecord, white_interval, "white_interval"),
    JF_CHANNELS(MotionRecord, tri_channels, tri_channel_mask, "triChannels"),
};

// The settings dialog also carries the HTTP-notification interval.
const JsonField kDialogFields[] = {
    JF_ANY_INT(MotionRecord, http_notification_interval, "http_notification_interval"),
};

// Schedules and tables an action object may carry (the dialog adds
// "httpSche" and "httpParams").
const EventSchedule kActionSchedules[] = {kMotionEffective, kMotionAudible, kMotionEmail, kMotionPtz, kMotionWhite};
const EventActionTables kActionTables = {kActionSchedules,
                                         static_cast<int>(sizeof kActionSchedules / sizeof kActionSchedules[0]),
                                         kMotionWhiteLedParams, nullptr, MOTION_PTZ_KIND};

// Applies the dialog to the channel named inside it; returns the number of
// changes, 0 when there is no dialog or its channel is not 0 to 63, -1 when
// the store failed. *stored is the dialog's channel once its settings were
// written (the caller announces it after the commit), else -1.
int save_motion_dialog_data(json_object *dialog, int32_t *stored)
{
    *stored = -1;
    if (!dialog)
        return 0;
    int32_t chn = 0;   // a dialog without "chnid" is for channel 0
    if (json_object_object_get_ex(dialog, "chnid", nullptr) && !event_json_channel(dialog, "chnid", &chn))
        return 0;
    qxdb::Batch batch(CONFIG_DB_PATH);   // the dialog's channel whole or not at all
    int changes = batch.ok() ? motion_apply_actions(chn, dialog, true) : -1;
    if (changes < 0 || !batch.commit())
        return -1;
    *stored = chn;
    return changes;
}

} // namespace

int motion_apply_actions(int32_t chn, json_object *obj, bool dialog)
{
    int changes = event_save_action_tables(kActionTables, obj, chn);
    if (changes < 0)
        return -1;
    if (dialog && (!event_count_step(event_save_schedule(kMotionHttp, obj, nullptr, chn), &changes) ||
                   !event_count_step(event_save_http(chn, obj, "httpParams", kMotionHttpParams), &changes)))
        return -1;

    // Not read, so not written back: it would wipe the channel's other settings.
    MotionRecord m;
    if (!motion_read(chn, &m))
        return -1;
    int fields = event_apply_alarmouts(chn, obj, "triChnAlarms", m.tri_chn_alarms[0], m.tri_chn_alarms[1]);
    fields += cgi_fields_apply(obj, kActionFields, &m);
    if (dialog)
        fields += cgi_fields_apply(obj, kDialogFields, &m);
    if (fields > 0) {
        if (write_motion(CONFIG_DB_PATH, &m) != 0)
            return -1;
        changes++;
    }

    // A dialog that names no PTZ event means this motion channel.
    if (dialog && !event_count_step(event_save_ptz_actions(obj, chn, MOTION_PTZ_KIND), &changes))
        return -1;
    return changes;
}

void on_set_move_action(const char *req)
{
    CgiJsonRequest j(req);
    int32_t chn = 0;
    if (!j.obj || !event_json_channel(j.obj, "chnid", &chn)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    // A change the store did not take is not announced.
    if (motion_apply_actions(chn, j.obj, false) < 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    event_notify_channel(REQ_MOTION_CHANGED, chn);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

void on_set_motion_dialog(const char *req)
{
    CgiJsonRequest j(req);
    int32_t src = 0;
    // Without a valid source channel nothing is saved, copied or sent.
    if (!j.obj || !event_json_channel(j.obj, "chnid", &src))
        return;

    // The dialog and the copy are one commit (one set of flash syncs); a
    // copy that fails undoes only its own part, and the daemon hears of
    // nothing before the commit.
    qxdb::Batch whole(CONFIG_DB_PATH);
    int32_t dialog_chn = -1;
    if (!whole.ok() || save_motion_dialog_data(cgi_json_member(j.obj, "dialog", json_type_object), &dialog_chn) < 0) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }

    MotionRecord m;
    bool have_src = motion_read(src, &m);
    int sensitivity = m.sensitivity, enable_qx = m.enable_qx;
    on_cgi_get_int_from_json(j.obj, "sensitivity", &sensitivity);
    on_cgi_get_int_from_json(j.obj, "enableQX", &enable_qx);
    char map[CAM_MOTION_MAP];
    copy_text(map, m.motion_table);
    on_cgi_get_string_from_json(j.obj, "motionTable", map, sizeof map);

    uint64_t mask = get_copy_flag_by_json(j.obj, "copyChn", "copyCnt");
    int32_t ids[QXDB_MAX_CHANNELS];
    int32_t count = event_mask_channels(mask, ids, QXDB_MAX_CHANNELS);

    CamMotionBatchRecord batch;
    memset(&batch, 0, sizeof batch);
    copy_text(batch.map, map);
    batch.sensitivity = sensitivity;
    batch.chnid = src;
    batch.enable_qx = enable_qx;
    memcpy(batch.ids, ids, sizeof(int32_t) * static_cast<size_t>(count));
    batch.count = count;

    CamMotionModeRecord mode;
    memset(&mode, 0, sizeof mode);
    mode.chnid = src;
    mode.mode = enable_qx == 1 ? 1 : 0;
    memcpy(mode.ids, ids, sizeof(int32_t) * static_cast<size_t>(count));
    mode.count = count;

    CamMotionScheduleRecord sched;
    cam_motion_full_day(&sched, 0);
    cam_motion_lay_channels(&sched, ids, count);

    // Targets are only overwritten from a source that was read: a store
    // that cannot read the source cannot take the copy either. The whole
    // copy is one store transaction, and nothing is announced unless it
    // was stored.
    bool stored = false;
    if (have_src) {
        qxdb::Batch store_batch(CONFIG_DB_PATH);
        m.sensitivity = sensitivity;
        m.enable_qx = enable_qx;
        stored = store_batch.ok() && copy_motions(CONFIG_DB_PATH, &m, mask) == 0 &&
                 event_copy_actions(kMotionCopyTables, src, mask) == 0 && store_batch.commit();
    }
    if (!whole.commit()) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    if (dialog_chn >= 0)
        event_notify_channel(REQ_MOTION_CHANGED, dialog_chn);
    if (!stored) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }

    event_log_mask(MOTION_LOG_SUB, MOTION_LOG_PARAM, mask);
    cgi_notify(REQ_CAM_MOTION_BATCH, &batch, sizeof batch);
    event_notify_mask(REQ_MOTION_COPIED, mask);
    cgi_notify(REQ_CAM_MOTION_MODE, &mode, sizeof mode);
    if (enable_qx == 1)
        cgi_notify(REQ_CAM_MOTION_BATCH_SCHEDULE, &sched, sizeof sched);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}
