// "/6112": the motion settings dialog and its copy to other channels.
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "motion_fixture.h"

using namespace nvrtest;
using namespace motiontest;

namespace {

// The source channel of every copy here; channel 1 stands by as a channel no copy may touch.
const int32_t kSrc = 2;

class MotionCopyTest : public MotionTest {
protected:
    // A source channel with something in every table a copy takes along,
    // and a bystander channel 1 that no copy may touch.
    void SetUp() override
    {
        MotionTest::SetUp();
        MotionRecord m = motion_record(kSrc);
        m.enable = 1;
        m.sensitivity = 3;
        m.enable_qx = 0;
        m.audio_id = 6;
        copy_text(m.motion_table, "stored-grid");
        copy_text(m.tri_channels, "1");
        m.tri_channel_mask = 1;
        ASSERT_EQ(write_motion(CONFIG_DB_PATH, &m), 0);
        MotionRecord other = motion_record(1);
        other.audio_id = 99;
        ASSERT_EQ(write_motion(CONFIG_DB_PATH, &other), 0);

        static ScheduleRecord s;
        // full_schedule marks every day with valid 7 and action 9, and its "src" tag lets a copied
        // schedule be recognised by its segment text.
        s = full_schedule("src", 7, 9);
        ASSERT_EQ(write_motion_effective_schedule(CONFIG_DB_PATH, &s, kSrc), 0);
        ASSERT_EQ(write_motion_audible_schedule(CONFIG_DB_PATH, &s, kSrc), 0);
        ASSERT_EQ(write_motion_email_schedule(CONFIG_DB_PATH, &s, kSrc), 0);
        ASSERT_EQ(write_motion_ptz_schedule(CONFIG_DB_PATH, &s, kSrc), 0);
        ASSERT_EQ(write_whiteled_effective_schedule(CONFIG_DB_PATH, "motion_whiteled_esche", &s, kSrc), 0);
        ASSERT_EQ(write_http_notification_schedule(CONFIG_DB_PATH, "motion_http_notification_sche", &s, kSrc), 0);
        WhiteLedParams w;
        memset(&w, 0, sizeof w);
        // The first white-LED entry names kSrc as its owner; after a copy, the checks further down
        // expect the target's channel there instead.
        w.entry[0] = {kSrc, 9, 1, 10};
        ASSERT_EQ(write_whiteled_params_all(CONFIG_DB_PATH, "motion_white_led_params", kSrc, &w), 0);
        HttpNotificationParams h;
        memset(&h, 0, sizeof h);
        h.channel = kSrc;
        copy_text(h.url, "http://src");
        ASSERT_EQ(write_http_notification_params(CONFIG_DB_PATH, "motion_http_notification_params", &h), 0);
        PtzActionRecord p;
        memset(&p, 0, sizeof p);
        // The preset value 4 is what the copy checks later look for on each target.
        p.entry[0] = {kSrc, 3, 0, 1, 4, 0, 0};
        ASSERT_EQ(write_ptz_params_all(CONFIG_DB_PATH, &p, 1, kSrc), 0);
    }

