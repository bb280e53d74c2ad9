// PTZ actions of events: one entry at a time in the action list of an
// event source (kind, event number). People counting (kind 20) keeps its
// own list of 8 entries.
#include <cstring>

#include "OnVideo/event_pages.h"
#include "events/event_actions.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "web_utils/event_codecs.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

constexpr SetAnswers kPtzAnswers = {CGI_TEXT, CGI_TEXT, nullptr, "OK"};

bool is_peoplecnt(int32_t kind)
{
    return kind == QXDB_PTZ_KIND_PEOPLECNT;
}

// The list of a source, people counting's 8 entries widened to the full form.
bool read_list(int32_t kind, int32_t event, PtzActionRecord *list, int *capacity)
{
    memset(list, 0, sizeof *list);
    int32_t count = 0;
    if (is_peoplecnt(kind)) {
        PeoplecntPtzRecord p;
        if (read_peoplecnt_ptz_params(CONFIG_DB_PATH, &p, event, &count) != 0)
            return false;
        memcpy(list->entry, p.entry, sizeof p.entry);
        *capacity = PTZ_PEOPLECNT_ENTRIES;
        return true;
    }
    *capacity = PTZ_ACTION_ENTRIES;
    return read_ptz_params(CONFIG_DB_PATH, list, kind, event, &count) == 0;
}

bool write_list(int32_t kind, int32_t event, const PtzActionRecord &list)
{
    if (is_peoplecnt(kind))
        return write_peoplecnt_ptz_params_ex(CONFIG_DB_PATH, &list, event) == 0;
    return write_ptz_params_all(CONFIG_DB_PATH, &list, kind, event) == 0;
}

// Clears the entries that act on the PTZ channel.
void remove_channel(PtzActionRecord &list, int capacity, int32_t ptz_channel)
{
    for (int i = 0; i < capacity; i++)
        if (list.entry[i].acto_ptz_channel > 0 && list.entry[i].acto_ptz_channel == ptz_channel)
            memset(&list.entry[i], 0, sizeof list.entry[i]);
}

// Puts the entry in the place of one for the same PTZ channel, else in the
// first empty slot. False when the list is full.
bool place(PtzActionRecord &list, int capacity, const PtzActionEntry &e)
{
    int slot = -1;
    for (int i = 0; i < capacity && slot < 0; i++)
        if (list.entry[i].acto_ptz_channel == e.acto_ptz_channel)
            slot = i;
    for (int i = 0; i < capacity && slot < 0; i++)
        if (list.entry[i].acto_ptz_channel <= 0)
            slot = i;
    if (slot < 0)
        return false;
    list.entry[slot] = e;
    return true;
}

// "type" and "chn_id" of every page: the kind and event number key the
// store, so both must lie in 0-63.
bool source_of(json_object *req, int32_t *kind, int32_t *event)
{
    return cgi_json_key(req, "type", 0, QXDB_MAX_PTZ_KINDS - 1, kind) &&
           cgi_json_key(req, "chn_id", 0, EVENT_MAX_CHANNEL, event);
}

// The entry of "/6160" and "/6163": only the number of its action type.
bool entry_of(json_object *req, int32_t event, PtzActionEntry *e)
{
    memset(e, 0, sizeof *e);
    e->chn_id = event;
    if (!cgi_json_key(req, "acto_ptz_channel", 1, QXDB_MAX_CHANNELS, &e->acto_ptz_channel))
        return false;
    on_cgi_get_int_from_json(req, "acto_ptz_type", &e->acto_ptz_type);
    switch (e->acto_ptz_type) {
    case 1:
        on_cgi_get_int_from_json(req, "acto_ptz_preset", &e->acto_ptz_preset);
        break;
    case 2:
        on_cgi_get_int_from_json(req, "acto_ptz_patrol", &e->acto_ptz_patrol);
        break;
    case 3:
        on_cgi_get_int_from_json(req, "acto_ptz_pattern", &e->acto_ptz_pattern);
        break;
    default:
        break;
    }
    return true;
}

