// Restart ("/1004"), factory restore ("/1006"), retention ("/1016",
// "/1017") and the automatic restart ("/1032", "/1033").
#include "system_fixture.h"

using namespace nvrtest;
using namespace systest;

namespace {

// Adds nothing to SystemTest, so every test here gets the SystemTest setup under its own fixture
// name.
class MaintenanceTest : public SystemTest {};

// Reads the disk-maintenance record straight from the store, so the checks see what a route
// actually wrote rather than what it answered.
DiskMaintainRecord stored_maintain() { return nvrtest::read_stored(read_disk_maintain_info); }

// Reads the automatic-restart record straight from the store, in the same way as stored_maintain.
AutoRebootRecord stored_autoreboot() { return nvrtest::read_stored(read_autoreboot_conf); }

TEST_F(MaintenanceTest, RestartLogsThenAsksTheDaemonThenAnswers)
{
    CgiResult r = get("/1004");
    EXPECT_EQ(r.out, text_answer("OK"));
    // ASSERT rather than EXPECT: the next two lines index requests[0] and requests[1], so the test
    // stops here if fewer requests came or they came in another order.
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3485, 1703}));
    // The log entry must come before the restart request; oplog_is compares its fields with these
    // four values.
    EXPECT_TRUE(oplog_is(r.requests[0], 4, 200, 900, 0));
    EXPECT_EQ(r.requests[1].payload, "");
}

TEST_F(MaintenanceTest, RestoreSendsItsFlagsThenRestarts)
{
    // A member left out of the body is sent as 0, so {"keepUser": 1} expects keep_ip 0 and
    // keep_user 1, and {} expects both 0.
    const struct {
        const char *body;
        int32_t keep_ip, keep_user;
    } cases[] = {
        {R"({"keepIp": 1, "keepUser": 0})", 1, 0},
        {R"({"keepIp": 0, "keepUser": 1})", 0, 1},
        {R"({"keepUser": 1})", 0, 1},
        {R"({})", 0, 0},
    };
    for (const auto &c : cases) {
        CgiResult r = post("/1006", c.body);
        EXPECT_EQ(r.out, text_answer("OK")) << c.body;
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3311, 3410, 3485, 1703})) << c.body;
        // The flags go out as two little-endian 32-bit integers, keep_ip first; the first case
        // expects the bytes 01 00 00 00 00 00 00 00.
        EXPECT_EQ(r.requests[0].payload, le32(c.keep_ip) + le32(c.keep_user)) << c.body;
        EXPECT_EQ(r.requests[1].payload, "");
        // The log entry here has 215 in the place where the plain restart in the test above has
        // 200.
        EXPECT_TRUE(oplog_is(r.requests[2], 4, 215, 900, 0));
        EXPECT_EQ(r.requests[3].payload, "");
    }
    // An empty body, a form-coded body and a JSON array are each refused.
    expect_refused("/1006", {"", "keepIp=1", "[1]"});
}

TEST_F(MaintenanceTest, RetentionReadsAndStoresOnlyTheOfferedValues)
{
    // A fresh store reads as 0 for both values.
    EXPECT_EQ(get("/1016").out, json_answer(R"({ "logRetention": 0, "photoRetention": 0 })"));

    CgiResult r = post("/1017", R"({"logRetention": -1, "photoRetention": 12})");
    EXPECT_EQ(r.out, text_answer("OK"));
    // The values are stored and then only 2102 is sent, with an empty payload.
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{2102}));
    EXPECT_EQ(r.requests[0].payload, "");
    EXPECT_EQ(stored_maintain().log_retention, -1);
    EXPECT_EQ(stored_maintain().photo_retention, 12);
    EXPECT_EQ(get("/1016").out, json_answer(R"({ "logRetention": -1, "photoRetention": 12 })"));

    // Refused bodies: a logRetention of 3, 14 or -2, a photoRetention of 5, either member missing,
    // a string value, an empty body and broken JSON.
    for (const char *bad : {R"({"logRetention": 3, "photoRetention": 1})", R"({"logRetention": 14, "photoRetention": 1})",
                            R"({"logRetention": -2, "photoRetention": 1})", R"({"logRetention": 1, "photoRetention": 5})",
                            R"({"logRetention": 1})", R"({"photoRetention": 1})", R"({"logRetention": "x", "photoRetention": 1})",
                            "", "{"}) {
        // Snapshot taken before the request so no_trace can check that the refused body changed
        // nothing.
        Trace before = trace();
        CgiResult b = post("/1017", bad);
        EXPECT_EQ(b.out, "") << bad;
        EXPECT_TRUE(no_trace(before, b)) << bad;
    }
    // After all the refusals, the value stored by the accepted post is still there.
    EXPECT_EQ(stored_maintain().log_retention, -1);
}

