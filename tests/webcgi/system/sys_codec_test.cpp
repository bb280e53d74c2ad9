// Codings of the system pages: URL-safe Base64 against Python's encoder,
// percent coding of paths, and the "directly under /tmp" check.
#include "sysinfo_fixture.h"

#include "system/sys_codec.h"
#include "web_utils/url_codec.h"

using namespace nvrtest;
using namespace sysinfotest;

namespace {

// Runs Python's urlsafe_b64encode on the hex-coded input, so the expected text comes with '='
// padding.
std::string python_urlsafe(const Bytes &data)
{
    return command_output(std::string(SYSINFO_TEST_PYTHON) +
                          " -c 'import base64,sys; sys.stdout.write(base64.urlsafe_b64encode("
                          "bytes.fromhex(sys.argv[1])).decode())' '" + hex(data) + "'");
}

TEST(SysCodec, UrlSafeBase64MatchesPythonAndDecodesBack)
{
    // Lengths 0 to 6 cover every padding case; the bytes fb ff fe give the values 62, 63, 63, 62,
    // which need the characters that differ from standard Base64.
    std::vector<Bytes> inputs = {"", "f", "fo", "foo", "foob", "fooba", "foobar", "bell.wav",
                                 std::string("\xfb\xff\xfe\x00\x3e\x3f", 6), "Sir\xc3\xa8ne?"};
    Bytes all;
    for (int i = 0; i < 256; i++)
        all += static_cast<char>(i);
    inputs.push_back(all.substr(0, 95));
    for (const Bytes &in : inputs) {
        // 512 characters are more than enough: the longest input, 95 bytes, encodes to 128.
        char out[512];
        int n = base64EncodeUrl(reinterpret_cast<const unsigned char *>(in.data()), static_cast<int>(in.size()), out,
                                sizeof out);
        std::string want = python_urlsafe(in);
        EXPECT_EQ(std::string(out), want) << hex(in);
        // The return value is the encoded length, not counting the terminator.
        EXPECT_EQ(n, static_cast<int>(want.size()));
        unsigned char back[512];
        int m = base64DecodeUrl(out, back, sizeof back);
        ASSERT_EQ(m, static_cast<int>(in.size())) << hex(in);
        EXPECT_EQ(Bytes(reinterpret_cast<char *>(back), static_cast<size_t>(m)), in);
        // Unpadded text decodes alike.
        std::string bare = want.substr(0, want.find('='));
        // Text cut at the first '=' decodes to the same number of bytes.
        EXPECT_EQ(base64DecodeUrl(bare.c_str(), back, sizeof back), static_cast<int>(in.size()));
    }
}

TEST(SysCodec, UrlSafeBase64Limits)
{
    char out[13];
    // 8 bytes need 12 characters and the terminator.
    EXPECT_EQ(base64EncodeUrl(reinterpret_cast<const unsigned char *>("bell.wav"), 8, out, sizeof out), 12);
    // Twelve characters leave no room for the terminator, so the call returns -1 and leaves the
    // output empty.
    EXPECT_EQ(base64EncodeUrl(reinterpret_cast<const unsigned char *>("bell.wav"), 8, out, 12), -1);
    EXPECT_STREQ(out, "");
    unsigned char back[8];
    // Refused: the standard-alphabet characters '+' and '/', a single character, a space, three
    // '=' signs and data after the padding.
    for (const char *bad : {"ab+c", "ab/c", "a", "ab c", "abc===", "YmVsbC53YXY=YQ"})
        EXPECT_EQ(base64DecodeUrl(bad, back, sizeof back), -1) << bad;
    EXPECT_EQ(base64DecodeUrl("YmVsbC53YXY=", back, 7), -1);   // 8 bytes do not fit in 7
}

TEST(SysCodec, PercentCodingOfPaths)
{
    char enc[64], dec[64];
    // The characters '/', ' ', '&', '=' and '%' are escaped; '.' and letters are not.
    get_url_encode("/tmp/diag 1&x=%.tgz", enc, sizeof enc);
    EXPECT_STREQ(enc, "%2Ftmp%2Fdiag%201%26x%3D%25.tgz");
    get_url_decode(enc, dec, sizeof dec);
    EXPECT_STREQ(dec, "/tmp/diag 1&x=%.tgz");
    // Never cut inside an escape, never past the buffer.
    char small[8];
    // "%2Ftmp" uses 6 of the 8 bytes; the next escape needs 3 more plus the terminator, so
    // encoding stops before it.
    get_url_encode("/tmp/abc", small, sizeof small);
    EXPECT_STREQ(small, "%2Ftmp");
    // A trailing escape with only one hex digit is copied as it stands.
    get_url_decode("%2Ftmp%2", dec, sizeof dec);
    EXPECT_STREQ(dec, "/tmp%2");
    // "%00" decodes to a NUL, which ends the string, so "/../b" never reaches the result.
    get_url_decode("/tmp/a%00/../b", dec, sizeof dec);
    EXPECT_STREQ(dec, "/tmp/a");
}

TEST(SysCodec, FilesDirectlyUnderTmp)
{
    const struct {
        const char *path;
        const char *name;
    } cases[] = {
        {"/tmp/a.wav", "a.wav"}, {"/tmp/cgicAb12Cd", "cgicAb12Cd"}, {"/tmp/", nullptr}, {"/tmp", nullptr},
        {"/tmp/..", nullptr},    {"/tmp/.", nullptr},               {"/tmp/a/b", nullptr}, {"/tmpx/a", nullptr},
        {"tmp/a", nullptr},      {"/etc/passwd", nullptr},          {"/tmp/../etc", nullptr}, {"", nullptr},
    };
    for (const auto &c : cases) {
        // On a match, the returned pointer gives just the name after "/tmp/"; EXPECT_STREQ
        // compares its text.
        const char *got = tmp_file_name(c.path);
        if (c.name)
            EXPECT_STREQ(got, c.name) << c.path;
        else
            EXPECT_EQ(got, nullptr) << c.path;
    }
    // A null path also gives null.
    EXPECT_EQ(tmp_file_name(nullptr), nullptr);
}

} // namespace
