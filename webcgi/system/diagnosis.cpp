// Diagnosis package: have the core daemon build one ("/6310") and hand it
// to the browser once ("/6311").
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "nvr_root.h"
#include "OnSystem/system_private.h"
#include "system/sys_codec.h"
#include "system/sysinfo.h"
#include "web_utils/cgi_log.h"
#include "web_utils/ipc.h"
#include "web_utils/request_env.h"
#include "web_utils/response.h"
#include "web_utils/safe_file.h"
#include "web_utils/url_codec.h"

namespace {

constexpr char kBusyMarker[] = "/tmp/tmp_diagnostic";

// Copies the whole file to the answer stream; false on a read or write error.
bool copy_to(int in, FILE *out, off_t size)
{
    char buf[16384];
    off_t left = size;
    while (left > 0) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (fwrite(buf, 1, static_cast<size_t>(n), out) != static_cast<size_t>(n))
            return false;
        left -= n;
    }
    return fflush(out) == 0;
}

// The core daemon packs diagnosis files as an archive; only such a name is
// served and removed, never a marker or another file of /tmp.
bool is_package_name(const char *name)
{
    static const char *const kEndings[] = {".tar.gz", ".tgz", ".tar", ".zip", ".gz"};
    size_t len = strlen(name);
    for (const char *e : kEndings) {
        size_t n = strlen(e);
        if (len > n && strcmp(name + len - n, e) == 0)
            return true;
    }
    return false;
}

} // namespace

void on_set_diagnosis(const char *)
{
    if (access(nvr_path(kBusyMarker).c_str(), F_OK) == 0) {
        cgi_writeback_webserver(CGI_TEXT, "Failed");
        return;
    }
    DiagnosisRequest r;
    memset(&r, 0, sizeof r);
    copy_text(r.dir, "/tmp");
    if (cgi_query(on_system_ipc_callback, SYS_REQ_DIAGNOSIS, &r, sizeof r, CGI_NO_ANSWER) != 0)
        cgi_writeback_webserver(CGI_TEXT, "Failed");
}

// Reply 8528 (count = bytes): result at 4, the path from 8 to the end.
void on_diagnosis_cb(int count, const void *payload)
{
    if (count < DIAGNOSIS_PATH_OFFSET || !payload)
        return;
    const char *p = static_cast<const char *>(payload);
    int32_t result = 0;
    memcpy(&result, p + 4, sizeof result);
    if (result < 0) {
        cgi_writeback_webserver(CGI_TEXT, "Failed");
        return;
    }
    std::string path(p + DIAGNOSIS_PATH_OFFSET, strnlen(p + DIAGNOSIS_PATH_OFFSET, count - DIAGNOSIS_PATH_OFFSET));
    char encoded[256];
    get_url_encode(path.c_str(), encoded, sizeof encoded);
    // The whole answer stays within 255 characters.
    std::string answer = std::string("OK/") + encoded + "\r\n";
    cgi_writeback_webserver(CGI_TEXT, answer.substr(0, 255).c_str());
}

void on_get_diagnosis_file(const char *text)
{
    char encoded[256], path[256];
    snprintf(encoded, sizeof encoded, "%s", text ? text : "");
    get_url_decode(encoded, path, sizeof path);
    // Packages are built in /tmp; nothing else is served (or removed).
    const char *name = safe_tmp_name(path);
    if (!name || safe_reserved_tmp_name(name) || !is_package_name(name))
        return;
    int fd = safe_open_regular(path);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0)
            close(fd);
        return;
    }
    FILE *out = cgi_attachment_head(name);
    if (!copy_to(fd, out, st.st_size)) {
        CGI_LOG("fd_in:%d fd_out:%d filestat.st_size:%d", fd, fileno(out), static_cast<int>(st.st_size));
        CGI_LOG("Error copying input file [%d] to output file [%d]\n", fd, fileno(out));
    }
    close(fd);
    safe_remove_tmp(path, is_package_name);
}
