// Exception alarm page: trigger values and the HTTP targets of the
// exception kinds.
#include "events2_fixture.h"

namespace events2test {
namespace {

// The exception page answers this JSON status where the other pages answer kOk.
const std::string kSuccess = nvrtest::json_answer("{\"status\":\"CGI SUCCESS\"}");

TEST_F(EventsTest, ExceptionTriggersAndHttpTargetsAreStored)
{
    // Eight trigger values are sent, but only noDisk carries an HTTP target, in slot 2. Its url
    // keeps the %20 escape exactly as sent.
    CgiResult r = post("/6998", R"({"exception":[1,2,3,4,5,6,7,8],"httpParams":{)"
                                R"("noDisk":{"exceptId":2,"url":"http://h/a%20b","username":"u","password":"p"}}})");
    EXPECT_EQ(r.out, kSuccess);
    // Code 2104 is sent on every save, and 3394 follows only when httpParams is present; compare
    // the second test.
    EXPECT_EQ(nvrtest::codes_of(r.requests), (std::vector<int32_t>{2104, 3394}));
    TriggerAlarmsRecord t;
    ASSERT_EQ(read_trigger_alarms(CONFIG_DB_PATH, &t), 0);
    for (int i = 0; i < EXCEPTION_TRIGGERS; i++)
        EXPECT_EQ(t.value[i], i + 1);
    HttpNotificationParams e;
    ASSERT_EQ(read_except_http(CONFIG_DB_PATH, &e, 2), 0);
    EXPECT_EQ(e.channel, 2);
    EXPECT_STREQ(e.url, "http://h/a%20b");
    EXPECT_STREQ(e.password, "p");
    // Slot 0 is not named in the body, so it reads back channel -1 and an empty url.
    ASSERT_EQ(read_except_http(CONFIG_DB_PATH, &e, 0), 0);
    EXPECT_EQ(e.channel, -1);
    EXPECT_STREQ(e.url, "");

    r = get("/6999");
    // The read escapes each slash of the url as \/ while keeping %20.
    EXPECT_NE(r.body.find(R"("noDisk": { "exceptId": 2, "url": "http:\/\/h\/a%20b", "username": "u", "password": "p" })"),
              std::string::npos)
        << r.body;
    // The eighth position answers 0 even though 8 was sent and stored.
    EXPECT_NE(r.body.find(R"("exception": [ 1, 2, 3, 4, 5, 6, 7, 0 ])"), std::string::npos) << r.body;
}

TEST_F(EventsTest, ExceptionWithoutHttpParamsKeepsTheTargets)
{
    // The first save puts url "x" in slot 0; the second save leaves out httpParams and must not
    // clear it.
    ASSERT_EQ(post("/6998", R"({"exception":[0,0,0,0,0,0,0],"httpParams":{"diskFull":{"exceptId":0,"url":"x"}}})").out,
              kSuccess);
    CgiResult r = post("/6998", R"({"exception":[9,9,9,9,9,9,9]})");
    EXPECT_EQ(r.out, kSuccess);
    EXPECT_EQ(nvrtest::codes_of(r.requests), (std::vector<int32_t>{2104}));
    HttpNotificationParams e;
    ASSERT_EQ(read_except_http(CONFIG_DB_PATH, &e, 0), 0);
    EXPECT_STREQ(e.url, "x");
}

TEST_F(EventsTest, ExceptionRefusalsAndStoreFailure)
{
    // The refused bodies are empty, not JSON, an array of six triggers, and an object where the
    // array belongs.
    expect_refused("/6998", {"", "x", R"({"exception":[1,2,3,4,5,6]})", R"({"exception":{"a":1}})"});
}

} // namespace
} // namespace events2test
