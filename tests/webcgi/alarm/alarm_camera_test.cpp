// The cameras' alarm inputs and outputs: live state merged with the stored
// actions and names, changes with copies to other channels, manual switch,
// and the names of every input.
#include <gtest/gtest.h>

#include "alarm_fixture.h"

using namespace nvrtest;
using namespace alarmtest;

namespace {

// Exercises the camera alarm routes: /6024 and /6028 ask the daemon for live input or output state
// and merge it with stored actions and names, /6025 and /6029 store a channel's changes and their
// copies before sending the daemon a switch request and a channel mask, /6033 forwards a manual
// output switch, and /6034 lists every input name. Each test seeds the config store, queues any
// daemon reply with daemon.reply before posting, then checks both the answer text and the requests
// recorded in CgiResult. in_state builds the 56-byte input reply. in_table names the per-input
// tables a change writes, so in_table(1, "effective_sche") gives "alarm_chnIn1_effective_sche".
std::string in_table(int index, const char *what)
{
    return "alarm_chnIn" + std::to_string(index) + "_" + what;
}

// Reply 8298: channel, enable[4], type[4], state[4], count.
Bytes in_state(int32_t chn, int32_t count)
{
    // The channel is at offset 0 and three arrays of four words start at offsets 4, 20 and 36.
    // Slot i gets enable i+1, type 10+i and state 20+i, so slot 0 reads 1/10/20 and slot 1 reads
    // 2/11/21, which are the values the answers below expect.
    Buf b(56);
    b.i32(0, chn);
    for (int i = 0; i < 4; i++)
        b.i32(4 + 4 * i, i + 1).i32(20 + 4 * i, 10 + i).i32(36 + 4 * i, 20 + i);
    return b.i32(52, count).b;
}

// Adds readers for what a change leaves in the store, so tests can check each channel and input
// separately.
class CamAlarmTest : public AlarmTest {
protected:
    AlarmChnInEventRecord event(int32_t chn, int32_t index)
    {
        return nvrtest::read_stored(read_alarm_chnIn_event, chn, index);
    }
    std::string schedule_start(const std::string &table, int32_t chn)
    {
        // Being static, the record lives outside the stack frame and is shared by every call; its
        // start time is copied into the returned string before a later call overwrites it.
        static ScheduleRecord s;
        // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a function
        // that returns a value.
        EXPECT_EQ(read_alarm_chn_schedule(CONFIG_DB_PATH, table.c_str(), &s, chn), 0);
        // Only day 0, segment 0 is compared, and an untouched channel reads back as an empty
        // string.
        return s.day[0].seg[0].start_time;
    }
};

TEST_F(CamAlarmTest, InputsAnswerLiveStateWithStoredActions)
{
    // Input 1 of channel 5 gets actions, a name and a PTZ entry, the PTZ entry under the event id
    // converse_chn_alarmid_to_event_in gives for input 1. Input 0 stays empty, so the two answer
    // objects differ.
    AlarmChnInEventRecord ev;
    memset(&ev, 0, sizeof ev);
    ev.interval = 15;
    ev.audio_id = 3;
    copy_text(ev.tri_channels, "11");
    copy_text(ev.tri_chn_alarms[0], "c0");
    ev.http_notification_interval = 6;
    ASSERT_EQ(write_alarm_chnIn_event(CONFIG_DB_PATH, &ev, 5, 1), 0);
    AlarmChnInNameRecord name;
    memset(&name, 0, sizeof name);
    name.chnid = 5;
    name.index = 1;
    copy_text(name.name, "door");
    ASSERT_EQ(write_alarm_chnIn_event_name(CONFIG_DB_PATH, &name), 0);
    PtzActionRecord p;
    memset(&p, 0, sizeof p);
    p.entry[0] = {5, 2, 0, 1, 9, 0, 0};
    ASSERT_EQ(write_ptz_params_all(CONFIG_DB_PATH, &p, converse_chn_alarmid_to_event_in(1), 5), 0);

    // The canned reply reports count 2, so the answer holds two objects whose enable, type and
    // status come from slots 0 and 1.
    daemon.reply(3298, in_state(5, 2));
    CgiResult r = post("/6024", R"({"chnid":5})");
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3298}));
    // The request uses the same 56-byte layout with only the channel and a count of 4 filled in.
    EXPECT_EQ(hex(r.requests[0].payload), hex(Buf(56).i32(0, 5).i32(52, 4).b));
    // rfind from position 0 can only match at the start, so this is a starts-with check; input 0
    // has no stored name, hence the empty alarmName.
    ASSERT_EQ(r.out.rfind(json_answer(R"({ "chnid": 5, "alarmCnt": 2, "alarm": [ { "alarmEnable": 1, "alarmType": 10, )"
                                      R"("alarmStatus": 20, "alarmName": "", "effective": )"),
                          0),
              0u);
    const std::string second = R"({ "alarmEnable": 2, "alarmType": 11, "alarmStatus": 21, "alarmName": "door", )";
    // Each search starts where the previous match ended, so the members must appear in this order
    // after the second object's head.
    size_t at = r.out.find(second);
    ASSERT_NE(at, std::string::npos);
    for (const std::string &m :
         {std::string(R"("interval": 15, "audioId": 3, "audioIdMask": 0, "email": )"),
          std::string(R"("ptzParams": [ { "acto_ptz_channel": 2, "acto_ptz_type": 1, "acto_ptz_preset": 9, )"),
          std::string(R"("triChannels": "11", "triChnAlarms": [ "c0", "" ], "white": )"),
          std::string(R"("http_notification_interval": 6, "httpSche": )"),
          std::string(R"("httpParams": { "chnId": 5, "url": "", "username": "", "password": "" } } ] })")}) {
        size_t p2 = r.out.find(m, at);
        ASSERT_NE(p2, std::string::npos) << m;
        at = p2 + m.size();
    }
}

