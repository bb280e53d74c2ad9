// Camera pages passed through the core daemon: web parameters ("/2023",
// "/2024"), model type ("/2025"), local interface command ("/2026"), chip
// code ("/2027"), motion state ("/2028"), channel models ("/2029") and a
// camera's event text ("/2053").
#include <gtest/gtest.h>

#include "camera_fixture.h"

using namespace nvrtest;
using namespace cameratest;

namespace {

// Adds nothing to RouteTest; each test sets the daemon's replies, posts a body to one page and
// checks both the answer and the requests the page sent.
class CameraPassthroughTest : public RouteTest {};

// Reply 8225: channel at 0, an unread word at 4, the texts at 8, 72, 136, 264.
Bytes param_reply(int32_t chn, const std::string &page, const std::string &http, const std::string &key,
                  const std::string &value)
{
    // The value field runs from 264 to the 392-byte end, 128 bytes, so a 128-character value fills
    // it with no terminator; the word at 4 is set to 99 only to show that the answer never echoes
    // it.
    return Buf(392).i32(0, chn).i32(4, 99).text(8, page).text(72, http).text(136, key).text(264, value).b;
}

TEST_F(CameraPassthroughTest, ParameterReadSendsTheRecordAndAnswersTheReply)
{
    // The reply's texts differ from the request's, so the answer can only have come from the
    // reply: page "video" and a 128-character value that fills its whole field.
    daemon.reply(3225, param_reply(4, "video", "image.cgi", "brightness", std::string(128, 'v')));
    // The 70-character page name goes out cut to 63 characters, and the read sends an empty value
    // even though the body gives "9".
    CgiResult r = post("/2023", "{\"id\": 4, \"pagename\": \"" + std::string(70, 'p') +
                                    "\", \"httpname\": \"image.cgi\", \"key\": \"brightness\", \"value\": \"9\"}");
    EXPECT_EQ(r.out, json_answer("{ \"id\": 4, \"pagename\": \"video\", \"httpname\": \"image.cgi\", "
                                 "\"key\": \"brightness\", \"value\": \"" + std::string(128, 'v') + "\" }"));
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>({3225}));
    EXPECT_EQ(hex(r.requests[0].payload), hex(ipc_param(4, std::string(63, 'p'), "image.cgi", "brightness", "")));
}

TEST_F(CameraPassthroughTest, ParameterSetAnswersTheCameraStatus)
{
    const std::string body = "{\"id\": 63, \"pagename\": \"p\", \"httpname\": \"h\", \"key\": \"contrast\", \"value\": \"" +
                             std::string(200, '7') + "\"}";
    // Status 0 answers the text OK, and status 2 answers ERROR.
    for (int32_t status : {0, 2}) {
        daemon.reply_status(3226, status);
        CgiResult r = post("/2024", body);
        EXPECT_EQ(r.out, text_answer(status == 0 ? "OK" : "ERROR"));
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>({3226}));
        // The 200-character value is cut to 127 characters in the set record, while the read above
        // leaves its value empty.
        EXPECT_EQ(hex(r.requests[0].payload), hex(ipc_param(63, "p", "h", "contrast", std::string(127, '7'))));
        // An ordinary key must not take the two-second wait that rate control keys get.
        EXPECT_LT(r.ms, 2000);
    }
}

TEST_F(CameraPassthroughTest, RateControlChangesWaitTwoSecondsBeforeTheyAreSent)
{
    daemon.reply_status(3226, 0);
    CgiResult r = post("/2024", "{\"id\": 1, \"pagename\": \"p\", \"httpname\": \"h\", \"key\": \"ratecontrol2\", "
                                "\"value\": \"1\"}");
    EXPECT_EQ(r.out, text_answer("OK"));
    // The "ratecontrol2" key delays the send by at least 2000 ms, yet the record itself is built
    // just as for any other key.
    EXPECT_GE(r.ms, 2000);
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(hex(r.requests[0].payload), hex(ipc_param(1, "p", "h", "ratecontrol2", "1")));
}