    // Everything of channel chn that a copy writes, as bytes.
    Bytes channel_state(int32_t chn)
    {
        static ScheduleRecord s;
        Bytes out;
        MotionRecord m;
        read_motion(CONFIG_DB_PATH, &m, chn);
        out += bytes_of(m);
        for (auto rd : {read_motion_effective_schedule, read_motion_audible_schedule, read_motion_email_schedule,
                        read_motion_ptz_schedule}) {
            rd(CONFIG_DB_PATH, &s, chn);
            out += bytes_of(s);
        }
        read_whiteled_effective_schedule(CONFIG_DB_PATH, "motion_whiteled_esche", &s, chn);
        out += bytes_of(s);
        read_http_notification_schedule(CONFIG_DB_PATH, "motion_http_notification_sche", &s, chn);
        out += bytes_of(s);
        WhiteLedParams w;
        int32_t n = 0;
        read_whiteled_params(CONFIG_DB_PATH, "motion_white_led_params", chn, &w, &n);
        out += bytes_of(w);
        HttpNotificationParams h;
        read_http_notification_params(CONFIG_DB_PATH, "motion_http_notification_params", &h, chn);
        out += bytes_of(h);
        PtzActionRecord p;
        read_ptz_params(CONFIG_DB_PATH, &p, 1, chn, &n);
        out += bytes_of(p);
        return out;
    }
};

TEST_F(MotionCopyTest, CopySendsBatchRecordsAndCopiesEveryTable)
{
    Bytes bystander = channel_state(1);
    // copyChn holds 70 (out of range), "x" (not a number) and a second 5; copyCnt 6 covers all
    // six, yet only channels 0, 5 and 63 become targets.
    CgiResult r = post("/6112", R"({"chnid":2,"enableQX":1,"sensitivity":5,"motionTable":"grid",)"
                                R"("copyChn":[5,0,70,"x",5,63],"copyCnt":6})");
    EXPECT_EQ(r.out, text_answer("OK"));
    // The order is log, batch, mask, mode, then 3252 with the schedule; 3252 shows up only here,
    // the one test with enableQX 1 and a non-empty copy list.
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3509, 3251, 1410, 3212, 3252}));
    const uint64_t mask = (1ull << 0) | (1ull << 5) | (1ull << 63);

    const Bytes &log = r.requests[0].payload;
    ASSERT_EQ(log.size(), 680u);
    expect_motion_log(log, 0);
    // The operation log carries the same 64-bit target mask as 1410, at offset 672 of its 680
    // bytes.
    EXPECT_EQ(static_cast<uint64_t>(word64_at(log, 672)), mask);

    // The batch holds the grid text at 0, sensitivity at 300, the source at 304 and enableQX at
    // 308, then the targets from 312 in ascending order (0, 5, 63, not the request order), and at
    // 568 their count, 3.
    Bytes batch = Buf(572).text(0, "grid").i32(300, 5).i32(304, kSrc).i32(308, 1)
                      .i32(312, 0).i32(316, 5).i32(320, 63).i32(568, 3).b;
    EXPECT_EQ(hex(r.requests[1].payload), hex(batch));
    // 1410 carries nothing but the 8-byte mask.
    EXPECT_EQ(r.requests[2].payload, Buf(8).u64(0, mask).b);
    // Same pattern in a shorter record: source, enableQX, the targets from offset 8, and the count
    // at 264.
    Bytes mode = Buf(268).i32(0, kSrc).i32(4, 1).i32(8, 0).i32(12, 5).i32(16, 63).i32(264, 3).b;
    EXPECT_EQ(hex(r.requests[3].payload), hex(mode));
    // The channel list lies over the free slots of day 6 and the tail.
    Bytes sched = full_day_schedule(0).i32(956, 0).i32(960, 5).i32(964, 63).i32(1212, 3).b;
    EXPECT_EQ(hex(r.requests[4].payload), hex(sched));

    Bytes src_state = channel_state(kSrc);
    for (int32_t target : {0, 5, 63}) {
        MotionRecord m;
        ASSERT_EQ(read_motion(CONFIG_DB_PATH, &m, target), 0);
        EXPECT_EQ(m.chnid, target);
        EXPECT_EQ(m.sensitivity, 5);
        EXPECT_EQ(m.enable_qx, 1);
        EXPECT_EQ(m.audio_id, 6);
        // The grid is not stored by this route.
        EXPECT_STREQ(m.motion_table, "stored-grid");
        // Beyond the motion record, every table holds the source's entries
        // (with the target as owner where the entry names one).
        static ScheduleRecord s;
        ASSERT_EQ(read_motion_ptz_schedule(CONFIG_DB_PATH, &s, target), 0);
        EXPECT_STREQ(s.day[7].seg[47].start_time, "src7.47") << target;
        ASSERT_EQ(read_http_notification_schedule(CONFIG_DB_PATH, "motion_http_notification_sche", &s, target), 0);
        EXPECT_STREQ(s.day[0].seg[0].start_time, "src0.0") << target;
        WhiteLedParams w;
        int32_t n = 0;
        ASSERT_EQ(read_whiteled_params(CONFIG_DB_PATH, "motion_white_led_params", target, &w, &n), 0);
        // The owner field becomes the target channel while chnid 9 is copied unchanged.
        EXPECT_EQ(w.entry[0].owner, target);
        EXPECT_EQ(w.entry[0].chnid, 9);
        HttpNotificationParams h;
        ASSERT_EQ(read_http_notification_params(CONFIG_DB_PATH, "motion_http_notification_params", &h, target), 0);
        EXPECT_STREQ(h.url, "http://src");
        PtzActionRecord p;
        ASSERT_EQ(read_ptz_params(CONFIG_DB_PATH, &p, 1, target, &n), 0);
        EXPECT_EQ(p.entry[0].chn_id, target);
        EXPECT_EQ(p.entry[0].acto_ptz_preset, 4);
    }
    EXPECT_EQ(channel_state(kSrc), src_state);
    EXPECT_EQ(hex(channel_state(1)), hex(bystander));
}

