// Video loss: the pages that apply one setting to a list of channels.
#include <gtest/gtest.h>

#include "video_fixture.h"

using namespace nvrtest;
using namespace videotest;

namespace {

// Adds two readers of the video loss store to the route fixture: one channel's record, and the
// channel ids of all stored records.
class VideolossBatchTest : public VideoTest {
protected:
    VideoLostRecord read_back(int32_t chn) { return nvrtest::read_stored(read_video_lost, chn); }

    // Channels that have a stored record.
    std::vector<int32_t> stored_channels()
    {
        // Static, so the 64-record buffer stays off the stack and starts zeroed; each call
        // overwrites it, and 64 is passed as its capacity.
        static VideoLostRecord all[64];
        int32_t n = 0;
        // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
        // returning void, and this one returns the list.
        EXPECT_EQ(read_video_losts(CONFIG_DB_PATH, all, 64, &n), 0);
        std::vector<int32_t> ids;
        // Ids come out in the store's order. PairPagesChangeOnlyTheListedChannels compares them
        // with its own list kept in write order, so that order matters.
        for (int32_t i = 0; i < n; i++)
            ids.push_back(all[i].chnid);
        return ids;
    }
};

// The buzzer and e-mail pages: a pair of record fields and a schedule.
struct PairPage {
    const char *path;
    // Member pointers let one loop set and check either page's switch and interval on any record,
    // as in two.*pg.on.
    int32_t VideoLostRecord::*on;
    int32_t VideoLostRecord::*interval;
    // The page's schedule store calls, used to seed an old schedule and to read back the posted
    // one.
    int32_t (*read)(const char *, ScheduleRecord *, int32_t);
    int32_t (*write)(const char *, const ScheduleRecord *, int32_t);
};

// "/6121" works on the alarm switch and interval with the audible schedule; "/6122" works on the
// e-mail pair with the e-mail schedule.
const PairPage kPairPages[] = {
    {"/6121", &VideoLostRecord::enable, &VideoLostRecord::interval, read_videoloss_audible_schedule,
     write_videoloss_audible_schedule},
    {"/6122", &VideoLostRecord::email_enable, &VideoLostRecord::email_interval, read_videoloss_email_schedule,
     write_videoloss_email_schedule},
};

TEST_F(VideolossBatchTest, PairPagesChangeOnlyTheListedChannels)
{
    // Static like the other schedule buffers here. s is reused for every read-back, and old is the
    // seeded schedule.
    static ScheduleRecord s, old;
    old = full_schedule("old");
    // The store keeps its records across iterations, so the first page uses channels 1 and 2 and
    // the second uses 11 and 12.
    int32_t base = 0;   // each page works on channels of its own
    std::vector<int32_t> stored;
    for (const PairPage &pg : kPairPages) {
        const int32_t listed = base + 1, bystander = base + 2;
        VideoLostRecord one = videoloss_record(listed);
        // A field the page must not touch, so the read-back shows that only the pair changed.
        one.tri_alarms = 4;
        ASSERT_EQ(write_video_lost(CONFIG_DB_PATH, &one), 0);
        VideoLostRecord two = videoloss_record(bystander);
        // The bystander already has the page's pair set to 1 and 8, which differ from the posted
        // 30, so any write to it would show.
        two.*pg.on = 1;
        two.*pg.interval = 8;
        ASSERT_EQ(write_video_lost(CONFIG_DB_PATH, &two), 0);
        // Both channels start with the "old" schedule, so a schedule written to the bystander
        // would be visible.
        for (int32_t chn : {listed, bystander})
            ASSERT_EQ(pg.write(CONFIG_DB_PATH, &old, chn), 0);
        // Every channel written so far, in order. stored_channels must match it exactly after the
        // post.
        stored.push_back(listed);
        stored.push_back(bystander);

        // Channel 70 is no channel; the list stops at "cnt" (the bystander
        // comes after it).
        CgiResult r = post(pg.path, R"({"enable":1,"interval":30,"cnt":2,"chnid":[)" + std::to_string(listed) +
                                        ",70," + std::to_string(bystander) + R"(],"schedule":)" + page_schedule("b") +
                                        "}");
        EXPECT_EQ(r.out, kOk) << pg.path;
        // A single notice, code 1414, whose channel mask holds only the listed channel: 70 is
        // dropped and the bystander lies past cnt.
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{1414}) << pg.path;
        EXPECT_EQ(r.requests[0].payload, chn_mask({listed})) << pg.path;

        // The expected record is the seeded one with the posted switch 1 and interval 30;
        // tri_alarms stays 4.
        VideoLostRecord expect = one;
        expect.*pg.on = 1;
        expect.*pg.interval = 30;
        EXPECT_EQ(hex(bytes_of(read_back(listed))), hex(bytes_of(expect))) << pg.path;
        EXPECT_EQ(hex(bytes_of(read_back(bystander))), hex(bytes_of(two))) << pg.path;
        // No record is made for a channel that was not listed.
        EXPECT_EQ(stored_channels(), stored) << pg.path;

        // The listed channel gets the posted schedule in its stored form, and the bystander keeps
        // "old".
        ASSERT_EQ(pg.read(CONFIG_DB_PATH, &s, listed), 0);
        EXPECT_EQ(hex(schedule_bytes(s)), hex(schedule_bytes(stored_page_schedule("b")))) << pg.path;
        ASSERT_EQ(pg.read(CONFIG_DB_PATH, &s, bystander), 0);
        EXPECT_EQ(hex(schedule_bytes(s)), hex(schedule_bytes(old))) << pg.path;
        base += 10;
    }
}

