/*
 * Reply functions shared by several modules. Two of them turn the first 32-bit word of a daemon
 * reply into a JSON member, and one formats a status and optional data as text.
 */
#include "common_replies.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"

void on_cgi_common_json_cb(int count, const void *payload)
{
    int32_t status = 0;
    // An empty reply writes nothing here, unlike the "res" variant below.
    if (!cgi_reply_status(count, payload, &status))
        return;
    cgi_writeback_member("status", json_object_new_int(status));
}

void on_cgi_common_res_cb(int count, const void *payload)
{
    int32_t res = 0;
    if (!cgi_reply_status(count, payload, &res)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    cgi_writeback_int("res", res);
}

void on_cgi_common_text_cb(int, int status, const char *data)
{
    char text[256];
    int n = snprintf(text, sizeof text, status >= 0 ? "CGI OK status:[%d]" : "CGI ERROR status:[%d]", status);
    // The data is appended only when the status text fitted, so text + n stays inside the buffer.
    if (data && n >= 0 && static_cast<size_t>(n) < sizeof text)
        snprintf(text + n, sizeof text - static_cast<size_t>(n), ", data:[%s]", data);
    cgi_writeback_webserver(CGI_TEXT, text);
}
