// Motion detection routes: settings, schedules, actions and the camera's
// motion map, through the real program and a fake core daemon.
#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

#include <json-c/json.h>

#include "motion_fixture.h"

using namespace nvrtest;
using namespace motiontest;

namespace {


// Builds a complete, valid "/6012" body and appends the overrides after the last member. For
// example, basic_body(R"("enable":3)") ends in "enableQX":1,"enable":3}, so only enable is
// changed. An empty string adds no comma and yields the base request unchanged.
std::string basic_body(const std::string &overrides)
{
    // Later members of the same name win in json-c, so overrides go last.
    std::string body = R"({"camId":3,"enable":1,"sensitivity":4,"triChannels":"1010","triAlarms":6,)"
                       R"("interval":30,"motionTable":"ffff","enableQX":1)";
    return body + (overrides.empty() ? "" : "," + overrides) + "}";
}

// ---- "/6012" -------------------------------------------------------------------

TEST_F(MotionTest, SetBasicStoresTheRecordAndTellsDaemonAndCamera)
{
    // Seeds channel 3 with values in fields that "/6012" does not set. The end of each case checks
    // them to show the route merges into the stored record rather than replacing it.
    MotionRecord old = motion_record(3);
    old.email_interval = 77;
    copy_text(old.tri_chn_alarms[1], "0101");
    old.audio_id = 5;
    ASSERT_EQ(write_motion(CONFIG_DB_PATH, &old), 0);

    // 64 characters with '1' at positions 0, 31 and 40. The expected mask 0x80000001 is bit 0 plus
    // bit 31; position 40 has no bit in a 32-bit mask and survives only in the stored text.
    std::string chans(64, '0');
    chans[0] = chans[31] = chans[40] = '1';
    // 400 characters, longer than both the camera field and the store field. The camera payload
    // gets the first 299 characters and the store keeps 367, so 'Y' at index 298 reaches both and
    // 'Z' at 299 reaches only the store.
    std::string table(400, 'a');
    table[298] = 'Y';
    table[299] = 'Z';   // the 300th character reaches the store, not the camera

    // One case per enableQX value with the request codes it must produce. Only 1 adds the 3209
    // schedule request, and 2 behaves like 0.
    struct Case {
        int qx;
        std::vector<int32_t> codes;
    } cases[] = {
        {1, {1403, 3207, 3212, 3209, 3485}},
        {0, {1403, 3207, 3212, 3485}},
        {2, {1403, 3207, 3212, 3485}},
    };
    // Every case posts to the same channel 3 and overwrites the record the previous case left.
    for (const Case &c : cases) {
        std::string body = R"({"camId":3,"enable":2,"sensitivity":4,"triChannels":")" + chans +
                           R"(","triAlarms":6,"interval":30,"motionTable":")" + table +
                           R"(","enableQX":)" + std::to_string(c.qx) + "}";
        CgiResult r = post("/6012", body);
        EXPECT_EQ(r.out, kOk);
        // The order is checked as a whole: 1403 notice, 3207 camera settings, 3212 mode, 3209 only
        // for enableQX 1, and the 3485 log last.
        ASSERT_EQ(codes_of(r.requests), c.codes) << "enableQX " << c.qx;

        // The notice carries nothing but the channel number, built by le32 from 3.
        EXPECT_EQ(r.requests[0].payload, le32(3));
        // The 332-byte camera payload holds the table text from offset 4, sensitivity 4 at 304 and
        // channel 3 at 308; everything else is zero. Comparing hex strings makes a failure show
        // the differing bytes.
        Bytes cam = Buf(332).text(4, table.substr(0, 299)).i32(304, 4).i32(308, 3).b;
        EXPECT_EQ(hex(r.requests[1].payload), hex(cam));
        // The 268-byte mode payload holds the channel at 0 and a flag at 4 that is 1 only when
        // enableQX is 1.
        Bytes mode = Buf(268).i32(0, 3).i32(4, c.qx == 1 ? 1 : 0).b;
        EXPECT_EQ(r.requests[2].payload, mode);
        if (c.qx == 1)
            EXPECT_EQ(hex(r.requests[3].payload), hex(full_day_schedule(3).b));
        // For camera 3 the channel field of the log entry is 4. The log payload is 672 bytes.
        expect_motion_log(r.requests.back().payload, 4);
        EXPECT_EQ(r.requests.back().payload.size(), 672u);

        MotionRecord m;
        ASSERT_EQ(read_motion(CONFIG_DB_PATH, &m, 3), 0);
        EXPECT_EQ(m.enable, 2);
        EXPECT_EQ(m.sensitivity, 4);
        EXPECT_EQ(m.tri_alarms, 6);
        EXPECT_EQ(m.interval, 30);
        EXPECT_EQ(m.enable_qx, c.qx);
        EXPECT_EQ(std::string(m.tri_channels, field_len(m.tri_channels)), chans);
        // Only channels 0-31 reach the mask.
        EXPECT_EQ(m.tri_channel_mask, 0x80000001u);
        // The store keeps 367 characters of the 400, which include both 'Y' and 'Z'.
        EXPECT_EQ(std::string(m.motion_table, field_len(m.motion_table)), table.substr(0, 367));
        // Fields the route does not own keep their stored values.
        EXPECT_EQ(m.email_interval, 77);
        EXPECT_STREQ(m.tri_chn_alarms[1], "0101");
        EXPECT_EQ(m.audio_id, 5);
    }
}

