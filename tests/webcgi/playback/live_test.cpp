// Live view: "/4010" to "/4012" streams, "/4018" and "/4021" addresses and
// ports, "/3000" to "/3002" live colours.
#include <gtest/gtest.h>

#include "playback_fixture.h"

using namespace nvrtest;
using namespace playbacktest;

namespace {

// The fixture adds nothing of its own; it groups these tests under their own suite name.
class LiveTest : public PlaybackTest {};

// Answer for a reply that holds no usable record: json_answer around an empty body.
const std::string kEmptyJson = json_answer("");

// Live stream record of reply 8500 (976 bytes).
Bytes live_record(int32_t chn, int32_t result, const std::string &addr, const std::string &path)
{
    // Layout: channel at 0, fixed 554, 99 and 1 at 4, 8 and 24, result at 28, address text at 96,
    // path at 352. The path field runs 976 − 352 = 624 bytes to the end.
    return Buf(976).i32(0, chn).i32(4, 554).i32(8, 99).i32(24, 1).i32(28, result).text(96, addr).text(352, path).b;
}

std::string live_answer(const std::string &addr, const std::string &path)
{
    // Callers pass address and path already escaped the way the route writes them, with "/" as
    // "\/".
    return json_answer("{ \"status\": \"OK\", \"port\": 554, \"direct\": 1, \"rtspAddr\": \"" + addr +
                       "\", \"resPath\": \"" + path + "\" }");
}

const std::string kLiveBody = "{\"id\": 3, \"streamType\": 1, \"streamFrom\": 1}";

// Request 3500 carries id, streamType and streamFrom as three little-endian words. After the reply
// comes a 3485 log whose channel is the reply's channel plus one, here 3 + 1 = 4.
TEST_F(LiveTest, StartAnswersTheStreamAndLogs)
{
    daemon.reply(3500, live_record(3, 0, "rtsp://192.168.1.10:554/live", "/ch3/sub"));
    CgiResult r = post("/4010", kLiveBody);
    EXPECT_EQ(r.out, live_answer("rtsp:\\/\\/192.168.1.10:554\\/live", "\\/ch3\\/sub"));
    ASSERT_EQ(codes(r), (std::vector<int32_t>{3500, 3485}));
    EXPECT_EQ(r.requests[0].payload, le32(3) + le32(1) + le32(1));
    EXPECT_TRUE(oplog_is(r.requests[1], 4, 208, 900, 4));
}

TEST_F(LiveTest, StartReplies)
{
    // The 624 comes from 976 − 352: the path has no terminating NUL and must be read only up to
    // the record's end.
    const std::string path(624, 'r'); // the resource path fills the record to its end
    struct Case {
        const char *what;
        std::vector<DaemonReply> reply;
        std::string out;
        int32_t logged; // -1: no log
    } cases[] = {
        {"failed", {{8500, live_record(3, -1, "a", "b")}}, json_answer("{ \"status\": \"ERROR\" }"), -1},
        {"full path", {{8500, live_record(0, 0, "a", path)}}, live_answer("a", path), 1},
        // The log names the reply's channel; one the recorder cannot have is none.
        {"other channel", {{8500, live_record(5, 0, "a", "b")}}, live_answer("a", "b"), 6},
        {"no such channel", {{8500, live_record(INT32_MAX, 0, "a", "b")}}, live_answer("a", "b"), 0},
        {"short", {{8500, Bytes(975, 'x')}}, kJsonError, -1},
        {"none", {}, kJsonError, -1},
    };
    // An empty reply list means the daemon does not answer. A failed result, a 975-byte reply one
    // short of a record, or no reply sends only 3500 and no log. The logged channel is the reply's
    // channel plus one, so 0 gives 1, 5 gives 6, and INT32_MAX gives 0.
    for (const Case &c : cases) {
        daemon.on(3500, c.reply);
        CgiResult r = post("/4010", kLiveBody);
        EXPECT_EQ(r.out, c.out) << c.what;
        if (c.logged < 0) {
            EXPECT_EQ(codes(r), (std::vector<int32_t>{3500})) << c.what;
            continue;
        }
        ASSERT_EQ(codes(r), (std::vector<int32_t>{3500, 3485})) << c.what;
        EXPECT_TRUE(oplog_is(r.requests[1], 4, 208, 900, c.logged)) << c.what;
    }
}

// For both start and stop, ids 8 and -1, a streamType or streamFrom of 2, any missing key, or a
// body that does not parse gets an empty answer and no daemon request.
TEST_F(LiveTest, StartAndStopRefusals)
{
    daemon.reply(3500, live_record(3, 0, "a", "b"));
    for (const char *path : {"/4010", "/4011"}) {
        for (const char *body : {"{\"id\": 8, \"streamType\": 0, \"streamFrom\": 0}",
                                 "{\"id\": -1, \"streamType\": 0, \"streamFrom\": 0}",
                                 "{\"id\": 0, \"streamType\": 2, \"streamFrom\": 0}",
                                 "{\"id\": 0, \"streamType\": 0, \"streamFrom\": 2}",
                                 "{\"streamType\": 0, \"streamFrom\": 0}", "{\"id\": 0, \"streamFrom\": 0}",
                                 "{\"id\": 0, \"streamType\": 0}", "{", ""}) {
            CgiResult r = post(path, body);
            EXPECT_EQ(r.out, "") << path << " " << body;
            EXPECT_TRUE(r.requests.empty()) << path << " " << body;
        }
    }
}

// Stop sends 1901 with id and streamType but 0 as the third word, although the body says
// streamFrom 1. "/4012" sends 1902 with no payload.
TEST_F(LiveTest, Stopping)
{
    CgiResult r = post("/4011", kLiveBody);
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes(r), (std::vector<int32_t>{1901}));
    EXPECT_EQ(r.requests[0].payload, le32(3) + le32(1) + le32(0));

