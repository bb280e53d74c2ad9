/*
 * Tests the image functions directly: listing and CRC checks of images built by the reference
 * script, refusal of files that are too short or cut off, building an image from fixed source
 * paths, and extracting the update program to /dev/shm/update. Files are made under a
 * ut::TempRoot, and the functions are called with absolute paths such as "/img.bin" that resolve
 * inside it. Standard output and error are captured so exact messages can be compared. Records
 * start at offset 2048 and each payload is padded to a multiple of 2048, so BLD's 2049 bytes take
 * 2048 to 6143 and FS starts at 6144.
 */
#include "image.h"
#include "test_util.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// KER_NO_PAYLOAD's "-" size gives a record with no payload, which verification skips.
const char *const BLD = "bld:2049:0x4901000A:0:0:0x07E60712";
const char *const KER_NO_PAYLOAD = "ker:-:0x49010005";
const char *const FS = "fs:6144:0x49090010:0x100:1:0x07E60712";

class ImageTest : public ::testing::Test {
protected:
    ut::TempRoot root;
    // Builds an image with the reference script; returns the listing it expects.
    std::string build(const std::string &path, std::vector<std::string> descs)
    {
        // Prepends the "image" command and the rooted output path, so the reference script writes
        // the file the library will open as path.
        descs.insert(descs.begin(), {"image", root.path(path)});
        return ut::ref(descs);
    }
};

TEST_F(ImageTest, ListsAndVerifiesReferenceImage)
{
    // want is the listing the reference script expects, compared byte for byte with the library's
    // own listing.
    std::string want = build("/img.bin", {BLD, KER_NO_PAYLOAD, FS});
    ut::Capture cap;
    EXPECT_EQ(UPFW_list_intfo("/img.bin"), 0);
    cap.stop();
    EXPECT_EQ(cap.out, want);
    EXPECT_NE(want.find("date    = 2022/7/18\n"), std::string::npos);
    // The version field prints one decimal per byte: 0x49090010 gives 73.9.0.16.
    EXPECT_NE(want.find("version = 73.9.0.16\n"), std::string::npos);
    EXPECT_NE(want.find("ker: \nversion = 73.1.0.5\nfs: "), std::string::npos);

    ut::Capture cap2;
    EXPECT_EQ(UPFW_verify("/img.bin", nullptr), 0);
    cap2.stop();
    // 0x800 is 2048 and 0x1000 is 4096: bld's 2049 bytes are padded to 4096.
    EXPECT_NE(cap2.out.find("bld: \noffset  = 0x00000800\nsize    = 0x00001000 (4 K)\n"),
              std::string::npos);
    EXPECT_EQ(cap2.out.find("ker:"), std::string::npos); // no payload, nothing to check
    EXPECT_NE(cap2.out.find("fs: "), std::string::npos);
    EXPECT_EQ(cap2.err, "");
}

// Any changed byte, padding included, fails the record holding it and
// stops the check there.
TEST_F(ImageTest, ChangedByteFailsVerification)
{
    // offset is absolute in the file; failed names the record whose CRC must fail; fs_checked says
    // whether fs was reached before the check stopped.
    struct Case {
        long offset;
        const char *failed;
        bool fs_checked;
    } cases[] = {
        {2048 + 10, "bld", false},       // payload
        {2048 + 4095, "bld", false},     // last padding byte of bld (2049 -> 4096)
        {6144 + 6143, "fs", true},       // last byte of fs
    };
    for (const Case &c : cases) {
        build("/img.bin", {BLD, KER_NO_PAYLOAD, FS});
        std::string img = root.read("/img.bin");
        // Any single flipped bit must be caught, including one in the padding.
        img[(size_t)c.offset] ^= 0x40;
        root.write("/img.bin", img);
        ut::Capture cap;
        EXPECT_EQ(UPFW_verify("/img.bin", nullptr), -1) << c.offset;
        cap.stop();
        EXPECT_EQ(cap.err, std::string("check_img_crc ") + c.failed + " failed\n") << c.offset;
        // A failure in bld stops the check before fs is printed.
        EXPECT_EQ(cap.out.find("fs: ") != std::string::npos, c.fs_checked) << c.offset;
    }
}