TEST_F(CamAlarmTest, InputCountOfTheReplyIsBounded)
{
    // The reply count is clamped to 0..4: a count of 9 gives four objects and a negative count
    // gives none, and alarmCnt reports the clamped value, not the raw one.
    struct Case {
        int32_t count;
        int objects;
    } cases[] = {{9, 4}, {4, 4}, {0, 0}, {-3, 0}};
    for (const Case &c : cases) {
        daemon.reply(3298, in_state(7, c.count));
        CgiResult r = post("/6024", R"({"chnid":7})");
        size_t n = 0;
        // Each answer object carries one alarmEnable member, so counting its occurrences counts
        // the objects.
        for (size_t p = r.out.find("alarmEnable"); p != std::string::npos; p = r.out.find("alarmEnable", p + 1))
            n++;
        EXPECT_EQ(n, static_cast<size_t>(c.objects)) << c.count;
        EXPECT_NE(r.out.find(R"("alarmCnt": )" + std::to_string(c.objects) + ","), std::string::npos) << c.count;
    }
}

TEST_F(CamAlarmTest, QueriesWithoutAnswerOrRefused)
{
    // No reply, and a reply too short for its record, are no answer.
    for (int32_t code : {3298, 3296}) {
        const char *path = code == 3298 ? "/6024" : "/6028";
        EXPECT_EQ(post(path, R"({"chnid":1})").out, kJsonError) << path;
        // Ten bytes is shorter than either record (56 bytes for inputs, 24 for outputs), so this
        // reply is treated like a missing one.
        daemon.reply(code, Bytes(10, '\x01'));
        EXPECT_EQ(post(path, R"({"chnid":1})").out, kJsonError) << path;
        // Bodies that are not an object, or whose chnid is outside 0..63 or not a number, are
        // refused before anything reaches the daemon.
        for (const char *body : {"", "[]", R"({"chnid":64})", R"({"chnid":-1})", R"({"chnid":"a"})"}) {
            CgiResult r = post(path, body);
            EXPECT_EQ(r.out, kJsonError) << path << body;
            EXPECT_TRUE(r.requests.empty()) << path << body;
        }
    }
}