    r = get("/4012");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes(r), (std::vector<int32_t>{1902}));
    EXPECT_EQ(r.requests[0].payload, "");
}

// Recorder stream block (480 bytes) inside a stream address record.
Bytes stream_block(int32_t base, const std::string &user, const std::string &pw, const std::string &path)
{
    return Buf(480)
        .i32(0, -9)
        .i32(4, base)
        .i32(8, base + 1)
        .i32(12, base + 2)
        .i32(16, base + 3)
        .i32(20, base + 4)
        .text(32, user)
        .text(64, pw)
        .text(352, path)
        .b;
}

// ipc main address at 4, sub at 260, nvr main block at 516 and sub block at 996. 516 + 480 = 996
// and 996 + 480 = 1476, so the blocks fill the record to its end.
Bytes address_record(const std::string &main, const std::string &sub, const Bytes &nvr_main, const Bytes &nvr_sub)
{
    return Buf(1476).text(4, main).text(260, sub).text(516, nvr_main).text(996, nvr_sub).b;
}

// Members in the order the route writes them: Port = base, ExternalPort = base + 1, DDNSPort =
// base + 2, then ResPath, then the two HTTP ports base + 3 and base + 4.
std::string nvr_members(const std::string &p, int base, const std::string &user, const std::string &pw,
                        const std::string &path)
{
    auto n = [](int v) { return std::to_string(v); };
    return "\"" + p + "Username\": \"" + user + "\", \"" + p + "Password\": \"" + pw + "\", \"" + p + "Port\": " +
           n(base) + ", \"" + p + "ExternalPort\": " + n(base + 1) + ", \"" + p + "DDNSPort\": " + n(base + 2) +
           ", \"" + p + "ResPath\": \"" + path + "\", \"" + p + "ExternalHttpPort\": " + n(base + 3) + ", \"" + p +
           "DDNSHttpPort\": " + n(base + 4);
}

