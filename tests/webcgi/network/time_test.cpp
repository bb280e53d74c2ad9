// Date and time "/7000" and "/7001".
#include <gtest/gtest.h>

#include <ctime>

#include <json-c/json.h>

#include "network_fixture.h"

using namespace nvrtest;
using namespace nettest;

namespace {

class TimeTest : public NetworkTest {};

TimeRecord stored_time() { return nvrtest::read_stored(read_time); }

// The record is zeroed so unused text bytes match the stored record in byte comparisons.
TimeRecord record(int32_t ntp, int32_t dst, const char *zone, const char *zone_name, const char *server,
                  int32_t sync, int32_t interval, int32_t pc)
{
    TimeRecord t;
    memset(&t, 0, sizeof t);
    t.ntp_enable = ntp;
    t.dst_enable = dst;
    copy_text(t.time_zone, zone);
    copy_text(t.time_zone_name, zone_name);
    copy_text(t.ntp_server, server);
    t.sync_enable = sync;
    t.sync_interval = interval;
    t.sync_pc = pc;
    return t;
}

// A set request: the members every request needs (less the one named by
// `omit`), then the given ones.
std::string set_body(const std::string &more, int ntp = 0, const std::string &omit = "")
{
    const std::pair<std::string, std::string> members[] = {
        {"ntpEnable", std::to_string(ntp)}, {"dstEnable", "1"},
        {"timeZone", "\"GMT+08:00\""},     {"timeZoneName", "\"Asia\\/Shanghai\""},
        {"ntpServer", "\"pool.ntp.org\""}, {"syncEnable", "1"},
        {"syncInterval", "60"},             {"syncPc", "0"},
    };
    std::string body;
    for (const auto &m : members)
        if (m.first != omit)
            body += (body.empty() ? "{" : ", ") + ("\"" + m.first + "\": ") + m.second;
    return body + more + "}";
}

TEST_F(TimeTest, ReadShowsTheLocalTimeAndTheStoredRecord)
{
    TimeRecord t = record(1, 0, "GMT-05:00", "America/New_York", "time.example.org", 1, 24, 1);
    ASSERT_EQ(write_time(CONFIG_DB_PATH, &t), 0);
    time_t before = time(nullptr);
    CgiResult r = get("/7000");
    time_t after = time(nullptr);

    // json-c escapes '/' as "\/" by default, so the time zone name appears escaped in the answer.
    const std::string tail = "\"ntpEnable\": 1, \"dstEnable\": 0, \"timeZone\": \"GMT-05:00\", "
                             "\"timeZoneName\": \"America\\/New_York\", \"ntpServer\": \"time.example.org\", "
                             "\"syncEnable\": 1, \"syncInterval\": 24, \"syncPc\": 1 }";
    ASSERT_GE(r.body.size(), tail.size());
    EXPECT_EQ(r.body.substr(r.body.size() - tail.size()), tail);
    EXPECT_EQ(r.header, "Content-type: application/json\r\n");

    json_object *o = json_tokener_parse(r.body.c_str());
    ASSERT_NE(o, nullptr);
    // A missing key gives an empty string, making the comparison fail rather than crash.
    auto text = [&](const char *k) {
        json_object *v = nullptr;
        return json_object_object_get_ex(o, k, &v) ? std::string(json_object_get_string(v)) : std::string();
    };
    // The parts agree with "serverTime", which is the local time of the run.
    std::string parts = text("dateYear") + "-" + text("dateMon") + "-" + text("dateDay") + " " +
                        text("dateHour") + ":" + text("dateMin") + ":" + text("dateSec");
    EXPECT_EQ(parts, text("serverTime"));
    EXPECT_EQ(text("dateMon").size(), 2u);
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    ASSERT_NE(strptime(text("serverTime").c_str(), "%Y-%m-%d %H:%M:%S", &tm), nullptr);
    // -1 lets mktime decide daylight saving itself. The one-second margins allow for a second
    // changing during the request.
    tm.tm_isdst = -1;
    time_t shown = mktime(&tm);
    EXPECT_GE(shown, before - 1);
    EXPECT_LE(shown, after + 1);
    json_object_put(o);
}

TEST_F(TimeTest, SetStoresAndSendsTheManualTimeInQuotes)
{
    struct Case {
        const char *name;
        int ntp;
        std::string more;
        Bytes payload;
    } cases[] = {
        {"NTP off: the manual time in quotes", 0, ", \"manualTime\": \"2024-03-05 06:07:08\"",
         text32("\"2024-03-05 06:07:08\"")},
        {"NTP on: empty", 1, ", \"manualTime\": \"2024-03-05 06:07:08\"", Bytes(32, '\0')},
        {"failover mode 2: empty", 0, ", \"manualTime\": \"2024-03-05 06:07:08\", \"failoverMode\": 2",
         Bytes(32, '\0')},
        {"other failover mode: sent", 0, ", \"manualTime\": \"2024/03/05 06:07:08\", \"failoverMode\": 1",
         text32("\"2024/03/05 06:07:08\"")},
        {"no manual time: empty", 0, "", Bytes(32, '\0')},
        {"cut to 31 characters", 0, ", \"manualTime\": \"" + many('1', 40) + "\"", text32("\"" + many('1', 30))},
    };
    for (const Case &c : cases) {
        // A reply to 1701 is what triggers the 1711 follow-up.
        daemon.reply(1701, le32(0));
        CgiResult r = post("/7001", set_body(c.more, c.ntp));
        EXPECT_EQ(r.out, text_answer("OK")) << c.name;
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1701, 1711, 3485})) << c.name;
        EXPECT_EQ(r.requests[0].payload, c.payload) << c.name;
        EXPECT_EQ(r.requests[1].payload, "") << c.name;
        EXPECT_TRUE(nvrtest::oplog_is(r.requests[2], 4, 225, 900, 0));
        // The follow-up was sent from the reply and ended the wait at once.
        EXPECT_LT(r.ms, 3000) << c.name;
        EXPECT_EQ(bytes_of(stored_time()),
                  bytes_of(record(c.ntp, 1, "GMT+08:00", "Asia/Shanghai", "pool.ntp.org", 1, 60, 0)))
            << c.name;
    }
}

