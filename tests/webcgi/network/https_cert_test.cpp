// HTTPS certificates "/7080" to "/7087" and "/7089", and qxprofile's check
// of an uploaded certificate.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "netsvc_fixture.h"

using namespace nvrtest;
using namespace nettest;

namespace {

// kCert is the certificate that /7081, /7086 and /7085 check or remove and that /7084 installs,
// kSaved is where /7084 moves a certificate that was already there, and kRequest is the pending
// signing request that /7082 serves and /7089 looks for.
constexpr char kCert[] = "/mnt/nand/ssl/ssl_cert.pem";
constexpr char kSaved[] = "/mnt/nand/ssl/ssl_cert_save.pem";
constexpr char kRequest[] = "/mnt/nand/ssl/tmp/ssl_cert.csr";

// A self-signed certificate and its key, as PEM texts.
struct Pem {
    // An empty cert means make_pem failed, and CertTest::SetUp stops the test on that.
    std::string cert;
    std::string key;
};

// The browser's upload of a file: the intake saves it as "/tmp/<name>".
CgiRequest upload_of(const std::string &name, const Bytes &data, const std::string &query = "")
{
    // The boundary must match the one named in content_type. The query is carried into the /7084
    // request, and the name becomes the part's filename, so a name "x.pem" is expected to land at
    // "/tmp/x.pem".
    const std::string boundary = "cert-xyz";
    CgiRequest r = nvrtest::get("/7084", query);
    r.method = "POST";
    r.content_type = "multipart/form-data; boundary=" + boundary;
    // The layout is the opening delimiter, the part headers, a blank line, the data as raw bytes,
    // then CRLF and the closing delimiter "--cert-xyz--".
    r.body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
             "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + data + "\r\n--" + boundary + "--\r\n";
    return r;
}

// Makes a new P-256 key and a certificate signed with it. If either the key or the certificate
// cannot be made, both fields come back empty.
Pem make_pem()
{
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *x = X509_new();
    Pem out;
    if (!key || !x)
        return out;
    // X.509 versions count from zero, so the value 2 makes a version 3 certificate.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 7);
    // The certificate is valid from now until 86400 seconds (one day) later, long enough for any
    // test run.
    X509_gmtime_adj(X509_getm_notBefore(x), 0);
    X509_gmtime_adj(X509_getm_notAfter(x), 86400);
    X509_set_pubkey(x, key);
    X509_NAME *name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("nvr.example"),
                               -1, -1, 0);
    // The subject name is reused as the issuer, and X509_sign signs with the certificate's own
    // key, which makes it self-signed.
    X509_set_issuer_name(x, name);
    X509_sign(x, key, EVP_sha256());
    // The lambda writes into a memory BIO, then copies the buffer that BIO_get_mem_data points
    // into a string before BIO_free releases it.
    auto text = [](auto write) {
        BIO *b = BIO_new(BIO_s_mem());
        write(b);
        char *p = nullptr;
        long n = BIO_get_mem_data(b, &p);
        std::string s(p, static_cast<size_t>(n));
        BIO_free(b);
        return s;
    };
    out.cert = text([&](BIO *b) { PEM_write_bio_X509(b, x); });
    // No cipher and no password are given, so the key is written as a plain, unencrypted PEM
    // block.
    out.key = text([&](BIO *b) { PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr); });
    X509_free(x);
    EVP_PKEY_free(key);
    return out;
}

// The record is zeroed first, so whole-record byte comparisons through bytes_of see no leftover
// bytes. The province is always "Kent".
SslParamsRecord ssl_params(const char *country, const char *cn, const char *email, const char *dates)
{
    SslParamsRecord s;
    memset(&s, 0, sizeof s);
    // Because strnlen is capped at the field's size, a text that long is copied without any
    // terminator inside the field.
    memcpy(s.country, country, strnlen(country, sizeof s.country)); // may fill the field
    copy_text(s.common_name, cn);
    copy_text(s.email, email);
    copy_text(s.dates, dates);
    copy_text(s.province, "Kent");
    return s;
}