TEST_F(LiveTest, StreamAddresses)
{
    // 288 = 352 − 64 leaves no room for a NUL, so the password must be cut at the path's offset.
    const std::string pw(288, 'w'); // the password runs up to the resource path
    // Two records back to back give two array entries, in reply order.
    daemon.reply(3503, address_record("m0", "s0", stream_block(554, "admin", "pw", "main0"),
                                      stream_block(600, "view", pw, "sub0")) +
                           address_record("m1", "s1", stream_block(1, "u", "p", "x"), stream_block(2, "v", "q", "y")));
    CgiResult r = get("/4018");
    ASSERT_EQ(codes(r), (std::vector<int32_t>{3503}));
    EXPECT_EQ(r.requests[0].payload, "");
    EXPECT_EQ(r.out, json_answer("{ \"rtspaddr\": [ { \"ipc\": { \"main\": \"m0\", \"sub\": \"s0\" }, \"nvr\": { " +
                                 nvr_members("main", 554, "admin", "pw", "main0") + ", " +
                                 nvr_members("sub", 600, "view", pw, "sub0") +
                                 " } }, { \"ipc\": { \"main\": \"m1\", \"sub\": \"s1\" }, \"nvr\": { " +
                                 nvr_members("main", 1, "u", "p", "x") + ", " + nvr_members("sub", 2, "v", "q", "y") +
                                 " } } ] }"));
}

// Any reply shorter than one 1476-byte record gives the empty answer, and no reply gives the JSON
// error. Of 70 records, m0 to m63 are listed and m64 is not.
TEST_F(LiveTest, StreamAddressesWithoutRecords)
{
    Bytes many;
    for (int i = 0; i < 70; i++)
        many += address_record("m" + std::to_string(i), "s", stream_block(1, "u", "p", "x"),
                               stream_block(2, "v", "q", "y"));
    struct Case {
        std::vector<DaemonReply> reply;
        std::string out;
    } cases[] = {
        // No whole record: an empty answer.
        {{{8503, ""}}, kEmptyJson},
        {{{8503, Bytes(1475, 'a')}}, kEmptyJson},
        {{}, kJsonError},
    };
    for (const Case &c : cases) {
        daemon.on(3503, c.reply);
        EXPECT_EQ(get("/4018").out, c.out);
    }
    // One record per channel, 64 at most.
    daemon.reply(3503, many);
    CgiResult r = get("/4018");
    EXPECT_NE(r.body.find("\"m63\""), std::string::npos);
    EXPECT_EQ(r.body.find("\"m64\""), std::string::npos);
}

// Reply 8506 holds the UPnP port and then the DDNS port. Anything shorter than the two words, such
// as a lone 8080, gives the empty answer.
TEST_F(LiveTest, ExternPorts)
{
    struct Case {
        std::vector<DaemonReply> reply;
        std::string out;
    } cases[] = {
        {{{8506, le32(8080) + le32(9090)}}, json_answer("{ \"upnp_extern_port\": 8080, \"ddns_extern_port\": 9090 }")},
        {{{8506, ""}}, kEmptyJson},
        {{{8506, le32(8080)}}, kEmptyJson},
        {{}, kJsonError},
    };
    for (const Case &c : cases) {
        daemon.on(3506, c.reply);
        CgiResult r = get("/4021");
        EXPECT_EQ(r.out, c.out);
        ASSERT_EQ(codes(r), (std::vector<int32_t>{3506}));
        EXPECT_EQ(r.requests[0].payload, "");
    }
}

// Reply 8002 (32 bytes): channel, seven values, result.
Bytes color_reply(int32_t result)
{
    // The values 10 to 50 and 1 map to the answer's brightness, contrast, saturation, Sharpness,
    // NoiseReduction and i2ddnr in that order.
    return Buf(32).i32(0, 2).i32(4, 10).i32(8, 20).i32(12, 30).i32(16, 40).i32(20, 50).i32(24, 1).i32(28, result).b;
}

// Result -1 gives status ERROR. A reply cut to 28 bytes, which loses the result word, gives the
// JSON error, and so does no reply. The request is just the channel word. chnid 8 or -1, a missing
// key and bad JSON are refused.
TEST_F(LiveTest, ReadColours)
{
    struct Case {
        std::vector<DaemonReply> reply;
        std::string out;
    } cases[] = {
        {{{8002, color_reply(0)}},
         json_answer("{ \"status\": \"OK\", \"brightness\": 10, \"contrast\": 20, \"saturation\": 30, "
                     "\"Sharpness\": 40, \"NoiseReduction\": 50, \"i2ddnr\": 1 }")},
        {{{8002, color_reply(-1)}}, json_answer("{ \"status\": \"ERROR\" }")},
        {{{8002, color_reply(0).substr(0, 28)}}, kJsonError},
        {{}, kJsonError},
    };
    for (const Case &c : cases) {
        daemon.on(3002, c.reply);
        CgiResult r = post("/3000", "{\"chnid\": 2}");
        EXPECT_EQ(r.out, c.out);
        ASSERT_EQ(codes(r), (std::vector<int32_t>{3002}));
        EXPECT_EQ(r.requests[0].payload, le32(2));
    }
    expect_refused("/3000", {"{\"chnid\": 8}", "{\"chnid\": -1}", "{}", "{", ""});
}

