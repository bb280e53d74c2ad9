// Video loss: the single-channel pages, the schedules and the settings
// dialog with its copy to other channels.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include "video_fixture.h"

using namespace nvrtest;
using namespace videotest;

namespace {

// Names passed to the shared white-LED store calls to pick video loss's schedule and parameters.
const char *const kWhiteSche = "videoloss_whiteled_esche";
const char *const kWhiteParams = "video_loss_white_led_params";
// Names passed to the shared HTTP notification store calls to pick video loss's schedule and
// parameters.
const char *const kHttpSche = "videoloss_http_notification_sche";
const char *const kHttpParams = "videoloss_http_notification_params";
// The kind passed to the PTZ action store calls for video loss.
// ObjectReadAnswersRecordSchedulesAndActionTables stores kind 1 for the same channel, and that
// entry must not show up.
const int32_t kPtzKind = 2;

class VideolossTest : public VideoTest {
protected:
    VideoLostRecord read_back(int32_t chn) { return nvrtest::read_stored(read_video_lost, chn); }
};

// ---- "/6014" and "/6016" -------------------------------------------------------------

TEST_F(VideolossTest, InfoReadAnswersFourMembers)
{
    // email_interval 99 is stored but must not appear, because the answer has exactly the four
    // members.
    VideoLostRecord v = videoloss_record(4);
    v.enable = 1;
    v.tri_alarms = 6;
    v.interval = 30;
    v.email_interval = 99;
    ASSERT_EQ(write_video_lost(CONFIG_DB_PATH, &v), 0);
    EXPECT_EQ(get("/6014", "4").out, json_answer(R"({ "camId": 4, "enable": 1, "triAlarms": 6, "interval": 30 })"));
    // Channel 0 has no record and still answers, with every value 0.
    EXPECT_EQ(get("/6014", "0").out, json_answer(R"({ "camId": 0, "enable": 0, "triAlarms": 0, "interval": 0 })"));
    // An empty, out-of-range (64, -1) or non-numeric query answers nothing.
    for (const char *bad : {"", "64", "-1", "x"})
        EXPECT_EQ(get("/6014", bad).out, "") << bad;
}

TEST_F(VideolossTest, InfoSetStoresAlarmsAndIntervalButNotTheSwitch)
{
    // Fields the route must leave alone: the switch 1, the e-mail pair and a channel alarm string.
    VideoLostRecord old = videoloss_record(4);
    old.enable = 1;
    old.email_enable = 1;
    old.email_interval = 99;
    copy_text(old.tri_chn_alarms[1], "0011");
    ASSERT_EQ(write_video_lost(CONFIG_DB_PATH, &old), 0);

    // enable 2 is accepted but not stored; only triAlarms and interval are stored.
    CgiResult r = post("/6016", R"({"camId":4,"enable":2,"triAlarms":6,"interval":30})");
    EXPECT_EQ(r.out, kOk);
    // A notice 1402 carrying the channel as a 32-bit little-endian word, then the operation log
    // 3485.
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1402, 3485}));
    EXPECT_EQ(r.requests[0].payload, le32(4));
    EXPECT_TRUE(oplog_is(r.requests[1], 4, 204, 908, 5));

    VideoLostRecord expect = old;
    expect.tri_alarms = 6;
    expect.interval = 30;
    EXPECT_EQ(hex(bytes_of(read_back(4))), hex(bytes_of(expect)));
}

TEST_F(VideolossTest, InfoSetRefusesBadRequestsWithoutAnyTrace)
{
    VideoLostRecord old = videoloss_record(4);
    old.tri_alarms = 1;
    ASSERT_EQ(write_video_lost(CONFIG_DB_PATH, &old), 0);
    Trace before = trace();
    // enable must be present and in range (3 and -1 fail) although it is not stored. triAlarms and
    // interval must be present and not negative, and camId must be present and below 64.
    for (const char *body : {
             R"({"camId":4,"enable":3,"triAlarms":6,"interval":30})",
             R"({"camId":4,"enable":-1,"triAlarms":6,"interval":30})",
             R"({"camId":4,"triAlarms":6,"interval":30})",
             R"({"camId":4,"enable":1,"triAlarms":-1,"interval":30})",
             R"({"camId":4,"enable":1,"interval":30})",
             R"({"camId":4,"enable":1,"triAlarms":6,"interval":-1})",
             R"({"camId":4,"enable":1,"triAlarms":6})",
             R"({"camId":64,"enable":1,"triAlarms":6,"interval":30})",
             R"({"enable":1,"triAlarms":6,"interval":30})",
             "{",
             "",
         }) {
        CgiResult r = post("/6016", body);
        EXPECT_EQ(r.out, "") << body;
        EXPECT_TRUE(no_trace(before, r)) << body;
    }
}

