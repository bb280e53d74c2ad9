// Recycle mode and eSATA use ("/6204", "/6205"), and the automatic backup
// to an eSATA disk: its settings ("/6220", "/6221"), state ("/6222"), the
// disk that takes exports ("/6223"), formatting that disk ("/6224"), and
// whether a backup runs or must stop ("/6225", "/6226"). The backup runs in
// the core daemon; these routes store its settings and relay requests.
#include <cstdio>
#include <cstring>

#include "outside/qxdb.h"
#include "storage/storage.h"
#include "web_utils/common_replies.h"
#include "web_utils/ipc.h"
#include "web_utils/json_fields.h"
#include "web_utils/json_getters.h"
#include "web_utils/query_route.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// Nothing for a malformed request; the JSON error when the store fails.
constexpr SetAnswers kBackupAnswers = {CGI_NO_ANSWER, CGI_JSON, nullptr, nullptr};

const JsonField kRecycleFields[] = {
    jf_conv(JF_ANY_INT(RecycleMode, mode, "mode"), JF_CONV_WHOLE),
    jf_conv(JF_ANY_INT(RecycleMode, esata, "esata"), JF_CONV_WHOLE),
};

// The backup settings, in answer order.
const JsonField kBackupFields[] = {
    jf_conv(JF_ANY_INT(EsataBackupRecord, enable, "enable"), JF_CONV_SWITCH),
    jf_conv(JF_ANY_INT(EsataBackupRecord, stream_type, "streamType"), JF_CONV_WHOLE),
    jf_conv(JF_ANY_INT(EsataBackupRecord, file_type, "fileType"), JF_CONV_WHOLE),
    jf_conv(JF_ANY_INT(EsataBackupRecord, recycle, "recycle"), JF_CONV_SWITCH),
    JF_TEXT(EsataBackupRecord, channel, "channel"),
    JF_TEXT(EsataBackupRecord, backup_time, "backupTime"),
    jf_conv(JF_ANY_INT(EsataBackupRecord, device, "device"), JF_CONV_WHOLE),
    jf_conv(JF_INT(EsataBackupRecord, port, "port", 0, STORAGE_SLOT_MAX), JF_CONV_WHOLE),
};

struct StopForm {
    int32_t stop;
};
const JsonField kStopField = jf_conv(JF_ANY_INT(StopForm, stop, "stopBackup"), JF_CONV_SWITCH);

} // namespace

void on_set_recycle_mode(const char *text)
{
    cgi_query_fields<RecycleMode>(text, kRecycleFields, on_storage_ipc_callback, REQ_RECYCLE_SET, CGI_JSON);
}

// Any reply means the daemon took the mode.
void on_set_recycle_mode_cb(int, const void *)
{
    cgi_writeback_member("status", json_object_new_string("OK"));
}

void on_get_recycle_mode(const char *)
{
    int32_t zero = 0;
    cgi_query(on_storage_ipc_callback, REQ_RECYCLE_GET, &zero, sizeof zero, CGI_JSON);
}

const JsonField kRecycleModeAnswer[] = {
    jf_out(JF_ANY_INT(RecycleMode, mode, "mode")),
    jf_out(JF_ANY_INT(RecycleMode, esata, "esata")),
};

void on_get_recycle_mode_cb(int count, const void *payload)
{
    cgi_fields_reply(count, payload, JF_ROWS(kRecycleModeAnswer), sizeof(RecycleMode), CGI_NO_ANSWER);
}

void on_get_backup_info(const char *)
{
    EsataBackupRecord rec;
    if (read_esata_auto_backup(CONFIG_DB_PATH, &rec) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    cgi_fields_writeback(kBackupFields, &rec);
}

void on_set_backup_info(const char *text)
{
    CgiJsonRequest req(text);
    StopForm form = {0};
    if (!req.obj || cgi_field_int(req.obj, kStopField, &form.stop) < 0)
        return;
    if (form.stop == 0) {
        // The settings are the request's alone: what it leaves out is 0.
        EsataBackupRecord rec;
        memset(&rec, 0, sizeof rec);
        if (cgi_fields_apply(req.obj, kBackupFields, &rec) < 0)
            return;
        rec.reserved = 0;
        if (!cgi_store_ok(write_esata_auto_backup(CONFIG_DB_PATH, &rec), kBackupAnswers))
            return;
    }
    // The daemon reads the stored settings, or stops the running backup.
    cgi_query(on_storage_ipc_callback, REQ_BACKUP_SET, nullptr, 0, CGI_JSON);
}

void on_get_backup_state(const char *)
{
    cgi_query(on_storage_ipc_callback, REQ_BACKUP_STATE, nullptr, 0, CGI_JSON);
}

void on_backup_state_cb(int count, const void *payload)
{
    BackupStateReply st;
    if (!cgi_reply_record(count, payload, &st))
        return;
    // At most 7 characters, whatever the float holds.
    char percent[8];
    snprintf(percent, sizeof percent, "%.1f", static_cast<double>(st.percent));
    json_object *o = json_object_new_object();
    cgi_json_add_int(o, "status", st.status);
    json_object_object_add(o, "percent", json_object_new_string(percent));
    cgi_json_add_text(o, "last_time", st.last_time);
    cgi_json_add_int(o, "capacity", st.capacity);
    cgi_writeback_json(o);
}

void on_get_export_disk(const char *)
{
    cgi_query(on_storage_ipc_callback, REQ_EXPORT_DISK, nullptr, 0, CGI_JSON);
}

// The first disk of kind 5; a reply without one (or without any disk)
// answers result -1.
void on_export_disk_cb(int count, const void *payload)
{
    if (count < 0 || (count > 0 && !payload))
        return;
    const unsigned char *p = static_cast<const unsigned char *>(payload);
    json_object *o = json_object_new_object();
    for (int i = 0; i < count; i++) {
        ExportDiskRecord disk;
        memcpy(&disk, p + static_cast<size_t>(i) * sizeof disk, sizeof disk);
        if (disk.kind == EXPORT_DISK_KIND) {
            cgi_json_add_int(o, "port", disk.slot);
            cgi_json_add_int(o, "result", 0);
            cgi_writeback_json(o);
            return;
        }
    }
    cgi_json_add_int(o, "result", -1);
    cgi_writeback_json(o);
}

void on_set_esata_format(const char *text)
{
    CgiJsonRequest req(text);
    int32_t port = 0;
    if (!req.obj || !cgi_json_key(req.obj, "port", 0, STORAGE_SLOT_MAX, &port)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    cgi_query(on_storage_ipc_callback, REQ_ESATA_FORMAT, &port, sizeof port, CGI_JSON);
}

void on_get_backup_running(const char *)
{
    cgi_query(on_storage_ipc_callback, REQ_BACKUP_RUNNING, nullptr, 0, CGI_JSON);
}

void on_set_backup_stop(const char *)
{
    cgi_query(on_storage_ipc_callback, REQ_BACKUP_STOP, nullptr, 0, CGI_JSON);
}

void on_storage_result_cb(int count, const void *payload)
{
    int32_t status = 0;
    if (!cgi_reply_status(count, payload, &status))
        return;
    cgi_writeback_int("result", status);
}
