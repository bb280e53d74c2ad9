// Licence-plate events: the actions of a list mode ("/6179", "/6180").
#include <gtest/gtest.h>

#include "smart_fixture.h"

using namespace nvrtest;
using namespace smarttest;

namespace {

// Each row pairs a list mode with the names of the four tables where that mode's white-light and
// HTTP-notification schedule and parameters are expected to land. The test reads those tables by
// name because their readers take a table name, not a mode.
struct ModeTables {
    int32_t mode;
    const char *white_schedule;
    const char *white_params;
    const char *http_schedule;
    const char *http_params;
};
// Rows cover modes 0, 1, 2 and -1. The -1 row names the same four tables as mode 2, so its
// iteration overwrites what mode 2 wrote on channel 2 and then reads back its own values.
const ModeTables kModes[] = {
    {0, "lpr_black_whiteled_esche", "lpr_black_white_led_params", "lpr_black_mode_http_notification_sche",
     "lpr_black_mode_http_notification_params"},
    {1, "lpr_white_whiteled_esche", "lpr_white_white_led_params", "lpr_white_mode_http_notification_sche",
     "lpr_white_mode_http_notification_params"},
    {2, "lpr_vistor_whiteled_esche", "lpr_vistor_white_led_params", "lpr_visitor_mode_http_notification_sche",
     "lpr_visitor_mode_http_notification_params"},
    {-1, "lpr_vistor_whiteled_esche", "lpr_vistor_white_led_params", "lpr_visitor_mode_http_notification_sche",
     "lpr_visitor_mode_http_notification_params"},
};

// Every value is derived from the mode so that one mode's record can be told from another's. The
// tag is "m" + (mode + 1) + "_". For mode 1 that gives "m2_", so the schedules are "m2_F", "m2_A"
// and so on. triAlarms is 10 + mode (11), the URL is "u1" and the PTZ preset is 20 + mode (21).
std::string mode_dialog(int32_t mode)
{
    // Adding 1 keeps the tag free of a minus sign for mode -1, which gets "m0_".
    std::string tag = "m" + std::to_string(mode + 1) + "_";
    return R"({"triAlarms":)" + std::to_string(10 + mode) + R"(,"http_notification_interval":3,"effective":)" +
           page_schedule(tag + "F") + R"(,"audible":)" + page_schedule(tag + "A") + R"(,"email":)" +
           page_schedule(tag + "M") + R"(,"ptz":)" + page_schedule(tag + "P") + R"(,"white":)" +
           page_schedule(tag + "W") + R"(,"httpSche":)" + page_schedule(tag + "H") +
           R"(,"whiteInfo":[[1,2,3]],"httpParams":{"url":"u)" + std::to_string(mode) + R"("},)" +
           R"("ptzParams":[{"acto_ptz_channel":5,"acto_ptz_preset":)" + std::to_string(20 + mode) + "}]}";
}

// For each mode, a set with a full dialog must send exactly one daemon request, code 1416. Its
// payload is the channel and then the mode as little-endian 32-bit values. Every action must then
// be found in that mode's record and tables.
TEST_F(SmartTest, ModeActionsGoToTheTablesOfTheirMode)
{
    for (const ModeTables &m : kModes) {
        std::string body = R"({"chnid":2,"mode":)" + std::to_string(m.mode) + R"(,"enable":1,"dialog":)" +
                           mode_dialog(m.mode) + "}";
        CgiResult r = post("/6180", body);
        EXPECT_EQ(r.out, kOk) << m.mode;
        // ASSERT rather than EXPECT, so requests[0] is only read once exactly one request is known
        // to be there.
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{1416}) << m.mode;
        EXPECT_EQ(r.requests[0].payload, le32(2) + le32(m.mode));

        AnprEventRecord rec;
        ASSERT_EQ(read_anpr_event(CONFIG_DB_PATH, &rec, 2, m.mode), 0);
        EXPECT_EQ(rec.chnid, 2);
        EXPECT_EQ(rec.enable, 1) << m.mode;
        EXPECT_EQ(rec.tri_alarms, 10 + m.mode) << m.mode;
        EXPECT_EQ(rec.http_notification_interval, 3) << m.mode;
        std::string tag = "m" + std::to_string(m.mode + 1) + "_";
        // Each schedule's first start is expected to be its page_schedule name followed by "0:0",
        // so the tag shows which mode's schedule landed in which table.
        EXPECT_EQ(first_start(read_anpr_effective_schedule, 2, m.mode), tag + "F0:0");
        EXPECT_EQ(first_start(read_anpr_audible_schedule, 2, m.mode), tag + "A0:0");
        EXPECT_EQ(first_start(read_anpr_mail_schedule, 2, m.mode), tag + "M0:0");
        EXPECT_EQ(first_start(read_anpr_ptz_schedule, 2, m.mode), tag + "P0:0");
        EXPECT_EQ(first_start_in(m.white_schedule, read_whiteled_effective_schedule, 2), tag + "W0:0");
        EXPECT_EQ(first_start_in(m.http_schedule, read_http_notification_schedule, 2), tag + "H0:0");
        WhiteLedParams w;
        int32_t n = 0;
        ASSERT_EQ(read_whiteled_params(CONFIG_DB_PATH, m.white_params, 2, &w, &n), 0);
        EXPECT_EQ(n, 1) << m.white_params;
        HttpNotificationParams h;
        ASSERT_EQ(read_http_notification_params(CONFIG_DB_PATH, m.http_params, &h, 2), 0);
        EXPECT_EQ(std::string(h.url), "u" + std::to_string(m.mode));
        PtzActionRecord p;
        // PTZ parameters are read under kind 15 + mode, so mode 1 reads kind 16 and mode -1 reads
        // kind 14.
        ASSERT_EQ(read_ptz_params(CONFIG_DB_PATH, &p, 15 + m.mode, 2, &n), 0);
        EXPECT_EQ(p.entry[0].acto_ptz_preset, 20 + m.mode) << m.mode;
    }
    // Each mode keeps a record of its own.
    AnprEventRecord rec;
    // After the loop, channel 2's mode 1 record still holds 11. The sets for modes 2 and -1 did
    // not overwrite it.
    ASSERT_EQ(read_anpr_event(CONFIG_DB_PATH, &rec, 2, 1), 0);
    EXPECT_EQ(rec.tri_alarms, 11);
    // Channel 3 was never set, yet the read succeeds and answers zero.
    ASSERT_EQ(read_anpr_event(CONFIG_DB_PATH, &rec, 3, 1), 0);
    EXPECT_EQ(rec.tri_alarms, 0);
}

