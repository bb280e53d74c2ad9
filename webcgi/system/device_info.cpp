// Device information ("/1009", "/1020"), host name and device number
// ("/1012"), bulk camera addresses ("/ipc") and the one-line routes
// ("/1023", "/1014", "/dw.cgi").
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>

#include "OnSystem/system_private.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "system/sys_codec.h"
#include "system/sysinfo.h"
#include "system/system.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/shell.h"
#include "web_utils/set_route.h"

namespace {

// Output-only members of the device record, written by on_sys_info_cb through cgi_fields_answer
// into the nested "resource" object under the keys given here.
const JsonField kResourceFields[] = {
    jf_out(JF_ANY_INT(DeviceInfoRecord, display_num, "displayNum")),
    jf_out(JF_ANY_INT(DeviceInfoRecord, max_audio_out, "maxAudioOut")),
    jf_out(JF_ANY_INT(DeviceInfoRecord, max_network_lan, "maxNetworkLan")),
    jf_out(JF_ANY_INT(DeviceInfoRecord, max_sensor, "maxSensor")),
    jf_out(JF_ANY_INT(DeviceInfoRecord, max_alarm, "maxAlarm")),
    jf_out(JF_ANY_INT(DeviceInfoRecord, max_cameras, "maxCameras")),
    jf_out(JF_ANY_INT(DeviceInfoRecord, max_rs485, "masRs485")),
};

// Reads one text parameter of the configuration database and adds it to o as a string, with def
// passed as the fallback; the length handed on is the smaller of size and the 64-byte buffer, so
// size 32 asks for 32 bytes and any size of 64 or more asks for 64.
void add_param_text(json_object *o, const char *key, const char *param, int size, const char *def)
{
    char value[64];
    get_param_value(CONFIG_DB_PATH, param, value, size < static_cast<int>(sizeof value) ? size : sizeof value, def);
    json_object_object_add(o, key, json_object_new_string(value));
}

// The running time as "uptime" prints it, without the user count and the
// load: the first 64 bytes, cut 5 characters before "users", or else 2
// before the first "l"; "" when the command cannot run.
void uptime_text(char (&out)[65])
{
    // At most 65 bytes of the command's output land in out; when the command fails the answer
    // carries an empty uptime.
    if (web_read_command("uptime", out, sizeof out) != 0) {
        out[0] = '\0';
        return;
    }
    // Example: in "10:00:00 up 3 days,  4:05,  2 users,  load average: 0.10", the five characters
    // before "users" are ",  2 ", so the cut lands on that comma and leaves "10:00:00 up 3 days,
    // 4:05".
    const char *users = strstr(out, "users");
    const char *l = strchr(out, 'l');
    // With neither mark present the text is only cut at its first line end; without "users", the
    // first "l" (as in "load") backs off two characters to drop the ", " before it.
    long cut = static_cast<long>(strcspn(out, "\r\n"));
    if (users)
        cut = users - out - 5;
    else if (l)
        cut = l - out - 2;
    // A mark near the start never cuts before the text.
    out[cut > 0 ? cut : 0] = '\0';
}

// The two notices of a host-name or device-number change.
void tell_device_id(int32_t id)
{
    // The device-number notice goes first, then a setting-changed notice naming "hostname"; the
    // notice is zeroed so that bytes after the copied name are all zero.
    cgi_notify(SYS_REQ_DEVICE_ID, &id, sizeof id);
    SettingChangedNotice n;
    memset(&n, 0, sizeof n);
    copy_text(n.name, "hostname");
    cgi_notify(SYS_REQ_SETTING_CHANGED, &n, sizeof n);
}

} // namespace

// Lets the general settings of the setup wizard send the same two notices after storing a device
// number.
void sys_tell_device_id(int32_t id)
{
    tell_device_id(id);
}

// A null name stores an empty host name; a longer one is cut to 127 characters by the 128-byte
// buffer before copy_text fits it to the record.
void sys_copy_host_name(NetworkRecord *net, const char *name)
{
    char cut[128];
    snprintf(cut, sizeof cut, "%s", name ? name : "");
    copy_text(net->host_name, cut);
}

// The answer is written later by on_sys_info_cb, as JSON, when the daemon's reply comes back.
void on_get_sys_info(const char *)
{
    cgi_query(on_system_ipc_callback, SYS_REQ_DEVICE_INFO, nullptr, 0, CGI_JSON);
}

