// IP access filter of the web and client interfaces ("/6300", "/6301").
#include <cstring>

#include "OnSystem/system_private.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "system/sysinfo.h"
#include "web_utils/codec_util.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// One field list serves both ways: cgi_fields_answer writes these members into each reply object,
// and cgi_fields_apply reads them from each request item.
const JsonField kEntryFields[] = {
    jf_form(JF_ANY_INT(AccessFilterEntry, address_type, "address_type")),
    jf_form(JF_TEXT(AccessFilterEntry, address, "address")),
};

} // namespace

void on_get_access_filter(const char *)
{
    AccessFilterEntry entries[QXDB_MAX_ACCESS_FILTERS];
    int32_t count = 0;
    // A failed read answers the JSON error with no partial list.
    if (read_access_filter(CONFIG_DB_PATH, entries, QXDB_MAX_ACCESS_FILTERS, &count) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *o = json_object_new_object();
    // When the keys are absent the defaults apply: filtering off (0) and type 1.
    cgi_json_add_int(o, "filterEnable", get_param_int(CONFIG_DB_PATH, "access_filter_enable", 0));
    cgi_json_add_int(o, "filterType", get_param_int(CONFIG_DB_PATH, "access_filter_type", 1));
    json_object *list = json_object_new_array();
    // Bounded by the buffer's capacity too, so a larger count cannot read past entries.
    for (int32_t i = 0; i < count && i < QXDB_MAX_ACCESS_FILTERS; i++) {
        json_object *e = json_object_new_object();
        cgi_fields_answer(e, kEntryFields, &entries[i]);
        json_object_array_add(list, e);
    }
    json_object_object_add(o, "filterList", list);
    cgi_writeback_json(o);
}

void on_set_access_filter(const char *text)
{
    CgiJsonRequest req(text);
    if (!req.obj) {
        cgi_set_refused(kSetAnswersText);
        return;
    }
    int32_t enable = 0, type = 0;
    // A result below 0 refuses the whole request before anything is stored; only a result of 1
    // writes the value below, so other results keep the stored setting.
    int has_enable = cgi_json_whole_int(req.obj, "filterEnable", &enable);
    int has_type = cgi_json_whole_int(req.obj, "filterType", &type);
    if (has_enable < 0 || has_type < 0) {
        cgi_set_refused(kSetAnswersText);
        return;
    }
    // The list as sent, at most 100 entries; items that are no objects are
    // skipped. Without a list the stored one stays.
    json_object *list = cgi_json_member(req.obj, "filterList", json_type_array);
    AccessFilterEntry entries[QXDB_MAX_ACCESS_FILTERS];
    int32_t count = 0;
    size_t n = list ? json_object_array_length(list) : 0;
    for (size_t i = 0; i < n && count < QXDB_MAX_ACCESS_FILTERS; i++) {
        json_object *item = json_object_array_get_idx(list, i);
        if (!codec::is_object(item))
            continue;
        // Zeroed so members an item lacks stay 0; an item that fails cgi_fields_apply leaves count
        // unchanged and its slot is reused by the next item.
        memset(&entries[count], 0, sizeof entries[count]);
        if (cgi_fields_apply(item, kEntryFields, &entries[count]) < 0)
            continue;
        count++;
    }
    {
        // All writes go through one batch, each done only while the previous ones succeeded, and
        // the answer depends on the commit as well; the braces end the batch's scope before the
        // notification.
        qxdb::Batch batch(CONFIG_DB_PATH);
        bool ok = batch.ok();
        if (ok && has_enable == 1)
            ok = set_param_int(CONFIG_DB_PATH, "access_filter_enable", enable) == 0;
        if (ok && has_type == 1)
            ok = set_param_int(CONFIG_DB_PATH, "access_filter_type", type) == 0;
        // A present but empty list writes zero entries.
        if (ok && list)
            ok = write_access_filter(CONFIG_DB_PATH, entries, count) == 0;
        if (!cgi_stored(ok && batch.commit(), kSetAnswersText))
            return;
    }
    // Reached only after a successful commit; any failure above has already answered and returned.
    cgi_notify(SYS_REQ_ACCESS_FILTER, nullptr, 0);
    cgi_set_done(kSetAnswersText);
}
