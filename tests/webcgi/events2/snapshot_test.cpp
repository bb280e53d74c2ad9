// Scheduled snapshot pages: schedules and parameters of channel lists, and
// starting and stopping snapshotting.
#include "events2_fixture.h"

namespace events2test {
namespace {

// Reads the stored snapshot schedule of one channel.
SnapshotScheduleRecord stored_schedule(int32_t chn) { return nvrtest::read_stored(read_snapshot_schedule, chn); }

TEST_F(EventsTest, SnapshotScheduleGoesToTheListedChannels)
{
    // Channel 2 twice, 70 skipped, the count beyond the array's end ignored.
    CgiResult r = post("/6175", R"({"schedule":)" + page_schedule(3) + R"(,"cnt":9,"chnid":[2,2,70,"x",5]})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].code, 1312);
    // channel_list puts the ids from offset 0 and the count 3 at offset 256: channel 2 twice, then
    // 5.
    EXPECT_EQ(r.requests[0].payload, channel_list({2, 2, 5}));
    for (int32_t chn : {2, 5}) {
        SnapshotScheduleRecord s = stored_schedule(chn);
        EXPECT_STREQ(s.schedule.day[0].seg[0].start_time, "01:00");
        EXPECT_EQ(s.schedule.day[0].seg[0].action_type, 3);
    }
    // Channel 3 was not listed, so its schedule stays empty.
    EXPECT_STREQ(stored_schedule(3).schedule.day[0].seg[0].start_time, "");

    r = get("/6174", "2");
    EXPECT_NE(r.body.find(R"({ "startTime": "01:00", "endTime": "02:00", "actionType": 3 })"), std::string::npos)
        << r.body;
}

TEST_F(EventsTest, SnapshotScheduleRefusals)
{
    // Every case answers kTextError and leaves no trace. The GET cases carry the channel as the
    // query: empty, 64 or -1.
    struct Case {
        const char *path;
        bool post;
        const char *req;
    } cases[] = {
        {"/6175", true, ""},
        {"/6175", true, "not json"},
        {"/6175", true, R"({"cnt":1,"chnid":[1]})"},          // no schedule: nothing to copy
        {"/6175", true, R"({"schedule":5,"cnt":1,"chnid":[1]})"},
        {"/6174", false, ""},
        {"/6174", false, "64"},
        {"/6176", false, ""},
        {"/6176", false, "-1"},
        {"/6177", true, "[1]"},
        {"/6178", true, ""},
    };
    for (const Case &c : cases) {
        auto before = trace();
        CgiResult r = c.post ? post(c.path, c.req) : get(c.path, c.req);
        EXPECT_EQ(r.out, kTextError) << c.path << " " << c.req;
        EXPECT_TRUE(no_trace(before, r)) << c.path << " " << c.req;
    }
}

TEST_F(EventsTest, SnapshotParamsAreCopiedToTheListedChannels)
{
    // cnt 2 takes only the first two ids, 63 and 0. Channel 7 is left out even though it is in
    // range.
    CgiResult r = post("/6177", R"({"resolution":2,"quality":3,"interval":4,"interval_unit":1,)"
                                R"("expiration_date":30,"cnt":2,"chnid":[63,0,7]})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].code, 1311);
    EXPECT_EQ(r.requests[0].payload, channel_list({63, 0}));
    // The 36-byte record holds quality 3 at 8, interval 4 at 12, unit 1 at 16, expiration 30 at 28
    // and resolution 2 at 32; the other bytes stay zero.
    Bytes want = Buf(36).i32(8, 3).i32(12, 4).i32(16, 1).i32(28, 30).i32(32, 2).b;
    for (int32_t chn : {63, 0}) {
        SnapshotRecord rec;
        ASSERT_EQ(read_snapshot(CONFIG_DB_PATH, &rec, chn), 0);
        EXPECT_EQ(nvrtest::bytes_of(rec), want);
    }
    SnapshotRecord other;
    ASSERT_EQ(read_snapshot(CONFIG_DB_PATH, &other, 7), 0);
    EXPECT_EQ(other.quality, 0);

    r = get("/6176", "63");
    EXPECT_EQ(r.out, nvrtest::json_answer(R"({ "resolution": 2, "quality": 3, "interval": 4, "interval_unit": 1, )"
                                          R"("expiration_date": 30 })"));

    // An empty list stores nothing and still tells the daemon (count 0).
    r = post("/6177", R"({"quality":9,"cnt":0,"chnid":[]})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].payload, channel_list({}));
}

TEST_F(EventsTest, SnapshotStartAndStop)
{
    // Each payload is an int, 1 to start and 0 to stop, followed by one byte per channel from
    // offset 4. The start payload marks channels 1 and 63, and the stop payload marks channel 0.
    Bytes start = Buf(260).i32(0, 1).u8(4 + 1, 1).u8(4 + 63, 1).b;
    Bytes stop = Buf(260).i32(0, 0).u8(4 + 0, 1).b;
    struct Case {
        const char *body;
        std::vector<Bytes> payloads;
    } cases[] = {
        {R"({"snapshotCnt":2,"snapshotChnId":[1,63],"stopCnt":1,"stopChnId":[0,5]})", {start, stop}},
        {R"({"snapshotCnt":3,"snapshotChnId":[1,64,63],"stopCnt":0,"stopChnId":[0]})", {start}},
        {R"({"snapshotCnt":0,"snapshotChnId":[1],"stopCnt":1,"stopChnId":[0]})", {stop}},
        {R"({"snapshotCnt":0,"stopCnt":0})", {}},
    };
    for (const Case &c : cases) {
        CgiResult r = post("/6178", c.body);
        EXPECT_EQ(r.out, kOk) << c.body;
        ASSERT_EQ(r.requests.size(), c.payloads.size()) << c.body;
        for (size_t i = 0; i < c.payloads.size(); i++) {
            EXPECT_EQ(r.requests[i].code, 1313);
            EXPECT_EQ(r.requests[i].payload, c.payloads[i]) << c.body;
        }
    }
}

TEST_F(EventsTest, SnapshotSetsDoNotTellTheDaemonWhenTheStoreFails)
{
    // With the store broken, both set pages answer kTextError and send no request.
    break_store();
    for (auto [path, body] : {std::pair{"/6175", R"({"schedule":[[]],"cnt":1,"chnid":[1]})"},
                              std::pair{"/6177", R"({"quality":1,"cnt":1,"chnid":[1]})"}}) {
        CgiResult r = post(path, body);
        EXPECT_EQ(r.out, kTextError) << path;
        EXPECT_TRUE(r.requests.empty()) << path;
    }
}

} // namespace
} // namespace events2test
