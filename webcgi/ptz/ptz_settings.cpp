// Stored PTZ settings of a channel: the page's PTZ speeds and the serial
// port of a PTZ dome.
#include <climits>
#include <cstring>

#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "ptz/ptz.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

constexpr int32_t kMaxChannel = QXDB_MAX_CHANNELS - 1;
// Speeds accept channels 0-63, but the serial-port pages only 0-7.
constexpr int32_t kMaxPortChannel = 7;   // the serial-port page shows channels 0-7

// The same keys serve reading and writing, so the page must send and read "foucs_speed" as
// spelled.
const JsonField kSpeedFields[] = {
    JF_ANY_INT(PtzSpeedRecord, pan_speed, "pan_speed"),
    JF_ANY_INT(PtzSpeedRecord, tilt_speed, "tilt_speed"),
    JF_ANY_INT(PtzSpeedRecord, zoom_speed, "zoom_speed"),
    JF_ANY_INT(PtzSpeedRecord, focus_speed, "foucs_speed"),
};

// A stored speed is only logged; no notice goes to the camera.
void tell_ptz_speed(json_object *, int32_t chn, const PtzSpeedRecord &)
{
    ptz_log(PTZ_LOG_SET, chn);
}

// Channel key "camId" is bounded 0-63. The record is read, updated from kSpeedFields and written
// back; there is no extra apply step (nullptr), and it ends with tell_ptz_speed.
const RecordRoute<PtzSpeedRecord> kSetSpeed = {
    "camId", 0, kMaxChannel, read_ptz_speed, write_ptz_speed, JF_ROWS(kSpeedFields), kSetAnswersText, nullptr,
    tell_ptz_speed};

// The serial line settings (check_ptzport_info): all required.
const JsonField kPortFields[] = {
    jf_required(JF_INT(PtzPortRecord, connect_type, "connectType", 0, 1)),
    jf_required(JF_INT(PtzPortRecord, baud_rate, "baudRate", 0, INT32_MAX)),
    jf_required(JF_INT(PtzPortRecord, data_bits, "dataBits", 5, 8)),
    jf_required(JF_INT(PtzPortRecord, stop_bits, "stopBits", 0, INT32_MAX)),
    jf_required(JF_INT(PtzPortRecord, parity_type, "parityType", 0, 2)),
    jf_required(JF_INT(PtzPortRecord, protocol, "protocol", 0, 13)),
    jf_required(JF_INT(PtzPortRecord, address, "address", 0, INT32_MAX)),
};

// The answer of "/6050", in page order.
const JsonField kPortAnswer[] = {
    JF_ANY_INT(PtzPortRecord, chnid, "camId"),
    JF_ANY_INT(PtzPortRecord, connect_type, "connectType"),
    JF_ANY_INT(PtzPortRecord, baud_rate, "baudRate"),
    JF_ANY_INT(PtzPortRecord, data_bits, "dataBits"),
    JF_ANY_INT(PtzPortRecord, stop_bits, "stopBits"),
    JF_ANY_INT(PtzPortRecord, parity_type, "parityType"),
    JF_ANY_INT(PtzPortRecord, protocol, "protocol"),
    JF_ANY_INT(PtzPortRecord, address, "address"),
};

// Returns 0 or -1. "cnt" must be a whole integer and "chnid" an array; *ids points into obj and
// lives only as long as the request object.
int check_ptzport_info(json_object *obj, PtzPortRecord *port, json_object **ids, int32_t *cnt)
{
    memset(port, 0, sizeof *port);
    if (!obj || cgi_json_whole_int(obj, "cnt", cnt) != 1)
        return -1;
    // Channels come as an array; anything else names no channel.
    *ids = cgi_json_member(obj, "chnid", json_type_array);
    if (!*ids)
        return -1;
    return cgi_fields_apply(obj, kPortFields, port) < 0 ? -1 : 0;
}

} // namespace

void on_get_ptz_speed(const char *req)
{
    CgiJsonRequest j(req);
    int32_t chn = 0;
    // A bad "camId" gets no answer; a failed read gets the JSON error.
    if (!j.obj || !ptz_json_channel(j.obj, "camId", 0, kMaxChannel, &chn))
        return;
    PtzSpeedRecord speed;
    if (read_ptz_speed(CONFIG_DB_PATH, &speed, chn) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    cgi_fields_writeback(kSpeedFields, &speed);
}

void on_set_ptz_speed(const char *req)
{
    cgi_set_record(req, kSetSpeed);
}

void on_get_ptzport_info(const char *req)
{
    int chn = -1;
    PtzPortRecord port;
    // Channels outside 0-7, an unread "chnid" and a failed store read all get the same JSON error
    // answer.
    if (on_cgi_get_value_by_json(req, "chnid", &chn) != 0 || chn < 0 || chn > kMaxPortChannel ||
        read_ptz_port(CONFIG_DB_PATH, &port, chn) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    cgi_fields_writeback(kPortAnswer, &port);
}

void on_set_ptzport_info(const char *req)
{
    CgiJsonRequest j(req);
    PtzPortRecord port;
    json_object *ids = nullptr;
    int32_t cnt = 0;
    if (check_ptzport_info(j.obj, &port, &ids, &cnt) != 0)
        return;
    // The listed channels that exist, at most as many as "cnt" and the array hold.
    int32_t chans[QXDB_MAX_CHANNELS];
    int n = 0;
    // The list length is the smaller of "cnt" and the array size: cnt 5 with three ids gives 3,
    // and cnt 0 or below gives none.
    size_t listed = cnt > 0 ? codec::bounded_length(ids, static_cast<size_t>(cnt)) : 0;
    for (size_t i = 0; i < listed && n < QXDB_MAX_CHANNELS; i++) {
        int32_t chn = 0;
        // Items that do not read as a channel are skipped rather than failing the request.
        bool ok = cgi_json_channel_item(json_object_array_get_idx(ids, i), &chn);
        if (ok)
            chans[n++] = chn;
    }
    // All channels or none: one transaction for the whole list.
    qxdb::Batch batch(CONFIG_DB_PATH);
    bool stored = batch.ok();
    // The same port settings go to each channel, with only chnid changed, and the loop stops at
    // the first failed write.
    for (int i = 0; stored && i < n; i++) {
        port.chnid = chans[i];
        stored = write_ptz_port(CONFIG_DB_PATH, &port) == 0;
    }
    // When the store or commit fails, nothing is notified or logged.
    if (!cgi_stored(stored && batch.commit(), kSetAnswersText))
        return;
    for (int i = 0; i < n; i++) {
        // Notices go out only after the commit, one per stored channel.
        cgi_notify(PTZ_REQ_PORT_CHANGED, &chans[i], sizeof chans[i]);
        ptz_log(PTZ_LOG_SET, chans[i]);
    }
    cgi_set_done(kSetAnswersText);
}
