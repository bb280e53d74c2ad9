// The recorder's alarm outputs: list, one output, change and copy, switch.
#include <gtest/gtest.h>

#include "alarm_fixture.h"

using namespace nvrtest;
using namespace alarmtest;

namespace {

// Checks the alarm-output routes against four outputs that SetUp stores with distinct names out0
// to out3, types 10 to 13, hold times 100 to 103 and schedules prefixed "o<i>-". Because every
// output differs, each copy or change shows which output it reached. stored() and schedule_start()
// reread an output record and the first start text of its schedule after a request. Routes are
// driven with get and post, and the captured daemon requests are compared by code and payload.
class AlarmOutTest : public AlarmTest {
protected:
    void SetUp() override
    {
        AlarmTest::SetUp();
        for (int32_t i = 0; i < 4; i++) {
            AlarmOutRecord o = alarm_out(i);
            snprintf(o.name, sizeof o.name, "out%d", i);
            o.type = 10 + i;
            o.enable = 0;
            o.hold_time = 100 + i;
            ASSERT_EQ(write_alarm_out(CONFIG_DB_PATH, &o), 0);
            static ScheduleRecord s;
            s = full_schedule(("o" + std::to_string(i) + "-").c_str());
            ASSERT_EQ(write_alarm_out_schedule(CONFIG_DB_PATH, &s, i), 0);
        }
    }

    AlarmOutRecord stored(int32_t id) { return nvrtest::read_stored(read_alarm_out, id); }

    std::string schedule_start(int32_t id)
    {
        static ScheduleRecord s;
        // EXPECT rather than ASSERT, because a gtest fatal assertion cannot be used in a function
        // returning a value; after a failed read it returns whatever s holds.
        EXPECT_EQ(read_alarm_out_schedule(CONFIG_DB_PATH, &s, id), 0);
        return s.day[0].seg[0].start_time;
    }
};

TEST_F(AlarmOutTest, ListAnswersEveryOutputInIdOrder)
{
    // durationTime is the stored hold_time. Listing sends no daemon request.
    CgiResult r = get("/6020");
    EXPECT_EQ(r.out, json_answer(R"([ { "id": 0, "name": "out0", "type": 10, "enable": 0, "durationTime": 100 }, )"
                                 R"({ "id": 1, "name": "out1", "type": 11, "enable": 0, "durationTime": 101 }, )"
                                 R"({ "id": 2, "name": "out2", "type": 12, "enable": 0, "durationTime": 102 }, )"
                                 R"({ "id": 3, "name": "out3", "type": 13, "enable": 0, "durationTime": 103 } ])"));
    EXPECT_TRUE(r.requests.empty());
}

TEST_F(AlarmOutTest, OneOutputWithItsSchedule)
{
    // Here the id comes in a JSON body, not in the query.
    CgiResult r = post("/6021", R"({"alarmId":2})");
    const std::string head =
        R"({ "id": 2, "name": "out2", "type": 12, "enable": 0, "durationTime": 102, "effective": )";
    ASSERT_EQ(r.out.substr(0, json_answer(head).size()), json_answer(head));
    EXPECT_NE(r.out.find(schedule_answer_start("o2-0.0", "o2--end", 0)), std::string::npos);

    // Outputs are 0 to 3, so 4 and -1 are refused, as are a text id, a missing id and bodies that
    // are not a JSON object; all give the JSON error.
    for (const char *body : {"", "x", "{}", R"({"alarmId":4})", R"({"alarmId":-1})", R"({"alarmId":"two"})"})
        EXPECT_EQ(post("/6021", body).out, kJsonError) << body;
}

TEST_F(AlarmOutTest, ChangeStoresTheOutputAndCopiesItToTheListedOutputs)
{
    CgiResult r = post("/6022", R"({"alarmId":1,"name":"siren","enable":1,"type":5,"durationTime":30,)"
                                R"("dialog":{"effective":)" + one_segment_schedule("08:00", "18:00", 1) +
                                    R"(},"copyChn":[3,1,9,0,2],"copyCnt":4})");
    EXPECT_EQ(r.out, kOk);
    // 1405 for the output, then for each output copied to; then the log.
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1405, 1405, 1405, 3509}));
    // Payloads follow ascending id, 1 then 0 then 3, not copyChn order. copyCnt 4 takes 3, 1, 9,
    // 0, then drops 1 (the output itself) and 9 (no such output), leaving 0 and 3.
    EXPECT_EQ(r.requests[0].payload, le32(1));
    EXPECT_EQ(r.requests[1].payload, le32(0));
    EXPECT_EQ(r.requests[2].payload, le32(3));
    const Bytes &log = r.requests[3].payload;
    ASSERT_EQ(log.size(), 680u);
    expect_alarm_log(log, 911, 2);
    // The 680-byte log holds at 672 a word with a bit per changed output: outputs 0, 1 and 3 give
    // 1 + 2 + 8 = 0xb.
    EXPECT_EQ(word64_at(log, 672), 0xbu);

    AlarmOutRecord o = stored(1);
    EXPECT_STREQ(o.name, "siren");
    EXPECT_EQ(o.enable, 1);
    EXPECT_EQ(o.type, 5);
    EXPECT_EQ(o.hold_time, 30);
    EXPECT_EQ(schedule_start(1), "08:00");
    // Outputs 0 and 3 take enable, type, hold time and schedule, not the
    // name; output 2 (past the count) is untouched.
    for (int32_t id : {0, 3}) {
        AlarmOutRecord c = stored(id);
        EXPECT_EQ(c.name, "out" + std::to_string(id));
        EXPECT_EQ(c.enable, 1);
        EXPECT_EQ(c.type, 5);
        EXPECT_EQ(c.hold_time, 30);
        EXPECT_EQ(schedule_start(id), "08:00");
    }
    EXPECT_EQ(stored(2).hold_time, 102);
    EXPECT_EQ(schedule_start(2), "o2-0.0");
}

