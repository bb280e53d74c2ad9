// The recorder's alarm inputs, full page: one input with every action, its
// change, and the copy of its actions to other inputs.
#include <gtest/gtest.h>

#include "alarm_fixture.h"

using namespace nvrtest;
using namespace alarmtest;

namespace {

// Exercises the recorder input routes: /6026 answers one input with its stored actions, and /6027
// stores a dialog for an input and copies the source's actions to the inputs in copyChn. It then
// sends the daemon request 1415 with a mask of every input touched. seed_source fills every table
// a copy takes along with recognisable values, and stored reads back the main record. input_state
// joins the raw bytes of all those tables, so an input that must not change can be compared whole
// before and after. Four tables are reached by the fixed names here, the other schedules through
// dedicated readers and writers.
const char *const kWhiteSche = "alarmin_whiteled_esche";
const char *const kWhiteParams = "alarm_in_white_led_params";
const char *const kHttpSche = "alarmin_http_notification_sche";
const char *const kHttpParams = "alarmin_http_notification_params";

// Adds helpers that seed and read back every table of one recorder input.
class AlarmInFullTest : public AlarmTest {
protected:
    AlarmInRecord stored(int32_t id) { return nvrtest::read_stored(read_alarm_in, id); }

    // A source input with something in every table a copy takes along.
    void seed_source(int32_t id)
    {
        // Every field gets a distinct nonzero value, so a copy that misses one shows up in the
        // checks.
        AlarmInRecord in = alarm_in(id);
        copy_text(in.name, "src");
        in.enable = 1;
        in.type = 1;
        in.interval = 11;
        in.tri_alarms = 3;
        in.email_mode = 2;
        in.email_interval = 44;
        in.email_pic_enable = 1;
        copy_text(in.tri_snapshot, "0110");
        copy_text(in.tri_channels, "1");
        in.tri_channel_mask = 1;
        copy_text(in.tri_channels_pic, "001");
        copy_text(in.tri_chn_alarms[0], "a0");
        copy_text(in.tri_chn_alarms[1], "a1");
        in.ptz_interval = 5;
        in.alarmout_interval = 6;
        in.white_interval = 7;
        in.http_notification_interval = 8;
        in.audio_id = 2;
        // A failed ASSERT in this helper returns only from seed_source; the calling test goes on.
        ASSERT_EQ(write_alarm_in(CONFIG_DB_PATH, &in), 0);
        // One static schedule is written to all six schedule tables; day 0 segment 0 reads
        // "src0.0" and day 7 segment 47 reads "src7.47".
        static ScheduleRecord s;
        s = full_schedule("src");
        for (auto wr : {write_alarmin_effective_schedule, write_alarmin_audible_schedule,
                        write_alarmin_email_schedule, write_alarmin_ptz_schedule})
            ASSERT_EQ(wr(CONFIG_DB_PATH, &s, id), 0);
        ASSERT_EQ(write_alarm_chn_schedule(CONFIG_DB_PATH, kWhiteSche, &s, id), 0);
        ASSERT_EQ(write_alarm_chn_schedule(CONFIG_DB_PATH, kHttpSche, &s, id), 0);
        WhiteLedParams w;
        memset(&w, 0, sizeof w);
        // The white LED and PTZ entries name the input itself as owner and chn_id, which a copy
        // must rewrite to the target id.
        w.entry[0] = {id, 9, 1, 10};
        ASSERT_EQ(write_whiteled_params_all(CONFIG_DB_PATH, kWhiteParams, id, &w), 0);
        HttpNotificationParams h;
        memset(&h, 0, sizeof h);
        h.channel = id;
        copy_text(h.url, "http://src");
        ASSERT_EQ(write_http_notification_params(CONFIG_DB_PATH, kHttpParams, &h), 0);
        PtzActionRecord p;
        memset(&p, 0, sizeof p);
        p.entry[0] = {id, 3, 0, 1, 4, 0, 0};
        // Event id 0 is the PTZ key for recorder inputs throughout these tests.
        ASSERT_EQ(write_ptz_params_all(CONFIG_DB_PATH, &p, 0, id), 0);
    }

