// Licence-plate recognition: the plate lists ("/6183" delete, "/6184" add,
// "/6185" update), kept in the plate-list store file.
#include <cstdlib>
#include <cstring>

#include "OnVideo/anpr.h"
#include "OnVideo/video.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"
#include "web_utils/url_codec.h"

namespace {

// The page sends plates URL-encoded: the text is cut to the field first,
// then its percent escapes are decoded in place (the text only shrinks).
// An escape the cut left incomplete, or any malformed one, stays as it is.
void copy_plate(char (&field)[64], const char *text)
{
    copy_text(field, text);
    copy_url_decoded(field, field);
}

// Item i of the array, nullptr when the array is shorter or holds null there.
json_object *item(json_object *array, size_t i)
{
    return i < json_object_array_length(array) ? json_object_array_get_idx(array, i) : nullptr;
}

// A list element made of at least `n` items, else nullptr (a missing element).
json_object *tuple(json_object *array, size_t i, size_t n)
{
    json_object *t = item(array, i);
    if (!t || !json_object_is_type(t, json_type_array) || json_object_array_length(t) < n)
        return nullptr;
    for (size_t k = 0; k < n; k++)
        if (!json_object_array_get_idx(t, k))
            return nullptr;
    return t;
}

const char *text_at(json_object *t, size_t k)
{
    return json_object_get_string(json_object_array_get_idx(t, k));
}

// The entries of a plate request: "cnt" (1 to 10000) and the "plate" array,
// read up to the first missing element. Room is taken for no more entries
// than both allow.
struct PlateRequest {
    json_object *list = nullptr;
    size_t room = 0;
    AnprPlateEntry *entries = nullptr;
    PlateRequest() = default;
    ~PlateRequest() { free(entries); }
    PlateRequest(const PlateRequest &) = delete;
    PlateRequest &operator=(const PlateRequest &) = delete;

    // False when "cnt" is missing or outside 1 to 10000, or without memory.
    bool open(json_object *obj)
    {
        int32_t cnt = 0;
        if (!cgi_json_key(obj, "cnt", 1, ANPR_MAX_PLATES, &cnt))
            return false;
        list = cgi_json_member(obj, "plate", json_type_array);
        size_t len = list ? json_object_array_length(list) : 0;
        room = len < static_cast<size_t>(cnt) ? len : static_cast<size_t>(cnt);
        entries = static_cast<AnprPlateEntry *>(calloc(room ? room : 1, sizeof(AnprPlateEntry)));
        return entries != nullptr;
    }
};

} // namespace

void on_set_anpr_del_lpr_plate(const char *req)
{
    CgiJsonRequest j(req);
    if (!j.obj) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    PlateRequest p;
    if (!p.open(j.obj)) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    size_t n = 0;
    for (json_object *v; n < p.room && (v = item(p.list, n)) != nullptr; n++)
        copy_plate(p.entries[n].plate, json_object_get_string(v));
    if (n == 0 || delete_anpr_lists(ANPR_DB_PATH, p.entries, static_cast<int32_t>(n)) != 0) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

void on_set_anpr_add_lpr_plate(const char *req)
{
    CgiJsonRequest j(req);
    PlateRequest p;
    if (!j.obj || !p.open(j.obj)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    size_t n = 0;
    for (json_object *t; n < p.room && (t = tuple(p.list, n, 2)) != nullptr; n++) {
        copy_text(p.entries[n].type, text_at(t, 0));
        copy_plate(p.entries[n].plate, text_at(t, 1));
    }
    if (n == 0 || write_anpr_list_replace_batch(ANPR_DB_PATH, p.entries, static_cast<int32_t>(n)) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *o = json_object_new_object();
    cgi_json_add_int(o, "count", static_cast<int32_t>(n));
    cgi_writeback_json(o);
}

void on_set_anpr_update_lpr_plate(const char *req)
{
    if (video_request_empty(req)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    CgiJsonRequest j(req);
    PlateRequest p;
    if (!j.obj || !p.open(j.obj)) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    // One transaction for the whole request: a failure leaves the list as it was.
    qxdb::Batch batch(ANPR_DB_PATH);
    bool ok = batch.ok();
    json_object *t = nullptr;
    for (size_t i = 0; ok && i < p.room && (t = tuple(p.list, i, 3)) != nullptr; i++) {
        AnprPlateEntry old_entry, new_entry, found;
        memset(&old_entry, 0, sizeof old_entry);
        memset(&new_entry, 0, sizeof new_entry);
        copy_plate(old_entry.plate, text_at(t, 0));
        copy_text(new_entry.type, text_at(t, 1));
        copy_plate(new_entry.plate, text_at(t, 2));
        ok = delete_anpr_list(ANPR_DB_PATH, &old_entry) == 0 &&
             read_anpr_list_plate(ANPR_DB_PATH, &found, new_entry.plate) == 0 &&
             (found.plate[0] ? update_anpr_list(ANPR_DB_PATH, &new_entry) : write_anpr_list(ANPR_DB_PATH, &new_entry)) ==
                 0;
    }
    if (!ok || !batch.commit()) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    cgi_writeback_webserver(CGI_TEXT, "OK");
}