// Channel 9 has no record before the first post, so the pages create it; 2 is an accepted switch
// value here.
TEST_F(VideolossBatchTest, PairPagesTouchTheirOwnFieldsAtTheirOffsets)
{
    // The buzzer page keeps the alarm switch and interval (offsets 4, 12),
    // the e-mail page the e-mail pair (16, 20).
    const std::pair<const char *, std::pair<size_t, size_t>> pages[] = {{"/6121", {4, 12}}, {"/6122", {16, 20}}};
    for (const auto &pg : pages) {
        CgiResult r = post(pg.first, R"({"enable":2,"interval":45,"cnt":1,"chnid":[9],"schedule":[]})");
        EXPECT_EQ(r.out, kOk);
        Bytes rec = bytes_of(read_back(9));
        EXPECT_EQ(word_at(rec, pg.second.first), 2) << pg.first;
        EXPECT_EQ(word_at(rec, pg.second.second), 45) << pg.first;
    }
    // After both posts the 180-byte record holds chnid 9 at offset 0, both pairs as posted and
    // zeros elsewhere, so neither page clears the other's fields.
    EXPECT_EQ(hex(bytes_of(read_back(9))), hex(Buf(180).i32(0, 9).i32(4, 2).i32(12, 45).i32(16, 2).i32(20, 45).b));
}

