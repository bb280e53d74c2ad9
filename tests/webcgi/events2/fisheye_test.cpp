// Fisheye camera pages: requests built for the camera and the answers of
// its replies.
#include "events2_fixture.h"

namespace events2test {
namespace {

TEST_F(EventsTest, FisheyeModeOfABoundCamera)
{
    // The five ints 5, 1, 2, 3, 0 answer chnid 5, fishmount 1, fishdisplay 2, fishcorrect 3 and
    // result 0.
    daemon.reply(3232, Buf(20).i32(0, 5).i32(4, 1).i32(8, 2).i32(12, 3).i32(16, 0).b);
    CgiResult r = post("/6130", R"({"id":5})");
    EXPECT_EQ(r.out, nvrtest::json_answer(
                         R"({ "chnid": 5, "result": 0, "fishmount": 1, "fishdisplay": 2, "fishcorrect": 3 })"));
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].payload, nvrtest::chn_id(5));

    // A reply status of 0 answers OK, and a status of 3 answers FAILED.
    struct Case {
        int32_t status;
        const char *answer;
    } cases[] = {{0, "OK"}, {3, "FAILED"}};
    for (const Case &c : cases) {
        daemon.reply_status(3231, c.status);
        r = post("/6131", R"({"chnid":5,"fishcorrect":3,"fishmount":1,"fishdisplay":2})");
        EXPECT_EQ(r.out, nvrtest::text_answer(c.answer));
        ASSERT_EQ(r.requests.size(), 1u);
        // The body lists fishcorrect first, yet the payload orders the values as chnid, fishmount,
        // fishdisplay, fishcorrect. The last of its five ints stays 0.
        EXPECT_EQ(r.requests[0].payload, Buf(20).i32(0, 5).i32(4, 1).i32(8, 2).i32(12, 3).b);
    }
}

TEST_F(EventsTest, FisheyeInfoOfACameraByAddress)
{
    // The login record has 64-byte text fields at 0, 64, 128 and 192, with the port at 256. A
    // 70-character password is cut to 63 characters in its field.
    std::string login = R"("ddns":"d","ipaddr":"10.0.0.9","username":"admin","password":")" + std::string(70, 'p') +
                        R"(","port":80)";
    Bytes login_bytes = Buf(260).text(0, "d").text(64, "10.0.0.9").text(128, "admin").text(192, std::string(63, 'p'))
                            .i32(256, 80).b;
    struct Case {
        int32_t flag;
        int support;
    } cases[] = {{1, 1}, {2, 0}, {0, 0}};
    for (const Case &c : cases) {
        daemon.reply(3373, Buf(20).i32(0, c.flag).i32(4, 1).i32(8, 2).i32(12, 3).i32(16, 4).b);
        CgiResult r = post("/6196", "{" + login + "}");
        EXPECT_EQ(r.out, nvrtest::json_answer(R"({ "support": )" + std::to_string(c.support) +
                                              R"(, "transfer": 1, "install": 2, "display": 3, "streamCnt": 4 })"));
        ASSERT_EQ(r.requests.size(), 1u);
        EXPECT_EQ(r.requests[0].payload, login_bytes);
    }

    // The set page answers the reply status as res. Its payload is the same login record followed
    // by transfer, install and display.
    daemon.reply_status(3374, 7);
    CgiResult r = post("/6197", "{" + login + R"(,"transfer":1,"install":2,"display":3})");
    EXPECT_EQ(r.out, nvrtest::json_answer(R"({ "res": 7 })"));
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].payload, login_bytes + Buf(12).i32(0, 1).i32(4, 2).i32(8, 3).b);
}

TEST_F(EventsTest, FisheyeRefusalsAndMissingReplies)
{
    // Empty or malformed bodies, and id 64, print nothing and send no request.
    for (auto [path, body] : {std::pair{"/6130", ""}, std::pair{"/6130", R"({"id":64})"},
                              std::pair{"/6131", "x"}, std::pair{"/6196", ""}, std::pair{"/6197", "["}}) {
        CgiResult r = post(path, body);
        EXPECT_EQ(r.out, "") << path << body;
        EXPECT_TRUE(r.requests.empty()) << path << body;
    }
    // Valid bodies with no reply queued: 6130 answers kTextError, and the other three pages answer
    // kJsonError.
    EXPECT_EQ(post("/6130", R"({"id":1})").out, kTextError);
    EXPECT_EQ(post("/6131", R"({"chnid":1})").out, kJsonError);
    EXPECT_EQ(post("/6196", R"({"ipaddr":"a"})").out, kJsonError);
    EXPECT_EQ(post("/6197", R"({"ipaddr":"a"})").out, kJsonError);
}

} // namespace
} // namespace events2test