class CertTest : public NetsvcTest {
protected:
    Pem pem_;
    // Each test gets the ssl/tmp directory, so kRequest can be written there, and a newly made
    // certificate and key.
    void SetUp() override
    {
        NetsvcTest::SetUp();
        root.mkdirs("/mnt/nand/ssl/tmp");
        pem_ = make_pem();
        ASSERT_FALSE(pem_.cert.empty());
    }
    // Nothing in the root named "pwned": no request text reached a shell.
    bool pwned() const
    {
        // The injection names used in the install tests all try to create a file named "pwned".
        // Any recorded file whose path contains that word counts.
        for (const std::string &f : trace().files)
            if (f.find("pwned") != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(CertTest, CreateSendsTheRecordAfterPreparingTheSigningDirectory)
{
    root.write_file("/mnt/nand/ssl/demoCA/stale", "old run");
    const std::string body = R"({"InstallType":0,"Country":"GBR","CommonName":"nvr.example","Validity":365,)"
                             R"("Password":"p4ss","Province":"Kent","Region":"Dover","Organization":"Acme",)"
                             R"("Company":"Acme Ltd","Email":"a@b.example","startTime":"2025-01-01",)"
                             R"("endTime":"2026-01-01 00:00:00"})";
    // These are the bytes that every create case must send, at fixed offsets of an 892-byte
    // record. The request's country "GBR" is expected there as "GB", so the country is cut short.
    const Bytes common = Buf(892)
                             .text(4, "GB")
                             .text(7, "nvr.example")
                             .text(76, "p4ss")
                             .text(92, "Kent")
                             .text(156, "Dover")
                             .text(220, "Acme")
                             .text(284, "Acme Ltd")
                             .text(348, "a@b.example")
                             .b;
    // Each case's payload is OR-ed into common. With "self-signed", validity 365 goes at offset
    // 72, and the end time of 19 characters arrives cut to 15 ("2026-01-01 00:0"). The second case
    // swaps the first 17 characters, `{"InstallType":0,`, for InstallType 1. It then expects 1 at
    // offset 0 and no validity or dates, although the body still has them.
    struct Case {
        const char *name;
        std::string body;
        Bytes reply; // "-" for none
        Bytes payload;
        const char *answer;
    } cases[] = {
        {"self-signed", body, le32(0), Buf(892).i32(72, 365).text(860, "2025-01-01").text(876, "2026-01-01 00:0").b,
         "OK"},
        {"request: no validity, no dates", R"({"InstallType":1,)" + body.substr(17), "", Buf(892).i32(0, 1).b, "OK"},
        {"no reply", body, "-", Buf(892).i32(72, 365).text(860, "2025-01-01").text(876, "2026-01-01 00:0").b,
         "CGI ERROR"},
    };
    // A reply of "-" gives the daemon a handler with no answer, which must end in "CGI ERROR" even
    // though the request was still sent.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply == "-")
            daemon.on(3316, {});
        else
            daemon.reply(3316, c.reply); // any reply, even an empty one, is the go-ahead
        CgiResult r = post("/7080", c.body);
        EXPECT_EQ(r.out, text_answer(c.answer));
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3316}));
        Bytes want = common;
        // The merge works because common and the payloads set different bytes on a zero
        // background, and both are 892 bytes long.
        for (size_t i = 0; i < want.size(); i++)
            want[i] |= c.payload[i];
        EXPECT_EQ(hex(r.requests[0].payload), hex(want));
        // Every case, including the one with no reply, must have wiped the old demoCA contents and
        // written serial "01\n", an empty index.txt and a newcerts directory.
        EXPECT_FALSE(root.exists("/mnt/nand/ssl/demoCA/stale"));
        EXPECT_EQ(root.read_file("/mnt/nand/ssl/demoCA/serial"), "01\n");
        EXPECT_EQ(root.read_file("/mnt/nand/ssl/demoCA/index.txt"), "");
        EXPECT_TRUE(root.exists("/mnt/nand/ssl/demoCA/newcerts"));
        // The stale file is put back so that the next case proves the wipe again.
        root.write_file("/mnt/nand/ssl/demoCA/stale", "old run");
    }
    // An empty body, a body that is not JSON, and a JSON array all get no output at all. They send
    // no request and leave demoCA as it was.
    for (const char *bad : {"", "x", "[1]"}) {
        CgiResult r = post("/7080", bad);
        EXPECT_EQ(r.out, "") << bad;
        EXPECT_TRUE(r.requests.empty()) << bad;
        EXPECT_TRUE(root.exists("/mnt/nand/ssl/demoCA/stale")) << bad;
    }
}