// ---- Schedules -------------------------------------------------------------------

TEST_F(VideolossTest, ScheduleReadsAnswerTwelveSegmentsOfTheirOwnTable)
{
    // Each schedule read route, with the store call that fills its table and a tag to tell the
    // tables apart.
    struct Route {
        const char *path;
        int32_t (*write)(const char *, const ScheduleRecord *, int32_t);
        const char *tag;
    } routes[] = {
        {"/6015", write_videoloss_audible_schedule, "aud"},
        {"/6124", write_videoloss_email_schedule, "mail"},
        {"/6166", write_videoloss_ptz_schedule, "ptz"},
    };
    static ScheduleRecord s;
    for (const Route &rt : routes) {
        // All three tables are filled before any read, so a route reading another table's schedule
        // would answer the wrong tag.
        s = full_schedule(rt.tag);
        ASSERT_EQ(rt.write(CONFIG_DB_PATH, &s, 9), 0);
    }
    for (const Route &rt : routes) {
        // Rebuild the expected schedule, since s holds the last table written.
        s = full_schedule(rt.tag);
        EXPECT_EQ(get(rt.path, "9").out, json_answer(schedule_answer(s))) << rt.path;
        EXPECT_EQ(get(rt.path, "").out, "") << rt.path;
        EXPECT_EQ(get(rt.path, "64").out, "") << rt.path;
    }
}

TEST_F(VideolossTest, ScheduleSetWritesTheScheduleAndTheSwitch)
{
    static ScheduleRecord s;
    s = full_schedule("old");
    // Seeds the full "old" schedule, so the read-back shows which segments the post overwrites.
    ASSERT_EQ(write_video_loss_schedule(CONFIG_DB_PATH, &s, 7), 0);
    VideoLostRecord old = videoloss_record(7);
    old.tri_alarms = 3;
    ASSERT_EQ(write_video_lost(CONFIG_DB_PATH, &old), 0);

    // The route writes the posted schedule and sets enable to 1, leaving tri_alarms at 3.
    CgiResult r = post("/6017", R"({"camId":7,"enable":1,"schedule":)" + page_schedule("v") + "}");
    EXPECT_EQ(r.out, kOk);
    // Only the 1402 notice with the channel goes out, and no log follows.
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{1402});
    EXPECT_EQ(r.requests[0].payload, le32(7));
    ASSERT_EQ(read_video_loss_schedule(CONFIG_DB_PATH, &s, 7), 0);
    // Segments 12-47 are cleared.
    EXPECT_EQ(hex(schedule_bytes(s)), hex(schedule_bytes(stored_page_schedule("v"))));
    VideoLostRecord v = read_back(7);
    EXPECT_EQ(v.enable, 1);
    EXPECT_EQ(v.tri_alarms, 3);

    Trace before = trace();
    // An out-of-range camId, a missing one, or a body that is not an object answers nothing.
    for (const char *body : {R"({"camId":64,"enable":1,"schedule":[]})", R"({"enable":1,"schedule":[]})", "[]"}) {
        r = post("/6017", body);
        EXPECT_EQ(r.out, "") << body;
        EXPECT_TRUE(no_trace(before, r)) << body;
    }
}

// ---- "/6094" and "/6095" ------------------------------------------------------------

// The members of an answer object, in order.
std::vector<std::string> keys_of(json_object *o)
{
    std::vector<std::string> keys;
    // json-c keeps an object's members in the order they were added, so this list is the answer's
    // member order.
    json_object_object_foreach(o, key, val)
    {
        (void)val;
        keys.push_back(key);
    }
    return keys;
}