TEST_F(MotionCopyTest, EmptyCopyAndCameraModeOff)
{
    Bytes before = channel_state(0);
    // copyCnt 0 wins over the two listed channels: zero mask, zero count, and a mode record
    // holding only the source.
    CgiResult r = post("/6112", R"({"chnid":2,"enableQX":0,"sensitivity":5,"motionTable":"g","copyChn":[0,1],"copyCnt":0})");
    EXPECT_EQ(r.out, text_answer("OK"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3509, 3251, 1410, 3212}));
    EXPECT_EQ(word64_at(r.requests[0].payload, 672), 0);
    EXPECT_EQ(word_at(r.requests[1].payload, 568), 0);
    EXPECT_EQ(r.requests[2].payload, Bytes(8, '\0'));
    EXPECT_EQ(hex(r.requests[3].payload), hex(Buf(268).i32(0, kSrc).b));
    EXPECT_EQ(hex(channel_state(0)), hex(before));
}

TEST_F(MotionCopyTest, ShortCopyArrayNeverTargetsChannelZero)
{
    // copyCnt 5 over a one-element array: the missing elements are not read as channel 0, so only
    // bit 3 is set.
    CgiResult r = post("/6112", R"({"chnid":2,"enableQX":0,"sensitivity":5,"motionTable":"g","copyChn":[3],"copyCnt":5})");
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3509, 3251, 1410, 3212}));
    EXPECT_EQ(r.requests[2].payload, Buf(8).u64(0, 1ull << 3).b);
    MotionRecord m;
    int32_t count = 0;
    static MotionRecord all[64];
    ASSERT_EQ(read_motions(CONFIG_DB_PATH, all, &count), 0);
    // SetUp stored records for channels 1 and 2 only, so a copy to 0 would make this 4.
    ASSERT_EQ(count, 3);   // 1, 2 and the copy on 3
    EXPECT_EQ(all[0].chnid, 1);
    EXPECT_EQ(all[2].chnid, 3);
    ASSERT_EQ(read_motion(CONFIG_DB_PATH, &m, 3), 0);
    EXPECT_EQ(m.sensitivity, 5);
}

TEST_F(MotionCopyTest, MissingValuesComeFromTheSourceRecord)
{
    CgiResult r = post("/6112", R"({"chnid":2,"copyChn":[4],"copyCnt":1})");
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3509, 3251, 1410, 3212}));
    // Without enableQX, sensitivity or motionTable, the batch takes the stored record's values:
    // "stored-grid", sensitivity 3, enableQX 0; target 4 at 312 and count 1.
    Bytes batch = Buf(572).text(0, "stored-grid").i32(300, 3).i32(304, kSrc).i32(308, 0).i32(312, 4).i32(568, 1).b;
    EXPECT_EQ(hex(r.requests[1].payload), hex(batch));
}