// Request 1205 is id then six values, with missing keys sent as 0. The log detail is 24 bytes: 107
// and then five values, each v × 100 / 255 truncated toward zero. For example 128 gives 50, 1000
// gives 392, −255 gives −100 and 3 gives 1. INT32_MAX gives 842150449, which needs the product
// computed wider than 32 bits. i2ddnr is not logged.
TEST_F(LiveTest, SetColoursLogsPercentages)
{
    struct Case {
        std::string body;
        Bytes record;
        Bytes detail; // five percentages
    } cases[] = {
        {"{\"id\": 1, \"brightness\": 255, \"contrast\": 128, \"saturation\": 0, \"Sharpness\": 1000, "
         "\"NoiseReduction\": -255, \"i2ddnr\": 3}",
         le32(1) + le32(255) + le32(128) + le32(0) + le32(1000) + le32(-255) + le32(3),
         le32(100) + le32(50) + le32(0) + le32(392) + le32(-100)},
        // Values beyond 0-255 are not checked for the last three: no overflow.
        {"{\"id\": 7, \"brightness\": 1, \"contrast\": 2, \"saturation\": 3, \"Sharpness\": 2147483647}",
         le32(7) + le32(1) + le32(2) + le32(3) + le32(INT32_MAX) + le32(0) + le32(0),
         le32(0) + le32(0) + le32(1) + le32(842150449) + le32(0)},
    };
    for (const Case &c : cases) {
        CgiResult r = post("/3001", c.body);
        EXPECT_EQ(r.out, kOk) << c.body;
        ASSERT_EQ(codes(r), (std::vector<int32_t>{1205, 3485})) << c.body;
        EXPECT_EQ(hex(r.requests[0].payload), hex(c.record)) << c.body;
        ASSERT_TRUE(oplog_is(r.requests[1], 4, 217, 900, word_at(c.record, 0) + 1)) << c.body;
        OpLog log = oplog_of(r.requests[1]);
        EXPECT_EQ(log.detail_size, 24);
        EXPECT_EQ(hex(log.detail.substr(0, 24)), hex(le32(107) + c.detail)) << c.body;
    }
    // Refused: id 8, brightness 256, contrast -1, a missing saturation or id, and text that is not
    // JSON.
    expect_refused("/3001", {"{\"id\": 8, \"brightness\": 1, \"contrast\": 2, \"saturation\": 3}",
                             "{\"id\": 0, \"brightness\": 256, \"contrast\": 2, \"saturation\": 3}",
                             "{\"id\": 0, \"brightness\": 1, \"contrast\": -1, \"saturation\": 3}",
                             "{\"id\": 0, \"brightness\": 1, \"contrast\": 2}",
                             "{\"brightness\": 1, \"contrast\": 2, \"saturation\": 3}", "x"});
}

// A reset sends channel, five values of 128 and a last word of 0, with no log request. Queries 8,
// -1 and x are refused.
TEST_F(LiveTest, ResetColours)
{
    CgiResult r = get("/3002", "3");
    EXPECT_EQ(r.out, json_answer("{ \"ChannelId\": 3, \"Brightness\": 128, \"Contrast\": 128, \"Saturation\": 128, "
                                 "\"Sharpness\": 128, \"NoiseReduction\": 128 }"));
    ASSERT_EQ(codes(r), (std::vector<int32_t>{1205}));
    EXPECT_EQ(r.requests[0].payload, le32(3) + le32(128) + le32(128) + le32(128) + le32(128) + le32(128) + le32(0));
    expect_refused_queries("/3002", {"8", "-1", "x"});
}

} // namespace