TEST_F(VideolossBatchTest, AlarmOutputsStoreChangedChannelsAndLogTheListed)
{
    // Channels 1 and 2 start with alarms 5 and channel 3 with 0. Intervals 11 to 13 mark a field
    // the page must leave alone.
    for (int32_t chn : {1, 2, 3}) {
        VideoLostRecord v = videoloss_record(chn);
        v.tri_alarms = chn == 3 ? 0 : 5;
        v.interval = 10 + chn;
        ASSERT_EQ(write_video_lost(CONFIG_DB_PATH, &v), 0);
    }
    // changed is the mask the 1414 notice carries, and listed is the mask in the log. In the first
    // case only channel 3 goes from 0 to 5, so changed is bit 3 (0x8) and listed is bits 1 to 3
    // (0xe); 64 is out of range and in neither. In the third case channel 1 changes and 63, which
    // has no record, is made, so both bits appear in each mask.
    struct Case {
        const char *body;
        uint64_t changed;
        uint64_t listed;
    } cases[] = {
        {R"({"cnt":4,"chnid":[1,2,3,64],"triAlarms":5})", 1ull << 3, 0xeull},
        // Everything already holds the value: nothing stored, the log still lists.
        {R"({"cnt":3,"chnid":[1,2,3],"triAlarms":5})", 0, 0xeull},
        {R"({"cnt":2,"chnid":[1,63],"triAlarms":9})", (1ull << 1) | (1ull << 63), (1ull << 1) | (1ull << 63)},
    };
    for (const Case &c : cases) {
        CgiResult r = post("/6123", c.body);
        EXPECT_EQ(r.out, kOk) << c.body;
        // The 1414 notice is sent even when nothing changed, followed by the log 3509.
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1414, 3509})) << c.body;
        EXPECT_EQ(static_cast<uint64_t>(word64_at(r.requests[0].payload, 0)), c.changed) << c.body;
        const Bytes &log = r.requests[1].payload;
        // The log is 680 bytes, with the listed-channel mask as a 64-bit word at offset 672.
        ASSERT_EQ(log.size(), 680u);
        EXPECT_TRUE(oplog_is(log, 4, 204, 909, 0));
        EXPECT_EQ(static_cast<uint64_t>(word64_at(log, 672)), c.listed) << c.body;
    }
    // Final state: channels 1 and 63 come from the third case, channels 2 and 3 from the first.
    EXPECT_EQ(read_back(1).tri_alarms, 9);
    EXPECT_EQ(read_back(2).tri_alarms, 5);
    EXPECT_EQ(read_back(3).tri_alarms, 5);
    EXPECT_EQ(read_back(63).tri_alarms, 9);
    // The rest of each record stays.
    EXPECT_EQ(read_back(3).interval, 13);
    // Channel 64 never gets a record.
    EXPECT_EQ(stored_channels(), (std::vector<int32_t>{1, 2, 3, 63}));
}

TEST_F(VideolossBatchTest, PtzPageCopiesTheSourceActionsAndTheSchedule)
{
    PtzActionRecord p;
    memset(&p, 0, sizeof p);
    p.entry[0] = {3, 2, 0, 1, 5, 0, 0};
    p.entry[1] = {3, 0, 0, 2, 0, 6, 0};   // no PTZ channel: keeps its event number
    // The source actions are channel 3 under kind 2, the value videoloss_test.cpp names kPtzKind.
    ASSERT_EQ(write_ptz_params_all(CONFIG_DB_PATH, &p, 2, 3), 0);
    PtzActionRecord other;
    memset(&other, 0, sizeof other);
    other.entry[5] = {4, 9, 0, 3, 0, 0, 7};
    // Channel 4 already has a different entry, which the copy must replace as a whole.
    ASSERT_EQ(write_ptz_params_all(CONFIG_DB_PATH, &other, 2, 4), 0);
    static ScheduleRecord s;
    s = full_schedule("old");
    // Channel 5 is not listed, so its schedule must stay "old".
    ASSERT_EQ(write_videoloss_ptz_schedule(CONFIG_DB_PATH, &s, 5), 0);

    // camId 3 is the source. In the list, 3 is the source itself and still counts, while 99 and -1
    // are out of range and dropped, so the notice names 3 and 4.
    CgiResult r = post("/6165", R"({"camId":3,"cnt":4,"chnid":[3,4,99,-1],"schedule":)" + page_schedule("z") + "}");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{1414});
    EXPECT_EQ(r.requests[0].payload, chn_mask({3, 4}));

    PtzActionRecord got;
    int32_t n = 0;
    ASSERT_EQ(read_ptz_params(CONFIG_DB_PATH, &got, 2, 4, &n), 0);
    // The target's table is the source's with entry 0's chn_id set to 4, and entry 5 of its old
    // table is gone.
    PtzActionRecord expect = p;
    expect.entry[0].chn_id = 4;
    EXPECT_EQ(hex(bytes_of(got)), hex(bytes_of(expect)));
    // The source's own table is unchanged even though 3 is in the list.
    ASSERT_EQ(read_ptz_params(CONFIG_DB_PATH, &got, 2, 3, &n), 0);
    EXPECT_EQ(hex(bytes_of(got)), hex(bytes_of(p)));

    // Both listed channels, the source included, get the posted schedule.
    for (int32_t chn : {3, 4}) {
        ASSERT_EQ(read_videoloss_ptz_schedule(CONFIG_DB_PATH, &s, chn), 0);
        EXPECT_EQ(hex(schedule_bytes(s)), hex(schedule_bytes(stored_page_schedule("z")))) << chn;
    }
    ASSERT_EQ(read_videoloss_ptz_schedule(CONFIG_DB_PATH, &s, 5), 0);
    EXPECT_STREQ(s.day[0].seg[0].start_time, "old0.0");
}