// The stored sensitivity 9 differs from the 4 in every body, so any partial write would show in
// the final byte comparison.
TEST_F(MotionTest, SetBasicRefusesBadRequestsWithoutAnyTrace)
{
    MotionRecord old = motion_record(3);
    old.sensitivity = 9;
    ASSERT_EQ(write_motion(CONFIG_DB_PATH, &old), 0);
    // The cases cover enable out of 0-2, camId 64 and -1, negative sensitivity, triAlarms and
    // interval, and a missing triChannels, motionTable, enableQX or camId. They also cover
    // truncated JSON, a top-level array and an empty body.
    const std::vector<std::string> cases = {
        basic_body(R"("enable":3)"),
        basic_body(R"("enable":-1)"),
        basic_body(R"("camId":64)"),
        basic_body(R"("camId":-1)"),
        basic_body(R"("sensitivity":-1)"),
        basic_body(R"("triAlarms":-1)"),
        basic_body(R"("interval":-5)"),
        R"({"camId":3,"enable":1,"sensitivity":4,"triAlarms":6,"interval":30,"motionTable":"f","enableQX":1})",
        R"({"camId":3,"enable":1,"sensitivity":4,"triChannels":"1","triAlarms":6,"interval":30,"enableQX":1})",
        R"({"camId":3,"enable":1,"sensitivity":4,"triChannels":"1","triAlarms":6,"interval":30,"motionTable":"f"})",
        R"({"enable":1,"sensitivity":4,"triChannels":"1","triAlarms":6,"interval":30,"motionTable":"f","enableQX":1})",
        "{\"camId\":3,",
        "[3]",
        "",
    };
    expect_refused("/6012", cases);
    MotionRecord m;
    ASSERT_EQ(read_motion(CONFIG_DB_PATH, &m, 3), 0);
    // The whole record must equal the seed byte for byte after every refused request.
    EXPECT_EQ(hex(bytes_of(m)), hex(bytes_of(old)));
}

TEST_F(MotionTest, StoreThatCannotBeOpenedIsNotReportedAsSuccess)
{
    // All store handles are closed before the file is removed, so the route has to open the path
    // itself and meets the directory.
    qxdb::close_all();
    // ENOENT is accepted because the store file need not exist yet.
    ASSERT_EQ(unlink(root.path(CONFIG_DB_PATH).c_str()) == 0 || errno == ENOENT, true);
    root.mkdirs(CONFIG_DB_PATH);   // a directory where the store file should be
    CgiResult r = post("/6012", basic_body(""));
    EXPECT_EQ(r.out, kTextError);
    // No daemon request at all: the failure is found before the notice would be sent.
    EXPECT_TRUE(r.requests.empty());
}

