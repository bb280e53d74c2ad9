/*
 * Parses request text with json-c and reads single members from it. The on_cgi_* readers use
 * json-c's own conversion and return 0 or -1. cgi_json_whole_int and cgi_json_item_int_in share
 * whole_int, which accepts only a JSON integer within 32 bits or a whole-number text. The
 * writeback helpers serialise an object, hand it to the response writer, and release it.
 */
#include "json_getters.h"

#include <cstring>

#include "web_utils/req_parse.h"
#include "web_utils/response.h"

json_object *get_request_tokener_json_object(const char *text)
{
    if (!text)
        return nullptr;
    return json_tokener_parse(text);
}

int on_cgi_get_value_by_json(const char *text, const char *key, int *value)
{
    if (!text || !key || !value)
        return -1;
    json_object *obj = get_request_tokener_json_object(text);
    if (!obj)
        return -1;
    int rc = on_cgi_get_int_from_json(obj, key, value);
    // The parsed object is owned here and released after the read, whatever the result.
    json_object_put(obj);
    return rc;
}

int on_cgi_get_int_from_json(json_object *obj, const char *key, int *value)
{
    json_object *m = nullptr;
    if (!obj || !key || !value || !json_object_is_type(obj, json_type_object) ||
        !json_object_object_get_ex(obj, key, &m))
        return -1;
    *value = json_object_get_int(m);
    return 0;
}

int on_cgi_get_string_from_json(json_object *obj, const char *key, char *buf, int size)
{
    json_object *m = nullptr;
    if (!obj || !key || !buf || size <= 0 || !json_object_is_type(obj, json_type_object) ||
        !json_object_object_get_ex(obj, key, &m))
        return -1;
    const char *s = json_object_get_string(m);
    // The text is cut to size-1 characters: with size 4, "hello" becomes "hel". Non-text members
    // are stored in json-c's text form.
    size_t n = s ? strnlen(s, static_cast<size_t>(size) - 1) : 0;
    memcpy(buf, s ? s : "", n);
    buf[n] = '\0';
    return 0;
}

namespace {

// A JSON integer within 32 bits or a text holding a whole decimal number.
bool whole_int(json_object *v, int32_t *out)
{
    // The value is read as 64 bits first, so 3000000000 is refused rather than wrapped.
    if (json_object_is_type(v, json_type_int)) {
        int64_t w = json_object_get_int64(v);
        if (w < INT32_MIN || w > INT32_MAX)
            return false;
        *out = static_cast<int32_t>(w);
        return true;
    }
    // Doubles, booleans, null, arrays and objects give false. A text is judged by cgi_text_to_int.
    return json_object_is_type(v, json_type_string) && cgi_text_to_int(json_object_get_string(v), out);
}

} // namespace

int cgi_json_whole_int(json_object *obj, const char *key, int32_t *out)
{
    json_object *m = nullptr;
    if (!obj || !key || !out || !json_object_is_type(obj, json_type_object) ||
        !json_object_object_get_ex(obj, key, &m))
        return 0;
    // 0 means absent and -1 means present but unreadable, so callers refuse instead of using 0.
    return whole_int(m, out) ? 1 : -1;
}

bool cgi_json_item_int_in(json_object *item, int32_t lo, int32_t hi, int32_t *out)
{
    int32_t v = 0;
    // The range is checked after conversion, and out is written only when every test passes.
    if (!item || !out || !whole_int(item, &v) || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

json_object *cgi_json_member(json_object *obj, const char *key, json_type type)
{
    json_object *m = nullptr;
    if (!obj || !key || !json_object_is_type(obj, json_type_object) ||
        !json_object_object_get_ex(obj, key, &m) || !json_object_is_type(m, type))
        return nullptr;
    return m;
}

void cgi_json_add_int(json_object *obj, const char *key, int32_t value)
{
    json_object_object_add(obj, key, json_object_new_int(value));
}

int cgi_writeback_json(json_object *obj)
{
    if (!obj)
        return -1;
    // The string returned by json_object_to_json_string belongs to obj, so obj is released only
    // after writing.
    int rc = cgi_writeback_webserver(CGI_JSON, json_object_to_json_string(obj));
    json_object_put(obj);
    return rc;
}

int cgi_writeback_member(const char *key, json_object *value)
{
    json_object *o = json_object_new_object();
    // json_object_object_add takes ownership of value, so releasing o in cgi_writeback_json
    // releases value too.
    json_object_object_add(o, key, value);
    return cgi_writeback_json(o);
}
