// The recorder's alarm inputs, full page: one input with every action, and
// its change with the copy to other inputs.
#include <cstring>

#include "alarm/alarm.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "web_utils/event_codecs.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// The full page answers a refused request and a failed store with the JSON error.
constexpr SetAnswers kFullAnswers = {CGI_JSON, CGI_JSON, nullptr, "OK"};

// "/6026" answers the rows that go out, in row order, before the
// schedules; the dialog of "/6027" changes the rows that come in (the
// interval and the e-mail interval are applied on their own below).
const JsonField kInfoFields[] = {
    jf_out(JF_ANY_INT(AlarmInRecord, id, "alarmId")),
    jf_out(JF_TEXT(AlarmInRecord, name, "name")),
    jf_out(JF_ANY_INT(AlarmInRecord, type, "alarmType")),
    jf_out(JF_ANY_INT(AlarmInRecord, enable, "enable")),
    JF_ANY_INT(AlarmInRecord, tri_alarms, "triAlarms"),
    jf_out(JF_ANY_INT(AlarmInRecord, interval, "interval")),
    jf_out(JF_ANY_INT(AlarmInRecord, email_interval, "email_interval")),
    JF_ANY_INT(AlarmInRecord, email_pic_enable, "email_pic_enable"),
    JF_TEXT(AlarmInRecord, tri_channels_pic, "tri_channels_pic"),
    JF_ANY_INT(AlarmInRecord, ptz_interval, "ptz_interval"),
    JF_ANY_INT(AlarmInRecord, alarmout_interval, "alarmout_interval"),
    JF_CHANNELS(AlarmInRecord, tri_channels, tri_channel_mask, "triChannels"),
    JF_TEXT(AlarmInRecord, tri_snapshot, "triSnapshot"),
    jf_in(JF_ANY_INT(AlarmInRecord, audio_id, "audioId")),
    jf_in(JF_ANY_INT(AlarmInRecord, white_interval, "white_interval")),
    jf_in(JF_ANY_INT(AlarmInRecord, http_notification_interval, "http_notification_interval")),
};

// "/6027": top-level members.
const JsonField kTopFields[] = {
    JF_ANY_INT(AlarmInRecord, type, "alarmType"),
    JF_TEXT(AlarmInRecord, name, "name"),
};

// Storing an interval also sets the input's enable word, storing an
// e-mail interval its e-mail mode, to 2.
const JsonField kIntervalField[] = {JF_ANY_INT(AlarmInRecord, interval, "interval")};
const JsonField kEmailIntervalField[] = {JF_ANY_INT(AlarmInRecord, email_interval, "email_interval")};
enum { INTERVAL_SET_MODE = 2 };

uint64_t bit(int32_t id)
{
    return 1ull << id;
}

// The dialog's actions: schedules and action tables are stored at once,
// the record's members go into `in`. Returns the number of record fields
// changed, or -1 when the store failed.
int apply_dialog(json_object *dialog, int32_t id, AlarmInRecord *in)
{
    int changes = event_save_action_tables(kAlarmInCopyTables, dialog, id);
    if (changes < 0 || !event_count_step(event_save_ptz_actions(dialog, id, ALARM_IN_PTZ_KIND), &changes))
        return -1;
    int fields = event_apply_alarmouts(id, dialog, "triChnAlarms", in->tri_chn_alarms[0], in->tri_chn_alarms[1]);
    fields += cgi_fields_apply(dialog, kInfoFields, in);
    if (cgi_fields_apply(dialog, kIntervalField, in) > 0) {
        in->enable = INTERVAL_SET_MODE;
        fields++;
    }
    if (cgi_fields_apply(dialog, kEmailIntervalField, in) > 0) {
        in->email_mode = INTERVAL_SET_MODE;
        fields++;
    }
    return fields;
}

// The source input's actions to the inputs of the mask (name, record
// channels and picture channels stay).
void copy_actions(const AlarmInRecord &src, AlarmInRecord *dst)
{
    dst->type = src.type;
    dst->enable = src.enable;
    dst->interval = src.interval;
    dst->tri_alarms = src.tri_alarms;
    dst->audio_id = src.audio_id;
    dst->email_mode = src.email_mode;
    dst->email_interval = src.email_interval;
    dst->email_pic_enable = src.email_pic_enable;
    memcpy(dst->tri_snapshot, src.tri_snapshot, sizeof dst->tri_snapshot);
    dst->ptz_interval = src.ptz_interval;
    dst->alarmout_interval = src.alarmout_interval;
    dst->white_interval = src.white_interval;
    dst->http_notification_interval = src.http_notification_interval;
    memcpy(dst->tri_chn_alarms, src.tri_chn_alarms, sizeof dst->tri_chn_alarms);
}

// Everything of "/6027" that is stored, in one transaction. False when the
// store failed (then nothing is stored).
bool store_full_change(json_object *req, int32_t id, uint64_t mask)
{
    qxdb::Batch batch(CONFIG_DB_PATH);
    AlarmInRecord in;
    if (!batch.ok() || read_alarm_in(CONFIG_DB_PATH, &in, id) != 0)
        return false;
    int fields = cgi_fields_apply(req, kTopFields, &in);
    json_object *dialog = cgi_json_member(req, "dialog", json_type_object);
    if (dialog) {
        int n = apply_dialog(dialog, id, &in);
        if (n < 0)
            return false;
        fields += n;
    }
    if (fields > 0 && write_alarm_in(CONFIG_DB_PATH, &in) != 0)
        return false;

    if (mask) {
        static AlarmInRecord all[QXDB_MAX_ALARM_INS];
        int32_t count = 0;
        if (read_alarm_ins(CONFIG_DB_PATH, all, QXDB_MAX_ALARM_INS, &count) != 0)
            return false;
        for (int32_t i = 0; i < count; i++)
            if (mask & bit(i))
                copy_actions(in, &all[i]);
        if (write_alarm_ins(CONFIG_DB_PATH, all, count) != 0 || event_copy_actions(kAlarmInCopyTables, id, mask) != 0)
            return false;
    }
    return batch.commit();
}

} // namespace

void on_get_alarm_in_full(const char *req)
{
    CgiJsonRequest j(req);
    int32_t id = 0;
    AlarmInRecord in;
    if (!j.obj || !cgi_json_key(j.obj, "alarmId", 0, QXDB_MAX_ALARM_INS - 1, &id) ||
        read_alarm_in(CONFIG_DB_PATH, &in, id) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *o = json_object_new_object();
    cgi_fields_answer(o, kInfoFields, &in);
    event_answer_actions(o, kAlarmInCopyTables, id, {in.tri_chn_alarms, in.audio_id, &in.white_interval, false});
    cgi_writeback_json(o);
}

void on_set_alarm_in_full(const char *req)
{
    CgiJsonRequest j(req);
    int32_t id = 0;
    if (!j.obj || !cgi_json_key(j.obj, "alarmId", 0, QXDB_MAX_ALARM_INS - 1, &id)) {
        cgi_set_refused(kFullAnswers);
        return;
    }
    // The other inputs of the copy list; ids beyond the 16 inputs and this
    // input itself are left out.
    uint64_t mask =
        get_copy_flag_by_json(j.obj, "copyChn", "copyCnt") & (bit(QXDB_MAX_ALARM_INS) - 1) & ~bit(id);
    if (!cgi_stored(store_full_change(j.obj, id, mask), kFullAnswers))
        return;
    event_notify_mask(REQ_ALARM_INS_CHANGED, mask | bit(id));
    cgi_set_done(kFullAnswers);
}
