// The recorder's alarm inputs, compact pages: list, one input with its
// legacy schedule, store an input with its schedule, rename / retype /
// enable, store the basic actions.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "alarm/alarm.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/schedule_codec.h"
#include "web_utils/set_route.h"

namespace {

enum { LEGACY_ACTION_TYPE = 6 };   // every period of the legacy schedule

// The one check of the compact pages' "alarm" object.
const JsonField kCompactCheck[] = {
    jf_required(jf_conv(JF_INT(AlarmInRecord, id, "id", 0, QXDB_MAX_ALARM_INS - 1), JF_CONV_WHOLE)),
    jf_required(JF_INT(AlarmInRecord, enable, "enable", 0, 2)),
    jf_required(JF_INT(AlarmInRecord, type, "type", 0, 1)),
    jf_required(JF_CHANNELS(AlarmInRecord, tri_channels, tri_channel_mask, "triChannels")),
    jf_required(JF_INT(AlarmInRecord, tri_alarms, "triAlarms", 0, INT32_MAX)),
    jf_required(JF_INT(AlarmInRecord, interval, "interval", 0, INT32_MAX)),
};

// What "/6062" stores: the checked members and the name. "/6064" stores
// the rows from kActionRow on: the enable value is checked but kept as stored.
const JsonField kInfoFields[] = {
    JF_INT(AlarmInRecord, id, "id", 0, QXDB_MAX_ALARM_INS - 1),
    JF_INT(AlarmInRecord, enable, "enable", 0, 2),
    JF_TEXT(AlarmInRecord, name, "name"),
    JF_INT(AlarmInRecord, type, "type", 0, 1),
    JF_CHANNELS(AlarmInRecord, tri_channels, tri_channel_mask, "triChannels"),
    JF_INT(AlarmInRecord, tri_alarms, "triAlarms", 0, INT32_MAX),
    JF_INT(AlarmInRecord, interval, "interval", 0, INT32_MAX),
};
constexpr int kActionRow = 2;
constexpr int kInfoRows = static_cast<int>(sizeof kInfoFields / sizeof kInfoFields[0]);

// The members of one input ("/6061"), in answer order; the list ("/6060")
// answers the first kListRows of them. "/6063" stores whichever of the
// rows from kBasicRow (enable, name, type) are present.
const JsonField kInputFields[] = {
    JF_ANY_INT(AlarmInRecord, id, "id"),
    JF_ANY_INT(AlarmInRecord, enable, "enable"),
    JF_TEXT(AlarmInRecord, name, "name"),
    JF_ANY_INT(AlarmInRecord, type, "type"),
    JF_TEXT(AlarmInRecord, tri_channels, "triChannels"),
    JF_ANY_INT(AlarmInRecord, tri_alarms, "triAlarms"),
    JF_ANY_INT(AlarmInRecord, interval, "interval"),
    JF_TEXT(AlarmInRecord, tri_snapshot, "triSnapshot"),
};
constexpr int kListRows = 6;
constexpr int kBasicRow = 1, kBasicRows = 3;

// The request's "alarm" object when it passes the compact check, else nullptr.
json_object *checked_alarm(const CgiJsonRequest &j, int32_t *id)
{
    json_object *alarm = j.obj ? cgi_json_member(j.obj, "alarm", json_type_object) : nullptr;
    if (!alarm || cgi_fields_check(alarm, kCompactCheck) != 0 ||
        !cgi_json_key(alarm, "id", 0, QXDB_MAX_ALARM_INS - 1, id))
        return nullptr;
    return alarm;
}

// The leading decimal number of a text, as the page's id is read: "7" is
// 7, "7x" is 7, a text without digits is 0.
int32_t leading_number(const char *text)
{
    if (!text)
        return 0;
    errno = 0;
    long v = strtol(text, nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

void tell_input(int32_t id, int32_t log_chn)
{
    event_notify_channel(REQ_ALARM_IN_CHANGED, id);
    cgi_log_operation(OPLOG_MAIN_OPERATION, ALARM_LOG_SUB, ALARM_IN_LOG_PARAM, log_chn);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

// "/6063" and "/6064": the rows applied to the stored input, which is
// written back; then the notice, the log and "OK".
void store_input(json_object *alarm, int32_t id, const JsonField *rows, int n)
{
    AlarmInRecord in;
    if (!cgi_store_ok(read_alarm_in(CONFIG_DB_PATH, &in, id), kSetAnswersText))
        return;
    cgi_fields_apply(alarm, rows, n, &in, sizeof in);
    if (!cgi_store_ok(write_alarm_in(CONFIG_DB_PATH, &in), kSetAnswersText))
        return;
    tell_input(id, id + 1);
}

} // namespace

void on_get_alarm_in_list(const char *)
{
    static AlarmInRecord all[QXDB_MAX_ALARM_INS];
    int32_t count = 0;
    if (read_alarm_ins(CONFIG_DB_PATH, all, QXDB_MAX_ALARM_INS, &count) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *arr = json_object_new_array();
    for (int32_t i = 0; i < count; i++) {
        json_object *o = json_object_new_object();
        cgi_fields_answer(o, kInputFields, kListRows, &all[i], sizeof all[i]);
        json_object_array_add(arr, o);
    }
    cgi_writeback_json(arr);
}

void on_get_alarm_in_info(const char *req)
{
    int32_t id = leading_number(req);
    AlarmInRecord in;
    memset(&in, 0, sizeof in);
    in.id = id;
    static ScheduleRecord s;
    memset(&s, 0, sizeof s);
    // An id beyond the recorder's inputs reads as an input never stored.
    if (id >= 0 && id < QXDB_MAX_ALARM_INS &&
        (read_alarm_in(CONFIG_DB_PATH, &in, id) != 0 || read_alarm_in_schedule(CONFIG_DB_PATH, &s, id) != 0)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *alarm = json_object_new_object();
    cgi_fields_answer(alarm, kInputFields, &in);
    json_object *o = json_object_new_object();
    json_object_object_add(o, "alarm", alarm);
    json_object_object_add(o, "schedule", get_schedule_json_object(&s));
    cgi_writeback_json(o);
}

void on_set_alarm_in_info(const char *req)
{
    CgiJsonRequest j(req);
    int32_t id = 0;
    json_object *alarm = checked_alarm(j, &id);
    if (!alarm)
        return;

    // The page's members over the stored input: what the full page keeps
    // in the same record (e-mail, snapshots, intervals, audio) stays.
    static ScheduleRecord s;
    bool has_schedule = get_schedule_by_json(j.obj, "schedule", &s) == 0;
    if (has_schedule)
        for (ScheduleDay &day : s.day)
            for (int g = 0; g < SCHEDULE_PAGE_SEGMENTS; g++)
                day.seg[g].action_type = LEGACY_ACTION_TYPE;
    qxdb::Batch batch(CONFIG_DB_PATH);
    AlarmInRecord in;
    bool stored = batch.ok() && read_alarm_in(CONFIG_DB_PATH, &in, id) == 0 &&
                  cgi_fields_apply(alarm, kInfoFields, &in) >= 0 && write_alarm_in(CONFIG_DB_PATH, &in) == 0 &&
                  (!has_schedule || write_alarm_in_schedule(CONFIG_DB_PATH, &s, id) == 0) && batch.commit();
    if (!cgi_stored(stored, kSetAnswersText))
        return;
    tell_input(id, 0);
}

void on_set_alarm_in_basic(const char *req)
{
    CgiJsonRequest j(req);
    json_object *alarm = j.obj ? cgi_json_member(j.obj, "alarm", json_type_object) : nullptr;
    int32_t id = 0;
    if (!alarm || !cgi_json_key(alarm, "camId", 0, QXDB_MAX_ALARM_INS - 1, &id))
        return;
    store_input(alarm, id, kInputFields + kBasicRow, kBasicRows);
}

void on_set_alarm_in_action(const char *req)
{
    CgiJsonRequest j(req);
    int32_t id = 0;
    if (json_object *alarm = checked_alarm(j, &id))
        store_input(alarm, id, kInfoFields + kActionRow, kInfoRows - kActionRow);
}
