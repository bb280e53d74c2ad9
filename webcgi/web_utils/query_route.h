// A waited request whose record is the request's own members: the members
// read into a cleared record (cgi_fields_read), the record sent to the core
// daemon, and the module's reply function answers.
//
//   void on_set_raid_rebuild(const char *text)
//   {
//       cgi_query_fields<RaidRebuildRequest>(text, kRebuildFields, on_storage_ipc_callback, REQ_RAID_REBUILD,
//                                            CGI_TEXT);
//   }
#pragma once

#include <cstdint>

#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

// `error_type` is the answer when no reply comes (cgi_query); a request that
// is no object, or that the table refuses, is answered with `refused`
// (CGI_NO_ANSWER: nothing) and nothing is sent.
template <typename R, int N>
void cgi_query_fields(const char *text, const JsonField (&rows)[N], cgi_ipc_callback cb, int32_t code,
                      int error_type, int refused = CGI_NO_ANSWER)
{
    CgiJsonRequest req(text);
    R rec;
    if (cgi_fields_read(req.obj, rows, &rec) < 0) {
        if (refused != CGI_NO_ANSWER)
            cgi_error_to_webserver(refused);
        return;
    }
    cgi_query(cb, code, &rec, sizeof rec, error_type);
}

// Waited requests that name only a channel: the page's member holding the
// channel (a whole number 0 to 63) is checked and sent as the request's
// 4-byte payload; the module's reply function answers. One row says how a
// page answers what it refuses, so a route of this kind is one call:
//
//   void on_get_fisheye_mode(const char *req)
//   {
//       cgi_ask_channel(req, on_video_ipc_callback, {"id", REQ_FISHEYE_MODE_GET, CGI_NO_ANSWER, CGI_TEXT});
//   }
enum { CGI_ASK_AS_REFUSED = -1000 };

struct ChannelAsk {
    const char *key;   // the member naming the channel
    int32_t code;      // the waited request
    int refused;       // answer to a body without a channel 0-63: CGI_NO_ANSWER, CGI_TEXT or CGI_JSON
    int missing;       // answer when no reply comes
    int not_json = CGI_ASK_AS_REFUSED;   // answer to a body that is no JSON object, when not `refused`
};

// 0 when the request was sent and its reply handled, else -1 (answered as
// the row says).
int cgi_ask_channel(const char *req, cgi_ipc_callback cb, const ChannelAsk &ask);