TEST_F(ImageTest, ShortFilesAreRefused)
{
    // 2047 bytes is one short of the 2048-byte header area before the first record.
    root.write("/short.bin", std::string(2047, '\0'));
    const std::string msg = "Bad size: \"/short.bin\" is no valid image\n";
    {
        ut::Capture cap;
        EXPECT_EQ(UPFW_list_intfo("/short.bin"), -1);
        EXPECT_EQ(UPFW_verify("/short.bin", nullptr), -1);
        EXPECT_EQ(UPFW_analysis_img("/short.bin", 0), -1);
        cap.stop();
        // Each of the three calls refuses with the same message, printed once per call.
        EXPECT_EQ(cap.err, msg + msg + msg);
    }
    // A record pointing past the end of the file is a read error, not a pass.
    build("/img.bin", {BLD, FS});
    std::string img = root.read("/img.bin");
    // Dropping the last 100 bytes leaves fs's record reaching past the end of the file.
    root.write("/img.bin", img.substr(0, img.size() - 100));
    ut::Capture cap;
    EXPECT_EQ(UPFW_verify("/img.bin", nullptr), -1);
    cap.stop();
    EXPECT_EQ(cap.err, "read output imager\n");
    ut::Capture cap2;
    EXPECT_EQ(UPFW_list_intfo(nullptr), -1);
    cap2.stop();
    EXPECT_EQ(cap2.err, "Please input datafile\n");
}