// ---- Schedules -----------------------------------------------------------------

// The page schedule of tag "s" whose first segment of day 2 has a start
// text longer than its field.
std::string schedule_request()
{
    // The page schedule of tag "s" with the start text of day 2, slot 0 made 40 characters long.
    return nvrtest::page_schedule("s", [](int d, int g, nvrtest::PageSegment &v) {
        if (d == 2 && g == 0)
            v.start = std::string(40, 'x');
    });
}

// What is stored of it: the long text cut to its field.
nvrtest::PageSegment stored_segment(int d, int g)
{
    nvrtest::PageSegment v = nvrtest::page_segment("s", d, g);
    // Only that one segment differs from the plain page data: it is expected cut to 31 characters.
    if (d == 2 && g == 0)
        v.start = std::string(31, 'x');
    return v;
}

// Its answer form, in json-c's default text form.
std::string schedule_answer()
{
    ScheduleRecord s = nvrtest::stored_page_schedule("s");
    // snprintf writes the 31 x's into the stored form, truncating further only if the field were
    // smaller.
    snprintf(s.day[2].seg[0].start_time, sizeof s.day[2].seg[0].start_time, "%s", std::string(31, 'x').c_str());
    return nvrtest::schedule_answer(s);
}

// One row per motion schedule kind, holding its set path, optional read path and store functions.
// The test uses the functions to seed and to check the store directly.
struct ScheduleRoute {
    const char *set_path;
    const char *get_path;    // nullptr: no read route of its own
    int32_t (*read)(const char *, ScheduleRecord *, int32_t);
    int32_t (*write)(const char *, const ScheduleRecord *, int32_t);
};

// "/6013" has no read route of its own; its stored result is still checked through
// read_motion_schedule.
const ScheduleRoute kScheduleRoutes[] = {
    {"/6013", nullptr, read_motion_schedule, write_motion_schedule},
    {"/6118", "/6120", read_motion_email_schedule, write_motion_email_schedule},
    {"/6152", "/6153", read_motion_effective_schedule, write_motion_effective_schedule},
    {"/6159", "/6158", read_motion_ptz_schedule, write_motion_ptz_schedule},
};

TEST_F(MotionTest, ScheduleRoutesExchangeTwelveSegmentsAndClearTheRest)
{
    static ScheduleRecord before, after;
    // The seed fills every slot, so slots 12 and beyond start non-empty and the test can prove the
    // set clears them.
    before = full_schedule("old", 7, 9);
    for (const ScheduleRoute &rt : kScheduleRoutes) {
        // Each route starts from the same seeded schedule for channel 5.
        ASSERT_EQ(rt.write(CONFIG_DB_PATH, &before, 5), 0);
        CgiResult r = post(rt.set_path, R"({"camId":5,"enable":1,"interval":60,"schedule":)" + schedule_request() + "}");
        EXPECT_EQ(r.out, kOk) << rt.set_path;
        // A schedule set sends only the 1403 notice for channel 5, with no camera request and no
        // log.
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{1403}) << rt.set_path;
        EXPECT_EQ(r.requests[0].payload, le32(5));

        ASSERT_EQ(rt.read(CONFIG_DB_PATH, &after, 5), 0);
        for (int d = 0; d < SCHEDULE_DAYS; d++) {
            for (int g = 0; g < SCHEDULE_SEGMENTS; g++) {
                const ScheduleSegment &seg = after.day[d].seg[g];
                // Slots 0-11 must match the page data, with the long start text of day 2, slot 0
                // cut. Every later slot must be all zero bytes.
                if (g < 12) {
                    nvrtest::PageSegment v = stored_segment(d, g);
                    EXPECT_EQ(seg.start_time, v.start);
                    EXPECT_EQ(seg.end_time, v.end);
                    EXPECT_EQ(seg.action_type, v.type);
                } else {
                    ASSERT_EQ(hex(bytes_of(seg)), hex(Bytes(sizeof seg, '\0')))
                        << rt.set_path << " day " << d << " slot " << g;
                }
            }
            // The day-level valid and action fields read 0 after a set.
            EXPECT_EQ(after.day[d].valid, 0);
            EXPECT_EQ(after.day[d].action, 0);
        }
        // Routes with a read path must answer the stored schedule, including the cut start text.
        if (rt.get_path)
            EXPECT_EQ(get(rt.get_path, "5").out, json_answer(schedule_answer())) << rt.get_path;
    }
    // "/6011" answers the buzzer schedule.
    ASSERT_EQ(write_motion_audible_schedule(CONFIG_DB_PATH, &after, 5), 0);
    EXPECT_EQ(get("/6011", "5").out, json_answer(schedule_answer()));
}

