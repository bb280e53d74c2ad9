// Smart analytics events: the pages that read and change a channel's smart
// event actions directly ("/6148", "/6149"), its quick triggers ("/6150")
// and its summary ("/6151").
#include <cctype>
#include <cstring>

#include "OnVideo/smart_event.h"
#include "OnVideo/video.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "web_utils/event_codecs.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// "/6148": the record's members before the schedules, in answer order.
const JsonField kActionAnswer[] = {
    JF_ANY_INT(SmartEventRecord, enable, "enable"),
    JF_ANY_INT(SmartEventRecord, tri_alarms, "triAlarms"),
    JF_ANY_INT(SmartEventRecord, interval, "interval"),
    JF_ANY_INT(SmartEventRecord, email_interval, "email_interval"),
    JF_ANY_INT(SmartEventRecord, email_pic_enable, "email_pic_enable"),
    JF_TEXT(SmartEventRecord, tri_channels_pic, "tri_channels_pic"),
    JF_ANY_INT(SmartEventRecord, ptz_interval, "ptz_interval"),
    JF_ANY_INT(SmartEventRecord, alarmout_interval, "alarmout_interval"),
    JF_TEXT(SmartEventRecord, tri_channels, "triChannels"),
};

// "/6151", in answer order.
const JsonField kSummary[] = {
    JF_ANY_INT(SmartEventRecord, chnid, "chnid"),
    JF_ANY_INT(SmartEventRecord, enable, "enable"),
    JF_ANY_INT(SmartEventRecord, tri_alarms, "triAlarms"),
    JF_ANY_INT(SmartEventRecord, interval, "interval"),
    JF_ANY_INT(SmartEventRecord, email_interval, "email_interval"),
    JF_ANY_INT(SmartEventRecord, email_pic_enable, "email_pic_enable"),
    JF_TEXT(SmartEventRecord, tri_channels_pic, "tri_channels_pic"),
    JF_TEXT(SmartEventRecord, tri_channels, "triChannels"),
};

// "/6150": "type" 0 takes the alarm outputs, 1 the channel string.
const JsonField kQuickAlarms[] = {JF_ANY_INT(SmartEventRecord, tri_alarms, "triAlarms")};
const JsonField kQuickChannels[] = {JF_CHANNELS(SmartEventRecord, tri_channels, tri_channel_mask, "triChannels")};

// The event type of a request: present, whole and 0 to 8.
bool event_type(json_object *obj, const char *key, int32_t *type)
{
    return cgi_json_key(obj, key, 0, SMART_EVENT_TYPES - 1, type);
}

// "/6149" answers the text error for a missing body or a bad channel or
// event, nothing for a body that is no JSON object.
constexpr SetAnswers kDirectAnswers = {CGI_TEXT, CGI_TEXT, nullptr, "OK"};
// "/6150" answers "ERROT" when the record cannot be read or written.
constexpr SetAnswers kQuickAnswers = {CGI_NO_ANSWER, CGI_TEXT, "ERROT", "OK"};

// The channel ("channel") and the event type (member `type_key`) of the
// quick pages.
bool quick_source(json_object *obj, const char *type_key, int32_t *chn, int32_t *type)
{
    return event_json_channel(obj, "channel", chn) && event_type(obj, type_key, type);
}

// After a smart event's record was stored: the notice for its channel, the answer.
void tell_smart_event(int32_t chn, const SetAnswers &answers)
{
    event_notify_mask(REQ_SMART_EVENT_CHANGED, 1ull << chn);
    cgi_set_done(answers);
}

} // namespace

bool video_request_empty(const char *req)
{
    for (const char *p = req ? req : ""; *p; p++)
        if (!isspace(static_cast<unsigned char>(*p)))
            return false;
    return true;
}

void on_get_smart_event_schedule(const char *req)
{
    CgiJsonRequest j(req);
    int32_t chn = 0, type = 0;
    SmartEventTables t;
    SmartEventRecord rec;
    if (!j.obj || !event_json_channel(j.obj, "chnid", &chn) || !event_type(j.obj, "event", &type) ||
        !smart_event_tables(type, &t) || read_smart_event(CONFIG_DB_PATH, &rec, chn, type) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *o = json_object_new_object();
    cgi_json_add_int(o, "chnid", rec.chnid);
    cgi_json_add_int(o, "event", type);
    cgi_fields_answer(o, kActionAnswer, &rec);
    event_answer_actions(o, t.all, chn, {rec.tri_chn_alarms, rec.audio_id, &rec.white_interval, false});
    json_object *list = json_object_new_array();
    json_object_array_add(list, o);
    cgi_writeback_member("action", list);
}

void on_set_smart_event_schedule(const char *req)
{
    CgiJsonRequest j(req);
    if (!j.obj) {
        if (video_request_empty(req))
            cgi_set_refused(kDirectAnswers);
        return;
    }
    int32_t chn = 0, type = 0;
    SmartEventTables t;
    if (!event_json_channel(j.obj, "chnid", &chn) || !event_type(j.obj, "event", &type) ||
        !smart_event_tables(type, &t)) {
        cgi_set_refused(kDirectAnswers);
        return;
    }
    // The schedules, the white-LED tables and the record's fields, with
    // "enable"; the HTTP notification and the PTZ actions are the dialog's.
    const EventActionTables direct = {t.schedules, SMART_DIRECT_SCHEDULES, t.white_params, nullptr, -1};
    {
        qxdb::Batch batch(CONFIG_DB_PATH);
        SmartEventRecord rec;
        int changes = -1;
        bool stored = batch.ok() && read_smart_event(CONFIG_DB_PATH, &rec, chn, type) == 0 &&
                      (changes = smart_apply_actions(direct, chn, j.obj, &rec, SMART_TAKE_ENABLE)) >= 0 &&
                      (changes == 0 || write_smart_event(CONFIG_DB_PATH, &rec, type) == 0) && batch.commit();
        if (!cgi_stored(stored, kDirectAnswers))
            return;
    }
    tell_smart_event(chn, kDirectAnswers);
}

void on_set_vca_allrtm_others(const char *req)
{
    CgiJsonRequest j(req);
    if (!j.obj)
        return;
    // A channel or event the store does not keep cannot be read: the
    // answer is the one of a failed read, and nothing is written.
    int32_t chn = 0, type = 0;
    if (!quick_source(j.obj, "event", &chn, &type)) {
        cgi_set_failed(kQuickAnswers);
        return;
    }
    SmartEventRecord rec;
    if (!cgi_store_ok(read_smart_event(CONFIG_DB_PATH, &rec, chn, type), kQuickAnswers))
        return;
    int which = -1;
    on_cgi_get_int_from_json(j.obj, "type", &which);
    if (which == 0)
        cgi_fields_apply(j.obj, kQuickAlarms, &rec);
    else if (which == 1)
        cgi_fields_apply(j.obj, kQuickChannels, &rec);
    if (!cgi_store_ok(write_smart_event(CONFIG_DB_PATH, &rec, type), kQuickAnswers))
        return;
    tell_smart_event(chn, kQuickAnswers);
}

void on_get_vca_common_para(const char *req)
{
    CgiJsonRequest j(req);
    if (!j.obj)
        return;
    int32_t chn = 0, type = 0;
    SmartEventRecord rec;
    if (!quick_source(j.obj, "type", &chn, &type) || read_smart_event(CONFIG_DB_PATH, &rec, chn, type) != 0) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    json_object *o = json_object_new_object();
    cgi_fields_answer(o, kSummary, &rec);
    cgi_writeback_json(o);
}
