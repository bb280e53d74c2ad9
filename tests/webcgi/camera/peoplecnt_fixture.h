// Shared pieces of the people counting, POS, face capture and report backup
// route tests: a fixture whose store calls follow the test's root, and
// readers for the JSON answers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <json-c/json.h>

#include "harness.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"

namespace pcnttest {

using nvrtest::Buf;
using nvrtest::Bytes;

using nvrtest::kJsonError;
using nvrtest::kTextError;

inline std::string res_answer(int32_t v)
{
    return nvrtest::json_answer("{ \"res\": " + std::to_string(v) + " }");
}

class PcntTest : public nvrtest::RouteTest {};

// A parsed JSON answer body, released at scope end.
struct Json {
    json_object *obj;
    explicit Json(const std::string &text) : obj(json_tokener_parse(text.c_str())) {}
    ~Json() { json_object_put(obj); }
    Json(const Json &) = delete;
    Json &operator=(const Json &) = delete;

    json_object *at(const char *key) const { return member(obj, key); }
    static json_object *member(json_object *o, const char *key)
    {
        json_object *v = nullptr;
        return o && json_object_object_get_ex(o, key, &v) ? v : nullptr;
    }
};

// The member names of an object, in answer order.
inline std::vector<std::string> keys_of(json_object *o)
{
    std::vector<std::string> keys;
    if (!o || !json_object_is_type(o, json_type_object))
        return keys;
    json_object_object_foreach(o, k, v)
    {
        (void)v;
        keys.push_back(k);
    }
    return keys;
}

// A member's JSON text ("" when missing).
inline std::string text_of(json_object *o, const char *key)
{
    json_object *v = Json::member(o, key);
    return v ? json_object_to_json_string(v) : "";
}

inline int32_t int_of(json_object *o, const char *key)
{
    return json_object_get_int(Json::member(o, key));
}

// A schedule whose first segment of day `day` is `start`-`end` of `type`,
// as the pages send it.
inline std::string page_schedule(int day, const char *start, const char *end, int type)
{
    std::string s = "[";
    for (int d = 0; d < 8; d++) {
        if (d)
            s += ",";
        if (d == day)
            s += std::string("[[\"") + start + "\",\"" + end + "\"," + std::to_string(type) + "]]";
        else
            s += "[]";
    }
    return s + "]";
}

inline ScheduleRecord stored_schedule(const char *start, int type)
{
    ScheduleRecord s;
    memset(&s, 0, sizeof s);
    copy_text(s.day[0].seg[0].start_time, start);
    copy_text(s.day[0].seg[0].end_time, "24:00");
    s.day[0].seg[0].action_type = type;
    return s;
}

inline std::string seg0_start(const ScheduleRecord &s, int day = 0)
{
    return std::string(s.day[day].seg[0].start_time, field_len(s.day[day].seg[0].start_time));
}

template <size_t N>
std::string str(const char (&field)[N])
{
    return std::string(field, field_len(field));
}

} // namespace pcnttest
