// Log export as a CSV file ("/1003").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "nvr_root.h"
#include "OnSystem/system_private.h"
#include "outside/qx_net.h"
#include "outside/trans.h"
#include "system/log_common.h"
#include "web_utils/codec_util.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/request_env.h"
#include "web_utils/response.h"
#include "web_utils/safe_file.h"
#include "web_utils/set_route.h"

namespace {

constexpr char kExportMarkerDir[] = "/tmp/log";
constexpr char kExportMarker[] = "/tmp/log/log_web";

// The operation sub types the export form sends as three masks: entry j
// holds 10 plus one bit per sub type base_j + k.
constexpr int32_t kOperationBases[3] = {101, 131, 200};
constexpr int kOperationMaskBits = 30;

// Replaces the three operation masks by the sub types they select. An
// entry that is missing or below 10 selects nothing.
void expand_operation_masks(LogQueryRecord *q)
{
    int64_t masks[3] = {0, 0, 0};
    for (int j = 0; j < 3; j++)
        if (j < q->sub_type_count && q->sub_types[j] >= 10)
            masks[j] = q->sub_types[j] - 10;
    memset(q->sub_types, 0, sizeof q->sub_types);
    q->sub_type_count = 0;
    for (int j = 0; j < 3; j++)
        for (int k = 0; k < kOperationMaskBits; k++)
            if (masks[j] >> k & 1)
                q->sub_types[q->sub_type_count++] = kOperationBases[j] + k;
}

// One CSV column and its ",". Texts holding a comma, a quote or a line end
// are quoted (quotes doubled) so that they stay one column; `quoted`
// quotes always.
void csv_field(std::string &row, const char *text, bool quoted = false)
{
    if (!quoted && !strpbrk(text, ",\"\r\n")) {
        row += text;
        row += ',';
        return;
    }
    row += '"';
    for (const char *p = text; *p; p++) {
        if (*p == '"')
            row += '"';
        row += *p;
    }
    row += "\",";
}

template <size_t N>
std::string field_text(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

void write_row(FILE *out, int no, const LogExportEntry &e)
{
    char when[64], main_name[128], sub_name[128], param_name[128], ip[sizeof e.log.ip + 1];
    log_local_time(e.log.time, when);
    log_translate(log_main_type_key(e.log.main_type), main_name);
    log_translate(static_cast<int>(e.log.sub_type), sub_name);
    log_translate(e.log.param, param_name);
    log_clean_ip(e.log.ip, sizeof e.log.ip, ip, sizeof ip);
    std::string detail = field_text(e.detail);
    std::string user = field_text(e.log.user);

    std::string row = std::to_string(no) + ",";
    csv_field(row, when);
    csv_field(row, main_name);
    csv_field(row, sub_name);
    csv_field(row, param_name[0] ? param_name : "N/A");
    csv_field(row, user.c_str());
    csv_field(row, ip);
    row += std::to_string(e.log.chn) + ",";
    if (detail.empty())
        csv_field(row, "N/A");
    else
        csv_field(row, detail.c_str(), true);
    row += "\r\n";
    fwrite(row.data(), 1, row.size(), out);
}

// The entries of the daemon's export file, one row each; stops at the
// first entry the file does not hold whole.
void write_rows(FILE *out, const char *device_path)
{
    FILE *f = safe_fopen_regular(device_path);
    if (!f)
        return;
    struct stat st;
    int32_t count = 0;
    if (fstat(fileno(f), &st) == 0 && st.st_size > 0 && fread(&count, sizeof count, 1, f) == 1) {
        LogExportEntry *e = static_cast<LogExportEntry *>(malloc(sizeof(LogExportEntry)));
        for (int32_t i = 0; e && i < count; i++) {
            if (fread(e, sizeof *e, 1, f) != 1)
                break;
            write_row(out, i + 1, *e);
        }
        free(e);
    }
    fclose(f);
}

} // namespace

void on_get_log_file(const char *text)
{
    CgiJsonRequest req(text);
    LogQueryRecord q;
    if (!req.obj || !log_query_from_request(req.obj, kLogExportTimeFormat, &q))
        return;
    q.page = 1;
    char ch[65] = "";
    on_cgi_get_string_from_json(req.obj, "ch", ch, sizeof ch);
    q.chn_mask = strtoull(ch, nullptr, 10);
    q.no_chn = codec::member_int(req.obj, "na");
    if (q.main_type == LOG_MAIN_OPERATION && q.sub_types[0] != 10)
        expand_operation_masks(&q);

    g_log_query.main_type = q.main_type;
    on_cgi_get_string_from_json(req.obj, "language", g_log_query.language, sizeof g_log_query.language);

    // The marker tells "/1022" that an export is running.
    // It is made only in a real directory and never through a planted link.
    std::string marker = nvr_path(kExportMarker);
    mkdir(nvr_path(kExportMarkerDir).c_str(), 0755);
    struct stat dir;
    bool made = lstat(nvr_path(kExportMarkerDir).c_str(), &dir) == 0 && S_ISDIR(dir.st_mode) &&
                safe_touch(kExportMarker, 0644) == 0;
    cgi_query(on_system_ipc_callback, SYS_REQ_LOG_EXPORT, &q, sizeof q, CGI_JSON);
    if (made)
        unlink(marker.c_str());
}

void on_get_log_file_cb(int count, const void *payload)
{
    LogExportResult r;
    if (!cgi_reply_record(count, payload, &r))
        return;
    char path[sizeof r.path + 1];
    snprintf(path, sizeof path, "%.*s", static_cast<int>(field_len(r.path)), r.path);

    trans_init(g_log_query.language);
    char now[64];
    time_t t = time(nullptr);
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    localtime_r(&t, &tm);
    snprintf(now, sizeof now, "%4d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
             tm.tm_hour, tm.tm_min, tm.tm_sec);
    char mac[64] = "";
    read_mac_conf(mac, sizeof mac);

    char name[256];
    snprintf(name, sizeof name, "%s_log_%s_%s.csv", log_main_type_word(g_log_query.main_type), mac, now);
    FILE *out = cgi_attachment_head(name);
    fputs("Number,Time,Main,Sub,Parameter,User,Ip,Channel,Log information,\r\n", out);
    if (path[0]) {
        write_rows(out, path);
        // The daemon's file is ours once answered; a plain unlink, no shell,
        // and only of a file (never what a link or a directory would be).
        if (safe_is_regular(path))
            unlink(nvr_path(path).c_str());
    }
    fflush(out);
    trans_deinit();
}
