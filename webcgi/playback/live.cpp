// Live view: starting and stopping live streams ("/4010", "/4011",
// "/4012"), stream addresses and external ports ("/4018", "/4021") and a
// channel's live colour values ("/3000", "/3001", "/3002").
#include <atomic>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "outside/qxfs_log.h"
#include "playback/playback.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/json_getters.h"
#include "web_utils/req_parse.h"
#include "web_utils/set_route.h"

namespace {

// Channels 0-7; reset uses 128 for every colour value; 64 caps the stream records read from a
// reply.
enum { LIVE_CHANNEL_MAX = 7, COLOR_DEFAULT = 128, COLOR_MAX = 255, MAX_STREAM_CHANNELS = 64 };

// All three members are required; streamType and streamFrom accept only 0 or 1.
const JsonField kLiveFields[] = {
    jf_required(JF_INT(LiveRequestRecord, chn, "id", 0, LIVE_CHANNEL_MAX)),
    jf_required(JF_INT(LiveRequestRecord, stream_type, "streamType", 0, 1)),
    jf_required(JF_INT(LiveRequestRecord, stream_from, "streamFrom", 0, 1)),
};

// The colour members: what "/3001" takes and "/3000" answers (after its
// status), in answer order.
const JsonField kColorFields[] = {
    jf_in(jf_required(JF_INT(LiveColorRecord, chn, "id", 0, LIVE_CHANNEL_MAX))),
    jf_required(JF_INT(LiveColorRecord, brightness, "brightness", 0, COLOR_MAX)),
    jf_required(JF_INT(LiveColorRecord, contrast, "contrast", 0, COLOR_MAX)),
    jf_required(JF_INT(LiveColorRecord, saturation, "saturation", 0, COLOR_MAX)),
    JF_ANY_INT(LiveColorRecord, sharpness, "Sharpness"),
    JF_ANY_INT(LiveColorRecord, noise_reduction, "NoiseReduction"),
    JF_ANY_INT(LiveColorRecord, dnr, "i2ddnr"),
};

// The colour query names its channel "chnid", while the colour set names it "id".
const JsonField kColorQueryFields[] = {
    jf_required(JF_INT(LiveRequestRecord, chn, "chnid", 0, LIVE_CHANNEL_MAX)),
};

// The channel a started live stream is logged with (0: none), set by the
// live reply for the handler, which logs once the answer is written.
std::atomic<int32_t> g_live_log_chn{-1};

// A value 0-255 as a percentage, truncated toward zero; the product is
// taken in 64 bits since only the first three values are range-checked.
int32_t percent_of(int32_t value)
{
    // For example, 128 gives 12800 / 255 = 50, and 255 gives 100.
    return static_cast<int32_t>(static_cast<int64_t>(value) * 100 / COLOR_MAX);
}

// A live request from the page; false when a member is missing or out of range.
bool live_request(const char *req, LiveRequestRecord *rec)
{
    CgiJsonRequest json(req);
    memset(rec, 0, sizeof *rec);
    return json.obj && cgi_fields_apply(json.obj, kLiveFields, rec) >= 0;
}

void add_stream_block(json_object *nvr, const char *prefix, const RecorderStreamBlock &b)
{
    // Builds prefix plus name into the caller's buffer, e.g. "main" and "ExternalHttpPort" give
    // "mainExternalHttpPort" (20 characters, within 32); k is rewritten before each add.
    auto key = [prefix](const char *name, char (&buf)[32]) {
        snprintf(buf, sizeof buf, "%s%s", prefix, name);
        return buf;
    };
    char k[32];
    cgi_json_add_text(nvr, key("Username", k), b.user);
    cgi_json_add_text(nvr, key("Password", k), b.password);
    cgi_json_add_int(nvr, key("Port", k), b.port);
    cgi_json_add_int(nvr, key("ExternalPort", k), b.external_port);
    cgi_json_add_int(nvr, key("DDNSPort", k), b.ddns_port);
    cgi_json_add_text(nvr, key("ResPath", k), b.res_path);
    cgi_json_add_int(nvr, key("ExternalHttpPort", k), b.external_http_port);
    cgi_json_add_int(nvr, key("DDNSHttpPort", k), b.ddns_http_port);
}

} // namespace