    // Everything of input id a copy writes, as bytes.
    Bytes input_state(int32_t id)
    {
        static ScheduleRecord s;
        // The record, six schedules, and the white LED, HTTP and PTZ tables are appended in a
        // fixed order, so two snapshots compare byte for byte.
        Bytes out = bytes_of(stored(id));
        for (auto rd : {read_alarmin_effective_schedule, read_alarmin_audible_schedule, read_alarmin_email_schedule,
                        read_alarmin_ptz_schedule}) {
            rd(CONFIG_DB_PATH, &s, id);
            out += bytes_of(s);
        }
        for (const char *t : {kWhiteSche, kHttpSche}) {
            read_alarm_chn_schedule(CONFIG_DB_PATH, t, &s, id);
            out += bytes_of(s);
        }
        WhiteLedParams w;
        int32_t n = 0;
        read_whiteled_params(CONFIG_DB_PATH, kWhiteParams, id, &w, &n);
        HttpNotificationParams h;
        read_http_notification_params(CONFIG_DB_PATH, kHttpParams, &h, id);
        PtzActionRecord p;
        read_ptz_params(CONFIG_DB_PATH, &p, 0, id, &n);
        return out + bytes_of(w) + bytes_of(h) + bytes_of(p);
    }
};

TEST_F(AlarmInFullTest, OneInputWithEveryAction)
{
    seed_source(4);
    // The answer must begin with head, whose values are exactly those seed_source wrote.
    CgiResult r = post("/6026", R"({"alarmId":4})");
    const std::string head =
        R"({ "alarmId": 4, "name": "src", "alarmType": 1, "enable": 1, "triAlarms": 3, "interval": 11, )"
        R"("email_interval": 44, "email_pic_enable": 1, "tri_channels_pic": "001", "ptz_interval": 5, )"
        R"("alarmout_interval": 6, "triChannels": "1", "triSnapshot": "0110", "effective": )";
    ASSERT_EQ(r.out.substr(0, json_answer(head).size()), json_answer(head));
    // Members after the schedules, in order.
    size_t at = 0;
    for (const std::string &m :
         {std::string(R"("audible": )"), std::string(R"("email": )"), std::string(R"("ptz": )"),
          std::string(R"("triChnAlarms": [ "a0", "a1" ])"), std::string(R"("white": )"),
          std::string(R"("whiteInfo": [ { "chnid": 9, "mode": 1, "time": 10 } ])"),
          std::string(R"("white_interval": 7, "audioId": 2, "audioIdMask": 0, )"),
          std::string(R"("ptzParams": [ { "acto_ptz_channel": 3, "acto_ptz_type": 1, "acto_ptz_preset": 4, )"
                      R"("acto_ptz_patrol": 0 } ] })")}) {
        size_t p = r.out.find(m, at);
        ASSERT_NE(p, std::string::npos) << m;
        at = p + m.size();
    }
    // The HTTP notification settings, though seeded, are not part of this answer.
    EXPECT_EQ(r.out.find("http"), std::string::npos);

    // Non-object bodies, a body without alarmId, and ids outside 0..15 are refused.
    for (const char *body : {"", "[]", R"({"alarmId":16})", R"({"alarmId":-1})", R"({"id":1})"})
        EXPECT_EQ(post("/6026", body).out, kJsonError) << body;
}

TEST_F(AlarmInFullTest, IntervalAloneSetsTheEnableWord)
{
    AlarmInRecord in = alarm_in(6);
    in.enable = 1;
    ASSERT_EQ(write_alarm_in(CONFIG_DB_PATH, &in), 0);
    CgiResult r = post("/6027", R"({"alarmId":6,"dialog":{"interval":45}})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1415}));
    // Request 1415 carries a mask with bit 6 set for input 6.
    EXPECT_EQ(r.requests[0].payload, Buf(8).u64(0, 1u << 6).b);
    AlarmInRecord after = stored(6);
    EXPECT_EQ(after.interval, 45);
    // The stored enable goes from 1 to 2, while email_mode stays 0; the dialog below that sends
    // email_interval leaves 2.
    EXPECT_EQ(after.enable, 2);
    EXPECT_EQ(after.email_mode, 0);
}

// Inputs 8-15 keep their PTZ actions like the first eight: the dialog of
// input 12 reads back what it saved.
TEST_F(AlarmInFullTest, DialogPtzActionsOfTheUpperInputsAreKept)
{
    AlarmInRecord in = alarm_in(12);
    ASSERT_EQ(write_alarm_in(CONFIG_DB_PATH, &in), 0);
    // The first entry sends a pattern, which the answer does not carry, so it reads back with
    // preset and patrol 0.
    CgiResult r = post("/6027", R"({"alarmId":12,"dialog":{"ptzParams":[{"acto_ptz_channel":6,"acto_ptz_type":3,)"
                                R"("acto_ptz_pattern":2},{"acto_ptz_channel":2,"acto_ptz_type":1,"acto_ptz_preset":9}]}})");
    EXPECT_EQ(r.out, kOk);
    r = post("/6026", R"({"alarmId":12})");
    EXPECT_NE(r.out.find(R"("ptzParams": [ { "acto_ptz_channel": 6, "acto_ptz_type": 3, "acto_ptz_preset": 0, )"
                         R"("acto_ptz_patrol": 0 }, { "acto_ptz_channel": 2, "acto_ptz_type": 1, )"
                         R"("acto_ptz_preset": 9, "acto_ptz_patrol": 0 } ])"),
              std::string::npos)
        << r.out;
}

TEST_F(AlarmInFullTest, DialogStoresEveryAction)
{
    // Input 2 was never written before this dialog. whiteInfo is given as a bare array [5,1,30],
    // whose last value reads back as time 30.
    CgiResult r = post("/6027",
                       R"({"alarmId":2,"alarmType":1,"name":"gate","dialog":{"effective":)" +
                           one_segment_schedule("01:00", "02:00", 3) + R"(,"audible":)" +
                           one_segment_schedule("03:00", "04:00", 1) + R"(,"white":)" +
                           one_segment_schedule("05:00", "06:00", 2) + R"(,"httpSche":)" +
                           one_segment_schedule("07:00", "08:00", 1) +
                           R"(,"whiteInfo":[[5,1,30]],"httpParams":{"url":"http://a/%20b","username":"u","password":"p"},)"
                           R"("triChnAlarms":["x0","x1"],"email_interval":12,"triChannels":"0101","triSnapshot":"1",)"
                           R"("audioId":3,"white_interval":9,"http_notification_interval":4,)"
                           R"("ptzParams":[{"acto_ptz_channel":2,"acto_ptz_type":1,"acto_ptz_preset":7}]}})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1415}));
    // The mask has bit 2 set for input 2.
    EXPECT_EQ(word64_at(r.requests[0].payload, 0), 1u << 2);

    AlarmInRecord in = stored(2);
    EXPECT_EQ(in.type, 1);
    EXPECT_STREQ(in.name, "gate");
    EXPECT_EQ(in.enable, 0);
    EXPECT_EQ(in.email_interval, 12);
    EXPECT_EQ(in.email_mode, 2);
    EXPECT_STREQ(in.tri_channels, "0101");
    // "0101" sets bits 1 and 3, so 2 + 8 = 10.
    EXPECT_EQ(in.tri_channel_mask, 10u);
    EXPECT_STREQ(in.tri_snapshot, "1");
    EXPECT_STREQ(in.tri_chn_alarms[0], "x0");
    EXPECT_STREQ(in.tri_chn_alarms[1], "x1");
    EXPECT_EQ(in.audio_id, 3);
    EXPECT_EQ(in.white_interval, 9);
    EXPECT_EQ(in.http_notification_interval, 4);

    static ScheduleRecord s;
    ASSERT_EQ(read_alarmin_effective_schedule(CONFIG_DB_PATH, &s, 2), 0);
    EXPECT_STREQ(s.day[0].seg[0].start_time, "01:00");
    ASSERT_EQ(read_alarmin_audible_schedule(CONFIG_DB_PATH, &s, 2), 0);
    EXPECT_STREQ(s.day[0].seg[0].start_time, "03:00");
    ASSERT_EQ(read_alarm_chn_schedule(CONFIG_DB_PATH, kWhiteSche, &s, 2), 0);
    EXPECT_STREQ(s.day[0].seg[0].start_time, "05:00");
    ASSERT_EQ(read_alarm_chn_schedule(CONFIG_DB_PATH, kHttpSche, &s, 2), 0);
    EXPECT_STREQ(s.day[0].seg[0].start_time, "07:00");
    WhiteLedParams w;
    int32_t n = 0;
    ASSERT_EQ(read_whiteled_params(CONFIG_DB_PATH, kWhiteParams, 2, &w, &n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(w.entry[0].owner, 2);
    EXPECT_EQ(w.entry[0].time, 30);
    HttpNotificationParams h;
    ASSERT_EQ(read_http_notification_params(CONFIG_DB_PATH, kHttpParams, &h, 2), 0);
    // The URL is stored as sent, with %20 left undecoded.
    EXPECT_STREQ(h.url, "http://a/%20b");
    PtzActionRecord p;
    ASSERT_EQ(read_ptz_params(CONFIG_DB_PATH, &p, 0, 2, &n), 0);
    EXPECT_EQ(p.entry[0].acto_ptz_channel, 2);
    EXPECT_EQ(p.entry[0].acto_ptz_preset, 7);
}

TEST_F(AlarmInFullTest, CopyGivesTheListedInputsTheActionsButNotTheirNamesOrChannels)
{
    seed_source(0);
    // Target 1 has its own name and channel selections, which the copy must keep.
    AlarmInRecord t1 = alarm_in(1);
    copy_text(t1.name, "one");
    copy_text(t1.tri_channels, "0001");
    t1.tri_channel_mask = 8;
    copy_text(t1.tri_channels_pic, "1111");
    ASSERT_EQ(write_alarm_in(CONFIG_DB_PATH, &t1), 0);
    // Input 2 is not listed; this snapshot shows it is left alone.
    Bytes bystander = input_state(2);

    // copyChn lists 1 and 5, the source 0 itself, and 16 and -1, which fall outside 0..15.
    CgiResult r = post("/6027", R"({"alarmId":0,"copyChn":[1,5,0,16,-1],"copyCnt":5})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1415}));
    // 0x23 sets bits 0, 1 and 5 for the source and the two valid targets; 16 and -1 add nothing.
    EXPECT_EQ(r.requests[0].payload, Buf(8).u64(0, 0x23).b);

    AlarmInRecord src = stored(0);
    for (int32_t id : {1, 5}) {
        AlarmInRecord in = stored(id);
        EXPECT_EQ(in.id, id);
        EXPECT_EQ(in.email_interval, 44) << id;
        EXPECT_EQ(in.email_mode, 2);
        EXPECT_EQ(in.type, 1);
        EXPECT_EQ(in.enable, 1);
        EXPECT_EQ(in.interval, 11);
        EXPECT_EQ(in.tri_alarms, 3);
        EXPECT_EQ(in.audio_id, 2);
        EXPECT_EQ(in.email_pic_enable, 1);
        EXPECT_STREQ(in.tri_snapshot, "0110");
        EXPECT_STREQ(in.tri_chn_alarms[1], "a1");
        EXPECT_EQ(in.ptz_interval, 5);
        EXPECT_EQ(in.alarmout_interval, 6);
        EXPECT_EQ(in.white_interval, 7);
        EXPECT_EQ(in.http_notification_interval, 8);

        static ScheduleRecord s;
        ASSERT_EQ(read_alarmin_ptz_schedule(CONFIG_DB_PATH, &s, id), 0);
        EXPECT_STREQ(s.day[7].seg[47].start_time, "src7.47");
        ASSERT_EQ(read_alarm_chn_schedule(CONFIG_DB_PATH, kHttpSche, &s, id), 0);
        EXPECT_STREQ(s.day[0].seg[0].start_time, "src0.0");
        WhiteLedParams w;
        int32_t n = 0;
        ASSERT_EQ(read_whiteled_params(CONFIG_DB_PATH, kWhiteParams, id, &w, &n), 0);
        // owner and chn_id are rewritten to the target, and the rest of each entry is copied.
        EXPECT_EQ(w.entry[0].owner, id);
        EXPECT_EQ(w.entry[0].chnid, 9);
        HttpNotificationParams h;
        ASSERT_EQ(read_http_notification_params(CONFIG_DB_PATH, kHttpParams, &h, id), 0);
        EXPECT_STREQ(h.url, "http://src");
        PtzActionRecord p;
        ASSERT_EQ(read_ptz_params(CONFIG_DB_PATH, &p, 0, id, &n), 0);
        EXPECT_EQ(p.entry[0].chn_id, id);
        EXPECT_EQ(p.entry[0].acto_ptz_preset, 4);
    }
    AlarmInRecord one = stored(1);
    EXPECT_STREQ(one.name, "one");
    EXPECT_STREQ(one.tri_channels, "0001");
    EXPECT_EQ(one.tri_channel_mask, 8u);
    EXPECT_STREQ(one.tri_channels_pic, "1111");
    // Input 5 had no record and stays unnamed.
    EXPECT_STREQ(stored(5).name, "");
    // Listing the source in copyChn leaves its own record unchanged.
    EXPECT_EQ(bytes_of(stored(0)), bytes_of(src));
    EXPECT_EQ(hex(input_state(2)), hex(bystander));
}

TEST_F(AlarmInFullTest, RefusedAndFailedChangesAreAnsweredWithTheJsonError)
{
    // alarmId is required and must be a number, and 16 is out of range.
    expect_refused("/6027", {"", "x", R"({"dialog":{"interval":1}})", R"({"alarmId":16,"dialog":{"interval":1}})",
                             R"({"alarmId":"1x"})"}, kJsonError);
    // With the store broken the change fails before any request is sent.
    break_store();
    CgiResult r = post("/6027", R"({"alarmId":1,"dialog":{"interval":1},"copyChn":[2],"copyCnt":1})");
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_TRUE(r.requests.empty());
}

} // namespace
