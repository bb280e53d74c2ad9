// PTZ tours: the stored table (stops side by side), the fisheye record
// (ids, times and speeds in three lists), clearing, running, stopping, and
// pattern commands.
#include "ptz_fixture.h"

using namespace nvrtest;
using namespace ptztest;

namespace {

// A stored table whose every entry tells where it is.
PtzTourTable numbered_table()
{
    // Each entry's values encode its place: tour n, stop i holds preset 1000 * (n + 1) + i, time
    // 2000 + i and speed 3000 + i.
    PtzTourTable t;
    for (int32_t n = 0; n < PTZ_TOURS; n++)
        for (int32_t i = 0; i < PTZ_TOUR_ENTRIES; i++)
            t.tour[n][i] = {1000 * (n + 1) + i, 2000 + i, 3000 + i};
    return t;
}

PtzTourTable stored_table(int32_t chn) { return nvrtest::read_stored(read_ptz_tour, chn); }

// The JSON gives speed before time; the record sent orders each stop as preset, time, speed.
const std::string kTwoStops = R"([{"preset":11,"speed":4,"time":20},{"preset":12,"speed":5,"time":21}])";

TEST_F(PtzTest, TourSetReplacesTheGivenStopsAndSendsThemSideBySide)
{
    static PtzTourTable before = numbered_table();
    struct Case {
        std::string body;
        int32_t rows;   // stops taken
    } cases[] = {
        {R"({"chn":5,"tourid":3,"rowsize":2,"path":)" + kTwoStops + "}", 2},
        // Fewer stops than counted: those sent, the rest keep theirs.
        {R"({"chn":5,"tourid":3,"rowsize":5,"path":)" + kTwoStops + "}", 2},
        {R"({"chn":5,"tourid":3,"rowsize":1,"path":)" + kTwoStops + "}", 1},
        {R"({"chn":5,"tourid":3,"rowsize":0,"path":)" + kTwoStops + "}", 0},
    };
    for (const Case &c : cases) {
        // The table is written again before each case, so every case starts from the same stored
        // values.
        ASSERT_EQ(write_ptz_tour(CONFIG_DB_PATH, &before, 5), 0);
        CgiResult r = post("/6055", c.body);
        EXPECT_EQ(r.out, kOk) << c.body;
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1264, 3485})) << c.body;
        // The 588-byte record is a 12-byte head (channel, tour id, stop count) followed by 48
        // stops of 12 bytes each.
        Buf set(588);
        set.i32(0, 5).i32(4, 3).i32(8, c.rows);
        if (c.rows > 0)
            set.i32(12, 11).i32(16, 20).i32(20, 4);
        if (c.rows > 1)
            set.i32(24, 12).i32(28, 21).i32(32, 5);
        EXPECT_EQ(hex(r.requests[0].payload), hex(set.b)) << c.body;
        // The log's channel field is the channel plus one, so channel 5 is logged as 6.
        expect_ptz_log(r.requests[1], 904, 6);

        static PtzTourTable expect;
        expect = before;
        // Tour ids start at 1, so tour 3 is row 2; only the stops actually sent replace stored
        // entries.
        if (c.rows > 0)
            expect.tour[2][0] = {11, 20, 4};
        if (c.rows > 1)
            expect.tour[2][1] = {12, 21, 5};
        static PtzTourTable after;
        after = stored_table(5);
        EXPECT_EQ(hex(bytes_of(after)), hex(bytes_of(expect))) << c.body;
    }
}

TEST_F(PtzTest, TourSetOfAFullTourAndOfTheLastTour)
{
    // Fifty stops are posted with rowsize 48, so only the first 48 are sent and stored.
    std::string path = "[";
    Buf set(588);
    // Tour 8 is the last id allowed, and 48 stops fill the record to its end: the last stop sits
    // at 12 + 12 * 47 = 576.
    set.i32(0, 63).i32(4, 8).i32(8, 48);
    for (int i = 0; i < 50; i++) {
        path += (i ? "," : "") + std::string(R"({"preset":)") + std::to_string(i + 1) + R"(,"time":)" +
                std::to_string(i + 2) + R"(,"speed":)" + std::to_string(i + 3) + "}";
        if (i < 48)
            set.i32(12 + 12 * i, i + 1).i32(16 + 12 * i, i + 2).i32(20 + 12 * i, i + 3);
    }
    path += "]";
    CgiResult r = post("/6055", R"({"chn":63,"tourid":8,"rowsize":48,"path":)" + path + "}");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1264, 3485}));
    EXPECT_EQ(hex(r.requests[0].payload), hex(set.b));
    PtzTourTable t = stored_table(63);
    // Stop 47 comes from i = 47, so its preset is 48 and its speed is 50.
    EXPECT_EQ(t.tour[7][47].preset, 48);
    EXPECT_EQ(t.tour[7][47].speed, 50);
    // The neighbouring tour was never written and stays zero.
    EXPECT_EQ(t.tour[6][47].preset, 0);
}