TEST_F(MotionCopyTest, DialogIsSavedForItsOwnChannelBeforeTheCopy)
{
    uint32_t commits = store_commits();
    CgiResult r = post("/6112",
                       R"({"chnid":2,"enableQX":0,"sensitivity":5,"motionTable":"g","copyChn":[7],"copyCnt":1,)"
                       R"("dialog":{"chnid":2,"enable":0,"http_notification_interval":33,)"
                       R"("httpParams":{"url":"http://new/%41","username":"u","password":"p"},)"
                       R"("ptzChnId":2,"ptzType":1,"ptzParams":[{"acto_ptz_channel":6,"acto_ptz_type":2,"acto_ptz_patrol":3}]}})");
    EXPECT_EQ(r.out, text_answer("OK"));
    // 1403, naming the dialog's channel, comes before every copy request, so channel 7 receives
    // the settings just saved from the dialog.
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1403, 3509, 3251, 1410, 3212}));
    EXPECT_EQ(r.requests[0].payload, le32(kSrc));
    // The dialog and the copy are one commit: one set of flash syncs, and
    // after a power cut both or neither.
    EXPECT_EQ(store_commits(), commits + 1);
    for (int32_t chn : {kSrc, 7}) {
        MotionRecord m;
        ASSERT_EQ(read_motion(CONFIG_DB_PATH, &m, chn), 0);
        EXPECT_EQ(m.enable, 0) << chn;
        EXPECT_EQ(m.http_notification_interval, 33) << chn;
        HttpNotificationParams h;
        ASSERT_EQ(read_http_notification_params(CONFIG_DB_PATH, "motion_http_notification_params", &h, chn), 0);
        // The URL keeps "%41" as it was sent, with nothing decoded.
        EXPECT_STREQ(h.url, "http://new/%41") << chn;
        PtzActionRecord p;
        int32_t n = 0;
        ASSERT_EQ(read_ptz_params(CONFIG_DB_PATH, &p, 1, chn, &n), 0);
        EXPECT_EQ(p.entry[0].acto_ptz_channel, 6) << chn;
        EXPECT_EQ(p.entry[0].acto_ptz_patrol, 3) << chn;
    }
}

// The PTZ actions of the dialog are kept for every channel: the dialog of
// channel 40 saves its list and reads it back as channel 7's does.
TEST_F(MotionCopyTest, DialogPtzActionsAreStoredForEveryChannel)
{
    const std::string ptz = R"("ptzType":1,"ptzParams":[{"acto_ptz_channel":3,"acto_ptz_type":1,"acto_ptz_preset":12},)"
                            R"({"acto_ptz_channel":5,"acto_ptz_type":2,"acto_ptz_patrol":4}])";
    for (int32_t chn : {7, 40}) {
        const std::string c = std::to_string(chn);
        CgiResult r = post("/6112", R"({"chnid":)" + c + R"(,"copyCnt":0,"dialog":{"chnid":)" + c +
                                        R"(,"ptzChnId":)" + c + "," + ptz + "}}");
        EXPECT_EQ(r.out, text_answer("OK")) << chn;
        ASSERT_FALSE(r.requests.empty());
        EXPECT_EQ(r.requests[0].code, 1403);
        EXPECT_EQ(r.requests[0].payload, le32(chn));
    }
    // A field an entry did not send comes back as 0: the preset entry answers patrol 0 and the
    // patrol entry answers preset 0.
    const std::string want = json_answer(
        "{ \"ptzInfo\": [ { \"acto_ptz_channel\": 3, \"acto_ptz_type\": 1, \"acto_ptz_preset\": 12, "
        "\"acto_ptz_patrol\": 0 }, { \"acto_ptz_channel\": 5, \"acto_ptz_type\": 2, \"acto_ptz_preset\": 0, "
        "\"acto_ptz_patrol\": 4 } ] }");
    for (int32_t chn : {7, 40}) {
        EXPECT_EQ(post("/6161", R"({"type":1,"chn_id":)" + std::to_string(chn) + "}").out, want) << chn;
        PtzActionRecord p;
        int32_t n = 0;
        ASSERT_EQ(read_ptz_params(CONFIG_DB_PATH, &p, 1, chn, &n), 0);
        EXPECT_EQ(p.entry[0].chn_id, chn);
        EXPECT_EQ(p.entry[1].chn_id, chn);
    }
    // Channel 41 never had a dialog saved, so its list is empty.
    EXPECT_EQ(post("/6161", R"({"type":1,"chn_id":41})").out, json_answer("{ \"ptzInfo\": [ ] }"));
}

