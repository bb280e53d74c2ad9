// Video loss: the single-channel pages, the settings dialog with its copy
// to other channels, and the schedules read one at a time.
#include <climits>
#include <cstring>

#include "OnVideo/video.h"
#include "OnVideo/videoloss.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "web_utils/event_codecs.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/req_parse.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// ---- "/6014" and "/6016" -----------------------------------------------------------

const JsonField kInfoFields[] = {
    jf_out(JF_ANY_INT(VideoLostRecord, chnid, "camId")),
    jf_out(JF_ANY_INT(VideoLostRecord, enable, "enable")),
    jf_required(JF_INT(VideoLostRecord, tri_alarms, "triAlarms", 0, INT32_MAX)),
    jf_required(JF_INT(VideoLostRecord, interval, "interval", 0, INT32_MAX)),
};

// "enable" is checked (check_videolost_info) but this page does not store it.
const JsonField kInfoEnableCheck[] = {jf_required(JF_INT(VideoLostRecord, enable, "enable", 0, 2))};

bool check_videolost_enable(json_object *req, int32_t, VideoLostRecord *)
{
    return cgi_fields_check(req, kInfoEnableCheck) == 0;
}

void tell_videolost_info(json_object *, int32_t chn, const VideoLostRecord &)
{
    event_notify_channel(REQ_VIDEOLOSS_CHANGED, chn);
    event_log_channel(VIDEOLOSS_LOG_SUB, VIDEOLOSS_LOG_PARAM, chn);
}

const RecordRoute<VideoLostRecord> kSetInfo = {"camId",
                                               0,
                                               EVENT_MAX_CHANNEL,
                                               read_video_lost,
                                               write_video_lost,
                                               JF_ROWS(kInfoFields),
                                               kSetAnswersText,
                                               check_videolost_enable,
                                               tell_videolost_info};

// ---- "/6017" ---------------------------------------------------------------------

const JsonField kSwitchFields[] = {JF_ANY_INT(VideoLostRecord, enable, "enable")};

// ---- "/6094" and "/6095" ---------------------------------------------------------

// The record's members before the schedules, in answer order.
const JsonField kObjectFields[] = {
    JF_ANY_INT(VideoLostRecord, chnid, "chnid"),
    JF_ANY_INT(VideoLostRecord, enable, "enable"),
    JF_ANY_INT(VideoLostRecord, tri_alarms, "triAlarms"),
    JF_ANY_INT(VideoLostRecord, interval, "interval"),
    JF_ANY_INT(VideoLostRecord, email_interval, "email_interval"),
    JF_ANY_INT(VideoLostRecord, ptz_interval, "ptz_interval"),
    JF_ANY_INT(VideoLostRecord, alarmout_interval, "alarmout_interval"),
    JF_ANY_INT(VideoLostRecord, white_interval, "white_interval"),
    JF_ANY_INT(VideoLostRecord, http_notification_interval, "http_notification_interval"),
};

// Action fields of the record a dialog may change.
const JsonField kDialogFields[] = {
    JF_ANY_INT(VideoLostRecord, enable, "enable"),
    JF_ANY_INT(VideoLostRecord, tri_alarms, "triAlarms"),
    JF_ANY_INT(VideoLostRecord, interval, "interval"),
    JF_ANY_INT(VideoLostRecord, audio_id, "audioId"),
    JF_ANY_INT(VideoLostRecord, email_interval, "email_interval"),
    JF_ANY_INT(VideoLostRecord, ptz_interval, "ptz_interval"),
    JF_ANY_INT(VideoLostRecord, alarmout_interval, "alarmout_interval"),
    JF_ANY_INT(VideoLostRecord, white_interval, "white_interval"),
    JF_ANY_INT(VideoLostRecord, http_notification_interval, "http_notification_interval"),
};

// Schedules a dialog may carry, and everything a copy takes along.
const EventSchedule kDialogSchedules[] = {kVideolossAudible, kVideolossEmail, kVideolossPtz, kVideolossWhite,
                                          kVideolossHttp};
const EventActionTables kCopyTables = {kDialogSchedules,
                                       static_cast<int>(sizeof kDialogSchedules / sizeof kDialogSchedules[0]),
                                       kVideolossWhiteLedParams, kVideolossHttpParams, VIDEOLOSS_PTZ_KIND};

// JSON error for a malformed request or a store failure.
constexpr SetAnswers kDialogAnswers = {CGI_JSON, CGI_JSON, nullptr, "OK"};

