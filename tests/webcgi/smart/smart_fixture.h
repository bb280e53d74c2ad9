// Shared pieces of the smart analytics and licence-plate route tests: a
// fixture whose store calls follow the test's root, the common answers,
// schedules as the pages send them, and JSON answers taken apart.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <json-c/json.h>

#include "harness.h"
#include "schedules.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"

namespace smarttest {

using nvrtest::Buf;
using nvrtest::Bytes;

using nvrtest::kOk;
using nvrtest::kTextError;
using nvrtest::kJsonError;

class SmartTest : public nvrtest::RouteTest {
protected:
    // Makes the plate-list store unusable, as break_store() does the config store.
    void break_plate_store() const
    {
        qxdb::close_all();
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            std::remove(root.path(std::string(ANPR_DB_PATH) + suffix).c_str());
        root.mkdirs(ANPR_DB_PATH);
    }
};

using nvrtest::page_schedule;

// The first segment's start text of a stored schedule ("" when never written).
inline std::string first_start(int32_t (*read)(const char *, ScheduleRecord *, int32_t, int32_t), int32_t chn,
                               int32_t key2)
{
    static ScheduleRecord s;
    if (read(CONFIG_DB_PATH, &s, chn, key2) != 0)
        return "(read failed)";
    return s.day[0].seg[0].start_time;
}

inline std::string first_start_in(const char *table,
                                  int32_t (*read)(const char *, const char *, ScheduleRecord *, int32_t),
                                  int32_t chn)
{
    static ScheduleRecord s;
    if (read(CONFIG_DB_PATH, table, &s, chn) != 0)
        return "(read failed)";
    return s.day[0].seg[0].start_time;
}

// A parsed JSON answer, released at scope end.
struct Json {
    json_object *o;
    explicit Json(const std::string &text) : o(json_tokener_parse(text.c_str())) {}
    ~Json() { json_object_put(o); }
    Json(const Json &) = delete;
    Json &operator=(const Json &) = delete;

    json_object *at(const char *key) const
    {
        json_object *v = nullptr;
        return o && json_object_object_get_ex(o, key, &v) ? v : nullptr;
    }
    // A member in json-c's text form ("" when absent).
    std::string text(const char *key) const
    {
        json_object *v = at(key);
        return v ? json_object_to_json_string_ext(v, JSON_C_TO_STRING_PLAIN) : "";
    }
};

inline std::vector<std::string> keys_of(json_object *o)
{
    std::vector<std::string> keys;
    if (!o || !json_object_is_type(o, json_type_object))
        return keys;
    json_object_object_foreach(o, key, val)
    {
        (void)val;
        keys.push_back(key);
    }
    return keys;
}

inline std::string table_name(int32_t (*name)(int32_t, int32_t, char *, int32_t), int32_t which, int32_t type)
{
    char buf[QXDB_VCA_TABLE_NAME];
    name(which, type, buf, sizeof buf);
    return buf;
}

} // namespace smarttest
