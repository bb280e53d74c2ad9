// The recorder's alarm outputs: list, one output with its schedule, change
// and copy to the other outputs, switch by hand.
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

const JsonField kOutFields[] = {
    jf_out(JF_ANY_INT(AlarmOutRecord, id, "id")),
    JF_TEXT(AlarmOutRecord, name, "name"),
    JF_ANY_INT(AlarmOutRecord, type, "type"),
    JF_ANY_INT(AlarmOutRecord, enable, "enable"),
    JF_ANY_INT(AlarmOutRecord, hold_time, "durationTime"),
};

// Every failure of "/6022" is answered with the text error.
constexpr SetAnswers kOutAnswers = {CGI_TEXT, CGI_TEXT, nullptr, "OK"};

uint64_t bit(int32_t id)
{
    return 1ull << id;
}

// Stores the output's schedule, its record and the copies to the other
// outputs of `*mask` (the copy list, narrowed here to the outputs really
// copied to), all in one transaction. False when the store failed.
bool store_out_change(json_object *req, int32_t id, uint64_t *mask)
{
    qxdb::Batch batch(CONFIG_DB_PATH);
    if (!batch.ok())
        return false;
    json_object *dialog = cgi_json_member(req, "dialog", json_type_object);
    if (dialog && event_save_schedule(kAlarmOutEffective, dialog, "effective", id) < 0)
        return false;

    AlarmOutRecord out;
    if (read_alarm_out(CONFIG_DB_PATH, &out, id) != 0)
        return false;
    if (cgi_fields_apply(req, kOutFields, &out) > 0 && write_alarm_out(CONFIG_DB_PATH, &out) != 0)
        return false;

    if (*mask) {
        AlarmOutRecord all[QXDB_MAX_ALARM_OUTS];
        int32_t count = 0;
        if (read_alarm_outs(CONFIG_DB_PATH, all, &count) != 0)
            return false;
        for (int32_t i = 0; i < count; i++) {
            if (!(*mask & bit(i)))
                continue;
            all[i].enable = out.enable;
            all[i].type = out.type;
            all[i].hold_time = out.hold_time;
        }
        if (write_alarm_outs(CONFIG_DB_PATH, all, count) != 0 ||
            event_copy_schedule(kAlarmOutEffective, id, *mask) != 0)
            return false;
    }
    return batch.commit();
}

} // namespace

void on_get_alarm_out_list(const char *)
{
    AlarmOutRecord all[QXDB_MAX_ALARM_OUTS];
    int32_t count = 0;
    if (read_alarm_outs(CONFIG_DB_PATH, all, &count) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *arr = json_object_new_array();
    for (int32_t i = 0; i < count; i++) {
        json_object *o = json_object_new_object();
        cgi_fields_answer(o, kOutFields, &all[i]);
        json_object_array_add(arr, o);
    }
    cgi_writeback_json(arr);
}

void on_get_alarm_out_info(const char *req)
{
    CgiJsonRequest j(req);
    int32_t id = 0;
    AlarmOutRecord out;
    if (!j.obj || !cgi_json_key(j.obj, "alarmId", 0, QXDB_MAX_ALARM_OUTS - 1, &id) ||
        read_alarm_out(CONFIG_DB_PATH, &out, id) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *o = json_object_new_object();
    cgi_fields_answer(o, kOutFields, &out);
    json_object_object_add(o, "effective", event_schedule_json(kAlarmOutEffective, id));
    cgi_writeback_json(o);
}

void on_set_alarm_out_info(const char *req)
{
    CgiJsonRequest j(req);
    int32_t id = 0;
    if (!j.obj || !cgi_json_key(j.obj, "alarmId", 0, QXDB_MAX_ALARM_OUTS - 1, &id)) {
        cgi_set_refused(kOutAnswers);
        return;
    }
    // The other outputs of the copy list; ids beyond the 4 outputs and this
    // output itself are left out.
    uint64_t mask = get_copy_flag_by_json(j.obj, "copyChn", "copyCnt") & (bit(QXDB_MAX_ALARM_OUTS) - 1) & ~bit(id);
    if (!cgi_stored(store_out_change(j.obj, id, &mask), kOutAnswers))
        return;

    event_notify_channel(REQ_ALARM_OUT_CHANGED, id);
    for (int32_t i = 0; i < QXDB_MAX_ALARM_OUTS; i++)
        if (mask & bit(i))
            event_notify_channel(REQ_ALARM_OUT_CHANGED, i);

    // The log names this output (one-based) and every output changed.
    OpLogMaskRecord log;
    memset(&log, 0, sizeof log);
    cgi_init_log_info(&log.log);
    log.log.sub_type = ALARM_LOG_SUB;
    log.log.param = ALARM_OUT_LOG_PARAM;
    log.log.chn = id + 1;
    log.mask = mask | bit(id);
    cgi_notify(CGI_REQ_OPLOG_MASK, &log, sizeof log);
    cgi_set_done(kOutAnswers);
}

void on_set_alarm_out_switch(const char *req)
{
    CgiJsonRequest j(req);
    AlarmOutSwitch sw;
    memset(&sw, 0, sizeof sw);
    // Nothing for a request without an output or a state.
    if (!j.obj || !cgi_json_key(j.obj, "id", 0, QXDB_MAX_ALARM_OUTS - 1, &sw.id) ||
        on_cgi_get_int_from_json(j.obj, "enable", &sw.enable) != 0)
        return;
    cgi_notify(REQ_ALARM_OUT_SWITCH, &sw, sizeof sw);
    event_log_channel(ALARM_LOG_SUB, ALARM_OUT_LOG_PARAM, sw.id);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}
