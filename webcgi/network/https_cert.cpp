// HTTPS certificates: create a certificate or request ("/7080"), show them
// ("/7081", "/7089"), download and delete the request ("/7082", "/7083"),
// install a signed certificate ("/7084"), delete the certificate ("/7085")
// and switch HTTPS ("/7086", "/7087").
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "network/network.h"
#include "nvr_root.h"
#include "outside/crypto_lib.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/request_env.h"
#include "web_utils/response.h"
#include "web_utils/safe_file.h"
#include "web_utils/set_route.h"
#include "web_utils/shell.h"

namespace {

constexpr char kSslDir[] = "/mnt/nand/ssl";
constexpr char kCertFile[] = "/mnt/nand/ssl/ssl_cert.pem";
constexpr char kCertName[] = "ssl_cert.pem";
constexpr char kSavedName[] = "ssl_cert_save.pem";
constexpr char kRequestFile[] = "/mnt/nand/ssl/tmp/ssl_cert.csr";
constexpr char kRequestName[] = "ssl_cert.csr";
// Uploads arrive in this directory and are installed only from there.
constexpr char kUploadDir[] = "/tmp/";
constexpr char kUploadSeparator[] = " & ";
constexpr char kHttpsParam[] = "httpsenable";

const JsonField kCreateFields[] = {
    JF_ANY_INT(SslCreateRecord, install_type, "InstallType"),
    JF_TEXT(SslCreateRecord, country, "Country"),
    JF_TEXT(SslCreateRecord, common_name, "CommonName"),
    JF_TEXT(SslCreateRecord, password, "Password"),
    JF_TEXT(SslCreateRecord, province, "Province"),
    JF_TEXT(SslCreateRecord, region, "Region"),
    JF_TEXT(SslCreateRecord, organization, "Organization"),
    JF_TEXT(SslCreateRecord, company, "Company"),
    JF_TEXT(SslCreateRecord, email, "Email"),
};

// Self-signed certificates (install type 0) only.
const JsonField kCreateValidity[] = {
    JF_ANY_INT(SslCreateRecord, validity, "Validity"),
    JF_TEXT(SslCreateRecord, start_time, "startTime"),
    JF_TEXT(SslCreateRecord, end_time, "endTime"),
};

const JsonField kCertFields[] = {
    JF_TEXT(SslParamsRecord, country, "country"),
    JF_TEXT(SslParamsRecord, common_name, "common_name"),
    JF_TEXT(SslParamsRecord, email, "email"),
    JF_TEXT(SslParamsRecord, dates, "dates"),
};

const JsonField kRequestFields[] = {
    JF_TEXT(SslParamsRecord, country, "country_req"),
    JF_TEXT(SslParamsRecord, common_name, "common_name_req"),
    JF_TEXT(SslParamsRecord, email, "email_req"),
};

bool file_exists(const char *device_path)
{
    struct stat st;
    return stat(nvr_path(device_path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The certificate directory as one shell word; "" when it does not fit.
std::string ssl_dir_word()
{
    char word[1100];
    return shell_word(nvr_path(kSslDir).c_str(), word, sizeof word) == 0 ? word : "";
}

// The directory and its parents, as "mkdir -p" would make them.
bool make_dirs(const std::string &dir)
{
    for (size_t at = 1; at <= dir.size(); at++) {
        if (at < dir.size() && dir[at] != '/')
            continue;
        std::string part = dir.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Fresh signing directory for the core daemon's certificate tools. False
// when it could not be made: the daemon would sign into nothing.
bool prepare_signing_dir()
{
    // A recorder whose flash was never given certificates has no
    // certificate directory yet.
    if (!make_dirs(nvr_path(kSslDir)))
        return false;
    std::string dir = ssl_dir_word();
    if (dir.empty())
        return false;
    const char *d = dir.c_str();
    web_systemf("rm -rf %s/demoCA", d);
    web_systemf("mkdir %s/demoCA", d);
    web_systemf("mkdir -p %s/demoCA/newcerts", d);
    web_systemf("touch %s/demoCA/index.txt", d);
    web_systemf("touch %s/demoCA/serial", d);
    web_systemf("echo 01 > %s/demoCA/serial", d);
    // The private key lives here: owner only, the certificate readable.
    static const char *const kPublic[] = {kCertName, nullptr};
    safe_private_tree(kSslDir, kPublic);
    struct stat st;
    return stat(nvr_path((std::string(kSslDir) + "/demoCA/newcerts").c_str()).c_str(), &st) == 0 &&
           S_ISDIR(st.st_mode);
}

// The uploaded file named by the request text: "/tmp/<name>", a file of the
// upload directory itself (no "/" in the name, not "." or ".."). The name
// is kept as the user gave it ("my cert.pem"); it reaches a command line
// only quoted. A " & " part the intake appends is not part of the path.
bool upload_path(const char *text, char *path, size_t size)
{
    if (!text)
        return false;
    size_t n = strlen(text);
    if (const char *sep = strstr(text, kUploadSeparator))
        n = static_cast<size_t>(sep - text);
    size_t dir = strlen(kUploadDir);
    if (n >= size || n <= dir || strncmp(text, kUploadDir, dir) != 0)
        return false;
    memcpy(path, text, n);
    path[n] = '\0';
    const char *name = path + dir;
    return strcmp(name, ".") != 0 && strcmp(name, "..") != 0 && !strchr(name, '/');
}

// The file is a plain file (no link leading elsewhere) holding a
// certificate OpenSSL can read (PEM).
bool is_certificate(const char *device_path)
{
    std::string file = nvr_path(device_path);
    struct stat st;
    if (lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const CryptoLib *c = crypto_lib();
    FILE *f = c ? fopen(file.c_str(), "rb") : nullptr;
    if (!f)
        return false;
    X509 *cert = c->PEM_read_X509(f, nullptr, nullptr, nullptr);
    fclose(f);
    c->X509_free(cert);
    return cert != nullptr;
}

// Checks the upload and moves it in place of the installed certificate,
// keeping the previous one beside it.
bool install_upload(const char *upload)
{
    char quoted[300];
    std::string dir = ssl_dir_word();
    if (dir.empty() || shell_quote(upload, quoted, sizeof quoted) != 0 || !is_certificate(upload) ||
        web_systemf("qxprofile -i %s", quoted) != 0)
        return false;
    // The first certificate has no predecessor to keep.
    web_systemf("cp %s/%s %s/%s", dir.c_str(), kCertName, dir.c_str(), kSavedName);
    if (shell_quote(nvr_path(upload).c_str(), quoted, sizeof quoted) != 0)
        return false;
    return web_systemf("mv %s %s/%s", quoted, dir.c_str(), kCertName) == 0;
}

template <size_t N>
void blank(char (&field)[N])
{
    memset(field, 0, N);
    field[0] = ' ';
}

// "enable" (when given), "checkfile", then the shown texts (when given).
void answer_https_state(const int32_t *enable, const char *checkfile, const JsonField *rows, int n,
                        const SslParamsRecord *ssl)
{
    json_object *out = json_object_new_object();
    if (enable)
        cgi_json_add_int(out, "enable", *enable);
    json_object_object_add(out, "checkfile", json_object_new_string(checkfile));
    if (rows)
        cgi_fields_answer(out, rows, n, ssl, sizeof *ssl);
    cgi_writeback_json(out);
}

} // namespace

void on_set_ssl_create(const char *req)
{
    CgiJsonRequest body(req);
    SslCreateRecord rec;
    if (cgi_fields_read(body.obj, kCreateFields, &rec) < 0)
        return;
    if (rec.install_type == 0)
        cgi_fields_apply(body.obj, kCreateValidity, &rec);
    if (!prepare_signing_dir()) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    cgi_query(on_network_ipc_callback, NET_REQ_SSL_CREATE, &rec, sizeof rec, CGI_TEXT);
}

// Whatever the reply holds, it says the daemon took the request.
void on_set_ssl_create_cb(int, const void *)
{
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

void on_get_ssl_info(const char *)
{
    if (!file_exists(kCertFile)) {
        // No certificate, so HTTPS cannot be on.
        if (set_param_int(CONFIG_DB_PATH, kHttpsParam, 0) != 0) {
            cgi_error_to_webserver(CGI_JSON);
            return;
        }
        const int32_t off = 0;
        answer_https_state(&off, "NOFILE", nullptr, 0, nullptr);
        return;
    }
    SslParamsRecord ssl;
    if (read_ssl_params(CONFIG_DB_PATH, &ssl, SSL_PARAMS_CERT) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    const int32_t enable = get_param_int(CONFIG_DB_PATH, kHttpsParam, 0);
    answer_https_state(&enable, "OK", JF_ROWS(kCertFields), &ssl);
}

void on_get_ssl_request_info(const char *)
{
    if (!file_exists(kRequestFile)) {
        answer_https_state(nullptr, "NOFILE", nullptr, 0, nullptr);
        return;
    }
    SslParamsRecord ssl;
    if (read_ssl_params(CONFIG_DB_PATH, &ssl, SSL_PARAMS_REQUEST) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    answer_https_state(nullptr, "OK", JF_ROWS(kRequestFields), &ssl);
}

void on_get_ssl_request_file(const char *)
{
    FILE *f = safe_fopen_regular(kRequestFile);
    if (!f) {
        cgi_writeback_webserver(CGI_TEXT, "NotFile");
        return;
    }
    cgi_attachment_file(kRequestName, f);
    fclose(f);
}

void on_set_ssl_request_delete(const char *)
{
    cgi_notify(NET_REQ_SSL_REQUEST_DELETE, nullptr, 0);
    cgi_writeback_webserver(CGI_TEXT, "OK");
}

void on_set_ssl_install(const char *req)
{
    char upload[128];
    // Anything but a plain upload of the upload directory is refused before
    // a command runs.
    if (!upload_path(req, upload, sizeof upload) || !safe_is_upload(upload)) {
        cgi_writeback_webserver(CGI_TEXT, "Error");
        return;
    }
    if (!install_upload(upload)) {
        // A refused upload is not kept: it would only fill the directory.
        safe_remove_upload(upload);
        cgi_writeback_webserver(CGI_TEXT, "Error");
        return;
    }
    // The upload was the owner's alone; the installed certificate is public.
    chmod(nvr_path(kCertFile).c_str(), 0644);
    cgi_query(on_network_ipc_callback, NET_REQ_SSL_INSTALL, nullptr, 0, CGI_TEXT);
}

void on_set_ssl_install_cb(int count, const void *payload)
{
    int32_t status = 0;
    if (cgi_reply_status(count, payload, &status))
        cgi_writeback_webserver(CGI_TEXT, status == 1 ? "OK" : "Error");
}

void on_set_ssl_delete(const char *)
{
    qxdb::Batch batch(CONFIG_DB_PATH);
    SslParamsRecord ssl;
    bool stored = batch.ok() && set_param_int(CONFIG_DB_PATH, kHttpsParam, 0) == 0 &&
                  read_ssl_params(CONFIG_DB_PATH, &ssl, SSL_PARAMS_CERT) == 0;
    if (stored) {
        // Whole fields cleared: nothing of the old certificate stays behind
        // the blank.
        blank(ssl.country);
        blank(ssl.common_name);
        blank(ssl.email);
        blank(ssl.dates);
        stored = write_ssl_params(CONFIG_DB_PATH, &ssl, SSL_PARAMS_CERT) == 0;
    }
    if (!cgi_stored(stored && batch.commit(), kSetAnswersText))
        return;
    unlink(nvr_path(kCertFile).c_str());
    unlink(nvr_path((std::string(kSslDir) + "/" + kRequestName).c_str()).c_str());
    cgi_notify(NET_REQ_SSL_DELETE, nullptr, 0);
    int32_t off = 0;
    cgi_notify(NET_REQ_HTTPS_SWITCH, &off, sizeof off);
    cgi_set_done(kSetAnswersText);
}

void on_set_https_enable(const char *req)
{
    CgiJsonRequest body(req);
    // An on/off member, read as json-c converts it (true is 1).
    int enable = 0;
    if (!body.obj || on_cgi_get_int_from_json(body.obj, kHttpsParam, &enable) != 0)
        return;
    if (enable != 0 && !file_exists(kCertFile)) {
        cgi_writeback_webserver(CGI_TEXT, "NOFILE");
        return;
    }
    if (!cgi_store_ok(set_param_int(CONFIG_DB_PATH, kHttpsParam, enable), kSetAnswersText))
        return;
    cgi_notify(NET_REQ_HTTPS_SWITCH, &enable, sizeof enable);
    cgi_set_done(kSetAnswersText);
}

void on_get_https_enable(const char *)
{
    cgi_writeback_int("enable", get_param_int(CONFIG_DB_PATH, kHttpsParam, 0));
}
