// Exception alarms: the trigger settings of the recorder's exception kinds
// and their HTTP notification targets.
#include <cstring>

#include "OnVideo/event_pages.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "web_utils/event_codecs.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// Reads and writes the recorder's exception trigger values and one HTTP notification target per
// exception kind, all in the config database. The get answers the triggers as an "exception" list
// and the targets as an "httpParams" object keyed by each kind's name. The set checks and parses
// everything first, writes triggers and targets in one batch, and only after the commit notifies
// the daemon.
constexpr SetAnswers kExceptionAnswers = {CGI_NO_ANSWER, CGI_JSON, nullptr, nullptr};

// The target's channel field is read and answered under the key "exceptId".
const JsonField kHttpFields[] = {
    JF_ANY_INT(HttpNotificationParams, channel, "exceptId"),
    JF_TEXT(HttpNotificationParams, url, "url"),
    JF_TEXT(HttpNotificationParams, username, "username"),
    JF_TEXT(HttpNotificationParams, password, "password"),
};

} // namespace

void on_get_exception(const char *)
{
    TriggerAlarmsRecord t;
    if (read_trigger_alarms(CONFIG_DB_PATH, &t) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *http = json_object_new_object();
    // One entry per exception kind, keyed by its name. Any failed read or name lookup frees the
    // partial object and answers the error instead.
    for (int32_t i = 0; i < EXCEPTION_HTTP_ENTRIES; i++) {
        HttpNotificationParams e;
        char name[32];
        if (read_except_http(CONFIG_DB_PATH, &e, i) != 0 || get_exception_name(i, name, sizeof name) != 0) {
            json_object_put(http);
            cgi_error_to_webserver(CGI_JSON);
            return;
        }
        json_object *o = json_object_new_object();
        cgi_fields_answer(o, kHttpFields, &e);
        json_object_object_add(http, name, o);
    }
    json_object *list = json_object_new_array();
    for (int32_t v : t.value)
        json_object_array_add(list, json_object_new_int(v));
    // After the trigger values the list carries one more item, the audio file id mask, as a 64-bit
    // number.
    json_object_array_add(list, json_object_new_int64(get_audio_file_id_mask()));
    json_object *o = json_object_new_object();
    json_object_object_add(o, "httpParams", http);
    json_object_object_add(o, "exception", list);
    cgi_writeback_json(o);
}

void on_set_exception(const char *req)
{
    CgiJsonRequest j(req);
    json_object *list = j.obj ? cgi_json_member(j.obj, "exception", json_type_array) : nullptr;
    // Fewer than EXCEPTION_TRIGGERS items are refused; extra items are ignored.
    if (!list || json_object_array_length(list) < EXCEPTION_TRIGGERS) {
        cgi_set_refused(kExceptionAnswers);
        return;
    }
    TriggerAlarmsRecord t;
    memset(&t, 0, sizeof t);
    for (int i = 0; i < EXCEPTION_TRIGGERS; i++)
        t.value[i] = json_object_get_int(json_object_array_get_idx(list, i));

    json_object *http = cgi_json_member(j.obj, "httpParams", json_type_object);
    HttpNotificationParams entries[EXCEPTION_HTTP_ENTRIES];
    memset(entries, 0, sizeof entries);
    if (http) {
        for (int i = 0; i < EXCEPTION_HTTP_ENTRIES; i++) {
            char name[32];
            json_object *o = nullptr;
            // When "httpParams" is present, every entry starts at channel -1. A kind missing from
            // the object is still written, with channel -1 and empty text.
            entries[i].channel = -1;
            if (get_exception_name(i, name, sizeof name) == 0)
                o = cgi_json_member(http, name, json_type_object);
            if (o && cgi_fields_apply(o, kHttpFields, &entries[i]) < 0) {
                cgi_set_refused(kExceptionAnswers);
                return;
            }
        }
    }

    // The triggers and the table go in together: a failed write leaves both.
    qxdb::Batch batch(CONFIG_DB_PATH);
    bool stored = batch.ok() && write_trigger_alarms(CONFIG_DB_PATH, &t) == 0;
    for (int i = 0; http && stored && i < EXCEPTION_HTTP_ENTRIES; i++)
        stored = write_except_http(CONFIG_DB_PATH, &entries[i], i) == 0;
    if (!cgi_stored(stored && batch.commit(), kExceptionAnswers))
        return;
    // The notifications follow the commit. The HTTP one goes only when "httpParams" was sent.
    cgi_notify(REQ_TRIGGER_ALARMS_CHANGED, nullptr, 0);
    if (http)
        cgi_notify(REQ_EXCEPT_HTTP_CHANGED, nullptr, 0);
    cgi_writeback_webserver(CGI_JSON, "{\"status\":\"CGI SUCCESS\"}");
}