// A recorder that never had certificates has no certificate directory: the
// first request makes it. Where it cannot be made the daemon is not asked.
TEST_F(CertTest, CreateMakesTheCertificateDirectoryOrRefuses)
{
    const std::string body = R"({"InstallType":1,"Country":"GB","CommonName":"nvr.example"})";
    struct Case {
        const char *name;
        const char *blocker; // a plain file where a directory must go, or ""
        const char *answer;
    } cases[] = {
        {"no certificate directory", "", "OK"},
        {"a file in place of the directory", "/mnt/nand/ssl", "CGI ERROR"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The whole ssl tree is removed, so each case starts without a certificate directory.
        ASSERT_EQ(system(("rm -rf '" + root.path("/mnt/nand/ssl") + "'").c_str()), 0);
        // A plain file at /mnt/nand/ssl itself means nothing can be made there. The expectation is
        // "CGI ERROR", no request, and the file untouched.
        if (c.blocker[0])
            root.write_file(c.blocker, "not a directory");
        daemon.reply(3316, le32(0));
        CgiResult r = post("/7080", body);
        EXPECT_EQ(r.out, text_answer(c.answer));
        if (std::string(c.answer) == "OK") {
            EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3316}));
            EXPECT_TRUE(root.exists("/mnt/nand/ssl/demoCA/newcerts"));
            EXPECT_EQ(root.read_file("/mnt/nand/ssl/demoCA/serial"), "01\n");
        } else {
            EXPECT_TRUE(r.requests.empty());
            EXPECT_EQ(root.read_file(c.blocker), "not a directory");
        }
    }
}

// The private key lives in the certificate directory: after a create it is
// the owner's alone (it used to be opened to every user of the recorder),
// only the certificate stays readable, and a link inside is not followed.
TEST_F(CertTest, CreateLeavesTheCertificateFilesToTheirOwner)
{
    root.write_file("/mnt/nand/ssl/ssl_cert.pem", "cert");
    root.write_file("/mnt/nand/ssl/ssl_key.pem", "key");
    root.write_file("/mnt/nand/ssl/tmp/ssl_cert.csr", "csr");
    root.write_file("/outside/file", "x");
    ASSERT_EQ(chmod(root.path("/outside/file").c_str(), 0640), 0);
    // The link points at a file outside the certificate directory with mode 0640. The mode of that
    // target must stay 0640, so the mode changes must not follow the link.
    ASSERT_EQ(symlink(root.path("/outside/file").c_str(), root.path("/mnt/nand/ssl/link").c_str()), 0);
    daemon.reply(3316, le32(0));
    CgiResult r = post("/7080", R"({"InstallType": 1, "Country": "DE", "CommonName": "nvr"})");
    EXPECT_EQ(r.out, text_answer("OK"));
    // lstat looks at a link itself rather than its target. A missing path gives 01, a mode that no
    // expectation uses, so a missing path fails the check.
    auto mode = [&](const char *p) {
        struct stat st;
        return lstat(root.path(p).c_str(), &st) == 0 ? st.st_mode & 07777 : 01;
    };
    // Only the certificate stays readable by others (0644). The directories must be 0700, and the
    // key, the request and the serial 0600.
    const struct {
        const char *path;
        unsigned mode;
    } want[] = {
        {"/mnt/nand/ssl", 0700},
        {"/mnt/nand/ssl/ssl_cert.pem", 0644},
        {"/mnt/nand/ssl/ssl_key.pem", 0600},
        {"/mnt/nand/ssl/tmp", 0700},
        {"/mnt/nand/ssl/tmp/ssl_cert.csr", 0600},
        {"/mnt/nand/ssl/demoCA", 0700},
        {"/mnt/nand/ssl/demoCA/newcerts", 0700},
        {"/mnt/nand/ssl/demoCA/serial", 0600},
        {"/outside/file", 0640},
    };
    for (const auto &w : want)
        EXPECT_EQ(mode(w.path), w.mode) << w.path;
}

