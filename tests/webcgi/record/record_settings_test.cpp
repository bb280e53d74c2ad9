// "/6044" recording settings of a channel and "/6045" set for a list of
// channels, with the cameras' record stream and ANR flag.
#include "record_fixture.h"

using namespace nvrtest;
using namespace recordtest;

namespace {

class RecordSettingsTest : public RecordTest {};

// Builds the daemon's ANR reply: count, flag and up to 64 per-channel results; any slot not set
// stays 0.
Bytes anr_reply(int32_t count, int32_t flag, std::vector<int32_t> results)
{
    AnrReply r;
    memset(&r, 0, sizeof r);
    r.count = count;
    r.flag = flag;
    for (size_t i = 0; i < results.size() && i < 64; i++)
        r.results[i] = results[i];
    return bytes_of(r);
}

// Builds the ANR request expected from the page: channel ids in order, their count, and the wanted
// ANR value.
Bytes anr_list(std::vector<int32_t> ids, int32_t anr)
{
    AnrChannelList l;
    memset(&l, 0, sizeof l);
    for (int32_t id : ids)
        l.ids[l.count++] = id;
    l.anr = anr;
    return bytes_of(l);
}

// A full settings body with fixed record values; chnid is raw JSON text and cnt is always 8.
std::string settings(const std::string &chnid, int cam_anr, int stream)
{
    return "{\"prevRecordOn\": 1, \"prevRecordDuration\": 5, \"postRecordOn\": 1, \"postRecordDuration\": 30, "
           "\"audioEnable\": 1, \"recordStreamType\": " + std::to_string(stream) +
           ", \"recordExpDate\": 90, \"camAnr\": " + std::to_string(cam_anr) +
           ", \"cnt\": 8, \"chnid\": " + chnid + "}";
}

// An ASSERT in a void helper only returns from the helper, so the test goes on after a failed
// write.
void store(const CameraRecord &c)
{
    ASSERT_EQ(write_camera(CONFIG_DB_PATH, &c), 0);
}

TEST_F(RecordSettingsTest, ReadCombinesTheRecordAndTheCamera)
{
    RecordRecord r = record_with_reserved(6, 1);
    r.prev_record_on = 1;
    r.prev_record_duration = 10;
    r.post_record_on = 0;
    r.post_record_duration = 60;
    r.audio_enable = 1;
    r.record_exp_date = 30;
    write_record(CONFIG_DB_PATH, &r);
    // Camera 6 has enable 1, PoE channel 2, model 0, ANR 1 and stream 2; these become camEnable,
    // poeChannel, camProtocol, cameraAnr and recordStreamType in the answer.
    store(camera(6, 1, 2, 0, 1, 2));
    EXPECT_EQ(get("/6044", "6").out,
              json_answer("{ \"id\": 6, \"prevRecordOn\": 1, \"prevRecordDuration\": 10, \"postRecordOn\": 0, "
                          "\"postRecordDuration\": 60, \"audioEnable\": 1, \"recordStreamType\": 2, "
                          "\"recordExpDate\": 30, \"cameraAnr\": 1, \"camEnable\": 1, \"camProtocol\": 0, "
                          "\"poeChannel\": 2 }"));
    // Channel 64 and -1 are out of range, and "x" and "" are not numbers.
    expect_refused_queries("/6044", {"64", "-1", "x", ""});
}

TEST_F(RecordSettingsTest, SetStoresAnnouncesAndAsksForTheAnrChange)
{
    RecordRecord one = record_with_reserved(1, 2);
    write_record(CONFIG_DB_PATH, &one);
    store(camera(1, 1, 0, 0, 0, 0));   // ONVIF camera: ANR switched on
    store(camera(2, 1, 1, 0, 0, 0));   // on a PoE port: left alone
    store(camera(3, 1, 0, 1, 0, 1));   // plain RTSP: left alone, stream already 1
    store(camera(4, 0, 0, 0, 0, 0));   // disabled: left alone
    store(camera(5, 1, 0, 2, 1, 0));   // ANR already on
    store(camera(9, 1, 0, 0, 0, 0));   // not listed
    daemon.reply(2285, anr_reply(1, 0, {0}));

    // The chnid list holds channel 99, which is out of range, and channel 1 twice; cnt 8 covers
    // all seven items.
    CgiResult r = post("/6045", settings("[1, 2, 3, 4, 5, 99, 1]", 1, 1));
    EXPECT_EQ(r.out, json_answer("{ \"resp\": 0 }"));
    // The store announcement comes first, then the log entry, then the ANR request.
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1310, 3485, 2285}));
    // The announced list is 1 to 5: 99 is dropped and the second 1 is not repeated.
    EXPECT_EQ(r.requests[0].payload, channel_list({1, 2, 3, 4, 5}));
    EXPECT_TRUE(oplog_is(r.requests[1], 4, 204, 906, 0));
    // Only camera 1 is asked to turn ANR on; the comments on the cameras say why the others are
    // not.
    EXPECT_EQ(r.requests[2].payload, anr_list({1}, 1));

    RecordRecord want = one;
    want.prev_record_on = 1;
    want.prev_record_duration = 5;
    want.post_record_on = 1;
    want.post_record_duration = 30;
    want.audio_enable = 1;
    want.record_exp_date = 90;
    // The posted values replace the record's settings, but its mode and reserved bytes stay as
    // stored.
    EXPECT_EQ(bytes_of(stored_record(1)), bytes_of(want));   // mode and daemon bytes kept
    for (int32_t c : {2, 3, 4, 5})
        EXPECT_EQ(stored_record(c).record_exp_date, 90) << c;
    // Channel 9 was not listed, so its record is left unset.
    EXPECT_EQ(stored_record(9).record_exp_date, 0);

    struct Cam {
        int32_t chn, anr, stream;
    } cams[] = {{1, 1, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}, {5, 1, 1}, {9, 0, 0}};
    for (const Cam &c : cams) {
        CameraRecord after = stored_camera(c.chn);
        EXPECT_EQ(after.anr, c.anr) << c.chn;
        EXPECT_EQ(after.record_stream, c.stream) << c.chn;
        EXPECT_STREQ(after.ip_addr, "192.168.1.10") << c.chn;   // the rest of the camera is kept
    }
}