// Besides the schedule, "/6118" copies enable and interval into email_enable and email_interval of
// the motion record. Unrelated fields such as sensitivity keep their stored values.
TEST_F(MotionTest, EmailScheduleRouteAlsoSetsTheEmailFields)
{
    MotionRecord old = motion_record(5);
    old.sensitivity = 8;
    ASSERT_EQ(write_motion(CONFIG_DB_PATH, &old), 0);
    // An empty schedule array is accepted.
    EXPECT_EQ(post("/6118", R"({"camId":5,"enable":1,"interval":60,"schedule":[]})").out, kOk);
    MotionRecord m;
    ASSERT_EQ(read_motion(CONFIG_DB_PATH, &m, 5), 0);
    EXPECT_EQ(m.email_enable, 1);
    EXPECT_EQ(m.email_interval, 60);
    EXPECT_EQ(m.sensitivity, 8);
}

TEST_F(MotionTest, ScheduleSetRoutesRefuseChannelsOutsideTheRecorder)
{
    static ScheduleRecord before, after;
    before = full_schedule("keep", 7, 9);
    // Covers camId out of 0-63, a missing camId, a missing schedule, a schedule that is an object,
    // and text that is not JSON.
    const char *bodies[] = {
        R"({"camId":64,"schedule":[]})",
        R"({"camId":-1,"schedule":[]})",
        R"({"schedule":[]})",
        R"({"camId":5})",       // no schedule: the stored one is not wiped
        R"({"camId":5,"schedule":{"a":1}})",
        "not json",
    };
    for (const ScheduleRoute &rt : kScheduleRoutes) {
        ASSERT_EQ(rt.write(CONFIG_DB_PATH, &before, 5), 0);
        std::vector<std::string> refused;
        // For "/6118" this drops {"camId":5} and the object-schedule body, so those two are
        // expected to succeed there.
        for (const char *body : bodies)
            // The e-mail fields alone are a valid request of "/6118".
            if (std::string(rt.set_path) != "/6118" || std::string(body).find("\"camId\":5") == std::string::npos)
                refused.push_back(body);
        expect_refused(rt.set_path, refused, kTextError);
        ASSERT_EQ(rt.read(CONFIG_DB_PATH, &after, 5), 0);
        // The stored schedule must be unchanged byte for byte after all refusals.
        EXPECT_EQ(memcmp(&before, &after, sizeof before), 0) << rt.set_path;
    }
}

TEST_F(MotionTest, ScheduleReadRoutesAnswerOnlyForAChannel)
{
    // Each read route must print nothing for an empty, non-numeric, too large or negative channel
    // query.
    for (const char *path : {"/6011", "/6120", "/6153", "/6158"})
        for (const char *query : {"", "abc", "64", "-1"})
            EXPECT_EQ(get(path, query).out, "") << path << " " << query;
}

// ---- "/6098" ------------------------------------------------------------------