TEST_F(VideolossBatchTest, MalformedBatchRequestsLeaveNoTrace)
{
    const std::string sched = page_schedule("q");
    // Each body lacks one required member (cnt, an array chnid, schedule, enable, interval or
    // triAlarms) or is not a JSON object. Every such request gets an empty answer.
    const std::pair<const char *, std::string> cases[] = {
        {"/6121", R"({"enable":1,"interval":30,"chnid":[1],"schedule":)" + sched + "}"},
        {"/6121", R"({"enable":1,"interval":30,"cnt":1,"chnid":1,"schedule":)" + sched + "}"},
        {"/6121", R"({"enable":1,"interval":30,"cnt":1,"chnid":[1]})"},
        {"/6122", R"({"interval":30,"cnt":1,"chnid":[1],"schedule":)" + sched + "}"},
        {"/6122", R"({"enable":1,"cnt":1,"chnid":[1],"schedule":)" + sched + "}"},
        {"/6123", R"({"cnt":1,"chnid":[1]})"},
        {"/6123", R"({"cnt":1,"triAlarms":1})"},
        {"/6123", R"({"chnid":[1],"triAlarms":1})"},
        {"/6165", R"({"camId":3,"cnt":1,"chnid":[1]})"},
        {"/6165", R"({"camId":3,"chnid":[1],"schedule":)" + sched + "}"},
        {"/6121", "{"},
        {"/6123", ""},
        {"/6165", "[]"},
    };
    // One snapshot serves every case, since none of them may change anything.
    Trace before = trace();
    for (const auto &c : cases) {
        CgiResult r = post(c.first, c.second);
        EXPECT_EQ(r.out, "") << c.first << " " << c.second;
        EXPECT_TRUE(no_trace(before, r)) << c.first << " " << c.second;
    }
    // The PTZ page answers a source that is no channel with the error text.
    for (const char *body : {R"({"camId":-1,"cnt":1,"chnid":[1],"schedule":[]})",
                             R"({"camId":64,"cnt":1,"chnid":[1],"schedule":[]})", R"({"cnt":1,"chnid":[1]})"}) {
        // A missing camId gets the error text even though that body also lacks a schedule, while a
        // valid camId without a schedule above got an empty answer, so the source is checked
        // first.
        CgiResult r = post("/6165", body);
        EXPECT_EQ(r.out, kTextError) << body;
        EXPECT_TRUE(no_trace(before, r)) << body;
    }
}

TEST_F(VideolossBatchTest, BrokenStoreAnswersTheErrorAndTellsNobody)
{
    const std::string sched = page_schedule("q");
    const std::pair<const char *, std::string> cases[] = {
        {"/6121", R"({"enable":1,"interval":30,"cnt":1,"chnid":[1],"schedule":)" + sched + "}"},
        {"/6122", R"({"enable":1,"interval":30,"cnt":1,"chnid":[1],"schedule":)" + sched + "}"},
        {"/6123", R"({"cnt":1,"chnid":[1],"triAlarms":1})"},
        {"/6165", R"({"camId":3,"cnt":1,"chnid":[4],"schedule":)" + sched + "}"},
    };
    // From here on every store call fails for the rest of the test.
    break_store();
    for (const auto &c : cases) {
        CgiResult r = post(c.first, c.second);
        EXPECT_EQ(r.out, kTextError) << c.first;
        // No notice goes out when the store cannot be written.
        EXPECT_TRUE(r.requests.empty()) << c.first;
    }
}

} // namespace
