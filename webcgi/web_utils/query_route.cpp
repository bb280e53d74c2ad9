/*
 * Reads a channel 0 to 63 from a JSON body and sends it as the 4-byte payload of a waited request,
 * answering refusals as the ChannelAsk row says.
 */
#include "web_utils/query_route.h"

#include "outside/records/files.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

int cgi_ask_channel(const char *req, cgi_ipc_callback cb, const ChannelAsk &ask)
{
    CgiJsonRequest j(req);
    int32_t chn = 0;
    int refused = ask.refused;
    // A body that does not parse uses not_json only when the row sets it; otherwise it uses
    // refused.
    if (!j.obj && ask.not_json != CGI_ASK_AS_REFUSED)
        refused = ask.not_json;
    if (!j.obj || !cgi_json_key(j.obj, ask.key, 0, QXDB_MAX_CHANNELS - 1, &chn)) {
        if (refused != CGI_NO_ANSWER)
            cgi_error_to_webserver(refused);
        return -1;
    }
    return cgi_query(cb, ask.code, &chn, sizeof chn, ask.missing);
}