TEST_F(MotionTest, MotionMapIsAnsweredFromTheCameraReply)
{
    // Camera reply of 332 bytes: enable 1 at 0, 300 map characters at 4 with no terminator,
    // sensitivity 3 at 304, 7 at 308, result 2 at 312, modelType 5 at 316, and fisheye values 6, 8
    // and 9 at 320-328. The 7 at 308 does not appear in the answer.
    Bytes rec = Buf(332).i32(0, 1).text(4, std::string(300, 'm')).i32(304, 3).i32(308, 7).i32(312, 2)
                    .i32(316, 5).i32(320, 6).i32(324, 8).i32(328, 9).b;
    // The reply carries two identical records.
    daemon.reply(3206, rec + rec);
    CgiResult r = post("/6098", R"({"id":7})");
    // The map fills its field: it is read no further than the field.
    EXPECT_EQ(r.out, json_answer("{ \"map\": \"" + std::string(300, 'm') +
                                 "\", \"sensitivity\": 3, \"result\": 2, \"enable\": 1, \"modelType\": 5, "
                                 "\"fishdisplay\": 6, \"fishtransfer\": 8, \"fishinstall\": 9 }"));
    // One 3206 request carrying id 7.
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{3206});
    EXPECT_EQ(r.requests[0].payload, le32(7));
}

TEST_F(MotionTest, MotionMapWithoutAUsableReplyGivesTheErrorText)
{
    // No reply at all, and a reply of 331 bytes, one short of a record, under code 8206.
    struct Case {
        const char *what;
        std::vector<DaemonReply> replies;
    } cases[] = {
        {"no reply", {}},
        {"short reply", {{8206, Bytes(331, 'x')}}},
    };
    for (const Case &c : cases) {
        // Each case replaces the previous reply setup for code 3206.
        daemon.on(3206, c.replies);
        EXPECT_EQ(post("/6098", R"({"id":1})").out, kTextError) << c.what;
    }
}

TEST_F(MotionTest, MotionMapRefusesBadIdsWithoutAsking)
{
    // Refuses id -1 and 64, a body keyed "chnid" instead of "id", and text that is not JSON.
    expect_refused("/6098", {R"({"id":-1})", R"({"id":64})", R"({"chnid":1})", "x"});
}

// ---- "/6113", "/6114", "/6119" ----------------------------------------------------

TEST_F(MotionTest, BasicAndTriggerRoutesNeedAStoredChannel)
{
    // Stores channels 0-3 with audio_id 40+chn. Later audio_id checks show that the routes update
    // the stored record rather than replacing it.
    for (int32_t chn = 0; chn < 4; chn++) {
        MotionRecord m = motion_record(chn);
        m.audio_id = 40 + chn;
        ASSERT_EQ(write_motion(CONFIG_DB_PATH, &m), 0);
    }
    for (const char *path : {"/6113", "/6114"}) {
        // camId 4 is in range but has no stored record. It, -1, a missing camId and broken JSON
        // all give empty output and no requests.
        for (const char *body : {R"({"camId":4,"sensitivity":1})", R"({"camId":-1,"sensitivity":1})",
                                 R"({"sensitivity":1})", "{"}) {
            CgiResult r = post(path, body);
            EXPECT_EQ(r.out, "") << path << " " << body;
            EXPECT_TRUE(r.requests.empty()) << path << " " << body;
        }
    }

    // "/6113" takes any enable, and sends the camera mode but no log.
    CgiResult r = post("/6113", R"({"camId":3,"sensitivity":2,"enableQX":1,"enable":5,"triAlarms":1,"interval":9,)"
                                R"("schedule":)" + schedule_request() + "}");
    EXPECT_EQ(r.out, kOk);
    // Two 1403 notices, the mode and the 3209 full-day schedule for enableQX 1. There is no 3207
    // camera request and no 3485 log.
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{1403, 1403, 3212, 3209}));
    EXPECT_EQ(hex(r.requests[3].payload), hex(full_day_schedule(3).b));
    MotionRecord m;
    ASSERT_EQ(read_motion(CONFIG_DB_PATH, &m, 3), 0);
    EXPECT_EQ(m.enable, 5);
    EXPECT_EQ(m.sensitivity, 2);
    // 43 is the seeded 40+3, kept because the route does not set audio_id.
    EXPECT_EQ(m.audio_id, 43);
    static ScheduleRecord s;
    ASSERT_EQ(read_motion_schedule(CONFIG_DB_PATH, &s, 3), 0);
    // The schedule in the body is stored too; day 7, slot 11 holds the page text "s7:11".
    EXPECT_STREQ(s.day[7].seg[11].start_time, "s7:11");

    r = post("/6114", R"({"camId":2,"sensitivity":6,"triChannels":"0110","triAlarms":3,"interval":1,"enableQX":0})");
    EXPECT_EQ(r.out, kOk);
    // The trigger route sends the notice and a log whose channel field is 3 for camera 2.
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1403, 3485}));
    EXPECT_EQ(r.requests[0].payload, le32(2));
    expect_motion_log(r.requests[1].payload, 3);
    ASSERT_EQ(read_motion(CONFIG_DB_PATH, &m, 2), 0);
    EXPECT_STREQ(m.tri_channels, "0110");
    // "0110" has '1' at positions 1 and 2, giving bits 1 and 2, that is 2+4 = 6.
    EXPECT_EQ(m.tri_channel_mask, 6u);
    EXPECT_EQ(m.tri_alarms, 3);
    EXPECT_EQ(m.audio_id, 42);
}

