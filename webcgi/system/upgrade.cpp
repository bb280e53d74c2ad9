// Firmware upgrade request ("/1010"), its preparation ("/1034") and the
// state questions the page asks while the recorder upgrades or restarts
// ("/1011", "/1005").
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "nvr_root.h"
#include "OnSystem/system_private.h"
#include "outside/qxdb.h"
#include "system/system.h"
#include "web_utils/cgi_log.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"

namespace {

constexpr char kUpgradeImage[] = "/dev/shm/updateFM.bin";
constexpr char kCoreState[] = "/tmp/qxcore";

// Channel 0's motion intervals are never left at 0: the state poll that
// follows every upgrade, restart and restore puts 20 back into either one.
constexpr int32_t kMotionIntervalDefault = 20;

// Set by the reply to the upgrade request: the daemon accepted it.
bool g_upgrade_accepted = false;

bool file_exists(const char *device_path)
{
    return access(nvr_path(device_path).c_str(), F_OK) == 0;
}

bool readable(const char *device_path)
{
    FILE *f = fopen(nvr_path(device_path).c_str(), "r");
    if (!f)
        return false;
    fclose(f);
    return true;
}

} // namespace

void on_set_upgrade(const char *req)
{
    if (!req || !*req) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    // "temp & <query>": the option word follows the separator; only its
    // first seven characters count.
    char option[8] = "";
    const char *sep = strstr(req, " & ");
    if (sep)
        snprintf(option, sizeof option, "%s", sep + 3);
    int32_t reset = strstr(option, "reset") ? 1 : 0;

    cgi_log_operation(OPLOG_MAIN_OPERATION, LOG_SUB_UPGRADE, LOG_PARAM_NONE, 0);
    g_upgrade_accepted = false;
    // The reply function answers "OK" or the daemon's refusal value.
    if (cgi_query(on_system_ipc_callback, SYS_REQ_UPGRADE, &reset, sizeof reset, CGI_NO_ANSWER) != 0) {
        cgi_writeback_webserver(CGI_TEXT, "0");
        return;
    }
    if (g_upgrade_accepted)
        sys_restart_sequence(false);
}

void on_upgrade_cb(int count, const void *payload)
{
    int32_t v = 0;
    if (!cgi_reply_status(count, payload, &v))
        return;
    // 0 and 1 both accept the upgrade; anything else is the daemon's reason.
    if (v == 0 || v == 1) {
        g_upgrade_accepted = true;
        cgi_writeback_webserver(CGI_TEXT, "OK");
        return;
    }
    char text[16];
    snprintf(text, sizeof text, "%d", static_cast<int>(v));
    cgi_writeback_webserver(CGI_TEXT, text);
}

void on_get_upgrade_state(const char *)
{
    cgi_writeback_webserver(CGI_TEXT, file_exists(kUpgradeImage) ? "Error" : "OK");
}

void on_set_upgrade_prepare(const char *)
{
    cgi_notify(SYS_REQ_UPGRADE_PREPARE, nullptr, 0);
    // Gives the daemon time to stop recording before the image is sent.
    usleep(500 * 1000);
    cgi_writeback_int("res", 0);
}

void on_get_reboot_state(const char *)
{
    const char *state = readable(kCoreState) ? "OK" : "NO OK";
    // Only a record that was read, and that holds a zero interval, is
    // written back: while a restore rewrites the store a failed read must
    // not store an empty record over channel 0's settings. The page polls
    // this route until the core is back, so a store that cannot be used
    // now only skips the repair (the next poll tries again); the answer
    // is the core's state either way.
    MotionRecord m;
    if (read_motion(CONFIG_DB_PATH, &m, 0) == 0 && (m.interval == 0 || m.email_interval == 0)) {
        if (m.interval == 0)
            m.interval = kMotionIntervalDefault;
        if (m.email_interval == 0)
            m.email_interval = kMotionIntervalDefault;
        if (write_motion(CONFIG_DB_PATH, &m) != 0)
            CGI_LOG("channel 0 motion intervals not repaired: the store refused the write");
    }
    cgi_writeback_webserver(CGI_TEXT, state);
}
