/*
 * Holds the shared steps of set routes: parsing the request into an object, answering refusal,
 * failure or success in the route's chosen form, and checking the key member.
 */
#include "web_utils/set_route.h"

#include "web_utils/json_getters.h"

CgiJsonRequest::CgiJsonRequest(const char *text) : obj(get_request_tokener_json_object(text))
{
    // A text that parses to an array or a number is released and treated as no request at all.
    if (obj && !json_object_is_type(obj, json_type_object)) {
        json_object_put(obj);
        obj = nullptr;
    }
}

CgiJsonRequest::~CgiJsonRequest()
{
    if (obj)
        json_object_put(obj);
}

void cgi_set_refused(const SetAnswers &a)
{
    if (a.refused != CGI_NO_ANSWER)
        cgi_error_to_webserver(a.refused);
}

void cgi_set_failed(const SetAnswers &a)
{
    if (a.failed_text)
        cgi_writeback_webserver(CGI_TEXT, a.failed_text);
    else
        cgi_error_to_webserver(a.failed);
}

void cgi_set_done(const SetAnswers &a)
{
    cgi_writeback_webserver(CGI_TEXT, a.ok ? a.ok : "OK");
}

bool cgi_store_ok(int32_t rc, const SetAnswers &a)
{
    if (rc == 0)
        return true;
    cgi_set_failed(a);
    return false;
}

bool cgi_stored(bool stored, const SetAnswers &a)
{
    return cgi_store_ok(stored ? 0 : -1, a);
}

bool cgi_json_key(json_object *req, const char *member, int32_t lo, int32_t hi, int32_t *key)
{
    int32_t v = 0;
    // Only a return of 1 counts as a value read; on any refusal key is left unchanged, so with lo
    // 0 and hi 31 a value of 32 is refused.
    if (!key || cgi_json_whole_int(req, member, &v) != 1 || v < lo || v > hi)
        return false;
    *key = v;
    return true;
}