// Requests that name no tour entry: nothing is stored, sent or answered.
TEST_F(PtzTest, TourSetAndFisheyeTourRefuseWhatNamesNoEntry)
{
    static PtzTourTable before = numbered_table();
    ASSERT_EQ(write_ptz_tour(CONFIG_DB_PATH, &before, 5), 0);
    // Tour ids run from 1 to 8 and rowsize from 0 to 48; path must be an array made only of
    // objects, and a channel must be given and lie between 0 and 63.
    const std::vector<std::string> cases = {
        R"({"chn":5,"tourid":0,"rowsize":2,"path":)" + kTwoStops + "}",
        R"({"chn":5,"tourid":9,"rowsize":2,"path":)" + kTwoStops + "}",
        R"({"chn":5,"tourid":-1,"rowsize":2,"path":)" + kTwoStops + "}",
        R"({"chn":5,"rowsize":2,"path":)" + kTwoStops + "}",
        R"({"chn":5,"tourid":3,"rowsize":49,"path":)" + kTwoStops + "}",
        R"({"chn":5,"tourid":3,"rowsize":-1,"path":)" + kTwoStops + "}",
        R"({"chn":5,"tourid":3,"path":)" + kTwoStops + "}",
        R"({"chn":5,"tourid":3,"rowsize":2})",
        R"({"chn":5,"tourid":3,"rowsize":2,"path":{"preset":1}})",
        R"({"chn":5,"tourid":3,"rowsize":2,"path":"11,12"})",
        R"({"chn":5,"tourid":3,"rowsize":2,"path":[{"preset":1},7]})",
        R"({"chn":5,"tourid":3,"rowsize":2,"path":[null,{"preset":1}]})",
        R"({"chn":64,"tourid":3,"rowsize":2,"path":)" + kTwoStops + "}",
        R"({"chn":-1,"tourid":3,"rowsize":2,"path":)" + kTwoStops + "}",
        R"({"tourid":3,"rowsize":2,"path":)" + kTwoStops + "}",
        "{\"chn\":5,",
        "",
    };
    // The tour set and the fisheye tour refuse the same bodies.
    for (const char *path : {"/6055", "/6056"})
        expect_refused(path, cases);
    static PtzTourTable after;
    after = stored_table(5);
    EXPECT_EQ(hex(bytes_of(after)), hex(bytes_of(before)));
}

TEST_F(PtzTest, TourSetOnAStoreThatFailsIsNotReportedAsDone)
{
    break_store();
    for (const std::string &body : {R"({"chn":5,"tourid":3,"rowsize":2,"path":)" + kTwoStops + "}",
                                   std::string(R"({"chn":5,"tourid":3})")}) {
        // Chooses the route by the body: the one with a path goes to the tour set and the other to
        // the tour clear.
        const char *path = body.find("path") != std::string::npos ? "/6055" : "/6057";
        Trace before = trace();
        CgiResult r = post(path, body);
        EXPECT_EQ(r.out, kTextError) << path;
        // On a failed store, neither the camera command nor the log is sent.
        EXPECT_TRUE(no_trace(before, r)) << path;
    }
}

TEST_F(PtzTest, FisheyeTourIsSentInTheCamerasLayoutAndNotStored)
{
    static PtzTourTable before = numbered_table();
    ASSERT_EQ(write_ptz_tour(CONFIG_DB_PATH, &before, 1), 0);
    struct Case {
        std::string body;
        int32_t tour;
        int32_t stream;
        int32_t rows;
    } cases[] = {
        {R"({"chn":1,"tourid":2,"streamId":3,"rowsize":2,"path":)" + kTwoStops + "}", 2, 3, 2},
        {R"({"chn":1,"tourid":8,"rowsize":4,"path":)" + kTwoStops + "}", 8, 0, 2},
        {R"({"chn":1,"tourid":1,"streamId":1,"rowsize":1,"path":[{"preset":11,"speed":4}]})", 1, 1, 1},
    };
    for (const Case &c : cases) {
        CgiResult r = post("/6056", c.body);
        EXPECT_EQ(r.out, kOk) << c.body;
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1269, 3485})) << c.body;
        // The 4620-byte record is a 12-byte head followed by eight tours of 576 bytes, each tour
        // laid out as in the information reply.
        Buf fish(4620);
        // The tour is sent counted from zero, and a missing streamId is sent as 0.
        fish.i32(0, 1).i32(4, c.stream).i32(8, c.tour - 1);
        // For example, tour 2 starts at 12 + 576 = 588.
        size_t base = 12 + 576 * static_cast<size_t>(c.tour - 1);
        fish.i32(base, 11).i32(base + 384, 4);
        // A stop without a time is sent with time 0.
        if (c.body.find("\"time\"") != std::string::npos)
            fish.i32(base + 192, 20);
        if (c.rows > 1)
            fish.i32(base + 4, 12).i32(base + 192 + 4, 21).i32(base + 384 + 4, 5);
        EXPECT_EQ(hex(r.requests[0].payload), hex(fish.b)) << c.body;
        expect_ptz_log(r.requests[1], 904, 2);
    }
    static PtzTourTable after;
    after = stored_table(1);
    // The fisheye tour is only sent; the stored table stays as it was.
    EXPECT_EQ(hex(bytes_of(after)), hex(bytes_of(before)));
}

