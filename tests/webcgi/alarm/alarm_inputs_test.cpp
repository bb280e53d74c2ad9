// The recorder's alarm inputs, compact pages: list, one input with its
// legacy schedule, store, rename / retype / enable, basic actions.
#include <gtest/gtest.h>

#include "alarm_fixture.h"

using namespace nvrtest;
using namespace alarmtest;

namespace {

// Drives the compact alarm-input routes through get and post against a store that SetUp seeds,
// then reads back the store and the captured daemon requests. SetUp writes input 3 with members
// the compact pages never send (email mode and interval, snapshot text, audio id) and a full
// legacy schedule. Each test can then check both what a route changes and what it must leave
// alone. stored() rereads one input after a request. alarm_body() builds the body that the store
// and basic-action routes share.
class AlarmInTest : public AlarmTest {
protected:
    void SetUp() override
    {
        AlarmTest::SetUp();
        AlarmInRecord in = alarm_in(3);
        in.enable = 1;
        copy_text(in.name, "door");
        in.type = 1;
        copy_text(in.tri_channels, "01");
        in.tri_channel_mask = 2;
        in.tri_alarms = 4;
        in.interval = 20;
        in.email_mode = 2;
        in.email_interval = 77;
        copy_text(in.tri_snapshot, "11");
        in.audio_id = 6;
        ASSERT_EQ(write_alarm_in(CONFIG_DB_PATH, &in), 0);
        static ScheduleRecord s;
        s = full_schedule("in3-");
        ASSERT_EQ(write_alarm_in_schedule(CONFIG_DB_PATH, &s, 3), 0);
    }