// Adds the entry to (kind, event), first taking it out of (kind, old) when
// an old source is given; both lists go in one transaction.
void save_entry(const char *text, bool update)
{
    CgiJsonRequest j(text);
    int32_t kind = 0, event = 0, old = -1;
    PtzActionEntry e;
    if (!j.obj) {
        cgi_set_refused(kSetAnswersText);
        return;
    }
    if (!source_of(j.obj, &kind, &event) || !entry_of(j.obj, event, &e) ||
        (update && !cgi_json_key(j.obj, "old_chn_id", 0, EVENT_MAX_CHANNEL, &old))) {
        cgi_set_refused(kPtzAnswers);
        return;
    }
    qxdb::Batch batch(CONFIG_DB_PATH);
    PtzActionRecord list;
    int capacity = 0;
    bool stored = batch.ok();
    if (stored && update && old != event) {
        stored = read_list(kind, old, &list, &capacity);
        if (stored) {
            remove_channel(list, capacity, e.acto_ptz_channel);
            stored = write_list(kind, old, list);
        }
    }
    stored = stored && read_list(kind, event, &list, &capacity);
    if (stored && !place(list, capacity, e)) {
        cgi_set_failed(kPtzAnswers);
        return;
    }
    if (!cgi_stored(stored && write_list(kind, event, list) && batch.commit(), kPtzAnswers))
        return;
    cgi_set_done(kPtzAnswers);
}

// Deletes the entries of the listed PTZ channels from (kind, event).
void delete_entries(int32_t kind, int32_t event, const int32_t *channels, int n)
{
    PtzActionRecord list;
    int capacity = 0;
    if (n == 0) {
        cgi_set_done(kPtzAnswers);
        return;
    }
    if (!cgi_stored(read_list(kind, event, &list, &capacity), kPtzAnswers))
        return;
    for (int i = 0; i < n; i++)
        remove_channel(list, capacity, channels[i]);
    if (!cgi_stored(write_list(kind, event, list), kPtzAnswers))
        return;
    cgi_set_done(kPtzAnswers);
}

// The source event of a request: false once refused (nothing for a
// request that is no JSON object, the text error for one without a valid
// source).
bool request_source(json_object *obj, int32_t *kind, int32_t *event)
{
    if (!obj) {
        cgi_set_refused(kSetAnswersText);
        return false;
    }
    if (!source_of(obj, kind, event)) {
        cgi_set_refused(kPtzAnswers);
        return false;
    }
    return true;
}

} // namespace

void on_set_ptz_params(const char *req)
{
    save_entry(req, false);
}

void on_update_ptz_params(const char *req)
{
    save_entry(req, true);
}

void on_get_ptz_params(const char *req)
{
    CgiJsonRequest j(req);
    int32_t kind = 0, event = 0;
    if (!request_source(j.obj, &kind, &event))
        return;
    PtzActionRecord list;
    int capacity = 0;
    if (!read_list(kind, event, &list, &capacity)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    cgi_writeback_member("ptzInfo", get_ptz_params_json_object(kind, event));
}

void on_delete_ptz_params(const char *req)
{
    CgiJsonRequest j(req);
    int32_t kind = 0, event = 0, channel = 0;
    if (!request_source(j.obj, &kind, &event))
        return;
    if (!cgi_json_key(j.obj, "acto_ptz_channel", 0, INT32_MAX, &channel)) {
        cgi_set_refused(kPtzAnswers);
        return;
    }
    delete_entries(kind, event, &channel, 1);
}

void on_delete_ptz_params_batch(const char *req)
{
    CgiJsonRequest j(req);
    int32_t kind = 0, event = 0;
    if (!request_source(j.obj, &kind, &event))
        return;
    json_object *arr = cgi_json_member(j.obj, "ptzChannel", json_type_array);
    int32_t channels[PTZ_ACTION_ENTRIES];
    int n = 0;
    size_t len = arr ? json_object_array_length(arr) : 0;
    for (size_t i = 0; i < len && n < PTZ_ACTION_ENTRIES; i++) {
        json_object *item = json_object_array_get_idx(arr, i);
        if (item && json_object_is_type(item, json_type_int) && json_object_get_int(item) > 0)
            channels[n++] = json_object_get_int(item);
    }
    delete_entries(kind, event, channels, n);
}
