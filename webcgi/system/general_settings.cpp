// General settings of the setup wizard: local outputs, audio, host name
// and device number ("/6080", "/6081").
#include <cstdio>
#include <cstring>

#include "OnSystem/system_private.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "system/sysinfo.h"
#include "system/system.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// The members of "/6081" that go into the display record.
const JsonField kDisplayFields[] = {
    jf_required(jf_conv(JF_ANY_INT(DisplayRecord, main_resolution, "mainResolution"), JF_CONV_WHOLE)),
    jf_required(jf_conv(JF_INT(DisplayRecord, audio_output, "audioOutputOn", 0, 1), JF_CONV_WHOLE)),
    jf_required(jf_conv(JF_INT(DisplayRecord, audio_volume, "audioVolume", 0, 100), JF_CONV_WHOLE)),
    jf_conv(JF_ANY_INT(DisplayRecord, audio_stereo, "audioStereo"), JF_CONV_WHOLE),
    jf_required(jf_conv(JF_INT(DisplayRecord, hdmi_audio, "hdmiAudioOn", 0, 1), JF_CONV_WHOLE)),
    jf_required(jf_conv(JF_ANY_INT(DisplayRecord, sub_resolution, "subResolution"), JF_CONV_WHOLE)),
};

// The other members, parsed into a form of their own.
struct GeneralForm {
    // 0 or 1; stored as the "wizard_enable" parameter.
    int32_t wizard_enable;
    // Accepted from 0 to 256 here, while "/1012" takes 1 to 255.
    int32_t device_id;
    int32_t display_mode;
    // The requested switch of the second output; it is never written into the display record and
    // reaches the daemon only through the SYS_REQ_SUB_OUTPUT notice.
    int32_t sub_enable;
    int32_t hdmihotplug;
    int32_t stream_info;
    // Nonzero means the request changes whether both outputs show the same picture; "homologous"
    // must then be present, and the change ends in a restart.
    int32_t homologous_changed;
    int32_t homologous;
};

// Fields without jf_required may be absent; they then keep the zero from the memset of the form,
// which is why has_member decides whether they are stored.
const JsonField kFormFields[] = {
    jf_required(jf_conv(JF_INT(GeneralForm, wizard_enable, "wizardEnable", 0, 1), JF_CONV_WHOLE)),
    jf_required(jf_conv(JF_INT(GeneralForm, device_id, "deviceId", 0, 256), JF_CONV_WHOLE)),
    jf_required(jf_conv(JF_INT(GeneralForm, display_mode, "displayMode", 0, 1), JF_CONV_WHOLE)),
    jf_required(jf_conv(JF_INT(GeneralForm, sub_enable, "subEnable", 0, 1), JF_CONV_WHOLE)),
    jf_conv(JF_ANY_INT(GeneralForm, hdmihotplug, "hdmihotplug"), JF_CONV_WHOLE),
    jf_conv(JF_ANY_INT(GeneralForm, stream_info, "streamInfo"), JF_CONV_WHOLE),
    jf_conv(JF_ANY_INT(GeneralForm, homologous_changed, "isHomologousChanged"), JF_CONV_WHOLE),
    jf_conv(JF_ANY_INT(GeneralForm, homologous, "homologous"), JF_CONV_WHOLE),
};

// Tells an absent member from one sent as 0, as the parsed form cannot.
bool has_member(json_object *req, const char *key)
{
    return codec::member(req, key) != nullptr;
}

// Output 0 is the main output and 1 the second one.
void notify_resolution(int32_t output, int32_t resolution)
{
    OutputResolution r = {output, resolution};
    cgi_notify(SYS_REQ_RESOLUTION, &r, sizeof r);
}

} // namespace

