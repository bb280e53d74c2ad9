// Batch camera firmware upgrade: "/2078" prepare, "/2079" state after the
// upload, "/2080" upgrade from a download address, "/2081" stop, "/2082"
// acknowledge.
#include <gtest/gtest.h>

#include "peoplecnt_fixture.h"

using namespace nvrtest;
using namespace pcnttest;

namespace {

using UpgradeTest = PcntTest;

// Tests the batch upgrade routes against a daemon stub. state() builds the 40-byte state reply: a
// 64-bit channel mask at offset 0 and up to eight 32-bit statuses from offset 8, with extra
// statuses dropped. Prepare and download requests are checked as 280-byte payloads built with Buf.
// Answers are checked as JSON or as CRLF-ended text lines. kCounting makes each status its channel
// plus one, so an answer shows which channels' statuses it took.
Bytes state(uint64_t mask, std::vector<int32_t> status)
{
    Buf b(40);
    b.u64(0, mask);
    for (size_t i = 0; i < status.size() && i < 8; i++)
        b.i32(8 + 4 * i, status[i]);
    return b.b;
}

const std::vector<int32_t> kCounting = {1, 2, 3, 4, 5, 6, 7, 8};

TEST_F(UpgradeTest, PrepareSendsMasksAndSize)
{
    struct Case {
        const char *body;
        uint64_t mask;
        uint64_t reset;
        int32_t size;
    } cases[] = {
        {R"({"chnMask":"10100000","resetMask":"00100000","fileSize":1048576})", 5, ~4ull, 1048576},
        // Characters past the eighth are not looked at.
        {R"({"chnMask":"111111111","resetMask":"000000001","fileSize":7})", 0xff, ~0ull, 7},
        {R"({"chnMask":"01","resetMask":"11111111"})", 2, ~0xffull, 0},
        {R"({})", 0, ~0ull, 0},
    };
    // Every successful prepare answers the status the daemon returns, 3 here.
    daemon.reply_status(3385, 3);
    for (const Case &c : cases) {
        CgiResult r = post("/2078", c.body);
        EXPECT_EQ(r.out, res_answer(3)) << c.body;
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{3385});
        // A '1' at position i sets bit i: chnMask "10100000" gives 1 + 4 = 5. resetMask is sent
        // complemented, so "00100000" gives ~4. A missing mask gives 0, or ~0 for reset, and a
        // missing fileSize gives 0.
        EXPECT_EQ(hex(r.requests[0].payload), hex(Buf(280).u64(0, c.mask).u64(8, c.reset).i32(16, c.size).b))
            << c.body;
    }
}

TEST_F(UpgradeTest, PrepareErrors)
{
    // Bodies that are not JSON, a two-byte reply and an empty handler each give the JSON error.
    expect_refused("/2078", {"", "{"}, kJsonError);
    daemon.reply(3385, Bytes(2, '\0'));
    EXPECT_EQ(post("/2078", "{}").out, kJsonError);
    daemon.on(3385, {});
    EXPECT_EQ(post("/2078", "{}").out, kJsonError);
}

TEST_F(UpgradeTest, StateAfterUploadIsPlainTextLines)
{
    struct Case {
        Bytes reply;
        std::string text;
    } cases[] = {
        {state(2, {0, 7}), "chnid=2\r\nstatus1=7\r\nchnMask=01000000\r\n"},
        // Bits past channel 7 show in "chnid" only.
        {state((1ull << 40) | 0x81, kCounting), "chnid=1099511627905\r\nstatus0=1\r\nstatus7=8\r\nchnMask=10000001\r\n"},
        {state(1ull << 63, kCounting), "chnid=-9223372036854775808\r\nchnMask=00000000\r\n"},
        {state(0, {}) + Bytes(5, 'x'), "chnid=0\r\nchnMask=00000000\r\n"},
    };
    // Only set bits 0 to 7 get a status line; mask 0x81 prints status0 and status7. chnid prints
    // the whole mask as a signed 64-bit number, so bit 63 alone reads negative. Bytes past the 40
    // are ignored.
    for (const Case &c : cases) {
        daemon.reply(3386, c.reply);
        CgiResult r = get("/2079");
        EXPECT_EQ(r.out, text_answer(c.text));
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{3386});
        // The state query sends an empty payload.
        EXPECT_EQ(r.requests[0].payload, "");
    }
    // A reply too short for the state is the text error; no reply the JSON error.
    daemon.reply(3386, Bytes(39, '\x01'));
    EXPECT_EQ(get("/2079").out, kTextError);
    daemon.on(3386, {});
    EXPECT_EQ(get("/2079").out, kJsonError);
}

