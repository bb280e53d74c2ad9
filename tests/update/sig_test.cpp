// Signed images: the signature block, signing, listing, and an update that
// only goes ahead for an image signed by an installed key. Key pairs are
// made for each run with the openssl program; no private key is kept.
#include "recorder_fixture.h"

#include "upfw.h"
#include "upfw_sig.h"

#include <cstdlib>
#include <unistd.h>

namespace {

using rec::block;

const std::vector<std::string> IMAGE = {"bld:-:0x4901000A", "ker:8192:0x49010006:0:0:0x07E60712",
                                        "fs:40000:0x49090011:0:1:0x07E60713", "cmd:100:0x00010001:0:1:0x07E60712",
                                        ":-:0", "bld2:-:0x4901010A"};
const std::string IMG = "/dev/shm/updateFM.bin";

std::string g_keys; // folder of this run's key pairs

std::string key_file(char who, const char *kind) { return g_keys + "/" + who + "." + kind; }

void make_key(char who)
{
    ut::RunResult r = ut::run({"openssl", "genpkey", "-algorithm", "ed25519", "-out", key_file(who, "key")});
    ASSERT_EQ(r.status, 0) << r.err;
    r = ut::run({"openssl", "pkey", "-in", key_file(who, "key"), "-pubout", "-out", key_file(who, "pub")});
    ASSERT_EQ(r.status, 0) << r.err;
    r = ut::run({"openssl", "pkey", "-in", key_file(who, "key"), "-pubout", "-outform", "DER", "-out",
                 key_file(who, "der")});
    ASSERT_EQ(r.status, 0) << r.err;
}

// Key id as the reference computes it from the DER public key.
std::string key_id(char who)
{
    std::string id = ut::ref({"keyid", key_file(who, "der")});
    return id.substr(0, id.find('\n'));
}

class SignatureTest : public RecorderTest {
protected:
    static void SetUpTestSuite()
    {
        char tmpl[] = "/tmp/upfw-keys-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        g_keys = tmpl;
        make_key('a');
        make_key('b');
    }
    static void TearDownTestSuite()
    {
        ut::run({"rm", "-rf", g_keys});
    }

    void standard_recorder()
    {
        recorder({"bootargs=" + rec::ARGS1, "bootcmd=" + rec::CMD1, rec::UBOOT, rec::FS1, rec::LOGO});
    }
    ut::RunResult sign(char who, const std::string &path = IMG)
    {
        return ut::run({MKUPFW_BIN, "-k", key_file(who, "key"), "-s", path});
    }
    void install_key(const std::string &name, const std::string &content)
    {
        root.write("/etc/update/keys/" + name, content);
    }
    void flip(long offset)
    {
        std::string img = root.read(IMG);
        img[offset] ^= 0x01;
        root.write(IMG, img);
    }
};

TEST_F(SignatureTest, BlockAsAnIndependentCheckSeesIt)
{
    image(IMAGE);
    std::string unsigned_img = root.read(IMG);
    ut::RunResult r = sign('a');
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "image " + IMG + " signed by key " + key_id('a') + "\n");

    std::string sig = root.path("/sig.bin"), digest = root.path("/digest.bin");
    std::string blk = ut::ref({"sigblock", root.path(IMG), sig});
    EXPECT_EQ(blk, "magic=UPFWSIG1\nkeyid=" + key_id('a') + "\ntail_zero=True\n");
    ut::ref({"sigdigest", root.path(IMG), digest});
    r = ut::run({"openssl", "pkeyutl", "-verify", "-pubin", "-inkey", key_file('a', "pub"), "-rawin", "-in",
                 digest, "-sigfile", sig});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Not valid for the other key.
    r = ut::run({"openssl", "pkeyutl", "-verify", "-pubin", "-inkey", key_file('b', "pub"), "-rawin", "-in",
                 digest, "-sigfile", sig});
    EXPECT_NE(r.status, 0);

