// Customisation package ("/oem"): an encrypted, Base64-coded ZIP archive
// whose files replace the branding files in /mnt/nand2.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "nvr_root.h"
#include "system/sys_codec.h"
#include "system/sysinfo.h"
#include "outside/qxdb.h"
#include "web_utils/cgi_log.h"
#include "web_utils/file_utils.h"
#include "web_utils/response.h"
#include "web_utils/safe_file.h"
#include "web_utils/zip_unpack.h"

namespace {

constexpr char kOemDir[] = "/mnt/nand2";
constexpr char kOemMarker[] = "/mnt/nand2/oem_upload";
constexpr size_t kKeyLen = 32;

void answer_error()
{
    cgi_writeback_webserver(CGI_TEXT, "ERROR");
}

// The decrypted package: Base64, then the package cipher. Empty on failure.
std::string open_package(const char *upload, const char *key)
{
    int size = 0;
    char *data = qx_get_file_data(upload, &size);
    if (!data)
        return std::string();
    std::string plain;
    const int room = size / 4 * 3 + 3;
    unsigned char *coded = static_cast<unsigned char *>(malloc(static_cast<size_t>(room)));
    unsigned char *out = static_cast<unsigned char *>(malloc(static_cast<size_t>(room)));
    int n = coded && out ? qx_base64_decode(data, size, coded, room) : -1;
    int m = n > 0 ? aesDecryWeb(coded, key, out, n) : -1;
    if (m > 0)
        plain.assign(reinterpret_cast<char *>(out), static_cast<size_t>(m));
    free(out);
    free(coded);
    free(data);
    return plain;
}

// The caps of an unpacked package: members, and bytes (a setting, well
// below the free space of the branding partition).
constexpr uint32_t kMaxMembers = 1024;
constexpr char kMaxBytesParam[] = "oem_unpack_max_bytes";
constexpr int32_t kDefaultMaxBytes = 32 << 20;

ZipLimits package_limits()
{
    int32_t max = get_param_int(CONFIG_DB_PATH, kMaxBytesParam, kDefaultMaxBytes);
    if (max <= 0)
        max = kDefaultMaxBytes;
    return ZipLimits{kMaxMembers, static_cast<uint64_t>(max)};
}

} // namespace

void on_set_oem_package(const char *text)
{
    if (!text || !*text) {
        answer_error();
        return;
    }
    // "<upload> & <query>".
    const char *sep = strstr(text, " & ");
    size_t path_len = sep ? static_cast<size_t>(sep - text) : strlen(text);
    char path[64];
    snprintf(path, sizeof path, "%.*s", static_cast<int>(path_len < sizeof path ? path_len : sizeof path - 1), text);
    const char *aes = strstr(sep ? sep : text, "aes=");
    char key[kKeyLen + 1] = "";
    if (aes) {
        size_t n = strcspn(aes + 4, "&");
        snprintf(key, sizeof key, "%.*s", static_cast<int>(n < kKeyLen ? n : kKeyLen), aes + 4);
    }
    // Only this request's upload (directly in /tmp) is a package.
    if (strlen(key) < kKeyLen || !safe_tmp_name(path) || !safe_is_upload(path)) {
        answer_error();
        return;
    }
    std::string zip = open_package(path, key);
    if (zip.empty()) {
        answer_error();
        return;
    }
    safe_remove_upload(path);
    // The archive is read in memory with the zip library (no work file in
    // /tmp), every member checked, and unpacked only as a whole.
    ZipResult unpacked = zip_unpack(zip.data(), zip.size(), kOemDir, package_limits());
    bool ok = unpacked == ZIP_UNPACKED && safe_touch(kOemMarker, 0644) == 0;
    if (unpacked != ZIP_UNPACKED)
        CGI_LOG("oem package refused (%d)", static_cast<int>(unpacked));
    if (!ok) {
        answer_error();
        return;
    }
    cgi_writeback_webserver(CGI_TEXT, "OK");
}