TEST_F(RecordSettingsTest, SwitchingAnrOffListsEveryCameraThatHasIt)
{
    // Turning ANR off ignores PoE and disabled state; only cameras that have ANR on are listed.
    store(camera(2, 1, 1, 0, 1, 0));   // PoE
    store(camera(3, 0, 0, 1, 1, 0));   // disabled RTSP
    store(camera(4, 1, 0, 0, 0, 0));   // already off
    daemon.reply(2285, anr_reply(2, 0, {0, 0}));
    CgiResult r = post("/6045", settings("[3, 2, 4]", 0, 0));
    EXPECT_EQ(r.out, json_answer("{ \"resp\": 0 }"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1310, 3485, 2285}));
    // Cameras 3 and 2 are listed in the order posted, and camera 4 is left out because its ANR is
    // already off.
    EXPECT_EQ(r.requests[2].payload, anr_list({3, 2}, 0));
    EXPECT_EQ(stored_camera(2).anr, 0);
    EXPECT_EQ(stored_camera(3).anr, 0);
}

TEST_F(RecordSettingsTest, AnrReplyAnswers)
{
    struct Case {
        const char *what;
        Bytes reply;
        std::string out;
    } cases[] = {
        {"all done", anr_reply(2, 1, {0, 0}), "{ \"resp\": 0 }"},
        {"two channels, one failed", anr_reply(2, 1, {0, 5}), "{ \"resp\": -1 }"},
        // The failure is the page's only when flagged and for two channels or more.
        {"the only channel failed", anr_reply(1, 1, {3}), "{ \"resp\": 0 }"},
        {"the only channel failed, flag clear", anr_reply(1, 0, {3}), "{ \"resp\": 0 }"},
        {"two channels failed, flag clear", anr_reply(2, 0, {3, 3}), "{ \"resp\": 0 }"},
        {"both failed, other flag", anr_reply(2, -1, {3, 3}), "{ \"resp\": -1 }"},
        {"a failure past the count", anr_reply(1, 1, {0, 7}), "{ \"resp\": 0 }"},
        {"count past the results", anr_reply(1000, 1, std::vector<int32_t>(64, 0)), "{ \"resp\": 0 }"},
        {"count past the results, last failed", [] {
             std::vector<int32_t> v(64, 0);
             v[63] = 1;
             return anr_reply(1000, 1, v);
         }(), "{ \"resp\": -1 }"},
        {"negative count", anr_reply(-4, 1, {1}), "{ \"resp\": 0 }"},
        {"short reply", Bytes(519, '\1'), "{status:\"CGI ERROR\"}"},
        {"empty reply", Bytes(), "{status:\"CGI ERROR\"}"},
    };
    // Camera 1 has ANR off, so each post below asks the daemon to turn it on and reads the reply.
    store(camera(1, 1, 0, 0, 0, 0));
    for (const Case &c : cases) {
        daemon.reply(2285, c.reply);
        CgiResult r = post("/6045", settings("[1]", 1, 0));
        EXPECT_EQ(r.out, json_answer(c.out)) << c.what;
        EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{1310, 3485, 2285})) << c.what;
    }
}

