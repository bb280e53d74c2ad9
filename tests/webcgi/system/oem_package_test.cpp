// Customisation package ("/oem"): a ZIP archive made by Python's zipfile,
// encrypted with OpenSSL and Base64-coded as the packaging tool does.
#include "sysinfo_fixture.h"

#include <openssl/evp.h>

using namespace nvrtest;
using namespace sysinfotest;

namespace {

const std::string kKey = "0123456789abcdefghijklmnopqrstuv";   // 32 characters

// Members of a test archive: name, data, and whether it is a symbolic link.
struct Member {
    std::string name;
    std::string data;
    bool link = false;
};

class OemTest : public SysinfoTest {
protected:
    // A ZIP archive written by Python's zipfile.
    Bytes zip_of(const std::vector<Member> &members)
    {
        std::string script =
            "import sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
            "args = sys.argv[2:]\n"
            "for i in range(0, len(args), 3):\n"
            "    info = zipfile.ZipInfo(args[i])\n"
            "    if args[i + 2] == '1':\n"
            "        info.create_system = 3\n"
            "        info.external_attr = 0o120777 << 16\n"
            "    z.writestr(info, bytes.fromhex(args[i + 1]))\n"
            "z.close()\n";
        root.write_file("/work/mkzip.py", script);
        std::string cmd = std::string(SYSINFO_TEST_PYTHON) + " " + root.path("/work/mkzip.py") + " " +
                          root.path("/work/pkg.zip");
        for (const Member &m : members)
            cmd += " '" + m.name + "' '" + hex(m.data) + "' " + (m.link ? "1" : "0");
        EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
        return root.read_file("/work/pkg.zip");
    }

    // AES-256-CBC with the key text as the key, the IV in front, Base64
    // in lines of 64 characters.
    static Bytes package_of(const Bytes &plain, const std::string &key = kKey)
    {
        unsigned char iv[16];
        for (int i = 0; i < 16; i++)
            iv[i] = static_cast<unsigned char>(0xa0 + i);
        std::string cipher(plain.size() + 32, '\0');
        int n = 0, tail = 0;
        EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char *>(key.data()), iv);
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(&cipher[0]), &n,
                          reinterpret_cast<const unsigned char *>(plain.data()), static_cast<int>(plain.size()));
        EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(&cipher[n]), &tail);
        EVP_CIPHER_CTX_free(ctx);
        cipher.resize(static_cast<size_t>(n + tail));
        cipher = std::string(reinterpret_cast<char *>(iv), 16) + cipher;

        std::string b64(cipher.size() / 3 * 4 + 8, '\0');
        int len = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(&b64[0]),
                                  reinterpret_cast<const unsigned char *>(cipher.data()),
                                  static_cast<int>(cipher.size()));
        b64.resize(static_cast<size_t>(len));
        std::string lines;
        for (size_t i = 0; i < b64.size(); i += 64)
            lines += b64.substr(i, 64) + "\n";
        return lines;
    }

    std::vector<std::string> branding_files() { return root.list("/mnt/nand2"); }
};

const std::vector<Member> kGoodMembers = {
    {"logo.png", std::string("\x89PNG\r\n\x1a\n\x00\x01\x02", 11)},
    {"web/", ""},
    {"web/title.txt", "Vantrel NVR\n"},
};

TEST_F(OemTest, PackageUnpacksIntoTheBrandingDirectory)
{
    root.mkdirs("/mnt/nand2");
    root.write_file("/mnt/nand2/logo.png", "OLD");
    root.write_file("/mnt/nand2/oem.db", "KEEP");
    CgiResult r = upload("/oem", "pkg.bin", package_of(zip_of(kGoodMembers)), "aes=" + kKey + "&x=1");
    EXPECT_EQ(r.out, kOk);
    EXPECT_TRUE(r.requests.empty());
    EXPECT_EQ(root.read_file("/mnt/nand2/logo.png"), kGoodMembers[0].data);
    EXPECT_EQ(root.read_file("/mnt/nand2/web/title.txt"), "Vantrel NVR\n");
    EXPECT_EQ(root.read_file("/mnt/nand2/oem.db"), "KEEP");
    EXPECT_TRUE(root.exists("/mnt/nand2/oem_upload"));
    // Neither the upload nor the decrypted archive stays behind.
    EXPECT_EQ(root.list("/tmp"), std::vector<std::string>{});
}