void on_start_live(const char *req)
{
    LiveRequestRecord rec;
    if (!live_request(req, &rec))
        return;
    // Reset before the query so only a reply to this request can trigger the log; a channel of 0,
    // set for an out-of-range number, is still logged because it is not below zero.
    g_live_log_chn = -1;
    if (cgi_query(on_stream_callback, LIVE_REQ_START, &rec, sizeof rec, CGI_JSON) == 0 &&
        g_live_log_chn.load() >= 0)
        cgi_log_operation(OPLOG_MAIN_OPERATION, PB_LOG_SUB_LIVE, PB_LOG_PARAM, g_live_log_chn.load());
}

void on_start_live_cb(int count, const void *payload)
{
    LiveStreamRecord rec;
    if (!cgi_reply_record(count, payload, &rec))
        return;
    json_object *answer = json_object_new_object();
    // The error answer carries only the status and returns before g_live_log_chn is set, so the
    // handler logs nothing.
    if (rec.result < 0) {
        json_object_object_add(answer, "status", json_object_new_string("ERROR"));
        cgi_writeback_json(answer);
        return;
    }
    // The log names the stream's channel counted from 1; a channel number
    // the recorder cannot have is logged as none.
    g_live_log_chn = rec.chn >= 0 && rec.chn < MAX_STREAM_CHANNELS ? rec.chn + 1 : 0;
    json_object_object_add(answer, "status", json_object_new_string("OK"));
    cgi_json_add_int(answer, "port", rec.port);
    cgi_json_add_int(answer, "direct", rec.direct);
    cgi_json_add_text(answer, "rtspAddr", rec.rtsp_addr);
    cgi_json_add_text(answer, "resPath", rec.res_path);
    cgi_writeback_json(answer);
}

