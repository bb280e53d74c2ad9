// Configuration export ("/1007"), download of the exported file ("/1013")
// and import ("/1008"), through the profile tool qxprofile.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "nvr_root.h"
#include "system/system.h"
#include "web_utils/ipc.h"
#include "web_utils/request_env.h"
#include "web_utils/response.h"
#include "web_utils/safe_file.h"
#include "web_utils/shell.h"

namespace {

// Written by qxprofile -e: the full path of the exported file.
constexpr char kExportPointer[] = "/tmp/.export_down_file";
// Exports are made, and uploads arrive, in this directory and nowhere else.
constexpr char kTransferDir[] = "/tmp/";

// The text of a small file, cut at its first line end; "" when unreadable.
// The buffer keeps room for the terminator.
bool read_pointer(char *out, size_t size)
{
    out[0] = '\0';
    FILE *f = fopen(nvr_path(kExportPointer).c_str(), "r");
    if (!f)
        return false;
    size_t n = fread(out, 1, size - 1, f);
    fclose(f);
    out[n] = '\0';
    out[strcspn(out, "\r\n")] = '\0';
    return true;
}

// A file directly in the transfer directory: "/tmp/<name>", where the name
// is neither empty, "." nor "..", and holds no further "/".
bool in_transfer_dir(const char *path)
{
    size_t dir = strlen(kTransferDir);
    if (strncmp(path, kTransferDir, dir) != 0)
        return false;
    const char *name = path + dir;
    return *name && strchr(name, '/') == nullptr && strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

const char *base_name(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

void on_set_config_export(const char *)
{
    if (web_system("qxprofile -e \"/tmp\"") != 0) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    char path[256];
    char answer[300] = "OK";
    if (read_pointer(path, sizeof path) && strchr(path, '/'))
        snprintf(answer, sizeof answer, "OK filename=%s\r\n", base_name(path));
    cgi_log_operation(OPLOG_MAIN_OPERATION, LOG_SUB_CONFIG_EXPORT, LOG_PARAM_NONE, 0);
    cgi_writeback_webserver(CGI_TEXT, answer);
}

void on_get_config_file(const char *)
{
    char path[1168];
    // Only an export in the transfer directory is served (and then removed):
    // the pointer file must not lead to any other file of the recorder.
    if (!read_pointer(path, sizeof path) || !in_transfer_dir(path))
        return;
    FILE *f = safe_fopen_regular(path);
    if (!f)
        return;
    cgi_attachment_file(base_name(path), f);
    fclose(f);
    safe_remove_tmp(path, nullptr);
}

void on_set_config_import(const char *req)
{
    if (!req || !*req)
        return;
    // Only this request's upload ("/tmp/<its name>") is imported and
    // removed, never a file the text merely names; the name reaches the
    // tool as one quoted word.
    char word[1100];
    if (!in_transfer_dir(req) || !safe_is_upload(req) || shell_word(req, word, sizeof word) != 0) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    int imported = web_systemf("qxprofile -i %s", word);
    // The upload is not kept either way: a refused file would only fill /tmp.
    int removed = safe_remove_upload(req);
    if (imported != 0 || removed != 0) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    cgi_writeback_webserver(CGI_TEXT, "OK");
    cgi_log_operation(OPLOG_MAIN_OPERATION, LOG_SUB_CONFIG_IMPORT, LOG_PARAM_NONE, 0);
}