TEST_F(MotionCopyTest, NoValidSourceChannelMeansNoTrace)
{
    Bytes before0 = channel_state(0), before2 = channel_state(kSrc);
    // The source chnid is missing, 64, -1, text, or the JSON is broken; even a dialog naming the
    // valid channel 2 must not be saved.
    const std::vector<std::string> bodies = {
        R"({"enableQX":1,"copyChn":[0],"copyCnt":1,"dialog":{"chnid":2,"enable":0}})",
        R"({"chnid":64,"enableQX":1,"copyChn":[0],"copyCnt":1,"dialog":{"chnid":2,"enable":0}})",
        R"({"chnid":-1,"enableQX":1,"copyChn":[0],"copyCnt":1,"dialog":{"chnid":2,"enable":0}})",
        R"({"chnid":"two","enableQX":1,"copyChn":[0],"copyCnt":1})",
        "{",
    };
    expect_refused("/6112", bodies);
    EXPECT_EQ(hex(channel_state(0)), hex(before0));
    EXPECT_EQ(hex(channel_state(kSrc)), hex(before2));
}

} // namespace

namespace {

TEST_F(MotionCopyTest, DialogChannelDecidesWhereTheDialogGoes)
{
    struct Case {
        const char *dialog;
        // A missing chnid in the dialog saves it on channel 0, and 64, -1 or text save nothing;
        // the outer chnid 2 plays no part.
        int32_t saved_on;   // -1: the dialog is not saved at all
    } cases[] = {
        {R"({"enable":0})", 0},
        {R"({"chnid":1,"enable":0})", 1},
        {R"({"chnid":64,"enable":0})", -1},
        {R"({"chnid":-1,"enable":0})", -1},
        {R"({"chnid":"x","enable":0})", -1},
    };
    for (const Case &c : cases) {
        // Both channels are reset to enable 1 before each case, so one case's save cannot show up
        // in the next case's checks.
        for (int32_t chn : {0, 1}) {
            MotionRecord m = motion_record(chn);
            m.enable = 1;
            ASSERT_EQ(write_motion(CONFIG_DB_PATH, &m), 0);
        }
        CgiResult r = post("/6112", std::string(R"({"chnid":2,"copyCnt":0,"dialog":)") + c.dialog + "}");
        EXPECT_EQ(r.out, text_answer("OK")) << c.dialog;
        std::vector<int32_t> codes = {3509, 3251, 1410, 3212};
        if (c.saved_on >= 0)
            codes.insert(codes.begin(), 1403);
        ASSERT_EQ(codes_of(r.requests), codes) << c.dialog;
        // 1403 carries the channel the dialog was saved on.
        if (c.saved_on >= 0)
            EXPECT_EQ(r.requests[0].payload, le32(c.saved_on)) << c.dialog;
        for (int32_t chn : {0, 1}) {
            MotionRecord m;
            ASSERT_EQ(read_motion(CONFIG_DB_PATH, &m, chn), 0);
            EXPECT_EQ(m.enable, chn == c.saved_on ? 0 : 1) << c.dialog << " channel " << chn;
        }
    }
}

} // namespace
