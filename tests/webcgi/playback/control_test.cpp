// Session control ("/4003" to "/4008", "/3003", "/4022"), transcoding
// ("/4025", "/4026") and the window log routes ("/4014" to "/4017", "/4024").
#include <gtest/gtest.h>

#include "playback_fixture.h"

using namespace nvrtest;
using namespace playbacktest;

namespace {

// Adds nothing to PlaybackTest; each test posts a body, then checks the answer text and the codes
// and payloads of the requests the program sent to the daemon.
class ControlTest : public PlaybackTest {};


// Builds the JSON text of an array of n consecutive integers starting at from: ints(0, 3) gives
// "[0,1,2]", and n 0 gives "[]". It is used to send more ids than a record can hold.
std::string ints(int from, int n)
{
    std::string s = "[";
    for (int i = 0; i < n; i++)
        s += (i ? "," : "") + std::to_string(from + i);
    return s + "]";
}

// The same run of integers as a vector, for building expected records; range(10, 64) holds 10 to
// 73.
std::vector<int32_t> range(int from, int n)
{
    std::vector<int32_t> v;
    for (int i = 0; i < n; i++)
        v.push_back(from + i);
    return v;
}

TEST_F(ControlTest, StopStopsStreamsThenSessions)
{
    // Three ids with "num" 3 send one 1903 request per non-negative id, in order (4, then 9, with
    // -1 skipped). They are followed by 1164 and 1160, which carry the same session list record.
    CgiResult r = post("/4003", "{\"close\": 1, \"num\": 3, \"sid\": [4, -1, 9]}");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes(r), (std::vector<int32_t>{1903, 1903, 1164, 1160}));
    EXPECT_EQ(r.requests[0].payload, le32(4));
    EXPECT_EQ(r.requests[1].payload, le32(9));
    // The list record keeps -1 as given, with count 3, although no 1903 request was sent for it.
    EXPECT_EQ(hex(r.requests[2].payload), hex(session_list({4, -1, 9}, 3)));
    EXPECT_EQ(r.requests[3].payload, r.requests[2].payload);

    // Without "close" 1 the sessions stay open.
    r = post("/4003", "{\"close\": 0, \"num\": 1, \"sid\": [4]}");
    EXPECT_EQ(r.out, kOk);
    // With close 0 only 1160 is left out; the per-session 1903 and the list request 1164 are still
    // sent.
    EXPECT_EQ(codes(r), (std::vector<int32_t>{1903, 1164}));
}

TEST_F(ControlTest, SessionListsHoldTheSessionsGiven)
{
    // Expected ids when more than 64 are given: the record holds 0 to 63 and the rest are cut.
    std::vector<int32_t> first64 = range(0, 64);
    struct Case {
        std::string list; // "num" and "sid" members
        Bytes record;
    } cases[] = {
        {"\"num\": 2, \"sid\": [3, 8]", session_list({3, 8}, 2)},
        // No more than the array holds, never more than 64.
        {"\"num\": 5, \"sid\": [3, 8]", session_list({3, 8}, 2)},
        {"\"num\": 1, \"sid\": [3, 8]", session_list({3}, 1)},
        {"\"num\": 100, \"sid\": " + ints(0, 70), session_list(first64, 64)},
        {"\"num\": -3, \"sid\": [3]", session_list({}, 0)},
        {"\"num\": 2, \"sid\": 3", session_list({}, 0)},
        {"\"sid\": [3]", session_list({}, 0)},
    };
    // Besides the plain case: a num above the array's length is cut to that length, and num 1
    // keeps the first id. Seventy ids with num 100 stop at 64. A negative num, a sid that is not
    // an array, or a missing num all give an empty record with count 0.
    for (const Case &c : cases) {
        // /4004 and /4006 each send one request (1165 and 1170 respectively) whose payload is
        // exactly the record /4003 builds from the same members.
        for (const auto &route : {std::make_pair("/4004", 1165), std::make_pair("/4006", 1170)}) {
            CgiResult r = post(route.first, "{" + c.list + "}");
            EXPECT_EQ(r.out, kOk) << route.first << " " << c.list;
            ASSERT_EQ(codes(r), (std::vector<int32_t>{route.second})) << route.first << " " << c.list;
            EXPECT_EQ(hex(r.requests[0].payload), hex(c.record)) << route.first << " " << c.list;
        }
        // With close 1, the last request from /4003 carries the same record. The number of
        // requests sent before the two list requests follows that record's count.
        CgiResult r = post("/4003", "{\"close\": 1, " + c.list + "}");
        ASSERT_GE(r.requests.size(), 2u);
        EXPECT_EQ(hex(r.requests.back().payload), hex(c.record)) << c.list;
        // The word at offset 772 of the expected record is read as that count. For num 2 and sid
        // [3, 8] it is 2, so 1903, 1903, 1164 and 1160 make four requests. For the empty records
        // it is 0, and only the two list requests remain.
        EXPECT_EQ(r.requests.size(), 2 + static_cast<size_t>(word_at(c.record, 772))) << c.list;
    }
}