TEST_F(MotionTest, TriggerTypesChangeOneFieldEach)
{
    // Each case starts from channels "01", mask 2 and alarms 4. Type 1 takes the channel text
    // ("11" gives mask 3), type 2 takes the alarm count 9, and type 3 changes neither.
    struct Case {
        const char *body;
        const char *channels;
        uint32_t mask;
        int32_t alarms;
    } cases[] = {
        {R"({"camId":6,"type":1,"triChannels":"11","triAlarms":9})", "11", 3, 4},
        {R"({"camId":6,"type":2,"triChannels":"11","triAlarms":9})", "01", 2, 9},
        {R"({"camId":6,"type":3,"triChannels":"11","triAlarms":9})", "01", 2, 4},
    };
    for (const Case &c : cases) {
        MotionRecord old = motion_record(6);
        copy_text(old.tri_channels, "01");
        old.tri_channel_mask = 2;
        old.tri_alarms = 4;
        ASSERT_EQ(write_motion(CONFIG_DB_PATH, &old), 0);
        CgiResult r = post("/6119", c.body);
        EXPECT_EQ(r.out, kOk) << c.body;
        EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{1403, 3485})) << c.body;
        MotionRecord m;
        ASSERT_EQ(read_motion(CONFIG_DB_PATH, &m, 6), 0);
        EXPECT_STREQ(m.tri_channels, c.channels) << c.body;
        EXPECT_EQ(m.tri_channel_mask, c.mask) << c.body;
        EXPECT_EQ(m.tri_alarms, c.alarms) << c.body;
    }
    // camId 64 and -3 are refused with the error text.
    expect_refused("/6119", {R"({"camId":64,"type":2,"triAlarms":9})", R"({"camId":-3,"type":2})"}, kTextError);
    int32_t count = 0;
    static MotionRecord all[64];
    ASSERT_EQ(read_motions(CONFIG_DB_PATH, all, &count), 0);
    // Only the record of channel 6 exists, so the refused bodies created no records.
    EXPECT_EQ(count, 1);   // nothing was written for the refused channels
}

// ---- "/6117" ---------------------------------------------------------------------

