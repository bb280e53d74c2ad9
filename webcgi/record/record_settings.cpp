// Recording settings of a channel: read ("/6044") and set for a list of
// channels ("/6045"), with the cameras' record stream and ANR flag.
#include <cstring>

#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "record/record.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

enum { CAMERA_MODEL_RTSP = 1 };

// The page's view of a channel: its record record and a few camera fields.
struct SettingsView {
    int32_t id;
    int32_t prev_on;
    int32_t prev_duration;
    int32_t post_on;
    int32_t post_duration;
    int32_t audio;
    int32_t stream;
    int32_t exp_date;
    int32_t camera_anr;   // answered
    int32_t cam_anr;      // requested
    int32_t cam_enable;
    int32_t cam_protocol;
    int32_t poe_channel;
    int32_t cnt;
};

// In answer order.
const JsonField kSettingsFields[] = {
    jf_out(JF_ANY_INT(SettingsView, id, "id")),
    JF_INT(SettingsView, prev_on, "prevRecordOn", 0, 1),
    JF_INT(SettingsView, prev_duration, "prevRecordDuration", 0, INT32_MAX),
    JF_INT(SettingsView, post_on, "postRecordOn", 0, 1),
    jf_required(JF_ANY_INT(SettingsView, post_duration, "postRecordDuration")),
    JF_INT(SettingsView, audio, "audioEnable", 0, 1),
    JF_INT(SettingsView, stream, "recordStreamType", 0, 2),
    JF_ANY_INT(SettingsView, exp_date, "recordExpDate"),
    jf_out(JF_ANY_INT(SettingsView, camera_anr, "cameraAnr")),
    jf_out(JF_ANY_INT(SettingsView, cam_enable, "camEnable")),
    jf_out(JF_ANY_INT(SettingsView, cam_protocol, "camProtocol")),
    jf_out(JF_ANY_INT(SettingsView, poe_channel, "poeChannel")),
    jf_in(jf_required(JF_ANY_INT(SettingsView, cam_anr, "camAnr"))),
    jf_in(jf_required(JF_ANY_INT(SettingsView, cnt, "cnt"))),
};

// Answered as JSON: nothing for a malformed request, the JSON error when
// the store fails.
constexpr SetAnswers kSettingsAnswers = {CGI_NO_ANSWER, CGI_JSON, nullptr, nullptr};

// Stored cameras by channel; a channel without a camera reads as zeros.
bool read_cameras_by_channel(CameraRecord (&cams)[QXDB_MAX_CHANNELS])
{
    static CameraRecord stored[QXDB_MAX_CHANNELS];
    int32_t n = 0;
    memset(cams, 0, sizeof cams);
    if (read_cameras(CONFIG_DB_PATH, stored, &n) != 0)
        return false;
    for (int32_t i = 0; i < n && i < QXDB_MAX_CHANNELS; i++)
        if (stored[i].id >= 0 && stored[i].id < QXDB_MAX_CHANNELS)
            cams[stored[i].id] = stored[i];
    return true;
}

// A camera whose ANR flag is switched on must be one the recorder reaches
// itself: enabled, not on a PoE port, and not a plain RTSP source.
bool anr_changes(const CameraRecord &cam, int32_t anr)
{
    if (cam.anr == anr)
        return false;
    return anr == 0 || (cam.enable != 0 && cam.poechannel == 0 && cam.model != CAMERA_MODEL_RTSP);
}

} // namespace