    // Only the 88 bytes of the block changed: readers of the old format and
    // the payload checks see the same image.
    std::string signed_img = root.read(IMG);
    ASSERT_EQ(signed_img.size(), unsigned_img.size());
    EXPECT_EQ(signed_img.substr(0, 1024), unsigned_img.substr(0, 1024));
    EXPECT_EQ(signed_img.substr(1112), unsigned_img.substr(1112));
    EXPECT_EQ(ut::ref({"parse", root.path(IMG)}).find(" bad"), std::string::npos);
    {
        ut::Capture cap;
        EXPECT_EQ(UPFW_verify(IMG.c_str(), nullptr), 0);
    }

    // Signing again with another key replaces the block.
    ASSERT_EQ(sign('b').status, 0);
    EXPECT_EQ(ut::ref({"sigblock", root.path(IMG), sig}),
              "magic=UPFWSIG1\nkeyid=" + key_id('b') + "\ntail_zero=True\n");
}

// Each refusal must leave flash, the boot environment, the extracted
// program and the result log of a refused check behind; each acceptance
// must apply the image.
TEST_F(SignatureTest, OnlyImagesSignedByAnInstalledKeyApply)
{
    std::string pub_a = ut::read_file(key_file('a', "pub")), pub_b = ut::read_file(key_file('b', "pub"));
    const long PAYLOAD = 2048 + 8192 + 100; // inside the fs payload
    const long NO = -1;
    struct Row {
        const char *what;
        std::vector<std::pair<std::string, std::string>> keys; // installed
        bool keys_dir;
        char signer;    // 0: unsigned
        long flip;      // a byte changed after signing, or NO
        bool cut;       // the last 2048 bytes cut off after signing
        bool applies;
        const char *says; // part of the output (standard output, then error)
    } rows[] = {
        {"signed and verified", {{"vendor.pem", pub_a}}, true, 'a', NO, false, true, "verified"},
        {"unsigned, key installed", {{"vendor.pem", pub_a}}, true, 0, NO, false, false, "is not signed"},
        {"signed by another key", {{"vendor.pem", pub_a}}, true, 'b', NO, false, false, "which is not installed"},
        {"header byte changed", {{"vendor.pem", pub_a}}, true, 'a', 570, false, false, "does not verify"},
        {"record byte changed", {{"vendor.pem", pub_a}}, true, 'a', 80 + 12, false, false, "does not verify"},
        {"payload byte changed", {{"vendor.pem", pub_a}}, true, 'a', PAYLOAD, false, false, "does not verify"},
        {"signature byte changed", {{"vendor.pem", pub_a}}, true, 'a', 1024 + 16 + 30, false, false,
         "does not verify"},
        {"key id byte changed", {{"vendor.pem", pub_a}}, true, 'a', 1024 + 9, false, false, "which is not installed"},
        {"magic changed", {{"vendor.pem", pub_a}}, true, 'a', 1024 + 3, false, false, "damaged signature block"},
        {"tail not zero", {{"vendor.pem", pub_a}}, true, 'a', 1024 + 87, false, false, "damaged signature block"},
        {"truncated", {{"vendor.pem", pub_a}}, true, 'a', NO, true, false, "does not verify"},
        {"no keys folder", {}, false, 0, NO, false, true, "unsigned image accepted: no keys installed\n"},
        {"empty keys folder", {}, true, 0, NO, false, true, "unsigned image accepted: no keys installed\n"},
        {"only a file that is no key", {{"README", "public keys go here\n"}}, true, 'a', NO, false, false,
         "cannot read key /etc/update/keys/README: not an Ed25519 public key in PEM form\n"
         "no readable key in /etc/update/keys: every image is refused\n"},
        {"a private key is no public key", {{"a.key", ut::read_file(key_file('a', "key"))}}, true, 'a', NO, false,
         false, "cannot read key /etc/update/keys/a.key"},
        {"two keys, the second signs", {{"1-a.pem", pub_a}, {"2-b.pem", pub_b}}, true, 'b', NO, false, true,
         "verified (/etc/update/keys/2-b.pem)"},
        {"a broken file beside a key", {{"0-junk", "x"}, {"1-a.pem", pub_a}}, true, 'a', NO, false, true,
         "cannot read key /etc/update/keys/0-junk"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        standard_recorder();
        image(IMAGE);
        if (r.signer) {
            ASSERT_EQ(sign(r.signer).status, 0);
        }
        if (r.flip != NO)
            flip(r.flip);
        if (r.cut) {
            std::string img = root.read(IMG);
            root.write(IMG, img.substr(0, img.size() - 2048));
        }
        if (r.keys_dir)
            ut::run({"mkdir", "-p", root.path("/etc/update/keys")});
        for (const auto &k : r.keys)
            install_key(k.first, k.second);
        std::string env_before = dev("/dev/mtd1");

        ut::RunResult res = update({"-a", "-u"});
        EXPECT_NE((res.out + res.err).find(r.says), std::string::npos) << res.out << res.err;
        if (r.applies) {
            EXPECT_EQ(res.status, 0) << res.err;
            EXPECT_EQ(log(), block("0\n") + block("update success!\n"));
            EXPECT_TRUE(holds("/dev/mtd6", payload(SLOT_FS)));
            EXPECT_TRUE(holds("/dev/mtd4", payload(SLOT_KER)));
            EXPECT_TRUE(ut::exists(root.path("/dev/shm/update")));
            EXPECT_NE(env("bootargs").find("ubi.mtd=fs2"), std::string::npos);
        } else {
            EXPECT_EQ(res.status, 256 - 2);
            EXPECT_NE(res.err.find("signature check failed: " + IMG + " refused\n"), std::string::npos)
                << res.err;
            EXPECT_EQ(log(), block("-2\n") + block("verify update firmware faild!\n"));
            // Stopped before the compatibility check and everything after it.
            EXPECT_EQ(res.out.find("version = "), std::string::npos) << res.out;
            for (const rec::Part &p : rec::PARTS)
                EXPECT_TRUE(untouched(p.name)) << p.name;
            EXPECT_TRUE(dev("/dev/mtd1") == env_before);
            EXPECT_FALSE(ut::exists(root.path("/dev/shm/update")));
        }
        ut::run({"rm", "-rf", root.path("/etc/update"), root.path("/dev/shm/update")});
    }
}

// Every option that extracts or applies checks first, the OEM one included.
TEST_F(SignatureTest, EveryImageActionChecks)
{
    standard_recorder();
    image(IMAGE);
    install_key("vendor.pem", ut::read_file(key_file('a', "pub")));
    for (std::vector<std::string> opts : {std::vector<std::string>{"-e"}, {"-a"}, {"-u"}, {"--upfw", "-e"}}) {
        SCOPED_TRACE(opts[0]);
        ut::RunResult res = update(opts);
        EXPECT_EQ(res.status, 256 - 2);
        EXPECT_EQ(res.err, "image " + IMG + " is not signed\nsignature check failed: " + IMG +
                               " refused\nverify update firmware faild!\n");
        EXPECT_FALSE(ut::exists(root.path("/dev/shm/update")));
        for (const rec::Part &p : rec::PARTS)
            EXPECT_TRUE(untouched(p.name)) << p.name;
    }
    // The operations check by themselves too, for callers other than the
    // command line.
    ut::Capture cap;
    EXPECT_EQ(UPFW_analysis_img(IMG.c_str(), 0), -1);
    EXPECT_EQ(UPFW_run_update(IMG.c_str()), UPFW_ERR_VERIFY);
    cap.stop();
    EXPECT_FALSE(ut::exists(root.path("/dev/shm/update")));
    EXPECT_TRUE(untouched("fs2"));
}

// Without keys an image the tool cannot read fails where it always did, in
// the compatibility check, and the signature check says nothing about it.
TEST_F(SignatureTest, WithoutKeysAShortImageFailsAsBefore)
{
    standard_recorder();
    root.write("/short.bin", std::string(2047, 'x'));
    ut::RunResult res = update({"-u", "/short.bin"});
    EXPECT_EQ(res.status, 256 - 14);
    EXPECT_EQ(res.err, "Bad size: \"/short.bin\" is no valid image\nfirmware mismatch!\n");
    EXPECT_EQ(log(), block("-14\n") + block("firmware mismatch!\n"));
    // With a key it is refused by the signature check.
    install_key("vendor.pem", ut::read_file(key_file('a', "pub")));
    res = update({"-u", "/short.bin"});
    EXPECT_EQ(res.status, 256 - 2);
    EXPECT_EQ(res.err, "Bad size: \"/short.bin\" is no valid image\nsignature check failed: /short.bin refused\n"
                       "verify update firmware faild!\n");
}

TEST_F(SignatureTest, ListingShowsSignatureAndCheck)
{
    std::string a = key_id('a');
    struct Row {
        const char *what;
        char signer;
        const char *key; // installed public key, or none
        bool tamper;
        std::string want;
    } rows[] = {
        {"unsigned, no keys", 0, nullptr, false, "signature = unsigned\ncheck   = no keys installed\n"},
        {"signed, no keys", 'a', nullptr, false, "signature = signed by " + a + "\ncheck   = no keys installed\n"},
        {"signed, its key", 'a', "a", false,
         "signature = signed by " + a + "\ncheck   = verified with /etc/update/keys/k.pem\n"},
        {"signed, other key", 'a', "b", false,
         "signature = signed by " + a + "\ncheck   = refused: key not installed\n"},
        {"unsigned, a key", 0, "a", false, "signature = unsigned\ncheck   = refused: unsigned\n"},
        {"changed after signing", 'a', "a", true,
         "signature = signed by " + a + "\ncheck   = refused: signature does not verify\n"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        standard_recorder();
        image(IMAGE);
        if (r.signer) {
            ASSERT_EQ(sign(r.signer).status, 0);
        }
        if (r.tamper)
            flip(2048 + 5);
        if (r.key)
            install_key("k.pem", ut::read_file(key_file(r.key[0], "pub")));
        ut::RunResult res = update({"-l"});
        EXPECT_EQ(res.status, 0) << res.err;
        ASSERT_GE(res.out.size(), r.want.size());
        EXPECT_EQ(res.out.substr(res.out.size() - r.want.size()), r.want) << res.out;
        ut::run({"rm", "-rf", root.path("/etc/update")});
    }
}

TEST_F(SignatureTest, SigningRefusesWhatItCannotSign)
{
    image(IMAGE);
    std::string before = root.read(IMG);
    // A public key, or a file that is no key, cannot sign.
    for (const std::string &key : {key_file('a', "pub"), key_file('a', "der")}) {
        ut::RunResult r = ut::run({MKUPFW_BIN, "-k", key, "-s", IMG});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("not an Ed25519 private key"), std::string::npos) << r.err;
    }
    EXPECT_EQ(root.read(IMG), before);
    // Unknown data where the block goes is not overwritten.
    std::string odd = before;
    odd[1024 + 40] = 0x5A;
    root.write(IMG, odd);
    ut::RunResult r = sign('a');
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("hold unknown data, not signed"), std::string::npos) << r.err;
    EXPECT_EQ(root.read(IMG), odd);
    // Too short to be an image.
    root.write("/short.bin", std::string(2047, 'x'));
    EXPECT_EQ(sign('a', "/short.bin").status, 1);
}