TEST_F(ControlTest, ResumeAndBatchStep)
{
    // Resume sends a single 1166 whose payload is the sid word followed by the direction word,
    // both little-endian.
    CgiResult r = post("/4005", "{\"sid\": 12, \"direction\": 1}");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes(r), (std::vector<int32_t>{1166}));
    EXPECT_EQ(r.requests[0].payload, le32(12) + le32(1));

    // The batch step lists the ids and leaves the count 0.
    r = post("/3003", "{\"sessionId\": [3, 4, 5]}");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes(r), (std::vector<int32_t>{1113}));
    EXPECT_EQ(hex(r.requests[0].payload), hex(session_list({3, 4, 5}, 0)));

    // Eighty ids starting at 10 are cut to the first 64 (10 to 73), and the count still stays 0.
    r = post("/3003", "{\"sessionId\": " + ints(10, 80) + "}");
    ASSERT_EQ(codes(r), (std::vector<int32_t>{1113}));
    EXPECT_EQ(hex(r.requests[0].payload), hex(session_list(range(10, 64), 0)));
}

TEST_F(ControlTest, FastForwardSpeedsPerSession)
{
    struct Case {
        std::string body;
        Bytes record;
    } cases[] = {
        {"{\"chind\": 0, \"num\": 2, \"sessionId\": [7, 8], \"speed\": [4, 8]}", session_list({7, 8}, 2, {4, 8})},
        // A session without its speed is left out.
        {"{\"chind\": 3, \"num\": 3, \"sessionId\": [7, 8, 9], \"speed\": [4, 8]}", session_list({7, 8}, 2, {4, 8})},
        {"{\"chind\": 3, \"num\": 3, \"sessionId\": [7], \"speed\": [4, 8, 16]}", session_list({7}, 1, {4})},
    };
    // The record pairs each session with the speed at the same position and counts only whole
    // pairs. In the second case, three ids with two speeds give 2; in the third, one id with three
    // speeds gives 1. Both chind 0 and chind 3 are accepted, while the test below shows that a
    // missing or negative chind stops the request.
    for (const Case &c : cases) {
        CgiResult r = post("/4007", c.body);
        EXPECT_EQ(r.out, kOk) << c.body;
        ASSERT_EQ(codes(r), (std::vector<int32_t>{1112})) << c.body;
        EXPECT_EQ(hex(r.requests[0].payload), hex(c.record)) << c.body;
    }
}

TEST_F(ControlTest, SpeedRecords)
{
    struct Case {
        const char *path;
        std::string body;
        int32_t code;
        Bytes record;
    } cases[] = {
        // Positions outside 0-63 mark nothing.
        {"/4008", "{\"chind\": [1, 5, 70, -2, 64, 63], \"num\": 6, \"speed\": 3}", 1149,
         speed_record(channel_text({1, 5, 63}), 3, 0)},
        {"/4008", "{\"chind\": [1, 5], \"num\": 1, \"speed\": -2}", 1149, speed_record(channel_text({1}), -2, 0)},
        {"/4008", "{\"chind\": 2, \"num\": 1, \"speed\": 2}", 1149, speed_record(channel_text({}), 2, 0)},
        // One session at speed 2 is flagged as single.
        {"/4022", "{\"num\": 1, \"sid\": [4], \"speed\": 2}", 1167, speed_record(channel_text({4}), 2, 1)},
        {"/4022", "{\"num\": 2, \"sid\": [4, 6], \"speed\": 2}", 1167, speed_record(channel_text({4, 6}), 2, 0)},
        {"/4022", "{\"num\": 1, \"sid\": [4], \"speed\": 4}", 1167, speed_record(channel_text({4}), 4, 0)},
        {"/4022", "{\"num\": 2, \"sid\": [99, -1], \"speed\": 1}", 1167, speed_record(channel_text({}), 1, 0)},
    };
    // For /4008, num limits how many chind entries are read: num 1 over [1, 5] keeps only 1. A
    // chind that is not an array marks no channel but still sends 1149. For /4022 the last field
    // is 1 only for num 1 at speed 2; two sessions or speed 4 give 0, and sids 99 and -1 mark
    // nothing.
    for (const Case &c : cases) {
        CgiResult r = post(c.path, c.body);
        EXPECT_EQ(r.out, kOk) << c.body;
        ASSERT_EQ(codes(r), (std::vector<int32_t>{c.code})) << c.body;
        EXPECT_EQ(hex(r.requests[0].payload), hex(c.record)) << c.body;
    }
}