// Fails as a whole when either record cannot be read; the parameters fall back to their defaults
// instead, for example 1 for "hdmihotplug" and "homologous" and 255 for "deviceid".
void on_get_general_info(const char *)
{
    DisplayRecord d;
    NetworkRecord net;
    if (read_display(CONFIG_DB_PATH, &d) != 0 || read_network(CONFIG_DB_PATH, &net) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *o = json_object_new_object();
    cgi_json_add_int(o, "displayMode", get_param_int(CONFIG_DB_PATH, "display_mode", 0));
    cgi_json_add_int(o, "hdmihotplug", get_param_int(CONFIG_DB_PATH, "hdmihotplug", 1));
    cgi_json_add_int(o, "mainResolution", d.main_resolution);
    cgi_json_add_int(o, "hdmiAudioOn", d.hdmi_audio);
    cgi_json_add_int(o, "homologous", get_param_int(CONFIG_DB_PATH, "homologous", 1));
    cgi_json_add_int(o, "curControl", d.cur_control);
    cgi_json_add_int(o, "subEnable", d.sub_enable);
    cgi_json_add_int(o, "subResolution", d.sub_resolution);
    cgi_json_add_int(o, "audioOutputOn", d.audio_output);
    cgi_json_add_int(o, "audioVolume", d.audio_volume);
    cgi_json_add_int(o, "deviceId", get_param_int(CONFIG_DB_PATH, "deviceid", 255));
    cgi_json_add_text(o, "hostname", net.host_name);
    cgi_json_add_int(o, "wizardEnable", get_param_int(CONFIG_DB_PATH, "wizard_enable", 0));
    cgi_writeback_json(o);
}

void on_set_general_info(const char *text)
{
    CgiJsonRequest req(text);
    GeneralForm f;
    memset(&f, 0, sizeof f);
    json_object *host = req.obj ? cgi_json_member(req.obj, "hostname", json_type_string) : nullptr;
    int32_t volume = 0;
    // The display members are only checked here, before any record is read; audioVolume must also
    // be a multiple of 10, so 40 passes and 35 is refused.
    if (!host || cgi_fields_check(req.obj, kDisplayFields) != 0 || cgi_fields_apply(req.obj, kFormFields, &f) < 0 ||
        cgi_json_whole_int(req.obj, "audioVolume", &volume) != 1 || volume % 10 != 0 ||
        (f.homologous_changed != 0 && !has_member(req.obj, "homologous"))) {
        cgi_set_refused(kSetAnswersText);
        return;
    }
    DisplayRecord d;
    NetworkRecord net;
    if (!cgi_store_ok(read_display(CONFIG_DB_PATH, &d), kSetAnswersText) ||
        !cgi_store_ok(read_network(CONFIG_DB_PATH, &net), kSetAnswersText))
        return;
    // Saved before the request is applied, so that a resolution change can be told afterwards and
    // the answer follows the stored control.
    const int32_t cur_control = d.cur_control;
    const int32_t old_main = d.main_resolution, old_sub = d.sub_resolution;
    // Applied onto the stored record, so members the request does not carry, such as cur_control
    // and sub_enable, keep their stored values.
    cgi_fields_apply(req.obj, kDisplayFields, &d);

    // Both outputs showing the same picture, or not: the second output's
    // switch follows, and the new arrangement needs a restart.
    const bool restart = f.homologous_changed != 0;
    char quick_screen[12] = "";
    if (restart) {
        // homologous 0 turns the second output on (quick_screen "1"); any other value turns it off
        // (quick_screen "0").
        d.sub_enable = f.homologous == 0 ? 1 : 0;
        snprintf(quick_screen, sizeof quick_screen, "%d", static_cast<int>(d.sub_enable));
    }
    sys_copy_host_name(&net, json_object_get_string(host));

    {
        qxdb::Batch batch(CONFIG_DB_PATH);
        bool ok = batch.ok();
        // "homologous" and "quick_screen" are written only when the arrangement changes, in the
        // same batch as the records.
        if (ok && restart)
            ok = set_param_int(CONFIG_DB_PATH, "homologous", f.homologous) == 0 &&
                 set_param_value(CONFIG_DB_PATH, "quick_screen", quick_screen) == 0;
        ok = ok && write_display(CONFIG_DB_PATH, &d) == 0 && write_network(CONFIG_DB_PATH, &net) == 0 &&
             set_param_int(CONFIG_DB_PATH, "deviceid", f.device_id) == 0 &&
             set_param_int(CONFIG_DB_PATH, "wizard_enable", f.wizard_enable) == 0 &&
             set_param_int(CONFIG_DB_PATH, "display_mode", f.display_mode) == 0;
        // Parameters the request does not name keep their values.
        if (ok && has_member(req.obj, "hdmihotplug"))
            ok = set_param_int(CONFIG_DB_PATH, "hdmihotplug", f.hdmihotplug) == 0;
        if (ok && has_member(req.obj, "streamInfo"))
            ok = set_param_int(CONFIG_DB_PATH, "stream_information", f.stream_info) == 0;
        if (!cgi_stored(ok && batch.commit(), kSetAnswersText))
            return;
    }

    // Sent only without a restart, while cur_control is 0 and the requested switch differs from
    // the stored one.
    if (!restart && cur_control == 0 && f.sub_enable != d.sub_enable)
        cgi_notify(SYS_REQ_SUB_OUTPUT, &f.sub_enable, sizeof f.sub_enable);
    sys_tell_device_id(f.device_id);
    // When either resolution changed, both are sent, then one closing notice.
    if (d.main_resolution != old_main || d.sub_resolution != old_sub) {
        notify_resolution(0, d.main_resolution);
        notify_resolution(1, d.sub_resolution);
        cgi_notify(SYS_REQ_RESOLUTION_DONE, nullptr, 0);
    }
    AudioOutputNotice a = {d.hdmi_audio, d.audio_output, d.audio_volume};
    cgi_notify(SYS_REQ_AUDIO_OUTPUT, &a, sizeof a);
    cgi_log_operation(OPLOG_MAIN_OPERATION, LOG_SUB_SETTINGS, LOG_PARAM_GENERAL, 0);
    // A nonzero stored cur_control answers "SUB" instead of "OK", after the same storing and
    // notices.
    cgi_writeback_webserver(CGI_TEXT, cur_control == 0 ? "OK" : "SUB");
    // The restart is asked for last, after the answer has been written.
    if (restart)
        cgi_notify(SYS_REQ_RESTART, nullptr, 0);
}