TEST_F(MotionTest, ActionRouteChangesOnlyWhatItIsGiven)
{
    MotionRecord old = motion_record(9);
    old.sensitivity = 3;
    old.enable = 0;
    copy_text(old.tri_chn_alarms[0], "first");
    copy_text(old.tri_chn_alarms[1], "second");
    ASSERT_EQ(write_motion(CONFIG_DB_PATH, &old), 0);

    // A body with only enable changes that one field; the comparison below covers every other
    // byte.
    CgiResult r = post("/6117", R"({"chnid":9,"enable":1})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{1403});
    EXPECT_EQ(r.requests[0].payload, le32(9));
    MotionRecord m;
    ASSERT_EQ(read_motion(CONFIG_DB_PATH, &m, 9), 0);
    MotionRecord expect = old;
    expect.enable = 1;
    EXPECT_EQ(hex(bytes_of(m)), hex(bytes_of(expect)));

    // No action keys: nothing stored, the notice and "OK" all the same.
    r = post("/6117", R"({"chnid":9})");
    EXPECT_EQ(r.out, kOk);
    EXPECT_EQ(codes_of(r.requests), std::vector<int32_t>{1403});

    // A one-item alarm-output array keeps the second stored string.
    r = post("/6117", R"({"chnid":9,"triChnAlarms":["new"],"triChannels":"0000000001","tri_channels_pic":"11",)"
                      R"("white_interval":12,"whiteInfo":[[4,1,30]],"white":)" + schedule_request() + "}");
    // "0000000001" has its '1' at position 9, so the mask is 1<<9 = 512.
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(read_motion(CONFIG_DB_PATH, &m, 9), 0);
    EXPECT_STREQ(m.tri_chn_alarms[0], "new");
    // With one array item, only slot 0 is replaced.
    EXPECT_STREQ(m.tri_chn_alarms[1], "second");
    EXPECT_EQ(m.tri_channel_mask, 1u << 9);
    EXPECT_STREQ(m.tri_channels_pic, "11");
    EXPECT_EQ(m.white_interval, 12);
    WhiteLedParams w;
    int32_t n = 0;
    // whiteInfo [4,1,30] is stored as one entry of table "motion_white_led_params" with owner 9,
    // chnid 4 and time 30.
    ASSERT_EQ(read_whiteled_params(CONFIG_DB_PATH, "motion_white_led_params", 9, &w, &n), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(w.entry[0].owner, 9);
    EXPECT_EQ(w.entry[0].chnid, 4);
    EXPECT_EQ(w.entry[0].time, 30);
    static ScheduleRecord s;
    // The "white" schedule goes to "motion_whiteled_esche"; day 1, slot 1 holds the page text
    // "s1:1".
    ASSERT_EQ(read_whiteled_effective_schedule(CONFIG_DB_PATH, "motion_whiteled_esche", &s, 9), 0);
    EXPECT_STREQ(s.day[1].seg[1].start_time, "s1:1");

    // Refusals here answer the JSON error, not the text error used by the other set routes.
    expect_refused("/6117", {R"({"chnid":64,"enable":1})", R"({"enable":1})", "nope"}, kJsonError);
}

// ---- "/6010" --------------------------------------------------------------------

TEST_F(MotionTest, SettingsAnswerCarriesEveryActionInOrder)
{
    MotionRecord m = motion_record(4);
    m.enable = 1;
    m.sensitivity = 3;
    copy_text(m.tri_channels, "0011");
    copy_text(m.motion_table, "grid");
    copy_text(m.tri_chn_alarms[0], "a0");
    copy_text(m.tri_chn_alarms[1], "a1");
    m.audio_id = 2;
    m.http_notification_interval = 15;
    ASSERT_EQ(write_motion(CONFIG_DB_PATH, &m), 0);
    static ScheduleRecord s;
    s = full_schedule("eff", 7, 9);
    ASSERT_EQ(write_motion_effective_schedule(CONFIG_DB_PATH, &s, 4), 0);
    WhiteLedParams w;
    memset(&w, 0, sizeof w);
    // The entry {4, 7, 1, 20} is expected back as whiteInfo chnid 7, mode 1, time 20.
    w.entry[0] = {4, 7, 1, 20};
    ASSERT_EQ(write_whiteled_params_all(CONFIG_DB_PATH, "motion_white_led_params", 4, &w), 0);
    HttpNotificationParams h;
    memset(&h, 0, sizeof h);
    h.channel = 4;
    // The slashes come back escaped as "\/", json-c's default even in plain mode, while "%20" is
    // kept as stored.
    copy_text(h.url, "http://x/%20y");
    ASSERT_EQ(write_http_notification_params(CONFIG_DB_PATH, "motion_http_notification_params", &h), 0);
    PtzActionRecord p;
    memset(&p, 0, sizeof p);
    // Only entry 1 is set; it is answered as the single ptzParams item with channel 2, type 1,
    // preset 5, patrol 0.
    p.entry[1] = {4, 2, 0, 1, 5, 0, 0};
    ASSERT_EQ(write_ptz_params_all(CONFIG_DB_PATH, &p, 1, 4), 0);
    // Audio files with ids 0 and 2 give audioIdMask 1+4 = 5.
    for (int32_t id : {0, 2}) {
        AlarmAudioFile f = {id, 1, "f"};
        ASSERT_EQ(write_alarm_audio_file(CONFIG_DB_PATH, &f), 0);
    }

    CgiResult r = post("/6010", R"({"chnid":4})");
    ASSERT_EQ(r.header.find("application/json") != std::string::npos, true) << r.out;
    // Reading settings sends no daemon request.
    EXPECT_TRUE(r.requests.empty());
    json_object *o = json_tokener_parse(r.body.c_str());
    ASSERT_NE(o, nullptr) << r.body;
    std::vector<std::string> keys;
    // json-c keeps members in insertion order, so this list checks the order of the answer's keys.
    json_object_object_foreach(o, key, val)
    {
        (void)val;
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "chnid", "enable", "sensitivity", "triChannels", "triAlarms", "interval", "enableQX",
                        "motionTable", "email_enable", "email_interval", "email_pic_enable", "tri_channels_pic",
                        "ptz_interval", "alarmout_interval", "http_notification_interval", "effective", "audible",
                        "email", "ptz", "triChnAlarms", "white", "whiteInfo", "white_interval", "httpSche",
                        "httpParams", "audioId", "audioIdMask", "ptzParams"}));
    auto text = [&](const char *k) {
        json_object *v = nullptr;
        json_object_object_get_ex(o, k, &v);
        return std::string(json_object_to_json_string_ext(v, JSON_C_TO_STRING_PLAIN));
    };
    EXPECT_EQ(text("chnid"), "4");
    EXPECT_EQ(text("triChannels"), "\"0011\"");
    EXPECT_EQ(text("motionTable"), "\"grid\"");
    EXPECT_EQ(text("triChnAlarms"), "[\"a0\",\"a1\"]");
    EXPECT_EQ(text("whiteInfo"), "[{\"chnid\":7,\"mode\":1,\"time\":20}]");
    EXPECT_EQ(text("httpParams"), "{\"chnId\":4,\"url\":\"http:\\/\\/x\\/%20y\",\"username\":\"\",\"password\":\"\"}");
    EXPECT_EQ(text("audioIdMask"), "5");
    EXPECT_EQ(text("ptzParams"),
              "[{\"acto_ptz_channel\":2,\"acto_ptz_type\":1,\"acto_ptz_preset\":5,\"acto_ptz_patrol\":0}]");
    EXPECT_EQ(text("http_notification_interval"), "15");
    json_object *eff = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(o, "effective", &eff));
    // The effective schedule is answered as 8 days of 12 segments each; day 7, slot 11 carries the
    // seeded tag text and action 711.
    ASSERT_EQ(json_object_array_length(eff), 8u);
    json_object *day7 = json_object_array_get_idx(eff, 7);
    ASSERT_EQ(json_object_array_length(day7), 12u);
    EXPECT_EQ(std::string(json_object_to_json_string_ext(json_object_array_get_idx(day7, 11), JSON_C_TO_STRING_PLAIN)),
              "{\"startTime\":\"eff7.11\",\"endTime\":\"eff-end\",\"actionType\":711}");
    json_object_put(o);

    // A channel out of 0-63, a missing chnid and an empty body all answer the JSON error.
    for (const char *body : {R"({"chnid":64})", R"({"chnid":-1})", "{}", ""})
        EXPECT_EQ(post("/6010", body).out, kJsonError) << body;
}

} // namespace