// The reply is copied into a local record before use. "hostName" is always sent empty,
// "deviceName" and "product" both carry d.product, and d.sn is sent under both "sn" and "sncode".
void on_sys_info_cb(int, const void *payload)
{
    DeviceInfoRecord d;
    memcpy(&d, payload, sizeof d);
    char uptime[65];
    uptime_text(uptime);

    json_object *o = json_object_new_object();
    json_object_object_add(o, "hostName", json_object_new_string(""));
    cgi_json_add_text(o, "deviceName", d.product);
    cgi_json_add_int(o, "deviceId", d.device_id);
    cgi_json_add_text(o, "product", d.product);
    cgi_json_add_text(o, "hwver", d.hwver);
    cgi_json_add_text(o, "software", d.software);
    cgi_json_add_int(o, "oemversion", d.oem_version);
    cgi_json_add_text(o, "sn", d.sn);
    cgi_json_add_text(o, "prefix", d.prefix);
    add_param_text(o, "pluginVersion", "plugin_version", 32, "1.0");
    add_param_text(o, "mpluginVersion", "mplugin_version", 32, "1.0");
    cgi_json_add_text(o, "macAddress", d.mac);
    cgi_json_add_int(o, "qxddns", d.qxddns);
    json_object_object_add(o, "uptime", json_object_new_string(uptime));
    cgi_json_add_text(o, "sncode", d.sn);
    json_object *res = json_object_new_object();
    cgi_fields_answer(res, kResourceFields, &d);
    json_object_object_add(o, "resource", res);
    cgi_json_add_int(o, "qxfsDbup", get_param_int(CONFIG_DB_PATH, "qxfs_dbup", 0));
    cgi_json_add_int(o, "transProtocol", get_param_int(CONFIG_DB_PATH, "transport_protocol", 0));
    cgi_json_add_int(o, "streamInfo", get_param_int(CONFIG_DB_PATH, "stream_information", 0));
    cgi_json_add_int(o, "oemonlineupdate", get_param_int(CONFIG_DB_PATH, "oemupdateonline", 0));
    add_param_text(o, "company", "company", 64, "Vantrel");
    cgi_json_add_int(o, "isSupportTalk", d.support_talk);
    cgi_writeback_json(o);
}

void on_set_sys_info(const char *text)
{
    CgiJsonRequest req(text);
    json_object *name = req.obj ? cgi_json_member(req.obj, "hostName", json_type_string) : nullptr;
    int32_t id = 0;
    // Refused unless hostName is a non-empty string and deviceId lies within 1 to 255.
    if (!name || !*json_object_get_string(name) || !cgi_json_key(req.obj, "deviceId", 1, 255, &id)) {
        cgi_set_refused(kSetAnswersText);
        return;
    }
    NetworkRecord net;
    if (!cgi_store_ok(read_network(CONFIG_DB_PATH, &net), kSetAnswersText))
        return;
    sys_copy_host_name(&net, json_object_get_string(name));
    {
        // The network record and the device number are written in one batch; the notices go out
        // only after the batch has committed.
        qxdb::Batch batch(CONFIG_DB_PATH);
        if (!cgi_stored(batch.ok() && write_network(CONFIG_DB_PATH, &net) == 0 &&
                            set_param_int(CONFIG_DB_PATH, "deviceid", id) == 0 && batch.commit(),
                        kSetAnswersText))
            return;
    }
    tell_device_id(id);
    cgi_set_done(kSetAnswersText);
}

void on_set_qxfs_dbup(const char *)
{
    // The request body is not read: the parameter is always set to 0.
    if (!cgi_store_ok(set_param_int(CONFIG_DB_PATH, "qxfs_dbup", 0), kSetAnswersText))
        return;
    cgi_set_done(kSetAnswersText);
}

void on_set_logout(const char *)
{
    // Logout only records the operation and answers "OK".
    cgi_log_operation(OPLOG_MAIN_OPERATION, LOG_SUB_LOGOUT, LOG_PARAM_NONE, 0);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

void on_cgi_download_refused(const char *)
{
    cgi_writeback_webserver(CGI_TEXT, "NG download");
}

void on_set_ipc_address(const char *text)
{
    CgiJsonRequest req(text);
    json_object *start = req.obj ? cgi_json_member(req.obj, "startip", json_type_string) : nullptr;
    int32_t steps = 0, per_step = 0;
    unsigned char addr[4];
    char start_text[32] = "";
    if (start)
        snprintf(start_text, sizeof start_text, "%s", json_object_get_string(start));
    // startip is copied into a 32-byte buffer before inet_pton, so a longer text is cut and then
    // fails to parse; chnNum is the count of addresses and chnFre the count of channels given each
    // address.
    if (!start || inet_pton(AF_INET, start_text, addr) != 1 || cgi_json_whole_int(req.obj, "chnNum", &steps) != 1 ||
        cgi_json_whole_int(req.obj, "chnFre", &per_step) != 1) {
        cgi_set_refused(kSetAnswersText);
        return;
    }
    // Channels are counted from 0 up to max_cameras (32 when unset), and never beyond
    // QXDB_MAX_CHANNELS.
    int32_t max = get_param_int(CONFIG_DB_PATH, "max_cameras", 32);
    if (max > QXDB_MAX_CHANNELS)
        max = QXDB_MAX_CHANNELS;
    bool ok = true;
    {
        qxdb::Batch batch(CONFIG_DB_PATH);
        ok = batch.ok();
        int32_t chn = 0;
        // One address per step; the last number never passes 254.
        for (int32_t i = 0; ok && i < steps && chn < max && addr[3] + i <= 254; i++) {
            char ip[16];
            snprintf(ip, sizeof ip, "%u.%u.%u.%d", addr[0], addr[1], addr[2], addr[3] + i);
            for (int32_t j = 0; ok && j < per_step && chn < max; j++)
                ok = write_camera_ip(CONFIG_DB_PATH, chn++, ip) == 0;
        }
        ok = ok && batch.commit();
    }
    if (!cgi_stored(ok, kSetAnswersText))
        return;
    cgi_set_done(kSetAnswersText);
}
