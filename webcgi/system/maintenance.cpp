// Restart ("/1004"), factory restore ("/1006"), log and snapshot retention
// ("/1016", "/1017") and the weekly automatic restart ("/1032", "/1033").
#include <cstring>

#include "outside/qxdb.h"
#include "system/system.h"
#include "web_utils/codec_util.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// Retention choices the pages offer, in months (-1: keep until overwritten).
bool retention_allowed(int32_t v)
{
    // Any other value is refused: for example, 3 months is not offered.
    static const int32_t kAllowed[] = {-1, 0, 1, 2, 4, 6, 8, 10, 12};
    for (int32_t a : kAllowed)
        if (v == a)
            return true;
    return false;
}

// The same table reads the set request and writes the get answer, so both use the same member
// names. Both members must be present.
const JsonField kMaintainFields[] = {
    jf_required(jf_conv(JF_ANY_INT(DiskMaintainRecord, log_retention, "logRetention"), JF_CONV_WHOLE)),
    jf_required(jf_conv(JF_ANY_INT(DiskMaintainRecord, photo_retention, "photoRetention"), JF_CONV_WHOLE)),
};

// The page sends the whole form; a missing member stores 0.
const JsonField kAutoRebootFields[] = {
    jf_form(JF_ANY_INT(AutoRebootRecord, enable, "enable")),
    jf_form(JF_ANY_INT(AutoRebootRecord, wday, "wday")),
    jf_form(JF_ANY_INT(AutoRebootRecord, hour, "hour")),
    jf_form(JF_ANY_INT(AutoRebootRecord, minutes, "minutes")),
    jf_form(JF_ANY_INT(AutoRebootRecord, seconds, "seconds")),
};

} // namespace

void sys_restart_sequence(bool answer)
{
    // The restart is logged before the daemon is asked to restart.
    cgi_log_operation(OPLOG_MAIN_OPERATION, LOG_SUB_RESTART, LOG_PARAM_NONE, 0);
    cgi_notify(SYS_REQ_RESTART, nullptr, 0);
    // Callers that have already answered the page pass false, as the online upgrade does after
    // sending "res".
    if (answer)
        cgi_writeback_webserver(CGI_TEXT, "OK");
}

void on_set_reboot(const char *)
{
    sys_restart_sequence(true);
}

const JsonField kRestoreFields[] = {
    JF_ANY_INT(RestoreRequest, keep_network, "keepIp"),
    JF_ANY_INT(RestoreRequest, keep_users, "keepUser"),
};

void on_set_default(const char *text)
{
    CgiJsonRequest req(text);
    RestoreRequest r;
    // A request this table cannot read gets no answer.
    if (cgi_fields_read(req.obj, kRestoreFields, &r) < 0)
        return;
    // The daemon stops answering once it restores: the page hears "OK" first
    // and asks "/1005" when the recorder is back.
    cgi_writeback_webserver(CGI_TEXT, "OK");
    // The order matters: restore, then restore-done, then the log entry, then the restart.
    cgi_notify(SYS_REQ_RESTORE, &r, sizeof r);
    cgi_notify(SYS_REQ_RESTORE_DONE, nullptr, 0);
    cgi_log_operation(OPLOG_MAIN_OPERATION, LOG_SUB_RESTORE, LOG_PARAM_NONE, 0);
    cgi_notify(SYS_REQ_RESTART, nullptr, 0);
}

void on_get_maintain_info(const char *)
{
    DiskMaintainRecord rec;
    if (read_disk_maintain_info(CONFIG_DB_PATH, &rec) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    cgi_fields_writeback(kMaintainFields, &rec);
}

void on_set_maintain_info(const char *text)
{
    CgiJsonRequest req(text);
    DiskMaintainRecord rec;
    // Nothing is written unless both values are in the offered list.
    if (cgi_fields_read(req.obj, kMaintainFields, &rec) < 0 ||
        !retention_allowed(rec.log_retention) || !retention_allowed(rec.photo_retention)) {
        cgi_set_refused(kSetAnswersText);
        return;
    }
    // cgi_store_ok sends the refusal itself when the write fails, so here the handler only
    // returns.
    if (!cgi_store_ok(write_disk_maintain_info(CONFIG_DB_PATH, &rec), kSetAnswersText))
        return;
    // The daemon is told only after the new values are stored.
    cgi_notify(SYS_REQ_MAINTAIN_CHANGED, nullptr, 0);
    cgi_set_done(kSetAnswersText);
}

void on_get_autoreboot_info(const char *)
{
    AutoRebootRecord rec;
    if (read_autoreboot_conf(CONFIG_DB_PATH, &rec) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    cgi_fields_writeback(kAutoRebootFields, &rec);
}

void on_set_autoreboot_info(const char *text)
{
    CgiJsonRequest req(text);
    if (!req.obj) {
        cgi_set_refused(kSetAnswersText);
        return;
    }
    AutoRebootRecord rec;
    // The stored record is read first so that record members outside kAutoRebootFields keep their
    // values. The five form members are then overwritten, a missing one with 0.
    if (!cgi_store_ok(read_autoreboot_conf(CONFIG_DB_PATH, &rec), kSetAnswersText))
        return;
    cgi_fields_apply(req.obj, kAutoRebootFields, &rec);
    if (!cgi_store_ok(write_autoreboot_conf(CONFIG_DB_PATH, &rec), kSetAnswersText))
        return;
    // As with retention, the change is announced only after the write succeeds.
    cgi_notify(SYS_REQ_AUTOREBOOT_CHANGED, nullptr, 0);
    cgi_set_done(kSetAnswersText);
}