std::string member_text(json_object *o, const char *key)
{
    json_object *v = nullptr;
    // Gives the member's plain JSON text, or "-" when it is absent so the comparison fails. The
    // text belongs to o and is copied into the returned string before o is freed.
    return json_object_object_get_ex(o, key, &v) ? json_object_to_json_string_ext(v, JSON_C_TO_STRING_PLAIN) : "-";
}

TEST_F(VideolossTest, ObjectReadAnswersRecordSchedulesAndActionTables)
{
    // Every interval gets its own value, so a member answering the wrong field would show.
    VideoLostRecord v = videoloss_record(6);
    v.enable = 2;
    v.tri_alarms = 5;
    v.interval = 10;
    v.email_interval = 11;
    v.ptz_interval = 12;
    v.alarmout_interval = 13;
    v.white_interval = 14;
    v.audio_id = 3;
    v.http_notification_interval = 15;
    copy_text(v.tri_chn_alarms[0], "01");
    // A full 64-character alarm string, to check it is answered whole.
    copy_text(v.tri_chn_alarms[1], std::string(64, '1').c_str());
    ASSERT_EQ(write_video_lost(CONFIG_DB_PATH, &v), 0);
    static ScheduleRecord s;
    s = full_schedule("a");
    ASSERT_EQ(write_videoloss_audible_schedule(CONFIG_DB_PATH, &s, 6), 0);
    s = full_schedule("w");
    ASSERT_EQ(write_whiteled_effective_schedule(CONFIG_DB_PATH, kWhiteSche, &s, 6), 0);
    WhiteLedParams w;
    memset(&w, 0, sizeof w);
    // A white-LED entry owned by 6 for channel 9. The answer shows chnid, mode and time but not
    // the owner.
    w.entry[0] = {6, 9, 1, 10};
    ASSERT_EQ(write_whiteled_params_all(CONFIG_DB_PATH, kWhiteParams, 6, &w), 0);
    HttpNotificationParams h;
    memset(&h, 0, sizeof h);
    h.channel = 6;
    copy_text(h.url, "http://vl");
    ASSERT_EQ(write_http_notification_params(CONFIG_DB_PATH, kHttpParams, &h), 0);
    PtzActionRecord p;
    memset(&p, 0, sizeof p);
    p.entry[0] = {6, 2, 0, 1, 8, 0, 0};
    ASSERT_EQ(write_ptz_params_all(CONFIG_DB_PATH, &p, kPtzKind, 6), 0);
    // Motion's PTZ list of the same channel is not video loss's.
    p.entry[0].acto_ptz_preset = 99;
    // The same channel under kind 1 with preset 99; the answer must still show preset 8.
    ASSERT_EQ(write_ptz_params_all(CONFIG_DB_PATH, &p, 1, 6), 0);

    // The channel comes in a JSON body. The answer is parsed here so its members can be checked
    // one by one.
    CgiResult r = post("/6094", R"({"chnid":6})");
    ASSERT_EQ(r.header, "Content-type: application/json\r\n");
    json_object *o = json_tokener_parse(r.body.c_str());
    ASSERT_NE(o, nullptr) << r.body;
    // Twenty members, in exactly this order.
    EXPECT_EQ(keys_of(o), (std::vector<std::string>{
                              "chnid", "enable", "triAlarms", "interval", "email_interval", "ptz_interval",
                              "alarmout_interval", "white_interval", "http_notification_interval", "audible", "email",
                              "ptz", "triChnAlarms", "white", "whiteInfo", "httpSche", "httpParams", "audioId",
                              "audioIdMask", "ptzParams"}));
    // triChnAlarms is an array of both strings, and ptzParams lists four fields per entry. The \/
    // in httpParams comes from member_text's json-c output, which escapes slashes.
    const std::pair<const char *, std::string> members[] = {
        {"chnid", "6"},
        {"enable", "2"},
        {"triAlarms", "5"},
        {"interval", "10"},
        {"email_interval", "11"},
        {"ptz_interval", "12"},
        {"alarmout_interval", "13"},
        {"white_interval", "14"},
        {"http_notification_interval", "15"},
        {"triChnAlarms", "[\"01\",\"" + std::string(64, '1') + "\"]"},
        {"whiteInfo", R"([{"chnid":9,"mode":1,"time":10}])"},
        {"httpParams", R"({"chnId":6,"url":"http:\/\/vl","username":"","password":""})"},
        {"audioId", "3"},
        {"audioIdMask", "0"},
        {"ptzParams", R"([{"acto_ptz_channel":2,"acto_ptz_type":1,"acto_ptz_preset":8,"acto_ptz_patrol":0}])"},
    };
    for (const auto &m : members)
        EXPECT_EQ(member_text(o, m.first), m.second) << m.first;
    s = full_schedule("a");
    json_object *audible = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(o, "audible", &audible));
    // Schedules are compared in json-c's default format against schedule_answer.
    EXPECT_EQ(json_object_to_json_string(audible), schedule_answer(s));
    json_object *white = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(o, "white", &white));
    s = full_schedule("w");
    EXPECT_EQ(json_object_to_json_string(white), schedule_answer(s));
    // Frees the parse tree; audible and white point into it and are not used after this.
    json_object_put(o);

    // This route answers bad input with the JSON error rather than with nothing.
    for (const char *bad : {R"({"chnid":64})", R"({"chnid":-1})", R"({})", "", "{"})
        EXPECT_EQ(post("/6094", bad).out, kJsonError) << bad;
}