TEST_F(CertTest, CertificateAndRequestDetails)
{
    // The certificate details are stored at index 0 and the request details at index 2. The
    // request's dates are never shown.
    SslParamsRecord cert = ssl_params("GBR", "nvr.example", "a@b.example", "2025-01-01 - 2026-01-01");
    SslParamsRecord req = ssl_params("DE", "req.example", "r@b.example", "unused");
    ASSERT_EQ(write_ssl_params(CONFIG_DB_PATH, &cert, 0), 0);
    ASSERT_EQ(write_ssl_params(CONFIG_DB_PATH, &req, 2), 0);
    set_param_int(CONFIG_DB_PATH, "httpsenable", 1);

    // /7089 answers NOFILE until kRequest exists, and then it shows the country, common name and
    // email of record 2.
    EXPECT_EQ(get("/7089").out, json_answer("{ \"checkfile\": \"NOFILE\" }"));
    root.write_file(kRequest, "csr");
    EXPECT_EQ(get("/7089").out, json_answer("{ \"checkfile\": \"OK\", \"country_req\": \"DE\", "
                                            "\"common_name_req\": \"req.example\", \"email_req\": \"r@b.example\" }"));

    // Once kCert is present, /7081 shows httpsenable as enable, together with the fields of record
    // 0.
    root.write_file(kCert, pem_.cert);
    EXPECT_EQ(get("/7081").out,
              json_answer("{ \"enable\": 1, \"checkfile\": \"OK\", \"country\": \"GBR\", \"common_name\": "
                          "\"nvr.example\", \"email\": \"a@b.example\", \"dates\": \"2025-01-01 - 2026-01-01\" }"));
    EXPECT_EQ(get("/7087").out, json_answer("{ \"enable\": 1 }"));

    // The certificate went away: HTTPS is switched off.
    unlink(root.path(kCert).c_str());
    // With the certificate gone, /7081 writes httpsenable 0 to the store itself, without any
    // daemon request, and /7087 then reads 0.
    CgiResult r = get("/7081");
    EXPECT_EQ(r.out, json_answer("{ \"enable\": 0, \"checkfile\": \"NOFILE\" }"));
    EXPECT_TRUE(r.requests.empty());
    EXPECT_EQ(get_param_int(CONFIG_DB_PATH, "httpsenable", -1), 0);
    EXPECT_EQ(get("/7087").out, json_answer("{ \"enable\": 0 }"));

    // With the store broken, /7081 answers with the JSON error text.
    break_store();
    EXPECT_EQ(get("/7081").out, kJsonError);
}