TEST_F(RecordSettingsTest, NoReplyAnswersTheJsonError)
{
    // No reply is set up here, so the request gets no answer even though all three requests were
    // sent.
    CgiResult r = post("/6045", settings("[1]", 1, 0));
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{1310, 3485, 2285}));
}

TEST_F(RecordSettingsTest, RefusedSetsDoNothing)
{
    RecordRecord one = record_with_reserved(1, 1);
    write_record(CONFIG_DB_PATH, &one);
    store(camera(1, 1, 0, 0, 0, 0));
    const Trace before = trace();
    const std::string ok = settings("[1]", 1, 1);
    // Gives the valid body with one member removed.
    auto without = [&](const std::string &member) {
        json_object *o = json_tokener_parse(ok.c_str());
        json_object_object_del(o, member.c_str());
        std::string s = json_object_to_json_string(o);
        json_object_put(o);
        return s;
    };
    // Gives the valid body with one member replaced by the parsed value; json-c's add replaces a
    // key that already exists.
    auto with = [&](const std::string &member, const std::string &value) {
        json_object *o = json_tokener_parse(ok.c_str());
        json_object_object_add(o, member.c_str(), json_tokener_parse(value.c_str()));
        std::string s = json_object_to_json_string(o);
        json_object_put(o);
        return s;
    };
    // Removing any of cnt, chnid, camAnr or postRecordDuration, or putting a flag or stream
    // outside its range, refuses the set, as do bodies that are not JSON objects.
    for (const std::string &body : std::vector<std::string>{
             without("cnt"), without("chnid"), without("camAnr"), without("postRecordDuration"),
             with("prevRecordOn", "2"), with("prevRecordDuration", "-1"), with("postRecordOn", "-1"),
             with("audioEnable", "2"), with("recordStreamType", "3"), with("recordStreamType", "-1"),
             "[1]", "not json", ""}) {
        CgiResult r = post("/6045", body);
        EXPECT_EQ(r.out, "") << body;
        EXPECT_TRUE(left_no_trace(root, before, r)) << body;
    }
}

TEST_F(RecordSettingsTest, AStoreThatFailsIsNeverAnsweredAsSuccess)
{
    break_store();
    // A reply is ready, but the broken store stops the set before any request, so the reply is
    // never used.
    daemon.reply(2285, anr_reply(1, 0, {0}));
    CgiResult r = post("/6045", settings("[1]", 1, 1));
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_TRUE(r.requests.empty());
    EXPECT_EQ(get("/6044", "1").out, kJsonError);
}

} // namespace