TEST_F(PtzTest, TourClearDropsThePresetsAndKeepsTimesAndSpeeds)
{
    static PtzTourTable before = numbered_table();
    ASSERT_EQ(write_ptz_tour(CONFIG_DB_PATH, &before, 4), 0);
    CgiResult r = post("/6057", R"({"chn":4,"tourid":3,"fisheyeType":1,"streamId":2})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1257, 3485}));
    // The 32-byte record holds the channel and tour id, the fisheye type at offset 24 and the
    // stream at offset 28.
    EXPECT_EQ(hex(r.requests[0].payload), hex(Buf(32).i32(0, 4).i32(4, 3).i32(24, 1).i32(28, 2).b));
    expect_ptz_log(r.requests[1], 904, 5);
    static PtzTourTable expect;
    expect = before;
    // Only the presets of tour 3 are zeroed; times and speeds stay in the store.
    for (PtzTourEntry &e : expect.tour[2])
        e.preset = 0;
    static PtzTourTable after;
    after = stored_table(4);
    EXPECT_EQ(hex(bytes_of(after)), hex(bytes_of(expect)));

    // After the refused bodies the table still matches the cleared one.
    expect_refused("/6057",
                   {R"({"chn":4,"tourid":0})", R"({"chn":4,"tourid":9})", R"({"chn":4})", R"({"chn":64,"tourid":3})", "{"});
    after = stored_table(4);
    EXPECT_EQ(hex(bytes_of(after)), hex(bytes_of(expect)));
}

TEST_F(PtzTest, TourRunAndStop)
{
    struct Case {
        const char *path;
        std::string body;
        int32_t code;
        Bytes record;
    } cases[] = {
        {"/5002", R"({"chn":2,"tourid":4,"fisheyeType":1,"streamId":3})", 1260,
         Buf(32).i32(0, 2).i32(4, 4).i32(24, 1).i32(28, 3).b},
        {"/5003", R"({"chn":2,"tourid":4})", 1261, Buf(32).i32(0, 2).i32(4, 4).b},
        {"/5003", R"({"chn":63})", 1261, Buf(32).i32(0, 63).b},
    };
    for (const Case &c : cases) {
        CgiResult r = post(c.path, c.body);
        EXPECT_EQ(r.out, kOk) << c.body;
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{c.code, 3485})) << c.body;
        EXPECT_EQ(hex(r.requests[0].payload), hex(c.record)) << c.body;
        // Run and stop log param 900, where the other PTZ routes log 904; the channel field is the
        // record's first word plus one.
        expect_ptz_log(r.requests[1], 900, word_at(c.record, 0) + 1);
    }
    // Refusals here give an empty output and send nothing.
    for (const char *path : {"/5002", "/5003"}) {
        for (const char *body : {R"({"chn":64,"tourid":1})", R"({"tourid":1})", ""}) {
            Trace before = trace();
            CgiResult r = post(path, body);
            EXPECT_EQ(r.out, "") << path << " " << body;
            EXPECT_TRUE(no_trace(before, r)) << path << " " << body;
        }
    }
}

TEST_F(PtzTest, PatternActionsBecomeCameraActionCodes)
{
    struct Case {
        std::string action;
        int32_t code;
    } cases[] = {{"0", 26}, {"1", 21}, {"2", 25}, {"3", 27}, {"4", 40}, {"5", 0}, {"7", 0}, {"-1", 0}};
    for (const Case &c : cases) {
        CgiResult r = post("/5004", R"({"action":)" + c.action + R"(,"chn":6,"tourid":2})");
        EXPECT_EQ(r.out, kOk) << c.action;
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1254, 3485})) << c.action;
        // The 72-byte record holds channel, action code and tour id in its first three words.
        EXPECT_EQ(hex(r.requests[0].payload), hex(Buf(72).i32(0, 6).i32(4, c.code).i32(8, 2).b)) << c.action;
        expect_ptz_log(r.requests[1], 904, 7);
    }
    for (const char *body : {R"({"action":1,"chn":64,"tourid":1})", R"({"action":1})", "x"}) {
        Trace before = trace();
        CgiResult r = post("/5004", body);
        EXPECT_EQ(r.out, "") << body;
        EXPECT_TRUE(no_trace(before, r)) << body;
    }
}

} // namespace