TEST_F(CertTest, RequestDownloadAndDelete)
{
    EXPECT_EQ(get("/7082").out, text_answer("NotFile"));
    // A directory at the request's path counts as no file.
    root.mkdirs(kRequest); // a directory is no file to serve
    EXPECT_EQ(get("/7082").out, text_answer("NotFile"));
    rmdir(root.path(kRequest).c_str());

    Bytes data;
    // Because 7 is odd, i*7 taken modulo 256 runs through every byte value, zero, CR and LF
    // included; for example, i=37 gives 259, which becomes byte 3. The download must therefore
    // pass the bytes through unchanged.
    for (int i = 0; i < 10000; i++)
        data += static_cast<char>(i * 7);
    root.write_file(kRequest, data);
    // The answer is two header lines, a blank line and then the file itself. Serving the file
    // leaves it in place.
    CgiResult r = get("/7082");
    EXPECT_EQ(r.out, "Content-Type:application/octet-stream\r\n"
                     "Content-Disposition: attachment; filename= ssl_cert.csr\r\n\r\n" +
                         data);
    EXPECT_TRUE(root.exists(kRequest));

    // /7083 sends request 3317 with an empty payload and answers OK.
    r = get("/7083");
    EXPECT_EQ(r.out, text_answer("OK"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3317}));
    EXPECT_EQ(r.requests[0].payload, "");
}

TEST_F(CertTest, InstallMovesACheckedCertificateInPlace)
{
    // The reply field is what the daemon answers to 3318. le32(1) gives "OK", le32(0) gives
    // "Error", and the single byte "\x01", shorter than a four-byte value, gives "CGI ERROR".
    struct Case {
        const char *name;
        const char *query;
        const char *upload;    // where the intake saves it
        bool had_cert;
        Bytes reply;           // of 3318
        const char *answer;
    } cases[] = {
        {"installed", "", "/tmp/my-cert_1.pem", true, le32(1), "OK"},
        // Names as users give them, each one word of the command lines.
        {"name with a blank", "", "/tmp/my cert.pem", true, le32(1), "OK"},
        {"name with shell characters", "", "/tmp/a'$(touch pwned)`x`;b&c.pem", true, le32(1), "OK"},
        {"name in another script", "", "/tmp/\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87.pem", false, le32(1), "OK"},
        {"first certificate", "", "/tmp/cert.pem", false, le32(1), "OK"},
        {"with a parameter", "param:abc", "/tmp/cert.pem", true, le32(1), "OK"},
        {"daemon refuses", "", "/tmp/cert.pem", true, le32(0), "Error"},
        {"no reply", "", "/tmp/cert.pem", true, "\x01", "CGI ERROR"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        unlink(root.path(kCert).c_str());
        unlink(root.path(kSaved).c_str());
        if (c.had_cert)
            root.write_file(kCert, "OLD CERT");
        daemon.reply(3318, c.reply);
        // The stores are taken as a snapshot, so that the end of each case can show that the
        // profile check wrote no settings.
        auto stores = trace().stores;
        // substr(5) strips "/tmp/", so the filename sent makes the upload land at c.upload. The
        // content is the certificate followed by its key.
        CgiResult r = run(upload_of(std::string(c.upload).substr(5), pem_.cert + pem_.key, c.query));
        EXPECT_EQ(r.out, text_answer(c.answer));
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3318}));
        EXPECT_EQ(r.requests[0].payload, "");
        // Even when the daemon refuses or gives no reply, the file is already in place with mode
        // 0644 and 3318 was sent.
        EXPECT_EQ(root.read_file(kCert), pem_.cert + pem_.key);
        struct stat st;
        EXPECT_EQ(lstat(root.path(kCert).c_str(), &st) == 0 ? st.st_mode & 0777 : 0u, 0644u);
        // The old certificate is moved to kSaved only when one existed, and the upload never stays
        // in /tmp.
        EXPECT_EQ(root.exists(kSaved), c.had_cert);
        if (c.had_cert)
            EXPECT_EQ(root.read_file(kSaved), "OLD CERT");
        EXPECT_FALSE(root.exists(c.upload));
        // The profile tool only checked the file: the settings are as they were.
        EXPECT_EQ(trace().stores, stores);
    }
    // This is checked once after all cases, which covers the name with "$(touch pwned)" and
    // backquotes.
    EXPECT_FALSE(pwned());
}

