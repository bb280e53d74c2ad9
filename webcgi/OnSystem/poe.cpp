// Passwords of the cameras on the PoE ports: the core daemon changes them.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "OnSystem/system_private.h"
#include "web_utils/ipc.h"
#include "web_utils/response.h"

// Sends SYS_REQ_POE_PASSWORD with no payload and writes nothing itself; the daemon's reply comes
// back through on_system_ipc_callback to on_poe_password_cb.
void on_set_poe_password(const char *)
{
    cgi_query(on_system_ipc_callback, SYS_REQ_POE_PASSWORD, nullptr, 0, CGI_JSON);
}

// Passes the daemon's int32 result to the page as decimal text, for example "0" or "-1"; when
// cgi_reply_record yields no record, the page gets no answer here.
void on_poe_password_cb(int count, const void *payload)
{
    int32_t result;
    if (!cgi_reply_record(count, payload, &result))
        return;
    char text[16];
    snprintf(text, sizeof text, "%d", static_cast<int>(result));
    cgi_writeback_webserver(CGI_TEXT, text);
}

// The page gets "OK" without waiting for the daemon.
void on_set_poe_password_ex(const char *)
{
    cgi_notify(SYS_REQ_POE_PASSWORD_EX, nullptr, 0);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}