    // Rereads the record as the routes left it; tests compare it member by member or as raw bytes
    // before and after refused requests.
    AlarmInRecord stored(int32_t id) { return nvrtest::read_stored(read_alarm_in, id); }
};

std::string alarm_body(const std::string &overrides)
{
    // Later members of the same name win in json-c, so overrides go last.
    std::string alarm = R"("id":3,"enable":2,"name":"back door","type":0,"triChannels":"1001","triAlarms":5,"interval":9)";
    // The outer object is left open, so callers close it with "}" or add members such as
    // "schedule" first. With overrides "\"id\":16" the alarm object holds id twice, and the route
    // sees the later 16.
    return R"({"alarm":{)" + alarm + (overrides.empty() ? "" : "," + overrides) + "}";
}

TEST_F(AlarmInTest, ListAnswersAllSixteenInputs)
{
    // Sixteen inputs are answered, ids 0 to 15. Only input 3 was stored; the others come back
    // zeroed with empty texts. The list carries no interval or snapshot members, unlike the
    // single-input answer.
    CgiResult r = get("/6060");
    std::string expect = "[ ";
    for (int i = 0; i < 16; i++) {
        expect += i ? ", " : "";
        if (i == 3)
            expect += R"({ "id": 3, "enable": 1, "name": "door", "type": 1, "triChannels": "01", "triAlarms": 4 })";
        else
            expect += R"({ "id": )" + std::to_string(i) +
                      R"(, "enable": 0, "name": "", "type": 0, "triChannels": "", "triAlarms": 0 })";
    }
    EXPECT_EQ(r.out, json_answer(expect + " ]"));
}

TEST_F(AlarmInTest, OneInputByItsDecimalId)
{
    const std::string stored3 = R"({ "alarm": { "id": 3, "enable": 1, "name": "door", "type": 1, "triChannels": "01", )"
                                R"("triAlarms": 4, "interval": 20, "triSnapshot": "11" }, "schedule": )";
    // The id comes as the query text "3". The answer is checked up to the schedule, and the
    // schedule only for the texts full_schedule seeded with the "in3-" prefix.
    CgiResult r = get("/6061", "3");
    ASSERT_EQ(r.out.substr(0, json_answer(stored3).size()), json_answer(stored3));
    EXPECT_NE(r.out.find(schedule_answer_start("in3-0.0", "in3--end", 0)), std::string::npos);

    // A text that is no number reads input 0; an id past the inputs reads
    // as an input never stored.
    struct Case {
        const char *text;
        int id;
    } cases[] = {{"abc", 0}, {"", 0}, {"99", 99}, {"-4", -4}};
    for (const Case &c : cases) {
        std::string head = R"({ "alarm": { "id": )" + std::to_string(c.id) +
                           R"(, "enable": 0, "name": "", "type": 0, "triChannels": "", "triAlarms": 0, )"
                           R"("interval": 0, "triSnapshot": "" }, "schedule": )";
        CgiResult o = get("/6061", c.text);
        EXPECT_EQ(o.out.substr(0, json_answer(head).size()), json_answer(head)) << c.text;
        EXPECT_NE(o.out.find(schedule_answer_start("", "", 0)), std::string::npos);
    }
}

TEST_F(AlarmInTest, StoreInputAndLegacySchedule)
{
    // Day 0 has two segments, day 1 none, and day 2 one segment with only a start text. The third
    // element 1 on day 0's second segment does not become its action.
    std::string body = alarm_body("") + R"(,"schedule":[[["01:00","02:00"],["03:00","04:00",1]],[],[["x"]]]})";
    CgiResult r = post("/6062", body);
    EXPECT_EQ(r.out, kOk);
    // Code 1404 carries the input id as a little-endian word. Then 3485 carries the alarm log,
    // checked with 910 and 0; the basic-action and rename routes give 4 in that place instead.
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1404, 3485}));
    EXPECT_EQ(r.requests[0].payload, le32(3));
    expect_alarm_log(r.requests[1].payload, 910, 0);

    AlarmInRecord in = stored(3);
    EXPECT_EQ(in.enable, 2);
    EXPECT_STREQ(in.name, "back door");
    EXPECT_EQ(in.type, 0);
    EXPECT_STREQ(in.tri_channels, "1001");
    // triChannels sets bit i for each '1' at position i: "1001" sets bits 0 and 3, 1 + 8 = 9.
    // SetUp's "01" gave 2.
    EXPECT_EQ(in.tri_channel_mask, 9u);
    EXPECT_EQ(in.tri_alarms, 5);
    EXPECT_EQ(in.interval, 9);
    // What the full page keeps in the same record is not wiped.
    EXPECT_EQ(in.email_interval, 77);
    EXPECT_EQ(in.email_mode, 2);
    EXPECT_STREQ(in.tri_snapshot, "11");
    EXPECT_EQ(in.audio_id, 6);

    static ScheduleRecord s;
    ASSERT_EQ(read_alarm_in_schedule(CONFIG_DB_PATH, &s, 3), 0);
    EXPECT_STREQ(s.day[0].seg[0].start_time, "01:00");
    EXPECT_STREQ(s.day[0].seg[1].end_time, "04:00");
    EXPECT_STREQ(s.day[2].seg[0].start_time, "x");
    // A segment given only a start stores an empty end.
    EXPECT_STREQ(s.day[2].seg[0].end_time, "");
    for (int d = 0; d < SCHEDULE_DAYS; d++)
        for (int g = 0; g < SCHEDULE_SEGMENTS; g++)
            ASSERT_EQ(s.day[d].seg[g].action_type, g < 12 ? 6 : 0) << d << "." << g;
    EXPECT_STREQ(s.day[0].seg[12].start_time, "");
}

TEST_F(AlarmInTest, BasicActionsKeepTheEnableWord)
{
    CgiResult r = post("/6064", alarm_body("") + "}");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1404, 3485}));
    EXPECT_EQ(r.requests[0].payload, le32(3));
    expect_alarm_log(r.requests[1].payload, 910, 4);
    AlarmInRecord in = stored(3);
    // enable stays 1 although the body asked for 2: this route writes the other compact members
    // but not the enable word.
    EXPECT_EQ(in.enable, 1);
    EXPECT_STREQ(in.name, "back door");
    EXPECT_EQ(in.type, 0);
    EXPECT_EQ(in.tri_channel_mask, 9u);
    EXPECT_EQ(in.tri_alarms, 5);
    EXPECT_EQ(in.interval, 9);
    EXPECT_EQ(in.email_interval, 77);
    // The legacy schedule is not this route's.
    static ScheduleRecord s;
    ASSERT_EQ(read_alarm_in_schedule(CONFIG_DB_PATH, &s, 3), 0);
    EXPECT_STREQ(s.day[0].seg[0].start_time, "in3-0.0");
}