TEST_F(VideolossTest, DialogChangeSwitchesAlarmAndEmailToTwo)
{
    VideoLostRecord old = videoloss_record(5);
    old.enable = 1;
    old.interval = 4;
    ASSERT_EQ(write_video_lost(CONFIG_DB_PATH, &old), 0);

    // Only triAlarms is sent, yet both the alarm switch and the e-mail switch become 2, while
    // interval 4 is kept.
    CgiResult r = post("/6095", R"({"chnid":5,"dialog":{"triAlarms":3}})");
    EXPECT_EQ(r.out, kOk);
    // The dialog route's notice is 1414 with a channel mask, unlike /6016's 1402, and no log
    // follows.
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{1414});
    EXPECT_EQ(r.requests[0].payload, chn_mask({5}));
    VideoLostRecord expect = old;
    expect.tri_alarms = 3;
    expect.enable = 2;
    expect.email_enable = 2;
    EXPECT_EQ(hex(bytes_of(read_back(5))), hex(bytes_of(expect)));
}

TEST_F(VideolossTest, DialogStoresEveryActionTable)
{
    // One dialog with every table: five schedules each with its own tag, a white-LED triple, HTTP
    // parameters, alarm strings, the audio id and six intervals with distinct values.
    const std::string body =
        R"({"chnid":3,"dialog":{"audible":)" + page_schedule("a") + R"(,"email":)" + page_schedule("m") +
        R"(,"ptz":)" + page_schedule("p") + R"(,"white":)" + page_schedule("w") + R"(,"httpSche":)" +
        page_schedule("h") +
        R"(,"whiteInfo":[[4,1,30]],"httpParams":{"url":"http://x/%41","username":"u","password":"pw"},)"
        R"("triChnAlarms":["10","01"],"audioId":2,"email_interval":21,"ptz_interval":22,"alarmout_interval":23,)"
        R"("white_interval":24,"http_notification_interval":25,"interval":26,)"
        R"("ptzParams":[{"acto_ptz_channel":4,"acto_ptz_type":2,"acto_ptz_preset":0,"acto_ptz_patrol":3,)"
        R"("acto_ptz_pattern":0}]}})";
    CgiResult r = post("/6095", body);
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{1414});
    EXPECT_EQ(r.requests[0].payload, chn_mask({3}));

    static ScheduleRecord s;
    struct Sched {
        int32_t (*read)(const char *, ScheduleRecord *, int32_t);
        const char *tag;
    } own[] = {{read_videoloss_audible_schedule, "a"},
               {read_videoloss_email_schedule, "m"},
               {read_videoloss_ptz_schedule, "p"}};
    for (const Sched &sc : own) {
        ASSERT_EQ(sc.read(CONFIG_DB_PATH, &s, 3), 0);
        EXPECT_EQ(hex(schedule_bytes(s)), hex(schedule_bytes(stored_page_schedule(sc.tag)))) << sc.tag;
    }
    ASSERT_EQ(read_whiteled_effective_schedule(CONFIG_DB_PATH, kWhiteSche, &s, 3), 0);
    EXPECT_EQ(hex(schedule_bytes(s)), hex(schedule_bytes(stored_page_schedule("w"))));
    ASSERT_EQ(read_http_notification_schedule(CONFIG_DB_PATH, kHttpSche, &s, 3), 0);
    EXPECT_EQ(hex(schedule_bytes(s)), hex(schedule_bytes(stored_page_schedule("h"))));

    WhiteLedParams w;
    int32_t n = 0;
    // whiteInfo [[4,1,30]] becomes one entry owned by channel 3 for channel 4, with time 30.
    ASSERT_EQ(read_whiteled_params(CONFIG_DB_PATH, kWhiteParams, 3, &w, &n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(w.entry[0].owner, 3);
    EXPECT_EQ(w.entry[0].chnid, 4);
    EXPECT_EQ(w.entry[0].time, 30);
    HttpNotificationParams h;
    ASSERT_EQ(read_http_notification_params(CONFIG_DB_PATH, kHttpParams, &h, 3), 0);
    // The URL is stored as sent, %41 included.
    EXPECT_STREQ(h.url, "http://x/%41");
    EXPECT_STREQ(h.password, "pw");
    PtzActionRecord p;
    ASSERT_EQ(read_ptz_params(CONFIG_DB_PATH, &p, kPtzKind, 3, &n), 0);
    // The PTZ entry's chn_id is set to the dialog's channel, although the body gives none.
    EXPECT_EQ(p.entry[0].chn_id, 3);
    EXPECT_EQ(p.entry[0].acto_ptz_channel, 4);
    EXPECT_EQ(p.entry[0].acto_ptz_patrol, 3);

    VideoLostRecord v = read_back(3);
    // As in DialogChangeSwitchesAlarmAndEmailToTwo, both switches become 2 though the body sets
    // neither.
    EXPECT_EQ(v.enable, 2);
    EXPECT_EQ(v.email_enable, 2);
    EXPECT_STREQ(v.tri_chn_alarms[0], "10");
    EXPECT_STREQ(v.tri_chn_alarms[1], "01");
    EXPECT_EQ(v.audio_id, 2);
    EXPECT_EQ(v.email_interval, 21);
    EXPECT_EQ(v.ptz_interval, 22);
    EXPECT_EQ(v.alarmout_interval, 23);
    EXPECT_EQ(v.white_interval, 24);
    EXPECT_EQ(v.http_notification_interval, 25);
    EXPECT_EQ(v.interval, 26);
}

// Fixture for copying one channel's settings with /6095's copyChn list; the source is channel 2.
class VideolossCopyTest : public VideolossTest {
protected:
    static const int32_t kSrc = 2;

    // A source channel with something in every table a copy takes along,
    // and a bystander channel 1 that no copy may touch.
    void SetUp() override
    {
        // The base SetUp runs first, so the route fixture is ready before the store is written.
        VideolossTest::SetUp();
        VideoLostRecord v = videoloss_record(kSrc);
        v.enable = 1;
        v.tri_alarms = 7;
        v.audio_id = 6;
        ASSERT_EQ(write_video_lost(CONFIG_DB_PATH, &v), 0);
        VideoLostRecord other = videoloss_record(1);
        // audio_id 99 differs from the source's 6, so a copy landing on channel 1 would change it.
        other.audio_id = 99;
        ASSERT_EQ(write_video_lost(CONFIG_DB_PATH, &other), 0);

        static ScheduleRecord s;
        // One "src" schedule goes into all five schedule tables of the source.
        s = full_schedule("src");
        ASSERT_EQ(write_videoloss_audible_schedule(CONFIG_DB_PATH, &s, kSrc), 0);
        ASSERT_EQ(write_videoloss_email_schedule(CONFIG_DB_PATH, &s, kSrc), 0);
        ASSERT_EQ(write_videoloss_ptz_schedule(CONFIG_DB_PATH, &s, kSrc), 0);
        ASSERT_EQ(write_whiteled_effective_schedule(CONFIG_DB_PATH, kWhiteSche, &s, kSrc), 0);
        ASSERT_EQ(write_http_notification_schedule(CONFIG_DB_PATH, kHttpSche, &s, kSrc), 0);
        WhiteLedParams w;
        memset(&w, 0, sizeof w);
        w.entry[0] = {kSrc, 9, 1, 10};
        ASSERT_EQ(write_whiteled_params_all(CONFIG_DB_PATH, kWhiteParams, kSrc, &w), 0);
        HttpNotificationParams h;
        memset(&h, 0, sizeof h);
        h.channel = kSrc;
        copy_text(h.url, "http://src");
        ASSERT_EQ(write_http_notification_params(CONFIG_DB_PATH, kHttpParams, &h), 0);
        PtzActionRecord p;
        memset(&p, 0, sizeof p);
        p.entry[0] = {kSrc, 3, 0, 1, 4, 0, 0};
        ASSERT_EQ(write_ptz_params_all(CONFIG_DB_PATH, &p, kPtzKind, kSrc), 0);
    }

    // Everything of channel chn that a copy writes, as bytes.
    Bytes channel_state(int32_t chn)
    {
        // Reads every table a copy writes for chn and joins their bytes. Return codes are not
        // checked, and the result is only compared with another call for the same channel.
        static ScheduleRecord s;
        Bytes out;
        VideoLostRecord v;
        read_video_lost(CONFIG_DB_PATH, &v, chn);
        out += bytes_of(v);
        for (auto rd : {read_videoloss_audible_schedule, read_videoloss_email_schedule, read_videoloss_ptz_schedule}) {
            rd(CONFIG_DB_PATH, &s, chn);
            out += bytes_of(s);
        }
        read_whiteled_effective_schedule(CONFIG_DB_PATH, kWhiteSche, &s, chn);
        out += bytes_of(s);
        read_http_notification_schedule(CONFIG_DB_PATH, kHttpSche, &s, chn);
        out += bytes_of(s);
        WhiteLedParams w;
        int32_t n = 0;
        read_whiteled_params(CONFIG_DB_PATH, kWhiteParams, chn, &w, &n);
        out += bytes_of(w);
        HttpNotificationParams h;
        read_http_notification_params(CONFIG_DB_PATH, kHttpParams, &h, chn);
        out += bytes_of(h);
        PtzActionRecord p;
        read_ptz_params(CONFIG_DB_PATH, &p, kPtzKind, chn, &n);
        out += bytes_of(p);
        return out;
    }
};

TEST_F(VideolossCopyTest, CopyTakesRecordSchedulesAndActionTablesToTheListedChannels)
{
    Bytes bystander = channel_state(1);
    // copyCnt 6 covers the whole list. 70 and -1 are out of range, "x" is not a number and 2 is
    // the source, which leaves 0 and 63; the notice also names the source.
    CgiResult r = post("/6095", R"({"chnid":2,"copyChn":[0,63,70,"x",2,-1],"copyCnt":6})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{1414});
    EXPECT_EQ(r.requests[0].payload, chn_mask({0, 2, 63}));

    for (int32_t target : {0, 63}) {
        // Each target gets the source record with its own chnid.
        VideoLostRecord v = read_back(target);
        EXPECT_EQ(v.chnid, target);
        EXPECT_EQ(v.tri_alarms, 7);
        EXPECT_EQ(v.audio_id, 6);
        static ScheduleRecord s;
        for (auto rd : {read_videoloss_audible_schedule, read_videoloss_email_schedule, read_videoloss_ptz_schedule}) {
            ASSERT_EQ(rd(CONFIG_DB_PATH, &s, target), 0);
            // Segment 47 lies in the range /6017 clears, so the copy carries the whole stored
            // schedule rather than a page's twelve segments.
            EXPECT_STREQ(s.day[7].seg[47].start_time, "src7.47") << target;
        }
        ASSERT_EQ(read_whiteled_effective_schedule(CONFIG_DB_PATH, kWhiteSche, &s, target), 0);
        EXPECT_STREQ(s.day[0].seg[0].start_time, "src0.0");
        ASSERT_EQ(read_http_notification_schedule(CONFIG_DB_PATH, kHttpSche, &s, target), 0);
        EXPECT_STREQ(s.day[1].seg[2].start_time, "src1.2");
        WhiteLedParams w;
        int32_t n = 0;
        ASSERT_EQ(read_whiteled_params(CONFIG_DB_PATH, kWhiteParams, target, &w, &n), 0);
        // Owner and chn_id are rewritten to the target; the rest of each entry is the source's.
        EXPECT_EQ(w.entry[0].owner, target);
        EXPECT_EQ(w.entry[0].chnid, 9);
        HttpNotificationParams h;
        ASSERT_EQ(read_http_notification_params(CONFIG_DB_PATH, kHttpParams, &h, target), 0);
        EXPECT_STREQ(h.url, "http://src");
        PtzActionRecord p;
        ASSERT_EQ(read_ptz_params(CONFIG_DB_PATH, &p, kPtzKind, target, &n), 0);
        EXPECT_EQ(p.entry[0].chn_id, target);
        EXPECT_EQ(p.entry[0].acto_ptz_preset, 4);
    }
    // Channel 1 is not listed, and every table of it is as before.
    EXPECT_EQ(hex(channel_state(1)), hex(bystander));
}

TEST_F(VideolossCopyTest, CopyToItselfOnlyOrToNobodyWritesNothing)
{
    // The channel itself is never a copy target; the notice names it anyway.
    const struct {
        const char *body;
        uint64_t mask;
    } cases[] = {
        {R"({"chnid":5,"copyChn":[5,5],"copyCnt":2})", 1ull << 5},
        {R"({"chnid":2,"copyChn":[0,1],"copyCnt":0})", 1ull << 2},
        {R"({"chnid":2,"copyChn":[0,1]})", 1ull << 2},
        {R"({"chnid":2,"dialog":{}})", 1ull << 2},
        {R"({"chnid":2,"dialog":[1]})", 1ull << 2},
    };
    // mask is the single bit of chnid. A list holding only the channel itself, copyCnt 0, no
    // copyCnt, an empty dialog, or a dialog that is not an object all write nothing but still send
    // the notice; channel 5 even has no record and gets none.
    for (const auto &c : cases) {
        Trace before = trace();
        CgiResult r = post("/6095", c.body);
        EXPECT_EQ(r.out, kOk) << c.body;
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{1414}) << c.body;
        EXPECT_EQ(word64_at(r.requests[0].payload, 0), static_cast<int64_t>(c.mask)) << c.body;
        // The notice is expected here, so clearing it lets no_trace judge the rest.
        r.requests.clear();
        EXPECT_TRUE(no_trace(before, r)) << c.body;
    }
}

TEST_F(VideolossCopyTest, BadChannelAndBrokenStoreAnswerTheJsonError)
{
    Trace before = trace();
    for (const char *body : {R"({"chnid":64,"dialog":{"triAlarms":1}})", R"({"dialog":{"triAlarms":1}})",
                             R"({"chnid":"a"})", "", "{"}) {
        // A channel of 64, a missing or non-numeric chnid, and bodies that are not JSON objects
        // answer the JSON error and change nothing.
        CgiResult r = post("/6095", body);
        EXPECT_EQ(r.out, kJsonError) << body;
        EXPECT_TRUE(no_trace(before, r)) << body;
    }
    break_store();
    // With a broken store, both a dialog change and a copy answer the JSON error, unlike the text
    // error of the other set routes.
    expect_refused("/6095", {R"({"chnid":2,"dialog":{"triAlarms":1}})", R"({"chnid":2,"copyChn":[0],"copyCnt":1})"}, kJsonError);
}

TEST_F(VideolossTest, SetRoutesAgainstABrokenStoreAnswerTheErrorAndTellNobody)
{
    break_store();
    for (const auto &rq : {std::make_pair("/6016", std::string(R"({"camId":4,"enable":1,"triAlarms":6,"interval":3})")),
                           std::make_pair("/6017", R"({"camId":4,"enable":1,"schedule":)" + page_schedule("x") + "}")}) {
        // Against a broken store these routes answer the text error and send no notice.
        CgiResult r = post(rq.first, rq.second);
        EXPECT_EQ(r.out, kTextError) << rq.first;
        EXPECT_TRUE(r.requests.empty()) << rq.first;
    }
}

} // namespace