TEST_F(TimeTest, RecordIsBuiltFromTheRequestAlone)
{
    // Every field of the old record differs from what the request gives, so any carried-over value
    // would show in the comparison.
    TimeRecord old = record(1, 1, "A", "B", "old.server", 1, 5, 1);
    ASSERT_EQ(write_time(CONFIG_DB_PATH, &old), 0);
    daemon.reply(1701, "");  // an empty go-ahead still starts the follow-up
    CgiResult r = post("/7001",
                       "{\"ntpEnable\": \"1\", \"dstEnable\": 0, \"timeZone\": \"" + many('z', 40) +
                           "\", \"timeZoneName\": \"UTC\", \"syncEnable\": 0, \"syncInterval\": 0, \"syncPc\": 1}");
    EXPECT_EQ(r.out, text_answer("OK"));
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{1701, 1711, 3485}));
    // The string "1" is taken as NTP on, the 40-character zone is cut to 31, and the absent
    // ntpServer is stored empty rather than kept from the old record.
    EXPECT_EQ(bytes_of(stored_time()), bytes_of(record(1, 0, many('z', 31).c_str(), "UTC", "", 0, 0, 1)));
}

TEST_F(TimeTest, WithoutReplyNothingMoreIsWritten)
{
    CgiRequest req = nvrtest::post_json("/7001", set_body(", \"manualTime\": \"2024-03-05 06:07:08\""));
    // With no reply queued for 1701, no 1711 follow-up is sent, yet the answer is still OK.
    req.env["NVR_IPC_TICK_US"] = "100";
    CgiResult r = run(req);
    EXPECT_EQ(r.out, text_answer("OK"));
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{1701, 3485}));
}

TEST_F(TimeTest, RefusedRequestsAnswerNothingAndStoreNothing)
{
    TimeRecord old = record(1, 1, "A", "B", "old.server", 1, 5, 1);
    ASSERT_EQ(write_time(CONFIG_DB_PATH, &old), 0);
    auto without = [](const char *key) { return set_body("", 0, key); };
    // Dropping any of these four members or sending an out-of-range switch is refused, as are
    // manual times containing shell syntax; the old record stays stored byte for byte.
    expect_refused("/7001", {
             without("syncPc"),
             without("timeZone"),
             without("ntpEnable"),
             without("dstEnable"),
             set_body(", \"ntpEnable\": 2"),
             set_body(", \"dstEnable\": -1"),
             // A manual time the daemon would put on a command line.
             set_body(", \"manualTime\": \"2024-01-01\\\"; reboot; \\\"\""),
             set_body(", \"manualTime\": \"$(reboot)\""),
             std::string("not json"),
             std::string(""),
         });
    EXPECT_EQ(bytes_of(stored_time()), bytes_of(old));
}

TEST_F(TimeTest, StoreThatFails)
{
    break_store();
    // The reply is queued, but the failed store stops the handler before any request is sent.
    daemon.reply(1701, le32(0));
    CgiResult r = post("/7001", set_body(""));
    EXPECT_EQ(r.out, kTextError);
    EXPECT_TRUE(r.requests.empty());
    EXPECT_EQ(get("/7000").out, kJsonError);
}

} // namespace