TEST_F(ControlTest, UnparsableOrWithoutAWindowWritesNothing)
{
    struct Case {
        const char *path;
        const char *body;
    } cases[] = {
        {"/4003", "{"}, {"/4004", ""}, {"/4005", "x"}, {"/4006", "[]"}, {"/3003", "7"}, {"/4022", "{\"a\""},
        {"/4007", "{\"num\": 1, \"sessionId\": [1], \"speed\": [1]}"},
        {"/4007", "{\"chind\": -1, \"num\": 1, \"sessionId\": [1], \"speed\": [1]}"},
        {"/4008", "{\"num\": 1, \"speed\": 1}"},
        {"/4008", "{\"chind\": -5, \"num\": 1, \"speed\": 1}"},
    };
    // Each body either fails to parse or lacks a usable chind. In both cases no answer text is
    // written and no request reaches the daemon, unlike /4025 and /4026, which answer with the
    // JSON error.
    for (const Case &c : cases) {
        CgiResult r = post(c.path, c.body);
        EXPECT_EQ(r.out, "") << c.path << " " << c.body;
        EXPECT_TRUE(r.requests.empty()) << c.path << " " << c.body;
    }
}

TEST_F(ControlTest, Transcoding)
{
    // The scripted 1176 reply is three words: ch, sid and state. The answer echoes them and adds
    // status OK.
    daemon.reply(1176, le32(1) + le32(2) + le32(0));
    CgiResult r = post("/4025", "{\"ch\": 1, \"sid\": 2, \"trancodingmode\": 3, \"framesize\": 4, \"bitrate\": 5, "
                                "\"framerate\": 6}");
    EXPECT_EQ(r.out, json_answer("{ \"ch\": 1, \"sid\": 2, \"state\": 0, \"status\": \"OK\" }"));
    ASSERT_EQ(codes(r), (std::vector<int32_t>{1176}));
    // The request carries the six members as words in this order: ch, sid, trancodingmode,
    // framesize, bitrate, framerate.
    EXPECT_EQ(r.requests[0].payload, le32(1) + le32(2) + le32(3) + le32(4) + le32(5) + le32(6));

    // The first three words of the 1177 reply become ch, sid and state; the twelve bytes after
    // them do not appear in the answer.
    daemon.reply(1177, le32(1) + le32(2) + le32(9) + Bytes(12, '\x05'));
    r = post("/4026", "{\"ch\": 1, \"sid\": 2}");
    EXPECT_EQ(r.out, json_answer("{ \"ch\": 1, \"sid\": 2, \"state\": 9 }"));
    ASSERT_EQ(codes(r), (std::vector<int32_t>{1177}));
    EXPECT_EQ(r.requests[0].payload, le32(1) + le32(2));

    for (const char *path : {"/4025", "/4026"}) {
        // A text that is no JSON object: the JSON error answer, nothing sent.
        for (const char *body : {"", "{", "[1]"}) {
            r = post(path, body);
            EXPECT_EQ(r.out, kJsonError) << path << " " << body;
            EXPECT_TRUE(r.requests.empty()) << path << " " << body;
        }
    }
    // No reply or a short one.
    daemon.on(1176, {});
    // daemon.on with an empty list scripts no reply at all for 1176, which yields the JSON error.
    EXPECT_EQ(post("/4025", "{\"ch\": 1}").out, kJsonError);
    // This 1177 reply holds only ch and sid, without the state word, and also yields the JSON
    // error.
    daemon.reply(1177, le32(1) + le32(2));
    EXPECT_EQ(post("/4026", "{\"ch\": 1}").out, kJsonError);
}

TEST_F(ControlTest, WindowRoutes)
{
    struct Case {
        const char *path;
        int64_t sub; // 0: nothing logged
    } cases[] = {{"/4014", 205}, {"/4017", 218}, {"/4024", 208}, {"/4015", 0}, {"/4016", 0}};
    // Each route is read with the channel number as its query string, for channels 0, 3 and 7.
    for (const Case &c : cases) {
        for (int32_t chn : {0, 3, 7}) {
            CgiResult r = get(c.path, std::to_string(chn));
            EXPECT_EQ(r.out, kOk) << c.path;
            if (c.sub == 0) {
                EXPECT_TRUE(r.requests.empty()) << c.path;
                continue;
            }
            ASSERT_EQ(codes(r), (std::vector<int32_t>{3485})) << c.path;
            // A logging route sends a single 3485 whose fields are 4, the route's sub code, 900
            // and the channel plus one, so channel 0 is logged as 1.
            EXPECT_TRUE(oplog_is(r.requests[0], 4, c.sub, 900, chn + 1)) << c.path;
        }
        // Channel 8, a negative channel, a non-number and an empty query are refused by every
        // route, including those that log nothing.
        expect_refused_queries(c.path, {"8", "-1", "x", ""});
    }
}

} // namespace