TEST_F(CameraPassthroughTest, TextAnswerPagesGiveTheTextErrorWithoutAUsableReply)
{
    // Each page with a request that reaches the daemon, and a reply too short.
    const struct {
        const char *path;
        const char *body;
        int32_t code;
        Bytes short_reply;
    } cases[] = {
        {"/2023", "{\"id\": 1, \"key\": \"k\"}", 3225, Bytes(391, 'x')},
        {"/2024", "{\"id\": 1, \"key\": \"k\", \"value\": \"v\"}", 3226, Bytes(3, '\0')},
        {"/2025", "{\"id\": 1}", 2503, Bytes(2, '\0')},
        {"/2026", "{\"cmd\": \"reboot-ui\"}", 4002, Bytes(15, 'r')},
        {"/2027", "", 4004, ""},
        {"/2028", "", 3307, le32(1)},
        {"/2053", "{\"chnid\": 1}", 3360, ""},
    };
    for (const auto &c : cases) {
        // No reply is set for the code, which is the first of the two failures tried for each
        // page.
        daemon.on(c.code, {});
        EXPECT_EQ(post(c.path, c.body).out, kTextError) << c.path << " no reply";
        // Each short reply falls just below what the page reads: 391 of 392 bytes for the
        // parameter read, 3 bytes for a 4-byte status, 15 bytes for the command whose result
        // starts at 16, 4 bytes where the motion page reads 8, and empty where a text is expected.
        daemon.reply(c.code, c.short_reply);
        EXPECT_EQ(post(c.path, c.body).out, kTextError) << c.path << " short reply";
    }
}

// Channel ids of 64 or -1 and a missing id get the text error, while a body that is not readable
// JSON gets an empty answer; "/2053" alone answers the text error for unreadable or empty text
// too.
TEST_F(CameraPassthroughTest, PagesRefuseNoChannelAndIgnoreUnreadableText)
{
    const struct {
        const char *path;
        const char *body;
        std::string out;
    } cases[] = {
        {"/2023", "{\"id\": 64, \"key\": \"k\"}", kTextError},
        {"/2023", "{\"key\": \"k\"}", kTextError},
        {"/2023", "{\"id\": 1", ""},
        {"/2024", "{\"id\": -1, \"key\": \"k\", \"value\": \"v\"}", kTextError},
        {"/2024", "", ""},
        {"/2025", "{\"id\": 64}", kTextError},
        {"/2025", "{", ""},
        {"/2026", "{\"cmd\": 5}", ""},
        {"/2026", "{\"cmd\"", ""},
        {"/2053", "{\"chnid\": 64}", kTextError},
        {"/2053", "{\"chnid\"", kTextError},
        {"/2053", "", kTextError},
    };
    for (const auto &c : cases) {
        // The trace is taken before the post so that no_trace can show the page sent nothing for
        // any of these bodies.
        Trace before = trace();
        CgiResult r = post(c.path, c.body);
        EXPECT_EQ(r.out, c.out) << c.path << " " << c.body;
        EXPECT_TRUE(no_trace(before, r)) << c.path << " " << c.body;
    }
}

TEST_F(CameraPassthroughTest, ModelTypeChipCodeAndCommandAnswerTheirReplies)
{
    // The model type reply is a single 32-bit word, and the request carries only the channel id,
    // 9, as a little-endian word.
    daemon.reply(2503, le32(12));
    CgiResult r = post("/2025", "{\"id\": 9}");
    EXPECT_EQ(r.out, json_answer("{ \"type\": 12 }"));
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].payload, le32(9));

    // A 16-byte chip code padded with NULs is answered up to its first NUL, and the request has an
    // empty payload.
    daemon.reply(4004, Bytes("HI3536C-7788\0\0\0\0", 16));
    r = post("/2027", "");
    EXPECT_EQ(r.out, json_answer("{ \"chip_code\": \"HI3536C-7788\" }"));
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>({4004}));
    EXPECT_EQ(r.requests[0].payload, "");

    // The command is cut to 99 characters; the result starts at offset 16
    // and ends at the first NUL or the end of the reply.
    const struct {
        Bytes reply;
        const char *result;
    } results[] = {
        {Buf(16).i32(0, 1).b + Bytes("done\0junk", 9), "done"},
        {Bytes(16, 'h') + "no end", "no end"},
        {Bytes(16, 'h'), ""},
    };
    for (const auto &c : results) {
        // Request 4002 is answered by a message coded 9002, so the page takes its result from that
        // message.
        daemon.on(4002, {{9002, c.reply}});
        r = post("/2026", "{\"cmd\": \"" + std::string(120, 'c') + "\"}");
        EXPECT_EQ(r.out, json_answer(std::string("{ \"result\": \"") + c.result + "\" }"));
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>({4002}));
        // The 120 'c' characters go out as 99 plus a NUL, a 100-byte payload.
        EXPECT_EQ(r.requests[0].payload, std::string(99, 'c') + '\0');
    }
}