// Applies the dialog to the channel: -1 when the store failed, else the
// number of changes. Any change switches the alarm and its e-mail to 2.
int save_videoloss_dialog(int32_t chn, json_object *dialog)
{
    if (!dialog)
        return 0;
    int changes = event_save_action_tables(kCopyTables, dialog, chn);
    if (changes < 0)
        return -1;

    // Not read, so not written back: it would wipe the channel's other settings.
    VideoLostRecord v;
    if (!videoloss_read(chn, &v))
        return -1;
    changes += event_apply_alarmouts(chn, dialog, "triChnAlarms", v.tri_chn_alarms[0], v.tri_chn_alarms[1]);
    int fields = cgi_fields_apply(dialog, kDialogFields, &v);
    if (fields > 0)
        changes += fields;
    // A dialog that names no PTZ event means this channel's video loss.
    if (!event_count_step(event_save_ptz_actions(dialog, chn, VIDEOLOSS_PTZ_KIND), &changes))
        return -1;
    if (changes == 0)
        return 0;
    v.enable = VIDEOLOSS_DIALOG_ENABLE;
    v.email_enable = VIDEOLOSS_DIALOG_ENABLE;
    return write_video_lost(CONFIG_DB_PATH, &v) == 0 ? changes : -1;
}

// The channel's record and action tables to the channels of the mask.
bool copy_videoloss(int32_t chn, uint64_t mask)
{
    VideoLostRecord v;
    return videoloss_read(chn, &v) && copy_video_losts(CONFIG_DB_PATH, &v, mask) == 0 &&
           event_copy_actions(kCopyTables, chn, mask) == 0;
}

// Schedule read pages take the channel id as decimal text. An empty text,
// or one that is not a channel, gets no answer.
void answer_schedule(const EventSchedule &s, const char *req)
{
    int32_t chn = 0;
    if (!req || !cgi_text_to_int_in(req, 0, EVENT_MAX_CHANNEL, &chn))
        return;
    cgi_writeback_json(event_schedule_json(s, chn));
}

} // namespace

void on_get_videolost_info(const char *req)
{
    int32_t chn = 0;
    if (!req || !cgi_text_to_int_in(req, 0, EVENT_MAX_CHANNEL, &chn))
        return;
    VideoLostRecord v;
    if (!videoloss_read(chn, &v)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *o = json_object_new_object();
    cgi_fields_answer(o, kInfoFields, &v);
    cgi_writeback_json(o);
}

void on_set_videolost_info(const char *req)
{
    cgi_set_record(req, kSetInfo);
}

void on_set_videolost_schedule(const char *req)
{
    CgiJsonRequest j(req);
    int32_t chn = 0;
    if (!j.obj || !cgi_json_key(j.obj, "camId", 0, EVENT_MAX_CHANNEL, &chn))
        return;
    // The schedule and the switch are stored together or not at all.
    qxdb::Batch batch(CONFIG_DB_PATH);
    VideoLostRecord v;
    bool stored = batch.ok() && event_save_schedule(kVideolossPlain, j.obj, "schedule", chn) >= 0 &&
                  videoloss_read(chn, &v) && cgi_fields_apply(j.obj, kSwitchFields, &v) >= 0 &&
                  write_video_lost(CONFIG_DB_PATH, &v) == 0 && batch.commit();
    if (!cgi_stored(stored, kSetAnswersText))
        return;
    event_notify_channel(REQ_VIDEOLOSS_CHANGED, chn);
    cgi_set_done(kSetAnswersText);
}

void on_get_videolost_schedule(const char *req)
{
    answer_schedule(kVideolossAudible, req);
}

void on_get_videolost_email_sche(const char *req)
{
    answer_schedule(kVideolossEmail, req);
}

void on_get_videoloss_ptz_sche(const char *req)
{
    answer_schedule(kVideolossPtz, req);
}

void on_get_videoloss_info(const char *req)
{
    CgiJsonRequest j(req);
    int32_t chn = 0;
    VideoLostRecord v;
    if (!j.obj || !event_json_channel(j.obj, "chnid", &chn) || !videoloss_read(chn, &v)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *o = json_object_new_object();
    cgi_fields_answer(o, kObjectFields, &v);
    event_answer_actions(o, kCopyTables, chn, {v.tri_chn_alarms, v.audio_id, nullptr, true});
    cgi_writeback_json(o);
}

void on_set_videoloss_info(const char *req)
{
    CgiJsonRequest j(req);
    int32_t chn = 0;
    if (!j.obj || !event_json_channel(j.obj, "chnid", &chn)) {
        cgi_set_refused(kDialogAnswers);
        return;
    }
    // The copy never targets the channel itself.
    const uint64_t own = 1ull << chn;
    uint64_t mask = get_copy_flag_by_json(j.obj, "copyChn", "copyCnt") & ~own;

    // The dialog and the copy are one store transaction; nothing is
    // announced unless all of it was stored.
    qxdb::Batch batch(CONFIG_DB_PATH);
    bool stored = batch.ok() && save_videoloss_dialog(chn, cgi_json_member(j.obj, "dialog", json_type_object)) >= 0 &&
                  (mask == 0 || copy_videoloss(chn, mask)) && batch.commit();
    if (!cgi_stored(stored, kDialogAnswers))
        return;
    event_notify_mask(REQ_VIDEOLOSS_CHANNELS, mask | own);
    cgi_set_done(kDialogAnswers);
}