// What the certificate page sends: the file as a multipart upload, its name
// as the user's system gives it.
TEST_F(CertTest, InstallTakesTheBrowsersUpload)
{
    // One name is a Windows path with backslashes and a blank, and the other ends in ".crt". Both
    // must install, and /tmp must be empty afterwards.
    for (const char *name : {"C:\\certs\\my cert.pem", "server.crt"}) {
        SCOPED_TRACE(name);
        root.write_file(kCert, "OLD CERT");
        daemon.reply(3318, le32(1));
        const std::string boundary = "cert-xyz";
        CgiRequest req = nvrtest::get("/7084");
        req.method = "POST";
        req.content_type = "multipart/form-data; boundary=" + boundary;
        // This part carries the certificate without its key and uses the content type the page
        // sends, unlike upload_of.
        req.body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
                   "\"\r\nContent-Type: application/x-x509-ca-cert\r\n\r\n" + pem_.cert + "\r\n--" + boundary +
                   "--\r\n";
        CgiResult r = run(req);
        EXPECT_EQ(r.out, text_answer("OK"));
        EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3318}));
        EXPECT_EQ(root.read_file(kCert), pem_.cert);
        EXPECT_EQ(root.read_file(kSaved), "OLD CERT");
        EXPECT_EQ(root.list("/tmp"), std::vector<std::string>{});
    }
}

TEST_F(CertTest, InstallRefusesOtherFilesAndPaths)
{
    // These are real certificates outside /tmp and in a subdirectory of it, so refusing them shows
    // a check on the path, not only on the content.
    root.mkdirs("/etc");
    root.mkdirs("/tmp/sub");
    root.write_file("/etc/cert.pem", pem_.cert);
    root.write_file("/tmp/sub/c.pem", pem_.cert);
    root.write_file("/mnt/nand/ssl/ssl_cert.pem", "OLD CERT");
    // Each text is posted as a plain body rather than an upload. The texts are relative paths,
    // paths outside /tmp or through "..", a subdirectory, /tmp itself, and names with shell syntax
    // that name no file.
    const char *texts[] = {
        "",
        "cert.pem",
        "tmp/cert.pem",
        "/etc/cert.pem",
        "/tmp/../etc/cert.pem",
        "/tmp/sub/c.pem",
        "/tmp/",
        "/tmp/.",
        "/tmp/..",
        // Names that are no upload (nothing of that name in /tmp).
        "/tmp/a b.pem",
        "/tmp/a;touch pwned",
        "/tmp/$(touch pwned)",
        "/tmp/`touch pwned`",
        "/tmp/x'; touch pwned; '",
        "/tmp/a|touch pwned",
        "/tmp/a\ntouch pwned",
    };
    for (const char *text : texts) {
        // no_trace compares this snapshot with the request's result, so a refusal must leave
        // nothing behind.
        Trace before = trace();
        CgiResult r = post("/7084", text);
        EXPECT_EQ(r.out, text_answer("Error")) << text;
        EXPECT_TRUE(no_trace(before, r)) << text;
        EXPECT_FALSE(pwned()) << text;
    }
    EXPECT_EQ(root.read_file(kCert), "OLD CERT");
    EXPECT_EQ(root.read_file("/etc/cert.pem"), pem_.cert);
}