// A record for channel 63, mode 0, is stored first with interval 8. The request carries neither
// enable nor dialog, so it has stored content that must stay untouched.
TEST_F(SmartTest, ModeSetWithoutChangesWritesNothingButStillTellsTheDaemon)
{
    AnprEventRecord stored;
    memset(&stored, 0, sizeof stored);
    stored.chnid = 63;
    stored.interval = 8;
    ASSERT_EQ(write_anpr_event(CONFIG_DB_PATH, &stored, 0), 0);
    Trace before = trace();
    CgiResult r = post("/6180", R"({"chnid":63,"mode":0})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{1416});
    EXPECT_EQ(r.requests[0].payload, le32(63) + le32(0));
    // The one expected request has already been checked. Clearing it lets no_trace judge the run
    // by everything else it left behind.
    r.requests.clear();
    EXPECT_TRUE(no_trace(before, r));
}

// After a set for mode 1, the read answers every member in a fixed order. whiteInfo [[1,2,3]]
// comes back as the object {chnid 1, mode 2, time 3}. PTZ type and patrol, which were never sent,
// read as 0. httpParams gain the channel and empty username and password.
TEST_F(SmartTest, ModeReadAnswersTheActionsOfTheMode)
{
    ASSERT_EQ(post("/6180", R"({"chnid":2,"mode":1,"enable":1,"dialog":)" + mode_dialog(1) + "}").out, kOk);
    CgiResult r = post("/6179", R"({"chnid":2,"mode":1})");
    Json o(r.body);
    EXPECT_EQ(keys_of(o.o), (std::vector<std::string>{
                                "chnid", "mode", "enable", "triAlarms", "interval", "email_interval",
                                "email_pic_enable", "tri_channels_pic", "ptz_interval", "alarmout_interval",
                                "white_interval", "http_notification_interval", "triChannels", "effective", "audible",
                                "email", "ptz", "triChnAlarms", "white", "whiteInfo", "httpSche", "httpParams",
                                "audioId", "audioIdMask", "ptzParams"}))
        << r.out;
    EXPECT_EQ(o.text("chnid"), "2");
    EXPECT_EQ(o.text("mode"), "1");
    EXPECT_EQ(o.text("enable"), "1");
    EXPECT_EQ(o.text("triAlarms"), "11");
    EXPECT_EQ(o.text("http_notification_interval"), "3");
    EXPECT_EQ(o.text("httpParams"), R"({"chnId":2,"url":"u1","username":"","password":""})");
    EXPECT_EQ(o.text("whiteInfo"), R"([{"chnid":1,"mode":2,"time":3}])");
    EXPECT_EQ(o.text("ptzParams"),
              R"([{"acto_ptz_channel":5,"acto_ptz_type":0,"acto_ptz_preset":21,"acto_ptz_patrol":0}])");
    // rfind(prefix, 0) == 0 is a starts-with test: each schedule must begin with mode 1's tag
    // "m2_".
    EXPECT_EQ(o.text("httpSche").rfind(R"([[{"startTime":"m2_H0:0")", 0), 0u);
    EXPECT_EQ(o.text("white").rfind(R"([[{"startTime":"m2_W0:0")", 0), 0u);
    EXPECT_EQ(o.text("ptz").rfind(R"([[{"startTime":"m2_P0:0")", 0), 0u);
}

// For mode -1 the read answers only chnid, mode and effective, even though the set stored a full
// dialog.
TEST_F(SmartTest, WholeRecognitionModeAnswersOnlyItsArmingSchedule)
{
    ASSERT_EQ(post("/6180", R"({"chnid":9,"mode":-1,"dialog":)" + mode_dialog(-1) + "}").out, kOk);
    CgiResult r = post("/6179", R"({"chnid":9,"mode":-1})");
    Json o(r.body);
    EXPECT_EQ(keys_of(o.o), (std::vector<std::string>{"chnid", "mode", "effective"}));
    EXPECT_EQ(o.text("mode"), "-1");
    EXPECT_EQ(o.text("effective").rfind(R"([[{"startTime":"m0_F0:0")", 0), 0u);
}

// Every body is refused on both pages: channel 64, modes 3 and -2, a missing chnid or mode, a text
// chnid, truncated JSON and an empty body.
TEST_F(SmartTest, ModePagesRefuseBadChannelsAndModes)
{
    // One snapshot is taken before the whole loop, so a change left by any earlier refused request
    // also fails later checks.
    Trace before = trace();
    for (const char *path : {"/6179", "/6180"}) {
        for (const char *body : {R"({"chnid":64,"mode":0,"enable":1})", R"({"chnid":0,"mode":3,"enable":1})",
                                 R"({"chnid":0,"mode":-2,"enable":1})", R"({"chnid":0,"enable":1})",
                                 R"({"mode":0,"enable":1})", R"({"chnid":"a","mode":0})", "{", ""}) {
            CgiResult r = post(path, body);
            EXPECT_EQ(r.out, kJsonError) << path << " " << body;
            EXPECT_TRUE(no_trace(before, r)) << path << " " << body;
        }
    }
}

// With the store broken, both sets fail with the JSON error, including one carrying only a dialog
// for mode 2. The read fails too rather than answering defaults.
TEST_F(SmartTest, ModeSetAgainstABrokenStoreTellsNobody)
{
    break_store();
    expect_refused("/6180", {R"({"chnid":1,"mode":0,"enable":1})", R"({"chnid":1,"mode":2,"dialog":{"interval":1}})"}, kJsonError);
    EXPECT_EQ(post("/6179", R"({"chnid":1,"mode":0})").out, kJsonError);
}

} // namespace