TEST_F(MaintenanceTest, AutomaticRestartKeepsTheDaemonBytesAndClearsMissingMembers)
{
    AutoRebootRecord seeded;
    // Zeroing the whole record first also zeroes any padding, so the byte comparisons below are
    // deterministic.
    memset(&seeded, 0, sizeof seeded);
    seeded.enable = 1;
    seeded.wday = 3;
    seeded.hour = 4;
    seeded.minutes = 30;
    seeded.seconds = 15;
    // The reserved bytes get a marked pattern so the test can see whether a save keeps them.
    memset(seeded.reserved, 0xA5, sizeof seeded.reserved);
    ASSERT_EQ(write_autoreboot_conf(CONFIG_DB_PATH, &seeded), 0);
    EXPECT_EQ(get("/1032").out,
              json_answer(R"({ "enable": 1, "wday": 3, "hour": 4, "minutes": 30, "seconds": 15 })"));

    CgiResult r = post("/1033", R"({"enable": 0, "wday": 6, "hour": 23, "minutes": 59, "seconds": 58})");
    EXPECT_EQ(r.out, text_answer("OK"));
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{1718}));
    // Starting from the seeded record means the expected bytes still hold 0xA5 in the reserved
    // area.
    AutoRebootRecord want = seeded;
    want.enable = 0;
    want.wday = 6;
    want.hour = 23;
    want.minutes = 59;
    want.seconds = 58;
    // Comparing the whole record byte for byte catches any change to the reserved bytes, not only
    // to the five named fields.
    EXPECT_EQ(bytes_of(stored_autoreboot()), bytes_of(want));

    // Only "enable": the rest of the form stores 0 (no range check either).
    r = post("/1033", R"({"enable": 7})");
    EXPECT_EQ(r.out, text_answer("OK"));
    want.enable = 7;
    // Members missing from the body are stored as 0, and enable 7 is stored as it came.
    want.wday = want.hour = want.minutes = want.seconds = 0;
    EXPECT_EQ(bytes_of(stored_autoreboot()), bytes_of(want));

    // An empty body and a form-coded body are refused with no output and no trace.
    for (const char *bad : {"", "enable=1"}) {
        Trace before = trace();
        CgiResult b = post("/1033", bad);
        EXPECT_EQ(b.out, "") << bad;
        EXPECT_TRUE(no_trace(before, b)) << bad;
    }
}

TEST_F(MaintenanceTest, AFailingStoreAnswersTheErrorAndTellsNobody)
{
    // Breaking the store before any request makes every read and write of the record fail.
    break_store();
    const struct {
        const char *path, *body, *answer;
    } cases[] = {
        {"/1017", R"({"logRetention": 1, "photoRetention": 2})", "Content-type: text/plain\r\n\r\nCGI ERROR"},
        {"/1033", R"({"enable": 1, "wday": 2})", "Content-type: text/plain\r\n\r\nCGI ERROR"},
        {"/1016", "", "Content-type: application/json\r\n\r\n{status:\"CGI ERROR\"}"},
        {"/1032", "", "Content-type: application/json\r\n\r\n{status:\"CGI ERROR\"}"},
    };
    // The read routes go through post with an empty body; the write routes answer plain text and
    // the read routes answer JSON.
    for (const auto &c : cases) {
        CgiResult r = post(c.path, c.body);
        EXPECT_EQ(r.out, c.answer) << c.path;
        // When the store fails, neither 2102 nor 1718 is sent, and no other request is sent
        // either.
        EXPECT_TRUE(r.requests.empty()) << c.path;
    }
}

} // namespace
