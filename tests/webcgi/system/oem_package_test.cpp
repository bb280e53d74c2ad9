// Customisation package ("/oem"): a ZIP archive made by Python's zipfile,
// encrypted with OpenSSL and Base64-coded as the packaging tool does.
#include "sysinfo_fixture.h"

#include <openssl/evp.h>

using namespace nvrtest;
using namespace sysinfotest;

namespace {

const std::string kKey = "0123456789abcdefghijklmnopqrstuv";   // 32 characters

// Members of a test archive: name, data, and how the entry is marked:
//   ""      a plain file (or a directory, for a name ending in "/")
//   "link"  a symbolic link in the external attributes (mode 0120777)
//   "asi"   a symbolic link in the Unix extra field 0x756e only (mode
//           0120777, the data as link target, external attributes 0)
//   "dev"   a character device in the Unix extra field 0x756e
//   "pk"    the PKWARE Unix extra field 0x000d carrying a link target
//   "zeros" data is a count: that many zero bytes (they pack small)
//   "lie"   a plain file whose headers (local and central) claim 1 byte
struct Member {
    std::string name;
    std::string data;
    std::string kind = "";
};

class OemTest : public SysinfoTest {
protected:
    // A ZIP archive written by Python's zipfile.
    Bytes zip_of(const std::vector<Member> &members)
    {
        std::string script =
            "import struct, sys, zipfile\n"
            "path = sys.argv[1]\n"
            "z = zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED)\n"
            "args = sys.argv[2:]\n"
            "lies = []\n"
            "for i in range(0, len(args), 3):\n"
            "    name, data, kind = args[i], args[i + 1], args[i + 2]\n"
            "    info = zipfile.ZipInfo(name)\n"
            "    info.compress_type = zipfile.ZIP_DEFLATED\n"
            "    body = bytes(int(data)) if kind == 'zeros' else bytes.fromhex(data)\n"
            "    if kind == 'link':\n"
            "        info.create_system = 3\n"
            "        info.external_attr = 0o120777 << 16\n"
            "    elif kind in ('asi', 'dev'):\n"
            "        mode, dev = (0o120777, 0) if kind == 'asi' else (0o020666, 0x0103)\n"
            "        rest = struct.pack('<HIHH', mode, dev, 0, 0) + (body if kind == 'asi' else b'')\n"
            "        info.external_attr = 0\n"
            "        info.extra = struct.pack('<HHI', 0x756e, 4 + len(rest), 0) + rest\n"
            "    elif kind == 'pk':\n"
            "        info.extra = struct.pack('<HHIIHH', 0x000d, 12 + len(body), 0, 0, 0, 0) + body\n"
            "    elif kind == 'lie':\n"
            "        lies.append(name.encode())\n"
            "    z.writestr(info, body)\n"
            "z.close()\n"
            "b = bytearray(open(path, 'rb').read())\n"
            "for name in lies:\n"
            "    for sig, size_at, name_at in ((b'PK\\x03\\x04', 22, 30), (b'PK\\x01\\x02', 24, 46)):\n"
            "        at = b.find(sig)\n"
            "        while at >= 0:\n"
            "            if b[at + name_at:at + name_at + len(name)] == name:\n"
            "                b[at + size_at:at + size_at + 4] = struct.pack('<I', 1)\n"
            "            at = b.find(sig, at + 4)\n"
            "open(path, 'wb').write(b)\n";
        root.write_file("/work/mkzip.py", script);
        std::string cmd = std::string(SYSINFO_TEST_PYTHON) + " " + root.path("/work/mkzip.py") + " " +
                          root.path("/work/pkg.zip");
        for (const Member &m : members)
            cmd += " '" + m.name + "' '" + (m.kind == "zeros" ? m.data : hex(m.data)) + "' '" + m.kind + "'";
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
        {"link", {{"web", "/etc", "link"}, {"web/evil.txt", "evil"}}},
        // Links and devices marked only in the Unix extra fields (the
        // external attributes say nothing).
        {"link in the Unix extra field", {{"evil", "/", "asi"}}},
        {"link there, then a file through it", {{"web", "/etc", "asi"}, {"web/evil.txt", "evil"}}},
        {"device in the Unix extra field", {{"tty", "", "dev"}}},
        {"link in the PKWARE Unix field", {{"evil", "/etc", "pk"}}},
        {"backslash", {{"web\\evil.txt", "evil"}}},
        {"dot part", {{"./web/evil.txt", "evil"}}},
        {"empty part", {{"web//evil.txt", "evil"}}},
        {"the same name twice", {{"ok.txt", "first"}, {"ok.txt", "second"}}},
        {"a file under a file", {{"ok.txt", "ok"}, {"ok.txt/evil.txt", "evil"}}},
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
        EXPECT_EQ(root.list("/tmp"), std::vector<std::string>{});
    }
}

// A link left in the branding directory (by an older package) is never
// followed: a package that writes below it is refused.
TEST_F(OemTest, ALinkInTheBrandingDirectoryIsNotFollowed)
{
    root.mkdirs("/mnt/nand2");
    root.mkdirs("/outside");
    ASSERT_EQ(symlink(root.path("/outside").c_str(), root.path("/mnt/nand2/web").c_str()), 0);
    CgiResult r = upload("/oem", "pkg.bin", package_of(zip_of(kGoodMembers)), "aes=" + kKey);
    EXPECT_EQ(r.out, text_answer("ERROR"));
    EXPECT_EQ(root.list("/outside"), std::vector<std::string>{});
    EXPECT_EQ(branding_files(), std::vector<std::string>{"web"});
    EXPECT_FALSE(root.exists("/mnt/nand2/oem_upload"));
}

// The unpacked bytes and the members are capped, counted while unpacking:
// a small package that unpacks big, or whose headers understate its size,
// is refused whole and leaves nothing on the flash.
TEST_F(OemTest, PackagesOverTheCapsAreRefusedWhole)
{
    std::vector<Member> many;
    for (int i = 0; i < 1025; i++)
        many.push_back({"f" + std::to_string(i), "x"});
    const struct {
        const char *what;
        std::vector<Member> members;
        int32_t max_bytes; // 0: the default
    } cases[] = {
        {"40 MB of zeros", {{"ok.txt", "ok"}, {"big.bin", "41943040", "zeros"}}, 0},
        {"over a lower setting", {{"ok.txt", "ok"}, {"mid.bin", "2000", "zeros"}}, 1000},
        // Headers that understate the size pass the early check; the bytes
        // counted while unpacking do not.
        {"headers claiming 1 byte", {{"ok.txt", "ok"}, {"lie.bin", std::string(5000, 'L'), "lie"}}, 1000},
        {"too many members", many, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        root.mkdirs("/mnt/nand2");
        set_param_int(CONFIG_DB_PATH, "oem_unpack_max_bytes", c.max_bytes);
        Bytes pkg = package_of(zip_of(c.members));
        EXPECT_LT(pkg.size(), 300000u);
        CgiResult r = upload("/oem", "pkg.bin", pkg, "aes=" + kKey);
        EXPECT_EQ(r.out, text_answer("ERROR"));
        EXPECT_EQ(branding_files(), std::vector<std::string>{});
        EXPECT_EQ(root.list("/tmp"), std::vector<std::string>{});
    }
    // Under the setting the same kind of package goes in.
    set_param_int(CONFIG_DB_PATH, "oem_unpack_max_bytes", 3000);
    CgiResult r = upload("/oem", "pkg.bin", package_of(zip_of({{"mid.bin", "2000", "zeros"}})), "aes=" + kKey);
    EXPECT_EQ(r.out, kOk);
    EXPECT_EQ(root.read_file("/mnt/nand2/mid.bin"), Bytes(2000, '\0'));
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

    // A package in /tmp that is not this request's upload is neither
    // unpacked nor removed.
    auto before = trace();
    CgiResult r = get("/oem", "/tmp/pkg & aes=" + kKey);
    EXPECT_EQ(r.out, text_answer("ERROR"));
    EXPECT_TRUE(no_trace(before, r));
    EXPECT_EQ(root.read_file("/tmp/pkg"), pkg);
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