TEST_F(ImageTest, CreateBuildsImageFromSourceFiles)
{
    // Creation takes no arguments and reads its sources from these fixed paths under the root.
    const std::string t = "/share/qxhn/targets/hi3536c/firmware/";
    root.write(t + "uboot_512M", std::string(2049, 'b'));
    root.write(t + "uImage", std::string(4096, 'k'));
    root.write(t + "ubifs", std::string(10, 'f'));
    root.write("/share/qxhn/src/boards/hi3536c/firmware/update", std::string(3000, 'c'));
    root.write(t + "boot.jpg", "j");
    root.write(t + "uboot_1024M", std::string(2048, 'B'));
    ut::Capture cap;
    ASSERT_EQ(UPFW_creat_img(), 0);
    cap.stop();
    EXPECT_EQ(cap.out, "Copy data to image!!!\n");

    // The source is padded in place: 2049 bytes become 4096, the rest 0xFF.
    std::string bld = root.read(t + "uboot_512M");
    // The source file itself is rewritten: 2049 bytes become 4096, padded with 0xFF.
    EXPECT_EQ(bld, std::string(2049, 'b') + std::string(2047, '\xff'));
    EXPECT_EQ(root.read(t + "uImage").size(), 4096u);

    const std::string out = "/share/qxhn/src/boards/hi3536c/firmware/update_IMG";
    std::string parsed = ut::ref({"parse", root.path(out)});
    EXPECT_NE(parsed.find("bld 2048 4096 0x4901000A"), std::string::npos) << parsed;
    // Each record line: name offset size version crc date ok (crc left out).
    const char *records[] = {"bld 2048 4096 0x4901000A", "ker 6144 4096 0x49010005",
                             "fs 10240 2048 0x49090010", "cmd 12288 4096 0x00010001",
                             "jpg 16384 2048 0x49010002", "bld2 18432 2048 0x4901010A"};
    std::vector<std::string> lines;
    for (size_t p = 0, q; (q = parsed.find('\n', p)) != std::string::npos; p = q + 1)
        lines.push_back(parsed.substr(p, q - p));
    // Six record lines, then the time, builder and rest_zero lines.
    ASSERT_EQ(lines.size(), 9u) << parsed;
    for (size_t i = 0; i < 6; i++) {
        EXPECT_EQ(lines[i].rfind(std::string(records[i]) + " 0x", 0), 0u) << lines[i];
        // The last 14 characters are the date field followed by " ok".
        EXPECT_EQ(lines[i].substr(lines[i].size() - 14), " 0x07E60712 ok") << lines[i];
    }
    int y, mo, d, h, mi, sec, used = 0;
    // %n stores how many characters were consumed; it must equal the line length so nothing
    // follows the seconds.
    EXPECT_EQ(sscanf(lines[6].c_str(), "time=%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &sec, &used), 6);
    EXPECT_EQ((size_t)used, lines[6].size()) << lines[6];
    // The builder value carries a trailing NUL byte.
    EXPECT_EQ(lines[7], std::string("builder=9.0.16") + '\0');
    EXPECT_EQ(lines[8], "rest_zero=True");
    EXPECT_EQ(root.read(out).size(), 20480u);
    ut::Capture cap2;
    EXPECT_EQ(UPFW_verify(out.c_str(), nullptr), 0);
    cap2.stop();

    // Without one source file, creation fails with -1.
    unlink(root.path(t + "ubifs").c_str());
    ut::Capture cap3;
    EXPECT_EQ(UPFW_creat_img(), -1);
}

TEST_F(ImageTest, ExtractsUpdateProgramReplacingOldFile)
{
    // cmd follows bld's 4096-byte slot, so it starts at 2048 + 4096 = 6144 and its 3000 bytes are
    // padded to 4096.
    build("/img.bin", {BLD, "cmd:3000:0x00010001:0:1:0x07E60712"});
    root.write("/dev/shm/update", std::string(10000, 'x'));
    ut::Capture cap;
    ASSERT_EQ(UPFW_analysis_img("/img.bin", 0), 0);
    cap.stop();
    EXPECT_EQ(cap.out, "==============name /img.bin=\nCreate file: /dev/shm/update \n");
    std::string img = root.read("/img.bin");
    // The 10000-byte old file is replaced whole: no tail of the old content remains after the 4096
    // new bytes.
    EXPECT_EQ(root.read("/dev/shm/update"), img.substr(6144, 4096));
    struct stat st;
    ASSERT_EQ(stat(root.path("/dev/shm/update").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0777u);
}

// /dev/shm is writable by everyone: a planted link must not redirect the
// write, and a failed copy must not leave a cut-off program behind.
TEST_F(ImageTest, ExtractionIsSafeAndCleansUp)
{
    build("/img.bin", {"cmd:3000:0x00010001:0:1:0x07E60712"});
    root.write("/etc/victim", "keep");
    root.write("/dev/shm/other", "");
    // /dev/shm/update is planted as a link to a file outside /dev/shm.
    ASSERT_EQ(symlink(root.path("/etc/victim").c_str(), root.path("/dev/shm/update").c_str()), 0);
    {
        ut::Capture cap;
        ASSERT_EQ(UPFW_analysis_img("/img.bin", 0), 0);
    }
    EXPECT_EQ(root.read("/etc/victim"), "keep");
    struct stat st;
    // lstat looks at the entry itself: the link must have been replaced by a regular file.
    ASSERT_EQ(lstat(root.path("/dev/shm/update").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));

    std::string img = root.read("/img.bin");
    // Cutting one byte leaves the cmd record reaching past the end, so reading it fails.
    root.write("/img.bin", img.substr(0, img.size() - 1));
    ut::Capture cap;
    EXPECT_EQ(UPFW_analysis_img("/img.bin", 0), -1);
    cap.stop();
    // Extraction runs the signature check first, hence the notice for an unsigned image with no
    // keys installed.
    EXPECT_EQ(cap.err, "unsigned image accepted: no keys installed\n" "read input imager\nwrite /dev/shm/update faild\n");
    EXPECT_FALSE(ut::exists(root.path("/dev/shm/update")));

    // No "cmd" payload: nothing to extract, and that is no failure.
    build("/img.bin", {BLD});
    ut::Capture cap2;
    // An image with no cmd record still returns 0 and creates no file.
    EXPECT_EQ(UPFW_analysis_img("/img.bin", 0), 0);
    cap2.stop();
    EXPECT_FALSE(ut::exists(root.path("/dev/shm/update")));
}

} // namespace