// The build table's image, built and signed in one go; a key that cannot
// sign leaves no unsigned image behind.
TEST_F(SignatureTest, BuildSignsWithKey)
{
    const std::string dir = "/share/qxhn/targets/hi3536c/firmware/";
    root.write(dir + "uImage", std::string(3000, 'k'));
    root.write(dir + "ubifs", std::string(5000, 'f'));
    root.write("/share/qxhn/src/boards/hi3536c/firmware/update", std::string(100, 'u'));
    for (const char *f : {"uboot_512M", "boot.jpg", "uboot_1024M"})
        root.write(dir + f, std::string(10, 'x'));
    const std::string out = std::string(UPFW_CREATE_OUTPUT);

    ut::RunResult r = ut::run({MKUPFW_BIN, "-k", key_file('a', "key")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string sig = root.path("/sig.bin");
    EXPECT_EQ(ut::ref({"sigblock", root.path(out), sig}),
              "magic=UPFWSIG1\nkeyid=" + key_id('a') + "\ntail_zero=True\n");
    install_key("a.pem", ut::read_file(key_file('a', "pub")));
    ut::Capture cap;
    EXPECT_EQ(upfw_check_signature(out.c_str()), 0);
    cap.stop();

    r = ut::run({MKUPFW_BIN, "-k", key_file('a', "pub")});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(ut::exists(root.path(out)));
}

} // namespace
