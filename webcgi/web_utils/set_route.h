// The one sequence of a set route: parse the request, check the key, read
// the stored record (refuse when the read fails: writing back a record that
// was never read would wipe its other settings), apply the request's
// members, write (error answer when the write fails), notices and
// operation log, answer. Nothing reaches the core daemon or the operation
// log unless the store took the change.
//
// A route that changes one record declares a RecordRoute and calls
// cgi_set_record; a route that does more calls the steps itself
// (CgiJsonRequest, cgi_json_key, cgi_store_ok, cgi_set_refused, ...) in the
// same order.
#pragma once

#include <cstdint>

#include <json-c/json.h>

#include "outside/qxdb_records.h"
#include "web_utils/json_fields.h"
#include "web_utils/response.h"

// The request text parsed as a JSON object, released at scope end. obj is
// nullptr when the text is missing, does not parse, or is a JSON value
// other than an object.
struct CgiJsonRequest {
    json_object *obj;
    explicit CgiJsonRequest(const char *text);
    ~CgiJsonRequest();
    CgiJsonRequest(const CgiJsonRequest &) = delete;
    CgiJsonRequest &operator=(const CgiJsonRequest &) = delete;
};

// How a set route answers.
struct SetAnswers {
    int refused;              // malformed request or key: CGI_NO_ANSWER, or the error answer of CGI_TEXT / CGI_JSON
    int failed;               // store read or write failed: the error answer of CGI_TEXT / CGI_JSON ...
    const char *failed_text;  // ... or this text answer instead ("FAILED"), when given
    const char *ok;           // success text ("OK")
};

// Most set routes: nothing for a malformed request, "CGI ERROR" when the
// store fails, "OK".
constexpr SetAnswers kSetAnswersText = {CGI_NO_ANSWER, CGI_TEXT, nullptr, "OK"};

void cgi_set_refused(const SetAnswers &a);
void cgi_set_failed(const SetAnswers &a);
void cgi_set_done(const SetAnswers &a);

// True when a store call returned 0; otherwise answers the failure form.
bool cgi_store_ok(int32_t rc, const SetAnswers &a);
// The same for a step that says whether it stored (a batch of writes).
bool cgi_stored(bool stored, const SetAnswers &a);

// The member naming the record: present, a whole number (or a text holding
// one) and within lo..hi.
bool cgi_json_key(json_object *req, const char *member, int32_t lo, int32_t hi, int32_t *key);

// A set route that changes one stored record.
template <typename R>
struct RecordRoute {
    const char *key_member;                               // "chnid", "id", ...
    int32_t key_lo;
    int32_t key_hi;
    int32_t (*read)(const char *path, R *rec, int32_t key);
    int32_t (*write)(const char *path, const R *rec);
    const JsonField *fields;                              // the request members the record takes
    int field_count;
    SetAnswers answers;
    // Members beyond the field table; false refuses the request (nothing
    // is written). May be nullptr.
    bool (*apply)(json_object *req, int32_t key, R *rec);
    // Notices and operation log, once the record is stored. May be nullptr.
    void (*tell)(json_object *req, int32_t key, const R &rec);
};

// Runs the sequence for one record. 0 when the change was stored and
// answered, -1 otherwise (refused or failed, answered as the route says).
template <typename R>
int cgi_set_record(const char *text, const RecordRoute<R> &route)
{
    CgiJsonRequest req(text);
    int32_t key = 0;
    if (!req.obj || !cgi_json_key(req.obj, route.key_member, route.key_lo, route.key_hi, &key) ||
        cgi_fields_check(req.obj, route.fields, route.field_count) != 0) {
        cgi_set_refused(route.answers);
        return -1;
    }
    R rec;
    if (!cgi_store_ok(route.read(CONFIG_DB_PATH, &rec, key), route.answers))
        return -1;
    cgi_fields_apply(req.obj, route.fields, route.field_count, &rec, sizeof rec);
    if (route.apply && !route.apply(req.obj, key, &rec)) {
        cgi_set_refused(route.answers);
        return -1;
    }
    if (!cgi_store_ok(route.write(CONFIG_DB_PATH, &rec), route.answers))
        return -1;
    if (route.tell)
        route.tell(req.obj, key, rec);
    cgi_set_done(route.answers);
    return 0;
}
