// Camera I/O alarm and audio alarm pages.
#include "events2_fixture.h"

namespace events2test {
namespace {

// Both bodies use camera 4, triActions 6 and triChannels "0110", so the record expected back from
// the store is the same for the I/O page and the audio page.
const char *kIoBody = R"({"camId":4,"enable":1,"type":2,"triActions":6,"triChannels":"0110"})";
const char *kAudioBody = R"({"camId":4,"enable":1,"type":2,"volume":50,"duration":3,"onEvent":1,"offEvent":0,)"
                         R"("ongoingEvent":1,"triActions":6,"triChannels":"0110"})";

TEST_F(EventsTest, CameraAlarmsStoreTellTheCameraAndLog)
{
    // Each case pairs a page with the request code it must send first, the exact camera payload,
    // the parameter checked in the second request, and the reader for the table the page stores
    // into; both readers fill a CameraIoRecord.
    struct Case {
        const char *path;
        const char *body;
        int32_t cam_code;
        // The audio payload is 32 bytes: camId, enable, type, volume, duration, onEvent, offEvent
        // and ongoingEvent as consecutive ints. The I/O payload holds only the first three.
        Bytes cam;
        int32_t log_param;
        int32_t (*read)(const char *, CameraIoRecord *, int32_t);
    } cases[] = {
        {"/6091", kIoBody, 3214, Buf(12).i32(0, 4).i32(4, 1).i32(8, 2).b, 923, read_cameraio},
        {"/6093", kAudioBody, 3216,
         Buf(32).i32(0, 4).i32(4, 1).i32(8, 2).i32(12, 50).i32(16, 3).i32(20, 1).i32(24, 0).i32(28, 1).b, 924,
         read_volumedetect},
    };
    for (const Case &c : cases) {
        CgiResult r = post(c.path, c.body);
        EXPECT_EQ(r.out, kOk) << c.path;
        // ASSERT stops this case before requests[0] and requests[1] are indexed if the page did
        // not send exactly these two requests in this order.
        ASSERT_EQ(nvrtest::codes_of(r.requests), (std::vector<int32_t>{c.cam_code, 3485})) << c.path;
        EXPECT_EQ(r.requests[0].payload, c.cam) << c.path;
        EXPECT_TRUE(nvrtest::oplog_is(r.requests[1], 4, 204, c.log_param, 5)) << c.path;
        CameraIoRecord rec;
        ASSERT_EQ(c.read(CONFIG_DB_PATH, &rec, 4), 0);
        // The stored record is 84 bytes: camId 4, enable 1, the value 6 at offsets 8 and 12, and
        // the triChannels text at 16. The body's type 2 is not among the expected bytes.
        EXPECT_EQ(nvrtest::bytes_of(rec), Buf(84).i32(0, 4).i32(4, 1).i32(8, 0x6).i32(12, 6).text(16, "0110").b)
            << c.path;
    }
}

// Each body breaks one rule: enable 2, camId 64, type -1, no triActions, not JSON, volume -1, and
// an audio body without ongoingEvent.
TEST_F(EventsTest, CameraAlarmRefusals)
{
    struct Case {
        const char *path;
        std::string body;
    } cases[] = {
        {"/6091", R"({"camId":4,"enable":2,"type":2,"triActions":6,"triChannels":"0110"})"},
        {"/6091", R"({"camId":64,"enable":1,"type":2,"triActions":6,"triChannels":"0110"})"},
        {"/6091", R"({"camId":4,"enable":1,"type":-1,"triActions":6,"triChannels":"0110"})"},
        {"/6091", R"({"camId":4,"enable":1,"type":2,"triChannels":"0110"})"},
        {"/6091", "nope"},
        {"/6093", R"({"camId":4,"enable":1,"type":2,"volume":-1,"duration":3,"onEvent":1,"offEvent":0,)"
                  R"("ongoingEvent":1,"triActions":6,"triChannels":"0110"})"},
        {"/6093", R"({"camId":4,"enable":1,"type":2,"volume":1,"duration":3,"onEvent":1,"offEvent":0,)"
                  R"("triActions":6,"triChannels":"0110"})"},
    };
    for (const Case &c : cases) {
        // The trace is taken before each post so that no_trace can show that the refused request
        // changed nothing.
        auto before = trace();
        CgiResult r = post(c.path, c.body);
        EXPECT_EQ(r.out, "") << c.body;
        EXPECT_TRUE(no_trace(before, r)) << c.body;
    }
    // After break_store, valid bodies answer kTextError and send no request, so the camera is only
    // told after the store succeeds.
    break_store();
    for (auto [path, body] : {std::pair{"/6091", kIoBody}, std::pair{"/6093", kAudioBody}}) {
        CgiResult r = post(path, body);
        EXPECT_EQ(r.out, kTextError) << path;
        EXPECT_TRUE(r.requests.empty()) << path;
    }
}

TEST_F(EventsTest, CameraAlarmReadsAnswerTheCameraReply)
{
    // The 92-byte reply has its fields from offset 4: camId 7, enable 1, type 2, triActions 3, and
    // triChannels "01" at 24.
    daemon.reply(3213, Buf(92).i32(4, 7).i32(8, 1).i32(12, 2).i32(16, 3).text(24, "01").b);
    CgiResult r = get("/6090", "7");
    EXPECT_EQ(r.out, nvrtest::json_answer(
                         R"({ "camId": 7, "enable": 1, "type": 2, "triActions": 3, "triChannels": "01" })"));
    ASSERT_EQ(r.requests.size(), 1u);
    // The read request carries nothing but the channel id.
    EXPECT_EQ(r.requests[0].payload, nvrtest::chn_id(7));

    // Only camId, volume 40 at 16, ongoingEvent 9 at 32, triActions 5 at 36 and triChannels "1" at
    // 44 are set, so every field the answer shows as 0 sits elsewhere in the 112-byte reply.
    daemon.reply(3215, Buf(112).i32(4, 7).i32(16, 40).i32(32, 9).i32(36, 5).text(44, "1").b);
    r = get("/6092", "7");
    EXPECT_EQ(r.out, nvrtest::json_answer(R"({ "camId": 7, "enable": 0, "type": 0, "volume": 40, "duration": 0, )"
                                          R"("onEvent": 0, "offEvent": 0, "ongoingEvent": 9, "triActions": 5, )"
                                          R"("triChannels": "1" })"));

    // Channel 64 gets nothing; a missing reply gets the JSON error.
    r = get("/6090", "64");
    // The empty request list shows that the channel is checked before the daemon is asked.
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.requests.empty());
}

TEST_F(EventsTest, CameraAlarmReadWithoutReplyAnswersTheJsonError)
{
    // With no reply queued for either code, both reads answer kJsonError rather than an empty
    // page.
    EXPECT_EQ(get("/6092", "3").out, kJsonError);
    EXPECT_EQ(get("/6090", "3").out, kJsonError);
}

} // namespace
} // namespace events2test