TEST_F(CameraPassthroughTest, MotionStateIsAChannelString)
{
    const struct {
        uint64_t mask;
        std::string text;
    } cases[] = {
        {1, "1" + std::string(63, '0')},
        {0x8000000000000002ull, "01" + std::string(61, '0') + "1"},
        {0, std::string(64, '0')},
    };
    for (const auto &c : cases) {
        // Bit i of the 64-bit mask becomes character i of the text, bit 0 first:
        // 0x8000000000000002 sets bits 1 and 63, giving "01", 61 zeros and a final "1".
        daemon.reply(3307, le64(c.mask));
        CgiResult r = post("/2028", "");
        EXPECT_EQ(r.out, json_answer("{ \"Motion\": \"" + c.text + "\" }"));
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>({3307}));
        EXPECT_EQ(r.requests[0].payload, "");
    }
}

TEST_F(CameraPassthroughTest, ChannelModelsListsAllSixtyFourChannels)
{
    Buf reply(10496);
    std::string want;
    // Each of the 64 records is 164 bytes, 10496 in all: channel at 0, address at 4, model at 36,
    // and a firmware text at 100 that fills its 64 bytes to the record's end.
    for (size_t i = 0; i < 64; i++) {
        std::string ip = "10.0.0." + std::to_string(i);
        reply.i32(164 * i, static_cast<int32_t>(i)).text(164 * i + 4, ip).text(164 * i + 36, "M" + std::to_string(i));
        reply.text(164 * i + 100, std::string(64, 'f'));
        want += (i ? ", " : "") + JsonMembers()
                                      .num("chnid", static_cast<int64_t>(i))
                                      .str("ipaddr", ip)
                                      .str("model", "M" + std::to_string(i))
                                      .str("fwversion", std::string(64, 'f'))
                                      .obj();
    }
    daemon.reply(2505, reply.b);
    CgiResult r = post("/2029", "");
    EXPECT_EQ(r.out, json_answer("{ \"IPC\": [ " + want + " ] }"));
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>({2505}));

    // 63 whole records are not enough because the page needs all 64, so it answers the JSON error,
    // just as it does with no reply at all.
    daemon.reply(2505, reply.b.substr(0, 164 * 63));
    EXPECT_EQ(post("/2029", "").out, kJsonError);
    daemon.on(2505, {});
    EXPECT_EQ(post("/2029", "").out, kJsonError);
}

TEST_F(CameraPassthroughTest, CameraTextIsTheReplyAsPlainText)
{
    // The reply text ends at its first NUL, so "pad" is dropped while the embedded newline is
    // kept.
    daemon.reply(3360, Bytes("line one\nline two\0pad", 22));
    CgiResult r = post("/2053", "{\"chnid\": 63, \"mainType\": 2, \"subType\": 5, \"time\": \"" + std::string(70, 't') +
                                    "\"}");
    EXPECT_EQ(r.out, text_answer("line one\nline two"));
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>({3360}));
    // The 76-byte request holds chnid, mainType and subType as words at 0, 4 and 8, then the time
    // text from 12, with the 70-character time cut to 63.
    EXPECT_EQ(hex(r.requests[0].payload), hex(Buf(76).i32(0, 63).i32(4, 2).i32(8, 5).text(12, std::string(63, 't')).b));
}

} // namespace