TEST_F(AlarmInTest, CheckOfTheAlarmObjectRefusesWithoutAnswer)
{
    // Refused: empty or broken JSON, no alarm object or one that is an array, an id outside 0 to
    // 15 or not a number, enable 3, type 2, a negative triAlarms or interval, and objects lacking
    // members.
    const std::vector<std::string> bodies = {
        "",
        "{",
        R"({"schedule":[]})",
        R"({"alarm":[1]})",
        alarm_body(R"("id":16)") + "}",
        alarm_body(R"("id":-1)") + "}",
        alarm_body(R"("id":"x")") + "}",
        alarm_body(R"("enable":3)") + "}",
        alarm_body(R"("type":2)") + "}",
        alarm_body(R"("triAlarms":-1)") + "}",
        alarm_body(R"("interval":-5)") + "}",
        R"({"alarm":{"id":3,"enable":1,"type":0,"triAlarms":0,"interval":0}})",
        R"({"alarm":{"id":3,"enable":1,"type":0,"triChannels":"1","interval":0}})",
    };
    // Raw bytes are taken before the loop, so any write by any refused body shows in the final
    // compare.
    Bytes before = bytes_of(stored(3));
    for (const char *path : {"/6062", "/6064"})
        for (const std::string &body : bodies) {
            CgiResult r = post(path, body);
            EXPECT_EQ(r.out, "") << path << " " << body;
            EXPECT_TRUE(r.requests.empty()) << path << " " << body;
        }
    EXPECT_EQ(bytes_of(stored(3)), before);
}

TEST_F(AlarmInTest, RenameRetypeEnable)
{
    // This route names the input by camId, not id. It sends the same 1404 and log pair as the
    // store route, and it leaves interval at SetUp's 20.
    CgiResult r = post("/6063", R"({"alarm":{"camId":3,"name":"hall","type":0,"enable":2}})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1404, 3485}));
    EXPECT_EQ(r.requests[0].payload, le32(3));
    expect_alarm_log(r.requests[1].payload, 910, 4);
    AlarmInRecord in = stored(3);
    EXPECT_STREQ(in.name, "hall");
    EXPECT_EQ(in.type, 0);
    EXPECT_EQ(in.enable, 2);
    EXPECT_EQ(in.interval, 20);

    // Only the members present change.
    EXPECT_EQ(post("/6063", R"({"alarm":{"camId":3,"type":1}})").out, kOk);
    EXPECT_STREQ(stored(3).name, "hall");
    EXPECT_EQ(stored(3).type, 1);

    // Input 0 is compared because several refused bodies carry no usable id; the last body puts
    // camId outside the alarm object.
    Bytes before = bytes_of(stored(0));
    for (const char *body : {"", R"({"alarm":{"name":"x"}})", R"({"alarm":{"camId":16,"name":"x"}})",
                             R"({"alarm":{"camId":-1}})", R"({"camId":0,"name":"x"})"}) {
        CgiResult bad = post("/6063", body);
        EXPECT_EQ(bad.out, "") << body;
        EXPECT_TRUE(bad.requests.empty()) << body;
    }
    EXPECT_EQ(bytes_of(stored(0)), before);
}

TEST_F(AlarmInTest, ChangesThatTheStoreDoesNotTakeAreNotAnnounced)
{
    // With the store broken, each route answers the text error and sends no request, so no notice
    // or log goes out for a change that was not written.
    break_store();
    for (const char *path : {"/6062", "/6064"}) {
        CgiResult r = post(path, alarm_body("") + "}");
        EXPECT_EQ(r.out, kTextError) << path;
        EXPECT_TRUE(r.requests.empty()) << path;
    }
    CgiResult r = post("/6063", R"({"alarm":{"camId":3,"name":"hall"}})");
    EXPECT_EQ(r.out, kTextError);
    EXPECT_TRUE(r.requests.empty());
}

} // namespace
