// UPnP port mapping: read with the recorder's own ports ("/1030"), hand a
// change to the core daemon ("/1031"), which keeps the record itself.
#include <cstring>

#include "OnSystem/system_private.h"
#include "outside/qxdb.h"
#include "system/sysinfo.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// Shared by the read answer and the set check and apply. The two external ports carry the bounds 0
// to 65535, while the status members are wrapped in jf_out.
const JsonField kUpnpFields[] = {
    JF_ANY_INT(UpnpRecord, enable, "enable"),
    JF_ANY_INT(UpnpRecord, type, "type"),
    JF_INT(UpnpRecord, external_http_port, "external_http_port", 0, 65535),
    jf_out(JF_ANY_INT(UpnpRecord, http_status, "http_status")),
    JF_INT(UpnpRecord, external_rtsp_port, "external_rtsp_port", 0, 65535),
    jf_out(JF_ANY_INT(UpnpRecord, rtsp_status, "rtsp_status")),
};

// The recorder's own HTTP and RTSP ports, added to the same answer object after the UPnP members.
const JsonField kPortFields[] = {
    jf_out(JF_ANY_INT(PortRecord, http_port, "http_port")),
    jf_out(JF_ANY_INT(PortRecord, rtsp_port, "rtsp_port")),
};

} // namespace

void on_get_upnp_info(const char *)
{
    UpnpRecord u;
    PortRecord p;
    // Both records are read before any JSON is built, so a failure of either gives the JSON error
    // and no partial answer.
    if (read_upnp(CONFIG_DB_PATH, &u) != 0 || read_port(CONFIG_DB_PATH, &p) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *o = json_object_new_object();
    cgi_fields_answer(o, kUpnpFields, &u);
    cgi_fields_answer(o, kPortFields, &p);
    cgi_writeback_json(o);
}

void on_set_upnp_info(const char *text)
{
    CgiJsonRequest req(text);
    if (!req.obj || cgi_fields_check(req.obj, kUpnpFields) != 0) {
        cgi_set_refused(kSetAnswersText);
        return;
    }
    UpnpRecord u;
    // The request is applied over the stored record rather than a blank one.
    if (!cgi_store_ok(read_upnp(CONFIG_DB_PATH, &u), kSetAnswersText))
        return;
    cgi_fields_apply(req.obj, kUpnpFields, &u);
    // Nothing is written to the store here: the whole record goes to the daemon as notice 3720,
    // with no reply awaited.
    cgi_notify(SYS_REQ_UPNP, &u, sizeof u);
    cgi_set_done(kSetAnswersText);
}