TEST_F(UpgradeTest, DownloadSendsChannelsResetAddressAndImage)
{
    std::string url(200, 'u');
    struct Case {
        std::string body;
        uint64_t mask;
        uint64_t reset;
        std::string url;
    } cases[] = {
        {R"({"chnAry":[0,3,70],"reset":1,"url":"http://h/fw.bin"})", 9, 1, "http://h/fw.bin"},
        // Only channel numbers count: no text that is not one, no fraction, no negative.
        {R"({"chnAry":[63,"5","x",2.5,-1,null,[1]],"reset":-1,"url":")" + url + "\"}", (1ull << 63) | (1ull << 5),
         ~0ull, url.substr(0, 127)},
        {R"({"chnAry":7})", 0, 0, ""},
    };
    // Every case is answered from state(5, ...): chnid 5, the statuses of channels 0 and 2 (1 and
    // 3), and mask "10100000".
    daemon.reply(3379, state(5, kCounting));
    for (const Case &c : cases) {
        CgiResult r = post("/2080", c.body);
        EXPECT_EQ(r.out, json_answer("{ \"chnid\": 5, \"status\": [ 1, 3 ], \"chnMask\": \"10100000\" }")) << c.body;
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{3379});
        // Channels set bits of the 64-bit mask, and [0,3,70] gives 1 + 8 = 9 with 70 dropped.
        // reset -1 sets every bit. The address is cut to 127 characters at offset 20, and the
        // image path sits at offset 148. chnAry as a plain number sends zeros.
        Bytes want = Buf(280)
                         .u64(0, c.mask)
                         .u64(8, c.reset)
                         .text(20, c.url)
                         .text(148, root.path("/dev/shm/updateIPCFM.bin"))
                         .b;
        EXPECT_EQ(hex(r.requests[0].payload), hex(want)) << c.body;
    }
}

TEST_F(UpgradeTest, DownloadAnswersChannelsZeroToSeven)
{
    struct Case {
        Bytes reply;
        std::string answer;
    } cases[] = {
        {state(0xffffffff00000005ull, kCounting), "{ \"chnid\": 5, \"status\": [ 1, 3 ], \"chnMask\": \"10100000\" }"},
        {state(0x80000100ull, kCounting), "{ \"chnid\": -2147483392, \"status\": [ ], \"chnMask\": \"00000000\" }"},
        {state(0xff, kCounting),
         "{ \"chnid\": 255, \"status\": [ 1, 2, 3, 4, 5, 6, 7, 8 ], \"chnMask\": \"11111111\" }"},
    };
    for (const Case &c : cases) {
        daemon.reply(3379, c.reply);
        // Unlike /2079, chnid here is the mask's low 32 bits read as signed. 0xffffffff00000005
        // gives 5, and 0x80000100 gives -2147483392, whose low byte 0 lists no status.
        EXPECT_EQ(post("/2080", "{}").out, json_answer(c.answer));
    }
    // A 39-byte reply, no reply and a body that is not JSON all give the JSON error.
    daemon.reply(3379, Bytes(39, '\x01'));
    EXPECT_EQ(post("/2080", "{}").out, kJsonError);
    daemon.on(3379, {});
    EXPECT_EQ(post("/2080", "{}").out, kJsonError);
    expect_refused("/2080", {"", "{"}, kJsonError);
}

TEST_F(UpgradeTest, StopIsANoticeWithoutAnswer)
{
    struct Case {
        const char *body;
        std::vector<int32_t> codes;
        Bytes payload;
    } cases[] = {
        {"{\"stop\":2}", {3390}, le32(2)},
        {"{}", {3390}, le32(0)},
        {"{", {}, ""},
        {"", {}, ""},
    };
    // The stop value goes out as one word, 0 when absent. A body that is not JSON sends nothing,
    // and no case writes an answer.
    for (const Case &c : cases) {
        CgiResult r = post("/2081", c.body);
        EXPECT_EQ(r.out, "") << c.body;
        ASSERT_EQ(codes_of(r.requests), c.codes) << c.body;
        if (!c.codes.empty())
            EXPECT_EQ(r.requests[0].payload, c.payload);
    }
}

TEST_F(UpgradeTest, AcknowledgeAnswersAnyText)
{
    EXPECT_EQ(post("/2082", "{}").out, text_answer("CGI SUCCESS"));
    EXPECT_EQ(get("/2082", "x=1").out, text_answer("CGI SUCCESS"));
    EXPECT_EQ(post("/2082", "not json").out, text_answer("CGI SUCCESS"));
    // With neither query nor body the route answers the text error and sends no request; any body,
    // even one that is not JSON, succeeds.
    CgiResult r = get("/2082");
    EXPECT_EQ(r.out, kTextError);
    EXPECT_TRUE(r.requests.empty());
}

} // namespace