void on_get_record_settings(const char *req)
{
    int32_t chn = 0;
    if (!record_channel_text(req, &chn))
        return;
    RecordRecord rec;
    CameraRecord cam;
    if (read_record(CONFIG_DB_PATH, &rec, chn) != 0 || read_camera(CONFIG_DB_PATH, &cam, chn) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    SettingsView v;
    memset(&v, 0, sizeof v);
    v.id = chn;
    v.prev_on = rec.prev_record_on;
    v.prev_duration = rec.prev_record_duration;
    v.post_on = rec.post_record_on;
    v.post_duration = rec.post_record_duration;
    v.audio = rec.audio_enable;
    v.stream = cam.record_stream;
    v.exp_date = rec.record_exp_date;
    v.camera_anr = cam.anr;
    v.cam_enable = cam.enable;
    v.cam_protocol = cam.model;
    v.poe_channel = cam.poechannel;
    cgi_fields_writeback(kSettingsFields, &v);
}

void on_set_record_settings(const char *req)
{
    CgiJsonRequest j(req);
    SettingsView v;
    memset(&v, 0, sizeof v);
    if (!j.obj || !json_object_object_get_ex(j.obj, "chnid", nullptr) ||
        cgi_fields_apply(j.obj, kSettingsFields, &v) < 0) {
        cgi_set_refused(kSettingsAnswers);
        return;
    }

    static RecordRecord recs[QXDB_MAX_CHANNELS];
    static CameraRecord cams[QXDB_MAX_CHANNELS];
    if (!cgi_stored(read_records(CONFIG_DB_PATH, recs, nullptr) == 0 && read_cameras_by_channel(cams),
                    kSettingsAnswers))
        return;

    RecordChannels chans;
    record_request_channels(j.obj, &chans);
    uint64_t stream_mask = 0, anr_mask = 0;
    AnrChannelList anr;
    memset(&anr, 0, sizeof anr);
    anr.anr = v.cam_anr;
    for (int32_t i = 0; i < chans.list.count; i++) {
        int32_t c = chans.list.ids[i];
        RecordRecord &r = recs[c];
        r.prev_record_on = v.prev_on;
        r.prev_record_duration = v.prev_duration;
        r.post_record_on = v.post_on;
        r.post_record_duration = v.post_duration;
        r.audio_enable = v.audio;
        r.record_exp_date = v.exp_date;
        if (cams[c].record_stream != v.stream)
            stream_mask |= 1ull << c;
        if (anr_changes(cams[c], v.cam_anr) && anr.count < RECORD_MAX_CHANNELS) {
            anr.ids[anr.count++] = c;
            anr_mask |= 1ull << c;
        }
    }

    // Records and camera columns are stored together or not at all.
    qxdb::Batch batch(CONFIG_DB_PATH);
    if (!cgi_stored(batch.ok() && write_records(CONFIG_DB_PATH, recs, chans.mask) == 0 &&
                        copy_table_column_int(CONFIG_DB_PATH, "camera", "anr", v.cam_anr, anr_mask, "id") == 0 &&
                        copy_table_column_int(CONFIG_DB_PATH, "camera", "record_stream", v.stream, stream_mask,
                                              "id") == 0 &&
                        batch.commit(),
                    kSettingsAnswers))
        return;

    cgi_notify(REQ_RECORD_SETTINGS_CHANGED, &chans.list, sizeof chans.list);
    cgi_log_operation(OPLOG_MAIN_OPERATION, LOG_SUB_RECORD, LOG_PARAM_RECORD_SETTINGS, 0);
    cgi_query(on_record_ipc_callback, REQ_CAMERA_ANR, &anr, sizeof anr, CGI_JSON);
}

void on_set_camera_anr_cb(int count, const void *payload)
{
    AnrReply r;
    if (!cgi_reply_record(count, payload, &r))
        return;
    // The page is told of a failure only when the daemon flags the reply
    // and it covers two channels or more; what the results mean is the
    // daemon's. The count is the daemon's too: keep it within the results.
    int32_t n = cgi_count_within(r.count, RECORD_MAX_CHANNELS);
    int32_t resp = 0;
    if (r.flag != 0 && r.count >= 2)
        for (int32_t i = 0; i < n; i++)
            if (r.results[i] != 0)
                resp = -1;
    cgi_writeback_int("resp", resp);
}
