// The daemon request channel through the real program and a fake daemon.
#include <gtest/gtest.h>

#include "harness.h"
#include "outside/qxsocket.h"
#include "web_utils/oplog.h"

using namespace nvrtest;

namespace {

class ChannelTest : public RouteTest {
protected:
    CgiResult probe(const std::string &path, const std::string &query, std::map<std::string, std::string> env = {})
    {
        CgiRequest req = nvrtest::get(path, query);
        req.env = std::move(env);
        return run(req, PROBE_BIN);
    }
};


TEST_F(ChannelTest, WaitedRequestCarriesCodeAndPayloadAndGetsTheAnswer)
{
    daemon.reply_status(3433, 0);
    CgiResult r = probe("/q", "3433&abc");
    EXPECT_EQ(r.out, json_answer("{ \"status\": 0 }"));
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].code, 3433);
    EXPECT_EQ(r.requests[0].payload, "abc");
}

TEST_F(ChannelTest, ReplyThatComesAtOnceEndsTheWaitAtOnce)
{
    // With one-second ticks, a wait that only looks at the flag once a tick
    // would take a whole second; the wake-up must come with the reply. (The
    // margin leaves room for slow sanitizer and emulated runs.)
    daemon.reply_status(3433, 5);
    double best = 1e9;
    for (int i = 0; i < 3; i++) {
        CgiResult r = probe("/q", "3433", {{"NVR_IPC_TICK_MS", "1000"}});
        ASSERT_EQ(r.body, "{ \"status\": 5 }");
        best = std::min(best, r.ms);
    }
    EXPECT_LT(best, 500.0);
}

TEST_F(ChannelTest, NoWaitNoticeDoesNotWaitForAnAnswer)
{
    // The daemon never answers 1403; a waited request would sit out 1000
    // one-second ticks.
    CgiResult r = probe("/n", "1403", {{"NVR_IPC_TICK_MS", "1000"}});
    EXPECT_EQ(r.out, text_answer("OK"));
    EXPECT_LT(r.ms, 5000.0);
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].code, 1403);
    EXPECT_EQ(r.requests[0].payload, le32(7));
}

TEST_F(ChannelTest, MissingOrUnusableRepliesGiveTheErrorAnswer)
{
    struct Case {
        const char *what;
        std::vector<DaemonReply> replies;
    } cases[] = {
        {"no reply", {}},
        {"empty reply", {{8433, ""}}},
        {"short reply", {{8433, "\x01\x02"}}},
        {"other reply code", {{9999, le32(0)}}},
        {"reply too late", {{8433, le32(0), 1500}}},
    };
    for (const Case &c : cases) {
        daemon.on(3433, c.replies);
        CgiResult r = probe("/q", "3433");
        EXPECT_EQ(r.out, kJsonError) << c.what;
        EXPECT_EQ(r.status, 0) << c.what;
    }
}

TEST_F(ChannelTest, TestsShortenTheWaitButNeverLengthenIt)
{
    // 3433 waits 1000 ticks (1 s at the harness's 1 ms tick). The harness
    // caps every wait at kShortWaitTicks; a test may ask for the real count,
    // and a cap above the real count changes nothing.
    struct Case {
        const char *what;
        int delay_ms;
        bool real_waits;
        const char *cap;
        bool answered;
    } cases[] = {
        {"capped wait misses a reply the real wait gets", 3 * kShortWaitTicks / 2, false, nullptr, false},
        {"real wait gets it", 3 * kShortWaitTicks / 2, true, nullptr, true},
        {"a cap above the limit does not lengthen it", 1300, true, "100000", false},
        {"a cap of nothing is no cap", 3 * kShortWaitTicks / 2, true, "", true},
    };
    for (const Case &c : cases) {
        daemon.on(3433, {{8433, le32(4), c.delay_ms}});
        CgiRequest req = nvrtest::get("/q", "3433");
        req.real_waits = c.real_waits;
        if (c.cap)
            req.env["NVR_IPC_MAX_TICKS"] = c.cap;
        CgiResult r = run(req, PROBE_BIN);
        EXPECT_EQ(r.out, c.answered ? json_answer("{ \"status\": 4 }") : kJsonError) << c.what;
    }
}

TEST_F(ChannelTest, MalformedMessagesFromTheDaemonAreDropped)
{
    QxMsgHead bad_magic = {0x12345678, 32, 1, 8433, 1, 4, {0, 0}};
    QxMsgHead bad_size = {QX_MSG_MAGIC, 32, 1, 8433, 1, (16u << 20) + 1, {0, 0}};
    QxMsgHead bad_head = {QX_MSG_MAGIC, 28, 1, 8433, 1, 4, {0, 0}};
    for (const QxMsgHead &h : {bad_magic, bad_size, bad_head}) {
        daemon.reply_raw(3433, bytes_of(h) + le32(0));
        CgiResult r = probe("/q", "3433");
        EXPECT_EQ(r.out, kJsonError);
    }
}

TEST_F(ChannelTest, FirstOfSeveralRepliesAnswers)
{
    daemon.on(3433, {{8433, le32(1)}, {8433, le32(2)}, {8433, le32(3)}});
    CgiResult r = probe("/q", "3433");
    // Replies after the one that was handled are dropped: one answer.
    EXPECT_EQ(r.out, json_answer("{ \"status\": 1 }"));
}

TEST_F(ChannelTest, DaemonAbsentGivesTheErrorAnswerAfterTheRetries)
{
    TestRoot lonely; // a root with no daemon listening
    CgiRequest req = nvrtest::get("/q", "3433");
    CgiResult r = run_cgi(req, PROBE_BIN);
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_EQ(r.status, 0);
}

TEST_F(ChannelTest, ReplyFunctionMaySendItself)
{
    daemon.reply_status(1701, 0);
    CgiResult r = probe("/q", "1701");
    EXPECT_EQ(r.out, json_answer("{ \"status\": 0 }"));
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{1701, 1711}));
}

TEST_F(ChannelTest, TextReplyFormats)
{
    daemon.reply_status(3001, -3);
    EXPECT_EQ(probe("/q", "3001").out, text_answer("CGI ERROR status:[-3], data:[x]"));
    daemon.reply_status(3001, 0);
    EXPECT_EQ(probe("/q", "3001").out, text_answer("CGI OK status:[0]"));
}

TEST_F(ChannelTest, OperationLogCarriesUserAddressAndFields)
{
    CgiRequest req = nvrtest::get("/log", "207");
    req.cookie = "lang=en; userName=operator1";
    CgiResult r = run(req, PROBE_BIN);
    EXPECT_EQ(r.out, text_answer("OK"));
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_TRUE(oplog_is(r.requests[0], 4, 207, 900, 3));
    OpLog log = oplog_of(r.requests[0]);
    EXPECT_EQ(log.time, 0);
    EXPECT_EQ(log.user, "operator1");
    EXPECT_EQ(log.ip, "192.168.1.20");
}

TEST_F(ChannelTest, EachRequestOfAProcessHasItsOwnSequenceNumber)
{
    daemon.reply_status(1701, 0);
    CgiResult r = probe("/q", "1701");
    ASSERT_EQ(r.requests.size(), 2u);
    EXPECT_NE(r.requests[0].seq, r.requests[1].seq);
}

} // namespace