TEST_F(AlarmOutTest, CopyListWithOnlyItselfAndOutOfRangeIdsCopiesNothing)
{
    // copyChn holds only the output itself and 7, which is past the outputs. So one 1405 goes out
    // and the log word is just bit 0.
    CgiResult r = post("/6022", R"({"alarmId":0,"enable":1,"copyChn":[0,7],"copyCnt":2})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1405, 3509}));
    EXPECT_EQ(word64_at(r.requests[1].payload, 672), 1u);
    EXPECT_EQ(stored(0).enable, 1);
    for (int32_t id = 1; id < 4; id++)
        EXPECT_EQ(stored(id).enable, 0);
}

TEST_F(AlarmOutTest, WithoutMembersNothingButTheNoticeAndLog)
{
    Bytes before = bytes_of(stored(2));
    // Only the id and an effective of "none" are sent. The record bytes and the schedule stay, yet
    // the notice and the log still go out.
    CgiResult r = post("/6022", R"({"alarmId":2,"dialog":{"effective":"none"}})");
    EXPECT_EQ(r.out, kOk);
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{1405, 3509}));
    EXPECT_EQ(bytes_of(stored(2)), before);
    EXPECT_EQ(schedule_start(2), "o2-0.0");
}

TEST_F(AlarmOutTest, ChangeRefusedWithTheTextError)
{
    // Refused changes answer the text error here, unlike the JSON error of the single-output read.
    // Output 0's name is checked because no refused body may reach it.
    expect_refused("/6022", {"", "{", "[1]", R"({"name":"x"})", R"({"alarmId":4,"name":"x"})",
                             R"({"alarmId":-1})", R"({"alarmId":"x"})"}, kTextError);
    EXPECT_STREQ(stored(0).name, "out0");
}

TEST_F(AlarmOutTest, ChangeThatTheStoreDoesNotTakeIsNotAnnounced)
{
    break_store();
    // No 1405 and no log when the write fails, even with a copy target listed.
    CgiResult r = post("/6022", R"({"alarmId":1,"enable":1,"copyChn":[2],"copyCnt":1})");
    EXPECT_EQ(r.out, kTextError);
    EXPECT_TRUE(r.requests.empty());
}

TEST_F(AlarmOutTest, SwitchByHand)
{
    CgiResult r = post("/6023", R"({"id":3,"enable":1})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1409, 3485}));
    // 1409 carries the id then the enable value, each a little-endian word. The log is checked
    // with 911 and 4.
    EXPECT_EQ(r.requests[0].payload, le32(3) + le32(1));
    expect_alarm_log(r.requests[1].payload, 911, 4);

    // Refusals answer nothing and send nothing: outputs 4 and -1, a missing id or a missing
    // enable, and bodies that are not JSON.
    for (const char *body : {"", "x", R"({"id":4,"enable":1})", R"({"id":-1,"enable":0})", R"({"enable":1})",
                             R"({"id":1})"}) {
        CgiResult bad = post("/6023", body);
        EXPECT_EQ(bad.out, "") << body;
        EXPECT_TRUE(bad.requests.empty()) << body;
    }
}

TEST_F(AlarmOutTest, NamesOfRecorderAndCameraOutputs)
{
    // Only channel 63, index 1 gets a name. The answer lists the four recorder output names and,
    // for each of 64 camera channels, a pair of names.
    AlarmChnOutNameRecord n;
    memset(&n, 0, sizeof n);
    n.chnid = 63;
    n.index = 1;
    copy_text(n.name, "gate");
    ASSERT_EQ(write_alarm_chnOut_event_name(CONFIG_DB_PATH, &n), 0);
    CgiResult r = get("/6032");
    std::string cams;
    for (int c = 0; c < 64; c++)
        cams += std::string(c ? ", " : "") + (c == 63 ? R"([ "", "gate" ])" : R"([ "", "" ])");
    EXPECT_EQ(r.out, json_answer(R"({ "nvr": [ "out0", "out1", "out2", "out3" ], "camera": [ )" + cams + " ] }"));
}

} // namespace