TEST_F(CertTest, InstallRefusesWhatIsNoCertificate)
{
    // In every case there is no request, no kSaved, no change to the stores and no kept upload, so
    // the content is checked before anything is moved.
    root.write_file(kCert, "OLD CERT");
    struct Case {
        const char *name;
        Bytes content;
        bool tool_fails;
    } cases[] = {
        {"text", "hello", false},
        {"a key alone", pem_.key, false},
        {"a configuration export", "QXPROFIL" + Bytes(64, '\0'), false},
        {"refused by the profile tool", pem_.cert, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // qxprofile is made to exit 1 even for a valid certificate, so the CGI must heed the
        // tool's exit status. This is the last case, so the changed tool affects no other case.
        if (c.tool_fails)
            stand_in("qxprofile", "exit 1\n");
        auto stores = trace().stores;
        CgiResult r = run(upload_of("upload.pem", c.content));
        EXPECT_EQ(r.out, text_answer("Error"));
        EXPECT_TRUE(r.requests.empty());
        EXPECT_EQ(root.read_file(kCert), "OLD CERT");
        EXPECT_FALSE(root.exists(kSaved));
        EXPECT_FALSE(root.exists("/tmp/upload.pem")); // not kept
        EXPECT_EQ(trace().stores, stores);
    }
}

// Only this request's upload is installed or removed: a file of /tmp that
// the text merely names (another upload, a marker, a link planted there)
// is neither taken nor removed.
TEST_F(CertTest, InstallTakesOnlyItsOwnUpload)
{
    // None of these /tmp files was uploaded by the request. That includes a link to a valid
    // certificate in /etc, so none may be installed or removed.
    root.write_file(kCert, "OLD CERT");
    root.mkdirs("/etc");
    root.write_file("/etc/cert.pem", pem_.cert);
    root.write_file("/tmp/other.pem", pem_.cert);
    root.write_file("/tmp/qxcore", "up");
    ASSERT_EQ(symlink(root.path("/etc/cert.pem").c_str(), root.path("/tmp/link.pem").c_str()), 0);
    // Each path is posted in turn, and each must be refused with "Error".
    expect_refused("/7084", {"/tmp/other.pem", "/tmp/qxcore", "/tmp/link.pem"}, text_answer("Error"));
    EXPECT_EQ(root.read_file(kCert), "OLD CERT");
    EXPECT_EQ(root.read_file("/tmp/other.pem"), pem_.cert);
    EXPECT_EQ(root.read_file("/tmp/qxcore"), "up");
    EXPECT_EQ(root.read_file("/etc/cert.pem"), pem_.cert);
}

// This runs the real QXPROFILE_BIN with "-i" on a file, and stderr is discarded. A key placed
// before the certificate still passes. The damaged case keeps the first 100 characters of the PEM
// text and then adds an end line.
TEST_F(CertTest, ProfileToolChecksCertificates)
{
    struct Case {
        const char *name;
        Bytes content;
        int status;
    } cases[] = {
        {"certificate", pem_.cert, 0},
        {"certificate after its key", pem_.key + pem_.cert, 0},
        {"key alone", pem_.key, 1},
        {"damaged certificate", pem_.cert.substr(0, 100) + "\n-----END CERTIFICATE-----\n", 1},
    };
    for (const Case &c : cases) {
        root.write_file("/tmp/check.pem", c.content);
        int rc = std::system((std::string(QXPROFILE_BIN) + " -i /tmp/check.pem 2>/dev/null").c_str());
        // This is asserted so that a crash or a signal is not read as an exit status.
        ASSERT_TRUE(WIFEXITED(rc)) << c.name;
        EXPECT_EQ(WEXITSTATUS(rc), c.status) << c.name;
    }
}

TEST_F(CertTest, DeleteClearsTheCertificate)
{
    SslParamsRecord cert = ssl_params("GBR", "nvr.example", "a@b.example", "2025-01-01 - 2026-01-01");
    ASSERT_EQ(write_ssl_params(CONFIG_DB_PATH, &cert, 0), 0);
    set_param_int(CONFIG_DB_PATH, "httpsenable", 1);
    root.write_file(kCert, pem_.cert);
    root.write_file("/mnt/nand/ssl/ssl_cert.csr", "csr");
    root.write_file(kRequest, "pending csr");

    CgiResult r = get("/7085");
    EXPECT_EQ(r.out, text_answer("OK"));
    // 3320 is sent with an empty payload, then 3322 with 0, the same payload that switching HTTPS
    // off sends in SwitchHttps.
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3320, 3322}));
    EXPECT_EQ(r.requests[0].payload, "");
    EXPECT_EQ(r.requests[1].payload, le32(0));
    EXPECT_FALSE(root.exists(kCert));
    EXPECT_FALSE(root.exists("/mnt/nand/ssl/ssl_cert.csr"));
    // The copy of the request in ssl/ is removed, but the one in ssl/tmp is kept.
    EXPECT_TRUE(root.exists(kRequest));
    EXPECT_EQ(get_param_int(CONFIG_DB_PATH, "httpsenable", -1), 0);
    SslParamsRecord s;
    ASSERT_EQ(read_ssl_params(CONFIG_DB_PATH, &s, 0), 0);
    // Only country, common name, email and dates become a single blank, and the province stays
    // "Kent".
    EXPECT_EQ(bytes_of(s), bytes_of(ssl_params(" ", " ", " ", " ")));
}

