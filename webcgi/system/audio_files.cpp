// Audio files that alarms can play: list ("/6320"), upload ("/6321"),
// register under a name ("/6322"), delete ("/6323"), rename ("/6324") and
// hand one to the core daemon ("/6325"). The core daemon owns the list;
// names travel in URL-safe Base64, and uploads wait in /tmp under their
// encoded names.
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
#include "web_utils/common_replies.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/safe_file.h"
#include "web_utils/set_route.h"

namespace {

constexpr size_t kEncodedMax = 127;

// A regular file that can be read (a link is not followed).
bool readable_file(const std::string &file)
{
    int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return ok;
}

// The name in URL-safe Base64, at most 127 characters; false when empty or too long.
bool encode_name(const char *name, char (&out)[kEncodedMax + 1])
{
    size_t len = name ? strlen(name) : 0;
    return len > 0 && len < 1024 &&
           base64EncodeUrl(reinterpret_cast<const unsigned char *>(name), static_cast<int>(len), out,
                           sizeof out) > 0;
}

bool has_wav_extension(const char *name)
{
    size_t len = strlen(name);
    return len >= 4 && (strcmp(name + len - 4, ".wav") == 0 || strcmp(name + len - 4, ".WAV") == 0);
}

// A text member, present and not empty.
const char *text_member(json_object *req, const char *key)
{
    json_object *v = cgi_json_member(req, key, json_type_string);
    const char *s = v ? json_object_get_string(v) : nullptr;
    return s && *s ? s : nullptr;
}

// Waits for the status reply; once one came, logs the change.
void query_and_log(int32_t code, const void *payload, int32_t size)
{
    if (cgi_query(on_system_ipc_callback, code, payload, size, CGI_JSON) == 0)
        cgi_log_operation(OPLOG_MAIN_OPERATION, LOG_SUB_SETTINGS, LOG_PARAM_AUDIO_FILES, 0);
}

// The audio-file id of a request, 0-9; the JSON error otherwise.
bool audio_id(json_object *req, int32_t *id)
{
    if (req && cgi_json_key(req, "id", 0, QXDB_MAX_AUDIO_FILES - 1, id))
        return true;
    cgi_error_to_webserver(CGI_JSON);
    return false;
}

} // namespace

void on_get_audio_files(const char *)
{
    cgi_query(on_system_ipc_callback, SYS_REQ_AUDIO_LIST, nullptr, 0, CGI_JSON);
}

void on_audio_files_cb(int count, const void *payload)
{
    if (count <= 0 || !payload) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *list = json_object_new_array();
    for (int i = 0; i < count; i++) {
        AlarmAudioFile f;
        memcpy(&f, static_cast<const char *>(payload) + sizeof f * static_cast<size_t>(i), sizeof f);
        if (f.enable != 1)
            continue;
        json_object *o = json_object_new_object();
        cgi_json_add_int(o, "id", f.id);
        cgi_json_add_int(o, "enable", f.enable);
        char encoded[sizeof f.name + 1];
        memcpy(encoded, f.name, sizeof f.name);
        encoded[field_len(f.name)] = '\0';
        unsigned char name[kEncodedMax + 1];
        int n = base64DecodeUrl(encoded, name, static_cast<int>(kEncodedMax));
        if (n > 0) {
            name[n] = '\0';
            json_object_object_add(o, "name",
                                   json_object_new_string_len(reinterpret_cast<const char *>(name),
                                                              static_cast<int>(strnlen(reinterpret_cast<char *>(name),
                                                                                       static_cast<size_t>(n)))));
        }
        json_object_array_add(list, o);
    }
    json_object *answer = json_object_new_object();
    json_object_object_add(answer, "audioFileList", list);
    cgi_json_add_int(answer, "status", 0);
    cgi_writeback_json(answer);
}

void on_set_audio_upload(const char *text)
{
    // The upload's path, before any " & " the intake appended.
    char path[256] = "";
    if (text) {
        const char *sep = strstr(text, " & ");
        size_t n = sep ? static_cast<size_t>(sep - text) : strlen(text);
        snprintf(path, sizeof path, "%.*s", static_cast<int>(n < sizeof path ? n : sizeof path - 1), text);
    }
    int status = -1;
    char encoded[kEncodedMax + 1] = "";
    // Only this request's upload, directly in /tmp, is renamed or removed:
    // a path the text merely names (a marker of the recorder) is left be.
    const char *name = safe_tmp_name(path);
    const std::string file = nvr_path(path);
    if (name && safe_is_upload(path) && readable_file(file)) {
        if (!has_wav_extension(name)) {
            safe_remove_upload(path);
            CGI_LOG("htx upload_audio_file ret:[%d], pData:[%s], name:[%s]", status, text, name);
        } else {
            char target[sizeof "/tmp/" + kEncodedMax];
            if (encode_name(name, encoded) && !safe_reserved_tmp_name(encoded)) {
                snprintf(target, sizeof target, "/tmp/%s", encoded);
                if (rename(file.c_str(), nvr_path(target).c_str()) == 0)
                    status = 0;
            }
            if (status != 0)
                unlink(file.c_str());
        }
    }
    on_cgi_common_text_cb(0, status, encoded);
}

void on_add_audio_file(const char *text)
{
    CgiJsonRequest req(text);
    const char *upload = req.obj ? text_member(req.obj, "uploadName") : nullptr;
    const char *name = req.obj ? text_member(req.obj, "name") : nullptr;
    char encoded[kEncodedMax + 1];
    // The upload is a file directly in /tmp, named by the page.
    if (!upload || !name || strchr(upload, '/') || strstr(upload, "..") || strlen(upload) > kEncodedMax ||
        safe_reserved_tmp_name(upload) || !encode_name(name, encoded) || safe_reserved_tmp_name(encoded)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    char from[sizeof "/tmp/" + kEncodedMax], to[sizeof "/tmp/" + kEncodedMax];
    snprintf(from, sizeof from, "/tmp/%s", upload);
    snprintf(to, sizeof to, "/tmp/%s", encoded);
    if (!readable_file(nvr_path(from)) || rename(nvr_path(from).c_str(), nvr_path(to).c_str()) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    AudioFileName n;
    memset(&n, 0, sizeof n);
    copy_text(n.name, encoded);
    query_and_log(SYS_REQ_AUDIO_ADD, &n, sizeof n);
}

void on_del_audio_files(const char *text)
{
    CgiJsonRequest req(text);
    int32_t mask = 0;
    // Ten files: a mask naming none of them is no request.
    if (!req.obj || cgi_json_whole_int(req.obj, "idMask", &mask) != 1 || (mask & 0x3ff) == 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    query_and_log(SYS_REQ_AUDIO_DELETE, &mask, sizeof mask);
}

void on_set_audio_name(const char *text)
{
    CgiJsonRequest req(text);
    AlarmAudioFile f;
    memset(&f, 0, sizeof f);
    if (!audio_id(req.obj, &f.id))
        return;
    char encoded[kEncodedMax + 1];
    if (!encode_name(text_member(req.obj, "name"), encoded)) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    f.enable = 1;
    copy_text(f.name, encoded);
    query_and_log(SYS_REQ_AUDIO_RENAME, &f, sizeof f);
}

void on_set_audio_file(const char *text)
{
    CgiJsonRequest req(text);
    int32_t id = 0;
    if (!audio_id(req.obj, &id))
        return;
    cgi_query(on_system_ipc_callback, SYS_REQ_AUDIO_ACT, &id, sizeof id, CGI_JSON);
}
