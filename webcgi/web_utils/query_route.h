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

// The channel queries: the request names the channel alone ("chnid", a whole
// number 0-63, or a text holding one), and the channel goes to the daemon.
struct ChannelQuery {
    int32_t chnid;
};
// The row of a channel query's member: required, a whole number 0..hi.
constexpr JsonField cgi_channel_query_row(const char *key, int32_t hi = QXDB_MAX_CHANNELS - 1)
{
    return jf_required(jf_conv(JF_INT(ChannelQuery, chnid, key, 0, hi), JF_CONV_WHOLE));
}
constexpr JsonField kChannelQueryFields[] = {cgi_channel_query_row("chnid")};

// A channel query answered as JSON: the JSON error for a request without a
// valid channel, or when no reply comes.
inline void cgi_query_channel(const char *text, cgi_ipc_callback cb, int32_t code)
{
    cgi_query_fields<ChannelQuery>(text, kChannelQueryFields, cb, code, CGI_JSON, CGI_JSON);
}