TEST_F(CamAlarmTest, ChangeInputsStoresCopiesAndSwitches)
{
    // Channel 2 is a copy target whose own name must survive the copy.
    AlarmChnInNameRecord keep;
    memset(&keep, 0, sizeof keep);
    keep.chnid = 2;
    keep.index = 0;
    copy_text(keep.name, "theirs");
    ASSERT_EQ(write_alarm_chnIn_event_name(CONFIG_DB_PATH, &keep), 0);

    // alarmCnt 2 limits the three alarm objects to two, and copyChn also lists channel 70.
    CgiResult r = post("/6025", R"({"chnid":4,"alarmCnt":2,"copyChn":[2,63,70],"copyCnt":3,)"
                                R"("dialog":[{"alarmId":1,"interval":30,"triChannels":"101","triChnAlarms":["t0"],)"
                                R"("effective":)" + one_segment_schedule("09:00", "10:00", 1) +
                                    R"(,"whiteInfo":[{"chnid":3,"mode":2,"time":5}],)"
                                    R"("httpParams":{"url":"http://x"},"ptzParams":[{"acto_ptz_channel":1,"acto_ptz_type":2,"acto_ptz_patrol":3}]},)"
                                    R"({"alarmId":9,"interval":99}],)"
                                    R"("alarm":[{"alarmEnable":1,"alarmType":2,"alarmName":"front"},)"
                                    R"({"alarmEnable":0,"alarmType":1,"alarmName":"back"},{"alarmEnable":1,"alarmName":"third"}]})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3325, 1417}));
    // Bits 2, 4 and 63 stand for the edited channel plus the copies; 70 has no bit in a 64-bit
    // mask and is dropped.
    const uint64_t mask = (1ull << 2) | (1ull << 4) | (1ull << 63);
    // The 80-byte switch request carries the same mask at offset 72.
    Bytes sw = Buf(80).i32(4, 1).i32(8, 0).i32(12, 2).i32(20, 0).i32(24, 1).i32(28, 1).i32(64, 2).u64(72, mask).b;
    EXPECT_EQ(hex(r.requests[0].payload), hex(sw));
    // The second request is the mask alone.
    EXPECT_EQ(r.requests[1].payload, Buf(8).u64(0, mask).b);

    // Input 1 of channel 4 and its copies on channels 2 and 63.
    for (int32_t chn : {4, 2, 63}) {
        // Each copy is rewritten to its own channel: chnid here, and the white LED owner and PTZ
        // chn_id below.
        AlarmChnInEventRecord ev = event(chn, 1);
        EXPECT_EQ(ev.chnid, chn);
        EXPECT_EQ(ev.interval, 30) << chn;
        EXPECT_EQ(ev.mode, 2);
        EXPECT_STREQ(ev.tri_channels, "101");
        // triChannels "101" sets bit i for each '1' at position i, so bits 0 and 2 give 1 + 4 = 5.
        EXPECT_EQ(ev.tri_channel_mask, 5u);
        EXPECT_STREQ(ev.tri_chn_alarms[0], "t0");
        EXPECT_EQ(schedule_start(in_table(1, "effective_sche"), chn), "09:00");
        WhiteLedParams w;
        int32_t n = 0;
        ASSERT_EQ(read_whiteled_params(CONFIG_DB_PATH, in_table(1, "white_led_params").c_str(), chn, &w, &n), 0);
        EXPECT_EQ(w.entry[0].owner, chn);
        EXPECT_EQ(w.entry[0].chnid, 3);
        HttpNotificationParams h;
        ASSERT_EQ(read_http_notification_params(CONFIG_DB_PATH, in_table(1, "http_notification_params").c_str(), &h,
                                                chn),
                  0);
        EXPECT_STREQ(h.url, "http://x");
    }
    // PTZ actions: channel 4 is stored, then copied, channel 63 included.
    for (int32_t chn : {4, 2, 63}) {
        PtzActionRecord p;
        int32_t n = 0;
        // PTZ entries are keyed by the event id of input 1, not by an in_table name.
        ASSERT_EQ(read_ptz_params(CONFIG_DB_PATH, &p, converse_chn_alarmid_to_event_in(1), chn, &n), 0);
        EXPECT_EQ(p.entry[0].chn_id, chn);
        EXPECT_EQ(p.entry[0].acto_ptz_patrol, 3) << chn;
    }
    // Other inputs and channels are untouched; the dialog for input 9 is skipped.
    EXPECT_EQ(event(4, 0).interval, 0);
    EXPECT_EQ(event(3, 1).interval, 0);
    EXPECT_EQ(schedule_start(in_table(1, "effective_sche"), 3), "");

    // Names: the first alarmCnt objects, this channel only.
    AlarmChnInNameRecord names[QXDB_MAX_CHANNELS];
    // Each read fills one name per channel for the given input index, so names[c] belongs to
    // channel c.
    ASSERT_EQ(read_alarm_chnIn_event_names(CONFIG_DB_PATH, 0, names), 0);
    EXPECT_STREQ(names[4].name, "front");
    // A copy target keeps its own name.
    EXPECT_STREQ(names[2].name, "theirs");
    ASSERT_EQ(read_alarm_chnIn_event_names(CONFIG_DB_PATH, 1, names), 0);
    EXPECT_STREQ(names[4].name, "back");
    ASSERT_EQ(read_alarm_chnIn_event_names(CONFIG_DB_PATH, 2, names), 0);
    // The third alarm object lies beyond alarmCnt and wrote no name.
    EXPECT_STREQ(names[4].name, "");
}

TEST_F(CamAlarmTest, ChangeInputsRefusedOrFailed)
{
    // Both chnid and alarmCnt are required, and chnid 64 is out of range.
    expect_refused("/6025", {"", "x", R"({"chnid":1})", R"({"alarmCnt":1})", R"({"chnid":64,"alarmCnt":1})"}, kJsonError);
    // With the store broken the change fails before any request is sent, so the store is written
    // first.
    break_store();
    CgiResult r = post("/6025", R"({"chnid":1,"alarmCnt":1,"dialog":[{"alarmId":0,"interval":3}],)"
                                R"("alarm":[{"alarmName":"n"}]})");
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_TRUE(r.requests.empty());
}

TEST_F(CamAlarmTest, OutputsAlwaysAnswerTwo)
{
    // Output 1 of channel 9 gets a name, a hold time and a full schedule; output 0 stays empty.
    AlarmChnOutNameRecord name;
    memset(&name, 0, sizeof name);
    name.chnid = 9;
    name.index = 1;
    name.delay_time = 40;
    copy_text(name.name, "siren");
    ASSERT_EQ(write_alarm_chnOut_event_name(CONFIG_DB_PATH, &name), 0);
    static ScheduleRecord s;
    s = full_schedule("o1-");
    ASSERT_EQ(write_alarm_chn_schedule(CONFIG_DB_PATH, "alarm_chnOut1_effective_sche", &s, 9), 0);

    // The reply words are the channel, two types, two states and then a count of 0. The answer
    // still lists two objects and echoes the 0 as alarmCnt.
    daemon.reply(3296, Buf(24).i32(0, 9).i32(4, 1).i32(8, 2).i32(12, 3).i32(16, 4).i32(20, 0).b);
    CgiResult r = post("/6028", R"({"chnid":9})");
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3296}));
    // The query payload is only the channel word.
    EXPECT_EQ(r.requests[0].payload, le32(9));
    // Output 0 has no stored schedule, so its effective member starts with empty times.
    const std::string empty = schedule_answer_start("", "", 0);
    ASSERT_EQ(r.out.rfind(json_answer(R"({ "chnid": 9, "alarmCnt": 0, "alarm": [ { "alarmType": 1, "alarmStatus": 3, )"
                                      R"("alarmName": "", "delayTime": 0, "effective": )" + empty),
                          0),
              0u);
    EXPECT_NE(r.out.find(R"({ "alarmType": 2, "alarmStatus": 4, "alarmName": "siren", "delayTime": 40, "effective": )" +
                         schedule_answer_start("o1-0.0", "o1--end", 0)),
              std::string::npos);
}

