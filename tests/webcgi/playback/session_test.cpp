// "/4001" and "/4020" opening playback, "/4002" the play time, "/4009" jumps.
#include <gtest/gtest.h>

#include "playback_fixture.h"

using namespace nvrtest;
using namespace playbacktest;

namespace {

// Exercises the playback endpoints against the fixture's daemon. Each test first sets the daemon's
// replies, then posts or gets one endpoint, and then checks three things: the answer text, the
// ordered request codes, and the exact bytes of each request. Opening a session, directly on /4001
// or by masks on /4020, sends the open request, then request 3502 with the session id as one
// little-endian word, then the 3485 log record. The helpers build each record with Buf at fixed
// offsets, so a field at the wrong offset shows up in the hex comparison.
class SessionTest : public PlaybackTest {};

// Shared /4001 body, channel 2 and session 17; its three times reappear unchanged in the start
// record the tests expect.
const std::string kStartBody = "{\"channelId\": 2, \"sid\": 17, \"startTime\": \"2024-03-01 00:00:00\", "
                               "\"endTime\": \"2024-03-01 23:59:59\", \"playTime\": \"2024-03-01 08:30:00\"}";

// Playback start record of request 1162 (112 bytes).
Bytes start_record(int32_t chn, int32_t sid, const std::string &from, const std::string &to,
                   const std::string &play)
{
    // Each text sits in a 32-byte slot starting at 16, 48 and 80, ending at 112, and bytes 8 to 15
    // stay zero. A play time of 40 characters is cut to 31.
    return Buf(112).i32(0, chn).i32(4, sid).text(16, from).text(48, to).text(80, play).b;
}

// Session address record of reply 8502 (152 bytes).
Bytes address_record(int32_t sid, const std::string &path)
{
    // Session id first, then five port words that session_answer repeats as port, external_port,
    // external_http_port, ddns_port and ddns_http_port. The path fills the remaining 128 bytes
    // from offset 24.
    return Buf(152).i32(0, sid).i32(4, 554).i32(8, 10554).i32(12, 10080).i32(16, 20554).i32(20, 20080).text(24, path).b;
}

// The path goes in verbatim, so callers pass it already escaped the way the answer writes it, a
// slash as \/. The port numbers must match address_record.
std::string session_answer(int32_t sid, const std::string &path, const std::string &play)
{
    return json_answer("{ \"sessionId\": " + std::to_string(sid) + ", \"sourcePath\": \"" + path +
                       "\", \"port\": 554, \"status\": \"OK\", \"realPlayTime\": \"" + play +
                       "\", \"external_port\": 10554, \"external_http_port\": 10080, \"ddns_port\": 20554, "
                       "\"ddns_http_port\": 20080 }");
}

TEST_F(SessionTest, StartOpensAsksForTheAddressAndLogs)
{
    // Status 0 lets the opening succeed, so the address query and the log follow.
    daemon.reply_status(1162, 0);
    daemon.reply(3502, address_record(17, "/playback/17"));
    CgiResult r = post("/4001", kStartBody);
    EXPECT_EQ(r.out, session_answer(17, "\\/playback\\/17", "2024-03-01 08:30:00"));
    // ASSERT, because the lines below index requests 0 to 2.
    ASSERT_EQ(codes(r), (std::vector<int32_t>{1162, 3502, 3485}));
    EXPECT_EQ(hex(r.requests[0].payload),
              hex(start_record(2, 17, "2024-03-01 00:00:00", "2024-03-01 23:59:59", "2024-03-01 08:30:00")));
    // The address query carries only the session id taken from the body.
    EXPECT_EQ(r.requests[1].payload, le32(17));
    // Channel 2 is logged as 3: the last logged value is the channel plus one, as channel 7 gives
    // 8 further down.
    EXPECT_TRUE(oplog_is(r.requests[2], 4, 209, 900, 3));
}

TEST_F(SessionTest, StartFollowsTheOpeningResult)
{
    // Set once for the whole loop; each case only replaces the 1162 reply.
    daemon.reply(3502, address_record(17, "p"));
    struct Case {
        const char *what;
        std::vector<DaemonReply> reply;
        bool opened;
    } cases[] = {
        {"refused", {{6162, le32(-1)}}, false},
        {"refused, other code", {{6162, le32(-20)}}, false},
        {"positive result", {{6162, le32(3)}}, true},
        // A reply without a result does not say no.
        {"empty reply", {{6162, ""}}, true},
        {"no reply", {}, false},
    };
    // A negative result word or no reply at all refuses the opening. A positive word or an empty
    // reply opens it.
    for (const Case &c : cases) {
        daemon.on(1162, c.reply);
        CgiResult r = post("/4001", kStartBody);
        if (c.opened) {
            EXPECT_EQ(r.out, session_answer(17, "p", "2024-03-01 08:30:00")) << c.what;
            EXPECT_EQ(codes(r), (std::vector<int32_t>{1162, 3502, 3485})) << c.what;
        } else {
            // After a refusal only the open request is sent: no address query and no log.
            EXPECT_EQ(r.out, kJsonError) << c.what;
            EXPECT_EQ(codes(r), (std::vector<int32_t>{1162})) << c.what;
        }
    }
}

TEST_F(SessionTest, StartWithoutAWholeAddressIsTheJsonError)
{
    daemon.reply_status(1162, 0);
    // "-" marks the no-reply case. 151 bytes is one short of the 152-byte record, so a partial
    // address counts like none.
    for (const Bytes &reply : {Bytes("-"), Bytes(151, 'x'), Bytes()}) {
        if (reply == "-")
            daemon.on(3502, {});
        else
            daemon.reply(3502, reply);
        CgiResult r = post("/4001", kStartBody);
        // reply.size() labels the case: 1 for no reply, 151 for short, 0 for empty.
        EXPECT_EQ(r.out, kJsonError) << reply.size();
        // The session was opened: its start is logged all the same.
        ASSERT_EQ(codes(r), (std::vector<int32_t>{1162, 3502, 3485})) << reply.size();
        EXPECT_TRUE(oplog_is(r.requests[2], 4, 209, 900, 3));
    }
}

TEST_F(SessionTest, StartAddressTextsStayInTheirFields)
{
    daemon.reply_status(1162, 0);
    const std::string path(128, 'p'); // the source path fills the record to its end
    daemon.reply(3502, address_record(17, path));
    // 40 characters overflow the 32-byte play slot, so both the record and realPlayTime carry the
    // first 31.
    const std::string play(40, '7');
    CgiResult r = post("/4001", "{\"channelId\": 7, \"sid\": -3, \"startTime\": \"a\", \"endTime\": \"b\", "
                                "\"playTime\": \"" + play + "\"}");
    EXPECT_EQ(r.out, session_answer(17, path, play.substr(0, 31)));
    ASSERT_EQ(codes(r), (std::vector<int32_t>{1162, 3502, 3485}));
    EXPECT_EQ(hex(r.requests[0].payload), hex(start_record(7, -3, "a", "b", play.substr(0, 31))));
    // The negative session id from the body reaches the address query unchanged.
    EXPECT_EQ(r.requests[1].payload, le32(-3));
    EXPECT_TRUE(oplog_is(r.requests[2], 4, 209, 900, 8));
}

TEST_F(SessionTest, StartRefusals)
{
    daemon.reply_status(1162, 0);
    // Channel 8 is refused while channel 7 is accepted above. Each of the five keys is required,
    // and an unparsable or empty body is refused as well.
    expect_refused("/4001", {"{\"channelId\": 8, \"sid\": 1, \"startTime\": \"a\", \"endTime\": \"b\", \"playTime\": \"c\"}",
          "{\"channelId\": -1, \"sid\": 1, \"startTime\": \"a\", \"endTime\": \"b\", \"playTime\": \"c\"}",
          "{\"sid\": 1, \"startTime\": \"a\", \"endTime\": \"b\", \"playTime\": \"c\"}",
          "{\"channelId\": 0, \"startTime\": \"a\", \"endTime\": \"b\", \"playTime\": \"c\"}",
          "{\"channelId\": 0, \"sid\": 1, \"endTime\": \"b\", \"playTime\": \"c\"}",
          "{\"channelId\": 0, \"sid\": 1, \"startTime\": \"a\", \"playTime\": \"c\"}",
          "{\"channelId\": 0, \"sid\": 1, \"startTime\": \"a\", \"endTime\": \"b\"}", "{{", ""});
}

// Masks are stored as their 32-bit pattern: 4294967295 becomes -1, and the default mask2
// 2147483648 becomes INT32_MIN. mask5 is a quoted number and is still stored as 6.
std::string mask_body(const std::string &play, const std::string &mask2 = "2147483648")
{
    return "{\"mask0\": 4294967295, \"mask1\": -1, \"mask2\": " + mask2 +
           ", \"mask3\": 5, \"mask4\": 0, \"mask5\": \"6\", \"mask6\": 0, \"mask7\": 1, \"playTime\": \"" + play +
           "\"}";
}

// Mask playback record of request 3109 (68 bytes).
Bytes mask_record(int32_t seconds, const std::string &play)
{
    // The play time takes the 32-byte slot from offset 4. Masks 0 to 7 are words at 36 to 64;
    // mask4 and mask6 at 52 and 60 stay zero because their values are 0.
    return Buf(68)
        .i32(0, seconds)
        .text(4, play)
        .i32(36, -1)
        .i32(40, -1)
        .i32(44, INT32_MIN)
        .i32(48, 5)
        .i32(56, 6)
        .i32(64, 1)
        .b;
}

// Reply 8103 (40 bytes).
Bytes mask_reply(int32_t sid, const std::string &play, int32_t result)
{
    // The result word at 36 decides: 0 opens, while 1 and -1 refuse.
    return Buf(40).i32(0, sid).text(4, play).i32(36, result).b;
}

TEST_F(SessionTest, ByMasksPlaysTheSessionTheReplyNames)
{
    // The reply names session 33 and a play time five seconds after the one asked for. The answer
    // shows the reply's values, not the request's.
    daemon.on(3109, {{8103, mask_reply(33, "2024-03-01 10:00:05", 0)}});
    daemon.reply(3502, address_record(33, "s"));
    CgiResult r = post("/4020", mask_body("2024-03-01 10:00:00"));
    EXPECT_EQ(r.out, session_answer(33, "s", "2024-03-01 10:00:05"));
    ASSERT_EQ(codes(r), (std::vector<int32_t>{3109, 3502, 3485}));
    // Local time, five hours behind UTC.
    EXPECT_EQ(hex(r.requests[0].payload), hex(mask_record(1709305200, "2024-03-01 10:00:00")));
    // The address query uses the session id from the 8103 reply, not from the body.
    EXPECT_EQ(r.requests[1].payload, le32(33));
    // The mask body has no channel, so the log's last value is 0.
    EXPECT_TRUE(oplog_is(r.requests[2], 4, 209, 900, 0));
}

TEST_F(SessionTest, ByMasksPlayTimeFromTheStartOfTime)
{
    daemon.on(3109, {{8103, mask_reply(1, "x", 0)}});
    daemon.reply(3502, address_record(1, "s"));
    // 19:00:00 local is the epoch, so the seconds word is 0. One second earlier is refused in
    // ByMasksRefusals.
    CgiResult r = post("/4020", mask_body("1969-12-31 19:00:00"));
    ASSERT_EQ(codes(r), (std::vector<int32_t>{3109, 3502, 3485}));
    EXPECT_EQ(word_at(r.requests[0].payload, 0), 0);
}

TEST_F(SessionTest, ByMasksRefusedOrUnansweredOpensNothing)
{
    daemon.reply(3502, address_record(33, "s"));
    struct Case {
        const char *what;
        std::vector<DaemonReply> reply;
    } cases[] = {
        {"refused", {{8103, mask_reply(33, "t", 1)}}},
        {"refused, negative", {{8103, mask_reply(33, "t", -1)}}},
        // Without a whole reply no session is known: none is asked for.
        {"short reply", {{8103, Bytes(39, '\0')}}},
        {"empty reply", {{8103, ""}}},
        {"no reply", {}},
    };
    for (const Case &c : cases) {
        daemon.on(3109, c.reply);
        CgiResult r = post("/4020", mask_body("2024-03-01 10:00:00"));
        EXPECT_EQ(r.out, kJsonError) << c.what;
        // Every failure stops after 3109, with no address query and no log.
        EXPECT_EQ(codes(r), (std::vector<int32_t>{3109})) << c.what;
    }
}

TEST_F(SessionTest, ByMasksRefusals)
{
    daemon.on(3109, {{8103, mask_reply(33, "t", 0)}});
    std::string no_mask5 = mask_body("2024-03-01 10:00:00");
    // Replaces the five characters from the opening quote of "mask5" with "maskX, so the key
    // becomes maskX5 and mask5 is absent.
    no_mask5.replace(no_mask5.find("\"mask5\""), 5, "\"maskX");
    // Refused bodies: missing mask5, an unparsable time, a time before the epoch, a mask2 needing
    // more than 32 bits, a body with only playTime, and a truncated array.
    expect_refused("/4020", {no_mask5, mask_body("soon"), mask_body("1969-12-31 18:59:59"), mask_body("2024-03-01 10:00:00", "8589934592"),
          std::string("{\"playTime\": \"2024-03-01 10:00:00\"}"), std::string("[")});
}

TEST_F(SessionTest, PlayTimeAsLocalText)
{
    struct Case {
        Bytes reply;
        std::string out;
    } cases[] = {
        {le32(1709305200), json_answer("{ \"status\": \"OK\", \"curPlayTime\": \"2024-03-01 10:00:00\" }")},
        {le32(1), json_answer("{ \"status\": \"OK\", \"curPlayTime\": \"1969-12-31 19:00:01\" }")},
        {le32(0), kJsonError},
        {le32(-5), kJsonError},
        {Bytes(3, '\x01'), kJsonError},
    };
    for (const Case &c : cases) {
        daemon.reply(1153, c.reply);
        CgiResult r = get("/4002", "1000");
        EXPECT_EQ(r.out, c.out) << hex(c.reply);
        ASSERT_EQ(codes(r), (std::vector<int32_t>{1153}));
        // The query number is sent as one little-endian word.
        EXPECT_EQ(r.requests[0].payload, le32(1000));
    }
    // Negative, non-numeric, empty and trailing-garbage queries are all refused.
    expect_refused_queries("/4002", {"-1", "abc", "", "5x"});
}

// Jump record of request 1171 (580 bytes).
Bytes jump_record(const std::vector<int32_t> &chns, const std::vector<int32_t> &sids, int32_t count,
                  const std::string &time)
{
    // 64 channel words from offset 0, 64 session words from 256, the count at 512, and a 64-byte
    // time slot from 516 that holds at most 63 characters.
    Buf b(580);
    for (size_t i = 0; i < chns.size(); i++)
        b.i32(4 * i, chns[i]);
    for (size_t i = 0; i < sids.size(); i++)
        b.i32(256 + 4 * i, sids[i]);
    return b.i32(512, count).text(516, time).b;
}

// JSON array text of n consecutive integers; ints(5, 3) gives [5,6,7].
std::string ints(int from, int n)
{
    std::string s = "[";
    for (int i = 0; i < n; i++)
        s += (i ? "," : "") + std::to_string(from + i);
    return s + "]";
}

TEST_F(SessionTest, JumpRecordAndAnswer)
{
    std::vector<int32_t> chns64, sids64;
    for (int i = 0; i < 64; i++) {
        chns64.push_back(i);
        sids64.push_back(100 + i);
    }
    const std::string t = "2024-03-01 12:00:00";
    struct Case {
        std::string body;
        Bytes record;
    } cases[] = {
        {"{\"num\": 2, \"sid\": [5, 6], \"chnid\": [0, 3], \"jumpTime\": \"" + t + "\"}",
         jump_record({0, 3}, {5, 6}, 2, t)},
        // Only as many sessions as are given with a channel.
        {"{\"num\": 3, \"sid\": [5, 6, 7], \"chnid\": [1], \"jumpTime\": \"" + t + "\"}", jump_record({1}, {5}, 1, t)},
        {"{\"num\": 1, \"sid\": [5, 6], \"chnid\": [1, 2], \"jumpTime\": \"" + t + "\"}", jump_record({1}, {5}, 1, t)},
        // At most 64; the time is cut to 63 characters.
        {"{\"num\": 100, \"sid\": " + ints(100, 70) + ", \"chnid\": " + ints(0, 70) + ", \"jumpTime\": \"" +
             std::string(70, 'j') + "\"}",
         jump_record(chns64, sids64, 64, std::string(63, 'j'))},
    };
    // The count sent is the smallest of num, both array lengths and 64: num 3 with one channel
    // gives 1, and num 100 with 70 of each gives 64.
    for (const Case &c : cases) {
        daemon.reply_status(1171, 0);
        CgiResult r = post("/4009", c.body);
        EXPECT_EQ(r.out, json_answer("{ \"status\": \"OK\" }")) << c.body;
        ASSERT_EQ(codes(r), (std::vector<int32_t>{1171})) << c.body;
        EXPECT_EQ(hex(r.requests[0].payload), hex(c.record)) << c.body;
    }
    // A nonzero status gives status ERROR. No reply, or a reply of only 2 bytes, gives the JSON
    // error.
    daemon.reply_status(1171, 4);
    EXPECT_EQ(post("/4009", cases[0].body).out, json_answer("{ \"status\": \"ERROR\" }"));
    daemon.on(1171, {});
    EXPECT_EQ(post("/4009", cases[0].body).out, kJsonError);
    daemon.reply(1171, "ab");
    EXPECT_EQ(post("/4009", cases[0].body).out, kJsonError);
}

TEST_F(SessionTest, JumpWithoutSessionsOrKeys)
{
    daemon.reply_status(1171, 0);
    // No session to jump: the JSON error answer, nothing sent.
    expect_refused("/4009", {"{\"num\": 0, \"sid\": [1], \"chnid\": [1], \"jumpTime\": \"t\"}",
                             "{\"num\": -4, \"sid\": [1], \"chnid\": [1], \"jumpTime\": \"t\"}",
                             "{\"num\": 2, \"sid\": [], \"chnid\": [1], \"jumpTime\": \"t\"}",
                             "{\"num\": 2, \"sid\": 1, \"chnid\": 1, \"jumpTime\": \"t\"}"}, kJsonError);
    // A missing key writes nothing.
    expect_refused("/4009", {"{\"sid\": [1], \"chnid\": [1], \"jumpTime\": \"t\"}",
                             "{\"num\": 1, \"chnid\": [1], \"jumpTime\": \"t\"}",
                             "{\"num\": 1, \"sid\": [1], \"jumpTime\": \"t\"}",
                             "{\"num\": 1, \"sid\": [1], \"chnid\": [1]}", "]"});
}

} // namespace