void on_stop_live(const char *req)
{
    LiveRequestRecord rec;
    if (!live_request(req, &rec))
        return;
    // A stop always goes out with stream_from 0, whatever the page sent.
    rec.stream_from = 0;
    cgi_notify(LIVE_REQ_STOP, &rec, sizeof rec);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

void on_stop_all_live(const char *)
{
    // Sent without a payload; the page gets "OK" without waiting for the daemon.
    cgi_notify(LIVE_REQ_STOP_ALL, nullptr, 0);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

void on_get_stream_addresses(const char *)
{
    cgi_query(on_stream_callback, LIVE_REQ_ADDRESSES, nullptr, 0, CGI_JSON);
}

void on_get_stream_addresses_cb(int count, const void *payload)
{
    // A reply without a whole record lists nothing: the answer is empty.
    const int n = payload ? playback_clamp(count, MAX_STREAM_CHANNELS) : 0;
    if (n == 0) {
        cgi_writeback_webserver(CGI_JSON, "");
        return;
    }
    json_object *list = json_object_new_array();
    for (int i = 0; i < n; i++) {
        StreamAddressRecord rec;
        // Record i is copied out at byte offset i * sizeof rec; memcpy reads it without relying on
        // the payload's alignment.
        memcpy(&rec, static_cast<const char *>(payload) + i * sizeof rec, sizeof rec);
        json_object *ipc = json_object_new_object();
        cgi_json_add_text(ipc, "main", rec.ipc_main);
        cgi_json_add_text(ipc, "sub", rec.ipc_sub);
        json_object *nvr = json_object_new_object();
        add_stream_block(nvr, "main", rec.nvr_main);
        add_stream_block(nvr, "sub", rec.nvr_sub);
        json_object *entry = json_object_new_object();
        json_object_object_add(entry, "ipc", ipc);
        json_object_object_add(entry, "nvr", nvr);
        json_object_array_add(list, entry);
    }
    // The answer is the single member "rtspaddr": an array of {ipc: {main, sub}, nvr:
    // {mainUsername, ..., subDDNSHttpPort}}.
    cgi_writeback_member("rtspaddr", list);
}

void on_get_extern_ports(const char *)
{
    cgi_query(on_stream_callback, LIVE_REQ_EXTERN_PORTS, nullptr, 0, CGI_JSON);
}

const JsonField kExternPortsAnswer[] = {
    jf_out(JF_ANY_INT(ExternPortsRecord, upnp_port, "upnp_extern_port")),
    jf_out(JF_ANY_INT(ExternPortsRecord, ddns_port, "ddns_extern_port")),
};

void on_get_extern_ports_cb(int count, const void *payload)
{
    // An empty or missing reply gets an empty JSON answer instead of port members.
    if (count < 1 || !payload) {
        cgi_writeback_webserver(CGI_JSON, "");
        return;
    }
    cgi_fields_writeback(JF_ROWS(kExternPortsAnswer), payload, sizeof(ExternPortsRecord));
}

void on_get_live_color(const char *req)
{
    CgiJsonRequest json(req);
    LiveRequestRecord rq;
    if (cgi_fields_read(json.obj, kColorQueryFields, &rq) < 0)
        return;
    // Only the channel member is sent to the daemon, not the whole request record.
    cgi_query(on_stream_callback, LIVE_REQ_COLOR_GET, &rq.chn, sizeof rq.chn, CGI_JSON);
}

void on_get_live_color_cb(int count, const void *payload)
{
    LiveColorReplyRecord rec;
    if (!cgi_reply_record(count, payload, &rec))
        return;
    json_object *answer = json_object_new_object();
    json_object_object_add(answer, "status", json_object_new_string(rec.result < 0 ? "ERROR" : "OK"));
    // The colour members are added only on success; an error answer holds just the status.
    if (rec.result >= 0)
        cgi_fields_answer(answer, kColorFields, &rec.color);
    cgi_writeback_json(answer);
}

void on_set_live_color(const char *req)
{
    CgiJsonRequest json(req);
    LiveColorRecord rec;
    if (cgi_fields_read(json.obj, kColorFields, &rec) < 0)
        return;
    cgi_notify(LIVE_REQ_COLOR_SET, &rec, sizeof rec);

    LiveColorLogDetail detail;
    // The log records percentages of the five colour values; dnr is sent to the daemon but not
    // logged.
    detail.brightness = percent_of(rec.brightness);
    detail.contrast = percent_of(rec.contrast);
    detail.saturation = percent_of(rec.saturation);
    detail.sharpness = percent_of(rec.sharpness);
    detail.noise_reduction = percent_of(rec.noise_reduction);
    OpLogRecord log;
    cgi_init_log_info(&log);
    log.sub_type = PB_LOG_SUB_COLOR;
    log.param = PB_LOG_PARAM;
    // The log counts channels from 1, as the live-start log does.
    log.chn = rec.chn + 1;
    qxfs_log_pack_detail(&log, PB_LOG_DETAIL_COLOR, &detail, sizeof detail);
    cgi_send_oplog(&log);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

void on_reset_live_color(const char *req)
{
    int32_t chn = 0;
    // The request body is the bare channel number as text, not JSON, and must be 0-7.
    if (!cgi_text_to_int_in(req, 0, LIVE_CHANNEL_MAX, &chn))
        return;
    // Positional: the first member gets the channel, the next five get 128, the seventh 0.
    LiveColorRecord rec = {chn, COLOR_DEFAULT, COLOR_DEFAULT, COLOR_DEFAULT, COLOR_DEFAULT, COLOR_DEFAULT, 0};
    cgi_notify(LIVE_REQ_COLOR_SET, &rec, sizeof rec);
    json_object *answer = json_object_new_object();
    cgi_json_add_int(answer, "ChannelId", chn);
    // Unlike "/3000", the keys are capitalised, and the values come from the defaults rather than
    // from the daemon; no operation log is written.
    for (const char *key : {"Brightness", "Contrast", "Saturation", "Sharpness", "NoiseReduction"})
        cgi_json_add_int(answer, key, COLOR_DEFAULT);
    cgi_writeback_json(answer);
}