TEST_F(CamAlarmTest, ChangeOutputsCopiesScheduleAndHoldTimeNotNames)
{
    // Channel 6 is a copy target with its own name and a hold time of 1.
    AlarmChnOutNameRecord other;
    memset(&other, 0, sizeof other);
    other.chnid = 6;
    other.index = 0;
    other.delay_time = 1;
    copy_text(other.name, "theirs");
    ASSERT_EQ(write_alarm_chnOut_event_name(CONFIG_DB_PATH, &other), 0);

    // alarmCnt 5 exceeds the two objects sent, and the second object has no name or delayTime.
    CgiResult r = post("/6029", R"({"chnid":3,"alarmCnt":5,"copyChn":[6,8],"copyCnt":2,)"
                                R"("dialog":[{"alarmId":1,"effective":)" + one_segment_schedule("11:00", "12:00", 1) +
                                    R"(},{"alarmId":2,"effective":)" + one_segment_schedule("13:00", "14:00", 1) +
                                    R"(}],"alarm":[{"alarmType":4,"delayTime":25,"alarmName":"horn"},{"alarmType":5}]})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3324, 1418}));
    // Bits 3, 6 and 8 stand for the edited channel and both copies.
    const uint64_t mask = (1ull << 3) | (1ull << 6) | (1ull << 8);
    EXPECT_EQ(hex(r.requests[0].payload),
              hex(Buf(40).i32(4, 0).i32(8, 4).i32(16, 1).i32(20, 5).i32(24, 2).u64(32, mask).b));
    EXPECT_EQ(r.requests[1].payload, Buf(8).u64(0, mask).b);

    // The dialog for alarmId 1 lands in the output 1 table of channel 3 and of both copies; the
    // output 0 table of channel 3 stays empty.
    for (int32_t chn : {3, 6, 8})
        EXPECT_EQ(schedule_start("alarm_chnOut1_effective_sche", chn), "11:00") << chn;
    EXPECT_EQ(schedule_start("alarm_chnOut0_effective_sche", 3), "");
    AlarmChnOutNameRecord names[QXDB_MAX_CHANNELS];
    ASSERT_EQ(read_alarm_chnOut_event_names(CONFIG_DB_PATH, 0, names), 0);
    EXPECT_STREQ(names[3].name, "horn");
    EXPECT_EQ(names[3].delay_time, 25);
    // Copies take the hold time of output 0 but keep their own names; channel 5 was not listed and
    // keeps 0.
    EXPECT_STREQ(names[6].name, "theirs");
    EXPECT_EQ(names[6].delay_time, 25);
    EXPECT_EQ(names[8].delay_time, 25);
    EXPECT_EQ(names[5].delay_time, 0);
}

TEST_F(CamAlarmTest, ChangeOutputsRefusedOrFailed)
{
    // alarmCnt is required and a negative chnid is refused.
    expect_refused("/6029", {"", R"({"chnid":3})", R"({"chnid":-1,"alarmCnt":1})"}, kJsonError);
    break_store();
    CgiResult r = post("/6029", R"({"chnid":3,"alarmCnt":1,"alarm":[{"alarmType":4,"delayTime":25}]})");
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_TRUE(r.requests.empty());
}

TEST_F(CamAlarmTest, SwitchCameraOutput)
{
    CgiResult r = post("/6033", R"({"chnid":63,"alarmId":1,"state":1})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3352}));
    // The three words are the channel, the output id and the state.
    EXPECT_EQ(r.requests[0].payload, le32(63) + le32(1) + le32(1));
    // Refusals on this route answer with kTextError, not the JSON error. Channel 64, output id 2
    // and a missing state are all rejected, and none of them reaches the daemon.
    for (const char *body : {"", "x", R"({"chnid":64,"alarmId":0,"state":1})", R"({"chnid":1,"alarmId":2,"state":1})",
                             R"({"chnid":1,"alarmId":0})"}) {
        CgiResult bad = post("/6033", body);
        EXPECT_EQ(bad.out, kTextError) << body;
        EXPECT_TRUE(bad.requests.empty()) << body;
    }
}

TEST_F(CamAlarmTest, NamesOfRecorderAndCameraInputs)
{
    // The names go on the last recorder input and on input 3 of camera channel 0, the far ends of
    // each list.
    AlarmInRecord in = alarm_in(15);
    copy_text(in.name, "last");
    ASSERT_EQ(write_alarm_in(CONFIG_DB_PATH, &in), 0);
    AlarmChnInNameRecord n;
    memset(&n, 0, sizeof n);
    n.chnid = 0;
    n.index = 3;
    copy_text(n.name, "c0i3");
    ASSERT_EQ(write_alarm_chnIn_event_name(CONFIG_DB_PATH, &n), 0);
    CgiResult r = get("/6034");
    std::string nvr;
    // The expected answer has 16 recorder names and 64 channels of four names each, all empty
    // except the two seeded ones.
    for (int i = 0; i < 16; i++)
        nvr += std::string(i ? ", " : "") + (i == 15 ? "\"last\"" : "\"\"");
    std::string cams;
    for (int c = 0; c < 64; c++)
        cams += std::string(c ? ", " : "") + (c == 0 ? R"([ "", "", "", "c0i3" ])" : R"([ "", "", "", "" ])");
    // The whole output is compared, so any extra or missing entry fails the test.
    EXPECT_EQ(r.out, json_answer(R"({ "nvr": [ )" + nvr + R"( ], "camera": [ )" + cams + " ] }"));
}

} // namespace
