// Automatic backup of people counting reports: four entries, each saved
// whole from the page's form.
#include <cstring>

#include "camera/camera.h"
#include "camera/camera_peoplecnt.h"
#include "outside/qxdb.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// Record order. The page always sends the whole form: a member it leaves
// out (or an entry it leaves out) is stored as 0 or "".
const JsonField kBackupFields[] = {
    jf_form(JF_ANY_INT(ReportBackupRecord, report_type, "reportType")),
    jf_form(JF_ANY_INT(ReportBackupRecord, enable, "enable")),
    jf_form(JF_TEXT(ReportBackupRecord, tri_channels, "triChannels")),
    jf_form(JF_TEXT(ReportBackupRecord, tri_groups, "triGroups")),
    jf_form(JF_ANY_INT(ReportBackupRecord, stay_length_type, "stayLengthType")),
    jf_form(JF_ANY_INT(ReportBackupRecord, stay_length_value, "stayLengthValue")),
    jf_form(JF_ANY_INT(ReportBackupRecord, backup_day, "backupDay")),
    jf_form(JF_TEXT(ReportBackupRecord, backup_time, "backupTime")),
    jf_form(JF_ANY_INT(ReportBackupRecord, file_format, "fileFormat")),
    jf_form(JF_ANY_INT(ReportBackupRecord, time_range, "timeRange")),
    jf_form(JF_ANY_INT(ReportBackupRecord, backup_to, "backupTo")),
    jf_form(JF_ANY_INT(ReportBackupRecord, line_mask, "lineMask")),
};

} // namespace

// Answers every entry in store order, each with the kBackupFields keys. If the store cannot be
// read, the error is answered and no list is sent.
void on_cgi_get_report_auto_backup(const char *)
{
    ReportBackupRecord all[QXDB_REPORT_BACKUPS];
    if (read_peoplecnt_auto_backup(CONFIG_DB_PATH, all, QXDB_REPORT_BACKUPS) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *list = json_object_new_array();
    for (const ReportBackupRecord &r : all) {
        json_object *o = json_object_new_object();
        cgi_fields_answer(o, kBackupFields, &r);
        json_object_array_add(list, o);
    }
    json_object *o = json_object_new_object();
    json_object_object_add(o, "report", list);
    // "email" is always answered as 1, whatever the store holds.
    cgi_json_add_int(o, "email", 1);
    cgi_writeback_json(o);
}

// Rebuilds every entry from the request, saves them all in one write, and only then tells the
// daemon.
void on_cgi_set_report_auto_backup(const char *req)
{
    CgiJsonRequest j(req);
    ReportBackupRecord all[QXDB_REPORT_BACKUPS];
    if (!j.obj) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    // The store is read before any change, so a store that cannot be read is never written.
    if (read_peoplecnt_auto_backup(CONFIG_DB_PATH, all, QXDB_REPORT_BACKUPS) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *list = cgi_json_member(j.obj, "report", json_type_array);
    // n is 0 when "report" is missing or is not an array, which zeroes every entry. With four
    // entries, a list of two objects sets entries 0 and 1 from the form and zeroes entries 2 and
    // 3, and any fifth element is ignored.
    size_t n = list ? json_object_array_length(list) : 0;
    for (size_t i = 0; i < static_cast<size_t>(QXDB_REPORT_BACKUPS); i++) {
        json_object *item = i < n ? json_object_array_get_idx(list, i) : nullptr;
        // An element that is not an object is zeroed in place rather than skipped, so later
        // elements keep their own entry index.
        if (!item || !json_object_is_type(item, json_type_object)) {
            memset(&all[i], 0, sizeof all[i]);
            continue;
        }
        cgi_fields_apply(item, kBackupFields, &all[i]);
    }
    // If the write fails, the error is answered and the daemon is not told.
    if (write_peoplecnt_auto_backup(CONFIG_DB_PATH, all, QXDB_REPORT_BACKUPS) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    // The daemon is told only after the write succeeds, and the page's answer comes from the
    // daemon's reply, not from this function.
    cgi_query(on_camera_ipc_callback, REPORT_REQ_BACKUP, nullptr, 0, CGI_JSON);
}

// Answers res 0 whatever the count and payload hold.
void on_set_report_auto_backup_cb(int, const void *)
{
    // The daemon's answer carries nothing the page shows.
    cgi_writeback_int("res", 0);
}
