// Date, time, time zone and NTP ("/7000", "/7001").
#include <cstdio>
#include <cstring>
#include <ctime>

#include "network/network.h"
#include "outside/qxdb.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

enum {
    FAILOVER_NO_MANUAL_TIME = 2,   // this failover mode never sets the clock by hand
};

// In answer order; the set route needs every member but the NTP server.
const JsonField kTimeFields[] = {
    jf_required(JF_INT(TimeRecord, ntp_enable, "ntpEnable", 0, 1)),
    jf_required(JF_INT(TimeRecord, dst_enable, "dstEnable", 0, 1)),
    jf_required(JF_TEXT(TimeRecord, time_zone, "timeZone")),
    jf_required(JF_TEXT(TimeRecord, time_zone_name, "timeZoneName")),
    JF_TEXT(TimeRecord, ntp_server, "ntpServer"),
    jf_required(JF_ANY_INT(TimeRecord, sync_enable, "syncEnable")),
    jf_required(JF_ANY_INT(TimeRecord, sync_interval, "syncInterval")),
    jf_required(JF_ANY_INT(TimeRecord, sync_pc, "syncPc")),
};

// The manual time goes to the core daemon between double quotes, which
// says it ends up on a command line there: only the characters of a date
// and time are let through.
bool valid_manual_time(const char *text)
{
    return text && strspn(text, "0123456789-:/. T") == strlen(text);
}

// The manual time text of the request when the clock is set by hand,
// else nullptr.
const char *manual_time(json_object *req, const TimeRecord &t)
{
    json_object *v = cgi_json_member(req, "manualTime", json_type_string);
    if (t.ntp_enable != 0 || !v || codec::member_int(req, "failoverMode") == FAILOVER_NO_MANUAL_TIME)
        return nullptr;
    return json_object_get_string(v);
}

void add_number(json_object *out, const char *key, const char *format, int value)
{
    char text[16];
    snprintf(text, sizeof text, format, value);
    json_object_object_add(out, key, json_object_new_string(text));
}

} // namespace

bool check_time_info(json_object *req)
{
    if (cgi_fields_check(req, kTimeFields) != 0)
        return false;
    TimeRecord t;
    memset(&t, 0, sizeof t);
    cgi_fields_apply(req, kTimeFields, &t);
    const char *manual = manual_time(req, t);
    return !manual || valid_manual_time(manual);
}

void on_get_time_info(const char *)
{
    TimeRecord t;
    memset(&t, 0, sizeof t);
    if (read_time(CONFIG_DB_PATH, &t) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    time_t now = time(nullptr);
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    localtime_r(&now, &tm);
    char server_time[32];
    strftime(server_time, sizeof server_time, "%Y-%m-%d %H:%M:%S", &tm);

    json_object *out = json_object_new_object();
    add_number(out, "dateYear", "%.4d", tm.tm_year + 1900);
    add_number(out, "dateMon", "%.2d", tm.tm_mon + 1);
    add_number(out, "dateDay", "%.2d", tm.tm_mday);
    add_number(out, "dateHour", "%.2d", tm.tm_hour);
    add_number(out, "dateMin", "%.2d", tm.tm_min);
    add_number(out, "dateSec", "%.2d", tm.tm_sec);
    json_object_object_add(out, "serverTime", json_object_new_string(server_time));
    cgi_fields_answer(out, kTimeFields, &t);
    cgi_writeback_json(out);
}

void on_set_time_info(const char *req)
{
    CgiJsonRequest body(req);
    if (!body.obj || !check_time_info(body.obj))
        return;
    // The record is built from the request alone.
    TimeRecord t;
    memset(&t, 0, sizeof t);
    cgi_fields_apply(body.obj, kTimeFields, &t);
    if (!cgi_store_ok(write_time(CONFIG_DB_PATH, &t), kSetAnswersText))
        return;

    NetText payload = net_text("");
    if (const char *manual = manual_time(body.obj, t))
        snprintf(payload.text, sizeof payload.text, "\"%s\"", manual);
    cgi_set_done(kSetAnswersText);
    // The answer is out; the reply only lets the daemon apply the clock.
    cgi_query(on_network_ipc_callback, NET_REQ_TIME_SET, &payload, sizeof payload, CGI_NO_ANSWER);
    cgi_log_operation(OPLOG_MAIN_OPERATION, LOG_SUB_TIME, LOG_PARAM_TIME, 0);
}

void on_set_time_info_cb(int, const void *)
{
    // Sent on the channel the reply came on, from the reply context.
    qx_sock_send_msg(1, NET_REQ_TIME_APPLY, nullptr, 0, 0);
    // The route answered before it asked: nothing to write here.
    cgi_reply_handled();
}