// With the store broken, the answer is the error text, and the certificate file and the daemon are
// left alone.
TEST_F(CertTest, DeleteWithABrokenStoreKeepsTheFiles)
{
    root.write_file(kCert, pem_.cert);
    break_store();
    CgiResult r = get("/7085");
    EXPECT_EQ(r.out, kTextError);
    EXPECT_TRUE(r.requests.empty());
    EXPECT_TRUE(root.exists(kCert));
}

TEST_F(CertTest, SwitchHttps)
{
    struct Case {
        const char *name;
        bool cert;
        const char *body;
        std::string answer;
        Bytes sent; // payload of 3322, "-" for none
        int32_t stored;
    } cases[] = {
        {"on without a certificate", false, "{\"httpsenable\": 1}", text_answer("NOFILE"), "-", 5},
        {"off without a certificate", false, "{\"httpsenable\": 0}", text_answer("OK"), le32(0), 0},
        {"on with a certificate", true, "{\"httpsenable\": \"1\"}", text_answer("OK"), le32(1), 1},
        // Other member types read as json-c converts them.
        {"true with a certificate", true, "{\"httpsenable\": true}", text_answer("OK"), le32(1), 1},
        {"true without a certificate", false, "{\"httpsenable\": true}", text_answer("NOFILE"), "-", 5},
        {"false", true, "{\"httpsenable\": false}", text_answer("OK"), le32(0), 0},
        {"a fraction", true, "{\"httpsenable\": 1.5}", text_answer("OK"), le32(1), 1},
        {"a word", true, "{\"httpsenable\": \"on\"}", text_answer("OK"), le32(0), 0},
        {"not JSON", true, "httpsenable=1", "", "-", 5},
        {"no member", true, "{}", "", "-", 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case seeds httpsenable with 5, so a case that must not write shows 5 afterwards.
        set_param_int(CONFIG_DB_PATH, "httpsenable", 5);
        unlink(root.path(kCert).c_str());
        if (c.cert)
            root.write_file(kCert, pem_.cert);
        CgiResult r = post("/7086", c.body);
        EXPECT_EQ(r.out, c.answer);
        // Switching on without a certificate answers NOFILE and sends nothing. Values are read the
        // way json-c converts them to integers: "1" gives 1, true gives 1, 1.5 gives 1, and "on"
        // gives 0. A body that is not JSON, or that has no member, gets no answer.
        if (c.sent == "-") {
            EXPECT_TRUE(r.requests.empty());
        } else {
            ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3322}));
            EXPECT_EQ(r.requests[0].payload, c.sent);
        }
        EXPECT_EQ(get_param_int(CONFIG_DB_PATH, "httpsenable", -1), c.stored);
    }
}

} // namespace
