// Camera I/O alarm and camera audio alarm: the recorder side is stored,
// the camera side goes to the camera through the core daemon.
#include <cstring>

#include "OnVideo/event_pages.h"
#include "OnVideo/video.h"
#include "events/event_actions.h"
#include "outside/qxdb.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/req_parse.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// Serves the camera I/O alarm and camera audio alarm pages. A set validates the whole body first,
// writes the recorder-side record to the config database, then notifies the camera without waiting
// and logs the change. A get sends only the channel number and waits for the daemon's reply
// record. The reply is turned into JSON straight from the payload. The two alarms share one
// template each for setting and answering, differing only in the camera record, its field table,
// the store function and the request and log codes.
enum { LOG_SUB_PARAM_SET = 204, LOG_CAMERA_IO_ALARM = 923, LOG_AUDIO_ALARM = 924 };

// Recorder-side fields, all required. "enable" must be 0 or 1, and "triChannels" fills both the
// channel text and its mask.
const JsonField kRecordFields[] = {
    jf_required(JF_INT(CameraIoRecord, enable, "enable", 0, 1)),
    jf_required(JF_ANY_INT(CameraIoRecord, tri_actions, "triActions")),
    jf_required(JF_CHANNELS(CameraIoRecord, tri_channels, tri_channels_mask, "triChannels")),
};

// Camera-side request fields, all required and non-negative. The channel is not among them; it
// comes from "camId".
const JsonField kIoFields[] = {
    jf_required(JF_INT(CamIoAlarmSet, enable, "enable", 0, 1)),
    jf_required(JF_INT(CamIoAlarmSet, type, "type", 0, INT32_MAX)),
};

const JsonField kAudioFields[] = {
    jf_required(JF_INT(CamAudioAlarmSet, enable, "enable", 0, 1)),
    jf_required(JF_INT(CamAudioAlarmSet, type, "type", 0, INT32_MAX)),
    jf_required(JF_INT(CamAudioAlarmSet, volume, "volume", 0, INT32_MAX)),
    jf_required(JF_INT(CamAudioAlarmSet, duration, "duration", 0, INT32_MAX)),
    jf_required(JF_INT(CamAudioAlarmSet, on_event, "onEvent", 0, INT32_MAX)),
    jf_required(JF_INT(CamAudioAlarmSet, off_event, "offEvent", 0, INT32_MAX)),
    jf_required(JF_INT(CamAudioAlarmSet, ongoing_event, "ongoingEvent", 0, INT32_MAX)),
};

// The reply's leading reserved word is not answered, so "camId" comes from the second int.
const JsonField kIoAnswer[] = {
    JF_ANY_INT(CamIoAlarmReply, cam_id, "camId"),
    JF_ANY_INT(CamIoAlarmReply, enable, "enable"),
    JF_ANY_INT(CamIoAlarmReply, type, "type"),
    JF_ANY_INT(CamIoAlarmReply, tri_actions, "triActions"),
    JF_TEXT(CamIoAlarmReply, tri_channels, "triChannels"),
};

const JsonField kAudioAnswer[] = {
    JF_ANY_INT(CamAudioAlarmReply, cam_id, "camId"),
    JF_ANY_INT(CamAudioAlarmReply, enable, "enable"),
    JF_ANY_INT(CamAudioAlarmReply, type, "type"),
    JF_ANY_INT(CamAudioAlarmReply, volume, "volume"),
    JF_ANY_INT(CamAudioAlarmReply, duration, "duration"),
    JF_ANY_INT(CamAudioAlarmReply, on_event, "onEvent"),
    JF_ANY_INT(CamAudioAlarmReply, off_event, "offEvent"),
    JF_ANY_INT(CamAudioAlarmReply, ongoing_event, "ongoingEvent"),
    JF_ANY_INT(CamAudioAlarmReply, tri_actions, "triActions"),
    JF_TEXT(CamAudioAlarmReply, tri_channels, "triChannels"),
};

// Saves the recorder side, tells the camera, logs. `cam` is the camera
// request (its first member the channel id), filled from `cam_fields`.
template <typename C, int N>
void save_alarm(const char *text, int32_t (*write)(const char *, const CameraIoRecord *),
                const JsonField (&cam_fields)[N], int32_t cam_code, int32_t log_param)
{
    // Either record failing any required field refuses the whole request, so nothing is stored or
    // sent on partial input.
    CgiJsonRequest j(text);
    int32_t chn = 0;
    CameraIoRecord rec;
    C cam;
    memset(&rec, 0, sizeof rec);
    memset(&cam, 0, sizeof cam);
    if (!j.obj || !cgi_json_key(j.obj, "camId", 0, EVENT_MAX_CHANNEL, &chn) ||
        cgi_fields_apply(j.obj, kRecordFields, &rec) < 0 || cgi_fields_apply(j.obj, cam_fields, &cam) < 0) {
        cgi_set_refused(kSetAnswersText);
        return;
    }
    // Both records take the checked "camId" channel, overriding anything the tables applied.
    rec.chnid = chn;
    cam.chnid = chn;
    // A failed store stops before the camera is told or the change is logged.
    if (!cgi_store_ok(write(CONFIG_DB_PATH, &rec), kSetAnswersText))
        return;
    cgi_notify(cam_code, &cam, sizeof cam);
    event_log_channel(LOG_SUB_PARAM_SET, log_param, chn);
    cgi_set_done(kSetAnswersText);
}

void ask_camera(const char *text, int32_t code)
{
    // The body is the bare channel number as text, e.g. "5", sent to the daemon as one int32_t.
    int32_t chn = 0;
    // Channels outside 0-63 get no answer.
    if (!text || !cgi_text_to_int_in(text, 0, EVENT_MAX_CHANNEL, &chn))
        return;
    cgi_query(on_video_ipc_callback, code, &chn, sizeof chn, CGI_JSON);
}

template <typename R, int N>
void answer_reply(int count, const void *payload, const JsonField (&rows)[N])
{
    // The payload is read in place as R, without a copy.
    if (count < 1 || !payload)
        return;
    json_object *o = json_object_new_object();
    cgi_fields_answer(o, rows, static_cast<const R *>(payload));
    cgi_writeback_json(o);
}

} // namespace

void on_get_camera_io_alarm(const char *req)
{
    ask_camera(req, REQ_CAM_IO_ALARM_GET);
}

void on_get_audio_alarm(const char *req)
{
    ask_camera(req, REQ_CAM_AUDIO_ALARM_GET);
}

void on_set_camera_io_alarm(const char *req)
{
    save_alarm<CamIoAlarmSet>(req, write_cameraio, kIoFields, REQ_CAM_IO_ALARM_SET, LOG_CAMERA_IO_ALARM);
}

void on_set_audio_alarm(const char *req)
{
    // The audio alarm's recorder side is stored through write_volumedetect.
    save_alarm<CamAudioAlarmSet>(req, write_volumedetect, kAudioFields, REQ_CAM_AUDIO_ALARM_SET, LOG_AUDIO_ALARM);
}

void on_get_camera_io_alarm_cb(int count, const void *payload)
{
    answer_reply<CamIoAlarmReply>(count, payload, kIoAnswer);
}

void on_get_audio_alarm_cb(int count, const void *payload)
{
    answer_reply<CamAudioAlarmReply>(count, payload, kAudioAnswer);
}