TEST_F(OemTest, ArchivesReachingOutsideAreRefusedWhole)
{
    const struct {
        const char *what;
        std::vector<Member> members;
    } cases[] = {
        {"parent", {{"ok.txt", "ok"}, {"../evil.txt", "evil"}}},
        {"deeper parent", {{"web/../../evil.txt", "evil"}}},
        {"backslash parent", {{"..\\evil.txt", "evil"}}},
        {"absolute", {{"/evil.txt", "evil"}}},
        {"drive", {{"C:/evil.txt", "evil"}}},
        {"link", {{"web", "/etc", true}, {"web/evil.txt", "evil"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        root.mkdirs("/mnt/nand2");
        CgiResult r = upload("/oem", "pkg.bin", package_of(zip_of(c.members)), "aes=" + kKey);
        EXPECT_EQ(r.out, text_answer("ERROR"));
        EXPECT_EQ(branding_files(), std::vector<std::string>{});
        EXPECT_FALSE(root.exists("/mnt/evil.txt"));
        EXPECT_FALSE(root.exists("/evil.txt"));
        EXPECT_FALSE(root.exists("/tmp/oem.zip"));
    }
}

TEST_F(OemTest, BadPackagesAnswerError)
{
    Bytes zip = zip_of(kGoodMembers);
    Bytes corrupt = zip;
    corrupt[40] = static_cast<char>(corrupt[40] ^ 0x55);   // inside the first member's data
    const struct {
        const char *what;
        Bytes package;
        std::string query;
    } cases[] = {
        {"no key", package_of(zip), "x=1"},
        {"short key", package_of(zip), "aes=" + kKey.substr(0, 31)},
        {"short key before the next item", package_of(zip), "aes=" + kKey.substr(0, 31) + "&b=2"},
        {"wrong key", package_of(zip), "aes=" + std::string(32, 'k')},
        {"not Base64", "!!!!****", "aes=" + kKey},
        {"not a ZIP archive", package_of("plain text, no archive"), "aes=" + kKey},
        {"damaged archive", package_of(corrupt), "aes=" + kKey},
        {"empty", "", "aes=" + kKey},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CgiResult r = upload("/oem", "pkg.bin", c.package, c.query);
        EXPECT_EQ(r.out, text_answer("ERROR"));
        EXPECT_FALSE(root.exists("/mnt/nand2/oem_upload"));
        EXPECT_FALSE(root.exists("/tmp/oem.zip"));
    }
}

TEST_F(OemTest, OnlyAnUploadInTmpIsOpenedOrRemoved)
{
    Bytes pkg = package_of(zip_of(kGoodMembers));
    root.write_file("/etc/pkg", pkg);
    root.write_file("/tmp/pkg", pkg);
    root.mkdirs("/tmp/sub");
    root.write_file("/tmp/sub/pkg", pkg);
    for (const std::string &text : std::vector<std::string>{std::string("/etc/pkg & aes=") + kKey, "/tmp/../etc/pkg & aes=" + kKey, "/tmp/sub/pkg & aes=" + kKey,
          "/tmp/pkg;touch pwned & aes=" + kKey, std::string("/tmp/pkg & x=1"), std::string(), std::string("/tmp/pkg")}) {
        auto before = trace();
        CgiResult r = get("/oem", text);
        EXPECT_EQ(r.out, text_answer("ERROR")) << text;
        EXPECT_TRUE(no_trace(before, r)) << text;
    }
    EXPECT_EQ(root.read_file("/etc/pkg"), pkg);
    EXPECT_FALSE(root.exists("/pwned"));
    EXPECT_FALSE(root.exists("/tmp/pwned"));

    // The package itself in /tmp is accepted and then removed.
    CgiResult r = get("/oem", "/tmp/pkg & aes=" + kKey);
    EXPECT_EQ(r.out, kOk);
    EXPECT_FALSE(root.exists("/tmp/pkg"));
    EXPECT_TRUE(root.exists("/mnt/nand2/oem_upload"));
}

// The package the page offers is called "oem.zip" (and Windows browsers
// send its whole path): the route gets it like any other name.
TEST_F(OemTest, PackageNamedOemZipIsInstalled)
{
    for (const char *name : {"oem.zip", "C:\\Users\\me\\oem.zip"}) {
        root.mkdirs("/mnt/nand2");
        CgiResult r = upload("/oem", name, package_of(zip_of(kGoodMembers)), "aes=" + kKey);
        EXPECT_EQ(r.out, kOk) << name;
        EXPECT_EQ(root.read_file("/mnt/nand2/web/title.txt"), "Vantrel NVR\n") << name;
        EXPECT_EQ(root.list("/tmp"), std::vector<std::string>{}) << name;
    }
}

} // namespace
