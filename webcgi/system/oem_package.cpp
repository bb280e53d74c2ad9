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
#include "web_utils/file_utils.h"
#include "web_utils/response.h"
#include "web_utils/shell.h"

namespace {

constexpr char kPackageZip[] = "/tmp/oem.zip";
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

// Unpacks the archive into the branding directory. Members that would land
// outside it (absolute names, "..", links) refuse the whole archive.
bool unpack(const char *zip)
{
    if (!zip_members_stay_inside(zip))
        return false;
    char zip_word[1100], dir_word[1100];
    std::string dir = nvr_path(kOemDir) + "/";
    if (shell_word(nvr_path(zip).c_str(), zip_word, sizeof zip_word) != 0 ||
        shell_word(dir.c_str(), dir_word, sizeof dir_word) != 0)
        return false;
    return web_systemf("unzip -o %s -d %s", zip_word, dir_word) == 0;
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
    // The upload is a file directly in /tmp; any other path is no package.
    struct stat st;
    if (strlen(key) < kKeyLen || !tmp_file_name(path) || lstat(nvr_path(path).c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode)) {
        answer_error();
        return;
    }
    std::string zip = open_package(path, key);
    if (zip.empty() || qx_wirte_file_data(kPackageZip, zip.data(), static_cast<int>(zip.size())) != 0) {
        answer_error();
        return;
    }
    unlink(nvr_path(path).c_str());
    bool ok = unpack(kPackageZip);
    unlink(nvr_path(kPackageZip).c_str());
    if (ok) {
        int fd = open(nvr_path(kOemMarker).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ok = fd >= 0;
        if (fd >= 0)
            close(fd);
    }
    if (!ok) {
        answer_error();
        return;
    }
    cgi_writeback_webserver(CGI_TEXT, "OK");
}
