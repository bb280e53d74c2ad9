// Alarm-input action schedules and the batch pages of alarm inputs.
#include "events2_fixture.h"

namespace events2test {
namespace {

// Gives the alarm input with this id as it is stored now.
AlarmInRecord input(int32_t id) { return nvrtest::read_stored(read_alarm_in, id); }

// The name "in<id>" and snapshot "1" are set only here, so a batch that rewrote either field would
// show it.
void store_input(int32_t id, int32_t enable, int32_t interval)
{
    AlarmInRecord r;
    memset(&r, 0, sizeof r);
    r.id = id;
    r.enable = enable;
    r.interval = interval;
    copy_text(r.name, ("in" + std::to_string(id)).c_str());
    copy_text(r.tri_snapshot, "1");
    ASSERT_EQ(write_alarm_in(CONFIG_DB_PATH, &r), 0);
}

// Gives "start/action" of day 0, segment 0; a schedule never written reads as "/0".
// page_schedule(n) stores "01:00" with action n, as the checks below show.
std::string seg_of(int32_t (*read)(const char *, ScheduleRecord *, int32_t), int32_t id)
{
    ScheduleRecord s;
    EXPECT_EQ(read(CONFIG_DB_PATH, &s, id), 0);
    return s.day[0].seg[0].start_time + std::string("/") + std::to_string(s.day[0].seg[0].action_type);
}

// The buzzer batch (/6125) sends code 1415 with the mask of the inputs it changed. It leaves names
// and the inputs not listed as they were.
TEST_F(EventsTest, AlarmInputBuzzerAndEmailBatches)
{
    store_input(0, 1, 5);
    store_input(2, 1, 5);
    store_input(3, 0, 9);
    // Inputs 0 and 2 already match: only the schedule and the notice change;
    // 70 and the items past "cnt" are skipped.
    CgiResult r = post("/6125", R"({"schedule":)" + page_schedule(4) +
                                    R"(,"cnt":3,"chnid":[0,2,70,3],"enable":1,"interval":5})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(nvrtest::codes_of(r.requests), (std::vector<int32_t>{1415}));
    EXPECT_EQ(r.requests[0].payload, nvrtest::chn_mask({0, 2}));
    EXPECT_EQ(seg_of(read_alarmin_audible_schedule, 0), "01:00/4");
    EXPECT_EQ(seg_of(read_alarmin_audible_schedule, 2), "01:00/4");
    EXPECT_EQ(seg_of(read_alarmin_audible_schedule, 3), "/0");
    EXPECT_STREQ(input(2).name, "in2");
    EXPECT_EQ(input(3).interval, 9);

    // An empty schedule array is accepted, and it changes input 3's enable and interval only.
    r = post("/6125", R"({"schedule":[],"cnt":1,"chnid":[3],"enable":1,"interval":6})");
    EXPECT_EQ(r.out, kOk);
    EXPECT_EQ(input(3).enable, 1);
    EXPECT_EQ(input(3).interval, 6);
    EXPECT_STREQ(input(3).name, "in3");
    EXPECT_EQ(input(0).interval, 5);   // not listed: untouched

    std::string snap(70, '1');
    // The email batch (/6126) sets the email mode and interval of each listed input and cuts the
    // 70-character snapshot to 64.
    r = post("/6126", R"({"schedule":)" + page_schedule(2) + R"(,"cnt":2,"chnid":[0,3],"enable":1,"interval":8,)" +
                          R"("triSnapshot":")" + snap + R"("})");
    EXPECT_EQ(r.out, kOk);
    EXPECT_EQ(r.requests[0].payload, nvrtest::chn_mask({0, 3}));
    for (int32_t id : {0, 3}) {
        EXPECT_EQ(input(id).email_mode, 1);
        EXPECT_EQ(input(id).email_interval, 8);
        EXPECT_EQ(std::string(input(id).tri_snapshot), std::string(64, '1'));
        EXPECT_EQ(seg_of(read_alarmin_email_schedule, id), "01:00/2");
    }
    EXPECT_STREQ(input(2).tri_snapshot, "1");

    EXPECT_NE(get("/6128", "3").body.find(R"("startTime": "01:00")"), std::string::npos);
    EXPECT_NE(get("/6129", "0").body.find(R"("actionType": 4)"), std::string::npos);
}

// Type 0 sets the channel text and rebuilds the 32-bit channel mask from it. Type 1 sets only the
// alarm count.
TEST_F(EventsTest, AlarmInputTriggerBatch)
{
    store_input(1, 1, 1);
    store_input(4, 1, 1);
    ScheduleRecord arming;
    memset(&arming, 0, sizeof arming);
    copy_text(arming.day[0].seg[0].start_time, "07:00");
    // This arming schedule of input 9 is the one that the batch copies to each listed input.
    ASSERT_EQ(write_alarmin_effective_schedule(CONFIG_DB_PATH, &arming, 9), 0);

    std::string chans(64, '0');
    chans[1] = chans[40] = '1';
    // camId 9 is not listed: its arming schedule still goes to 1 and 4.
    CgiResult r = post("/6127", R"({"camId":9,"type":0,"cnt":2,"chnid":[1,4],"triChannels":")" + chans + R"("})");
    EXPECT_EQ(r.out, kOk);
    // After the 1415 change notice, the batch sends a second request, 3509, whose payload is an
    // oplog.
    ASSERT_EQ(nvrtest::codes_of(r.requests), (std::vector<int32_t>{1415, 3509}));
    EXPECT_EQ(r.requests[0].payload, nvrtest::chn_mask({1, 4}));
    EXPECT_TRUE(nvrtest::oplog_is(r.requests[1].payload, 4, 204, 909, 0));
    EXPECT_EQ(r.requests[1].payload.substr(672), nvrtest::chn_mask({1, 4}));
    for (int32_t id : {1, 4}) {
        EXPECT_EQ(std::string(input(id).tri_channels), chans);
        EXPECT_EQ(input(id).tri_channel_mask, 1u << 1);   // channel 40 is beyond the 32-bit mask
        EXPECT_EQ(seg_of(read_alarmin_effective_schedule, id), "07:00/0");
    }
    EXPECT_STREQ(input(1).name, "in1");

    r = post("/6127", R"({"camId":9,"type":1,"cnt":1,"chnid":[4],"triAlarms":5})");
    EXPECT_EQ(r.out, kOk);
    EXPECT_EQ(input(4).tri_alarms, 5);
    // Input 1 was not listed in the type 1 post, so its alarm count stays 0.
    EXPECT_EQ(input(1).tri_alarms, 0);
}

TEST_F(EventsTest, AlarmInputArmingAndPtzSchedules)
{
    // /6170 stores the arming schedule of camId 3 and sends code 1404 with that one channel.
    CgiResult r = post("/6170", R"({"camId":3,"schedule":)" + page_schedule(1) + "}");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].code, 1404);
    EXPECT_EQ(r.requests[0].payload, nvrtest::chn_id(3));
    EXPECT_NE(get("/6169", "3").body.find(R"("startTime": "01:00")"), std::string::npos);

    PtzActionRecord list;
    memset(&list, 0, sizeof list);
    list.entry[0] = PtzActionEntry{2, 5, 0, 1, 7, 0, 0};
    // Stores input 2's PTZ list under kind 0, so that /6167 can copy it.
    ASSERT_EQ(write_ptz_params_all(CONFIG_DB_PATH, &list, 0, 2), 0);
    r = post("/6167", R"({"camId":2,"schedule":)" + page_schedule(6) + R"(,"cnt":2,"chnid":[2,6]})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(nvrtest::codes_of(r.requests), (std::vector<int32_t>{1415}));
    EXPECT_EQ(r.requests[0].payload, nvrtest::chn_mask({2, 6}));
    int32_t count = 0;
    ASSERT_EQ(read_ptz_params(CONFIG_DB_PATH, &list, 0, 6, &count), 0);
    // The copied entry keeps every value except its first field, which is rewritten to the target
    // input, 6.
    EXPECT_EQ(nvrtest::bytes_of(list.entry[0]), nvrtest::bytes_of(PtzActionEntry{6, 5, 0, 1, 7, 0, 0}));
    EXPECT_EQ(seg_of(read_alarmin_ptz_schedule, 6), "01:00/6");
    EXPECT_NE(get("/6168", "2").body.find(R"("actionType": 6)"), std::string::npos);
}

// Each refused post must leave no trace in the store or in the requests sent. Only a camId of -1
// gets the text error; the other cases answer nothing.
TEST_F(EventsTest, AlarmInputRefusals)
{
    struct Case {
        const char *path;
        const char *body;
        bool text_error;
    } cases[] = {
        {"/6125", "", false},
        {"/6125", R"({"cnt":1,"chnid":[1],"enable":1,"interval":5})", false},   // no schedule
        {"/6126", "{", false},
        {"/6127", R"({"camId":1,"type":0,"cnt":1,"chnid":[1]})", false},        // no channel string
        {"/6127", R"({"camId":16,"type":1,"cnt":1,"chnid":[1],"triAlarms":1})", false},
        {"/6167", R"({"camId":-1,"schedule":[],"cnt":1,"chnid":[1]})", true},
        {"/6170", R"({"camId":-1,"schedule":[]})", true},
        {"/6170", R"({"camId":1})", false},
    };
    for (const Case &c : cases) {
        auto before = trace();
        CgiResult r = post(c.path, c.body);
        EXPECT_EQ(r.out, c.text_error ? kTextError : "") << c.path << " " << c.body;
        EXPECT_TRUE(no_trace(before, r)) << c.path << " " << c.body;
    }
    // A GET with no id, or with id 16, answers nothing.
    for (const char *path : {"/6128", "/6129", "/6168", "/6169"}) {
        EXPECT_EQ(get(path, "").out, "") << path;
        EXPECT_EQ(get(path, "16").out, "") << path;
    }
    // Once the store is broken, every valid post answers the text error and sends no request.
    break_store();
    for (auto [path, body] : {std::pair{"/6125", R"({"schedule":[],"cnt":1,"chnid":[1]})"},
                              std::pair{"/6127", R"({"camId":1,"type":1,"cnt":1,"chnid":[1],"triAlarms":1})"},
                              std::pair{"/6167", R"({"camId":1,"schedule":[],"cnt":1,"chnid":[1]})"},
                              std::pair{"/6170", R"({"camId":1,"schedule":[]})"}}) {
        CgiResult r = post(path, body);
        EXPECT_EQ(r.out, kTextError) << path;
        EXPECT_TRUE(r.requests.empty()) << path;
    }
}

} // namespace
} // namespace events2test
