// Camera pages of one channel through the core daemon: auto tracking
// ("/2054", "/2055"), PTZ support ("/2056"), camera type ("/2057"),
// watermark ("/2058", "/2059"), licence-plate night mode ("/2062"), audio
// ("/2063", "/2064"), system capabilities ("/2065"), custom parameters
// ("/2068") and the camera-side detection ("/2051", "/2052").
#include <gtest/gtest.h>

#include "camera_fixture.h"

using namespace nvrtest;
using namespace cameratest;

namespace {

class CameraIpcInfoTest : public RouteTest {};

// A schedule record (26176 bytes) with one slot filled, and day `valid`
// (or none, -1) marked as holding data.
Bytes schedule_bytes(size_t day, size_t slot, const std::string &start, const std::string &end, int32_t action,
                     int valid = -1)
{
    Buf b(26176);
    // A day row is 48 slots of 68 bytes (3264) and a 4-byte day flag at 3264, padded to 3272; 8
    // rows make 26176.
    size_t at = day * 3272 + slot * 68;
    b.text(at, start).text(at + 32, end).i32(at + 64, action);
    if (valid >= 0)
        b.i32(static_cast<size_t>(valid) * 3272 + 3264, 1);
    return b.b;
}

// The answer of a schedule: 8 days of 12 slots, empty texts but the one
// filled; days not holding data answered empty when `only_day` is given.
std::string schedule_json(size_t day, size_t slot, const std::string &start, const std::string &end, int action)
{
    std::string days;
    for (size_t d = 0; d < 8; d++) {
        std::string slots;
        // Each of the 8 days answers exactly 12 slots, and every slot but the filled one has empty
        // texts and action 0.
        for (size_t s = 0; s < 12; s++) {
            bool f = d == day && s == slot;
            slots += (s ? ", " : "") + JsonMembers()
                                            .str("startTime", f ? start : "")
                                            .str("endTime", f ? end : "")
                                            .num("actionType", f ? action : 0)
                                            .obj();
        }
        days += (d ? ", " : "") + std::string("[ ") + slots + " ]";
    }
    return "[ " + days + " ]";
}

TEST_F(CameraIpcInfoTest, ReadPagesSendTheChannelAndAnswerTheReply)
{
    const struct {
        const char *path;
        int32_t code;
        Bytes reply;
        std::string answer;
    } cases[] = {
        {"/2056", 1262, le32(1), "{ \"res\": 1 }"},
        {"/2057", 2507, Buf(164).i32(0, 6).text(4, "10.1.1.6").text(36, "PTZ-9").text(100, std::string(64, 'w')).b,
         "{ \"chnid\": 6, \"ipaddr\": \"10.1.1.6\", \"model\": \"PTZ-9\", \"fwversion\": \"" + std::string(64, 'w') +
             "\" }"},
        {"/2058", 1213, Buf(40).i32(0, 6).i32(4, 1).text(8, std::string(32, 'm')).b,
         "{ \"chnid\": 6, \"enable\": 1, \"watermark\": \"" + std::string(32, 'm') + "\" }"},
        {"/2062", 1219, Buf(8).i32(0, 6).i32(4, 2).b, "{ \"chnid\": 6, \"nightMode\": 2 }"},
        {"/2065", 3376, Buf(364).i32(0, 0).i32(4, 1).i32(8, 2).i32(12, 3).i32(16, 4).i32(20, 5).i32(24, 99).b,
         "{ \"res\": 0, \"audioSupport\": 1, \"audioSupportMode\": 2, \"audioLineInputSupport\": 3, "
         "\"systemSpeakerSupport\": 4, \"systemManualSpeedSupport\": 5 }"},
    };
    // Each page sends only the channel, as le32(6), and answers the reply's members. For "/2057"
    // the 64-byte firmware text fills its field and is answered whole. For "/2065" the word 99 at
    // 24 is not answered.
    for (const auto &c : cases) {
        daemon.reply(c.code, c.reply);
        CgiResult r = post(c.path, "{\"chnid\": 6}");
        EXPECT_EQ(r.out, json_answer(c.answer)) << c.path;
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>({c.code})) << c.path;
        EXPECT_EQ(r.requests[0].payload, le32(6)) << c.path;
    }
}

TEST_F(CameraIpcInfoTest, FamilyAnswersTheJsonErrorForNoChannelOrNoUsableReply)
{
    const struct {
        const char *path;
        int32_t code;
        size_t whole;
    } pages[] = {
        {"/2054", 3294, 26520}, {"/2055", 3375, 4}, {"/2056", 1262, 4}, {"/2057", 2507, 164},
        {"/2058", 1213, 40},    {"/2059", 1216, 4}, {"/2062", 1219, 8}, {"/2063", 3371, 5968},
        {"/2065", 3376, 364},   {"/2068", 3377, 520}, {"/2051", 3358, 26500}, {"/2052", 3366, 4},
    };
    for (const auto &p : pages) {
        // The last two bodies do not parse. The channel is checked before any request, so the
        // trace must be unchanged whatever the answer.
        for (const char *body : {"{\"chnid\": 64}", "{\"chnid\": -1}", "{}", "{\"chnid\"", ""}) {
            Trace before = trace();
            CgiResult r = post(p.path, body);
            // The custom-parameter page answers its channel check in text.
            bool text = std::string(p.path) == "/2068" && body[0] == '{' && body[std::strlen(body) - 1] == '}';
            EXPECT_EQ(r.out, text ? kTextError : kJsonError) << p.path << " " << body;
            EXPECT_TRUE(no_trace(before, r)) << p.path << " " << body;
        }
        // Even "/2068" answers a short, empty or missing reply with the JSON error; only its
        // channel check answers in text.
        daemon.reply(p.code, Bytes(p.whole - 1, '\x01'));
        EXPECT_EQ(post(p.path, "{\"chnid\": 1}").out, kJsonError) << p.path << " short reply";
        daemon.reply(p.code, "");
        EXPECT_EQ(post(p.path, "{\"chnid\": 1}").out, kJsonError) << p.path << " empty reply";
        daemon.on(p.code, {});
        EXPECT_EQ(post(p.path, "{\"chnid\": 1}").out, kJsonError) << p.path << " no reply";
    }
}

TEST_F(CameraIpcInfoTest, WatermarkSetAlwaysIncludesThePageChannel)
{
    const struct {
        const char *copy;
        std::string channels;
    } cases[] = {
        {"\"0000000000\"", "0000010000"},
        {"\"11\"", "110001"},
        {"\"\"", "000001"},
        {"5", "000001"},
        {nullptr, "000001"},
        {"\"1111111111111111111111111111111111111111111111111111111111111111111\"", std::string(64, '1')},
    };
    for (const auto &c : cases) {
        // The daemon's status 3 is answered as "res", so the status is passed on unchanged.
        daemon.reply_status(1216, 3);
        // The watermark is 40 characters and is cut to 31 in its 32-byte field at 8.
        std::string body = "{\"chnid\": 5, \"enable\": 1, \"watermark\": \"" + std::string(40, 'w') + "\"" +
                           (c.copy ? std::string(", \"copy\": ") + c.copy : "") + "}";
        CgiResult r = post("/2059", body);
        EXPECT_EQ(r.out, json_answer("{ \"res\": 3 }"));
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>({1216}));
        // The copy text is a row of '0'/'1' per channel with the page channel 5 set to '1'. It is
        // extended with '0's up to channel 5 ("11" becomes "110001"), kept at its length if
        // longer, and cut to 64. A non-text or missing copy counts as empty.
        EXPECT_EQ(hex(r.requests[0].payload),
                  hex(Buf(108).i32(0, 5).i32(4, 1).text(8, std::string(31, 'w')).text(40, c.channels).b))
            << (c.copy ? c.copy : "no copy");
    }
}

TEST_F(CameraIpcInfoTest, AutoTrackingReadAnswersTheRecordAndItsSchedule)
{
    Buf reply(26520);
    for (size_t i = 0; i < 8; i++)
        reply.i32(4 * i, static_cast<int32_t>(10 + i));
    reply.b.replace(32, 26176, schedule_bytes(1, 2, "08:00", "09:00", 3));
    // The area is 300 bytes (26208 to 26508) and fills its field. The word 0x1203 is answered as
    // reportMotion 3, so only part of that word is read.
    reply.text(26208, std::string(300, 'a')).i32(26508, 7).i32(26512, 8).i32(26516, 0x1203);
    daemon.reply(3294, reply.b);
    CgiResult r = post("/2054", "{\"chnid\": 10}");
    JsonMembers want;
    want.num("chnid", 10).num("enable", 11).num("show", 12).num("sensitivity", 13).num("time", 14);
    want.num("manual_tracking", 15).num("zoom_mode", 16).num("zoom_number", 17).str("area", std::string(300, 'a'));
    want.num("humanVehicleSupport", 7).num("trackingObject", 8).num("reportMotion", 3);
    // The reply sets no day flag, yet day 1's slot is answered: this page does not filter days by
    // that flag.
    want.raw("schedule", schedule_json(1, 2, "08:00", "09:00", 3));
    EXPECT_EQ(r.out, json_answer(want.obj()));
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].payload, le32(10));
}

TEST_F(CameraIpcInfoTest, AutoTrackingSetSendsTheMaskRecordAndSchedule)
{
    daemon.reply_status(3375, 0);
    CgiResult r = post("/2055", "{\"chnid\": 4, \"channels\": \"1010000x1\", \"enable\": 1, \"show\": 2, "
                                "\"humanVehicleSupport\": 3, \"trackingObject\": 4, \"sensitivity\": 5, \"time\": 6, "
                                "\"manual_tracking\": 7, \"zoom_mode\": 8, \"zoom_number\": 9, \"area\": \"" +
                                    std::string(310, 'z') + "\", \"reportMotion\": 300, "
                                    "\"schedule\": [[], [[], [], [\"08:00\", \"09:00\", 3]]]}");
    EXPECT_EQ(r.out, json_answer("{ \"res\": 0 }"));
    Buf want(26528);
    // "1010000x1" sets bits 0, 2 and 8; the 'x' sets nothing. The page channel 4 adds bit 4.
    want.u64(0, (1ull << 0) | (1ull << 2) | (1ull << 4) | (1ull << 8));
    // Fields follow an 8-byte mask: chnid, enable, show, sensitivity, time, manual_tracking,
    // zoom_mode, zoom_number, then the schedule at 40.
    want.i32(8, 4).i32(12, 1).i32(16, 2).i32(20, 5).i32(24, 6).i32(28, 7).i32(32, 8).i32(36, 9);
    // In day 1 the two empty arrays take slots 0 and 1, so the filled slot is slot 2. The set
    // marks no day flags.
    want.b.replace(40, 26176, schedule_bytes(1, 2, "08:00", "09:00", 3));
    // The area is cut to 299 bytes. reportMotion 300 is sent as a whole word, although the read
    // answers only part of its word.
    want.text(26216, std::string(299, 'z')).i32(26516, 3).i32(26520, 4).i32(26524, 300);
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>({3375}));
    EXPECT_EQ(hex(r.requests[0].payload), hex(want.b));

    // No readable schedule: sent empty.
    r = post("/2055", "{\"chnid\": 4, \"schedule\": 1}");
    ASSERT_EQ(r.requests.size(), 1u);
    // Only the page channel's bit and the chnid are written; every member left out of the body
    // stays zero.
    EXPECT_EQ(r.requests[0].payload, Buf(26528).u64(0, 1ull << 4).i32(8, 4).b);
}

TEST_F(CameraIpcInfoTest, AudioReadBoundsEveryCount)
{
    Buf reply(5968);
    // Fields: res, support, supportMode, supportInputMode, then an option count of 12, of which 9
    // are read.
    reply.i32(0, 0).i32(4, 1).i32(8, 2).i32(12, 3).i32(16, 12); // 12 options: 9 are read
    for (size_t o = 0; o < 9; o++) {
        // An option is its encode value, a rate count and 9 rates of 72 bytes: 8 + 9 * 72 = 656.
        size_t at = 20 + 656 * o;
        reply.i32(at, static_cast<int32_t>(o));
        // Option 0 claims 20 rates (9 are read) and option 1 claims -1, answered as an empty
        // array.
        reply.i32(at + 4, o == 0 ? 20 : o == 1 ? -1 : 1); // 20 rates: 9 are read
        for (size_t s = 0; s < 9; s++) {
            size_t rate = at + 8 + 72 * s;
            // A rate is its sample value, a bit-rate count and 16 words (8 + 64 = 72). The count
            // of 30 for rate 0 is cut to 16.
            reply.i32(rate, static_cast<int32_t>(8000 + s)).i32(rate + 4, s == 0 ? 30 : 1); // 30 bit rates: 16
            for (size_t b = 0; b < 16; b++)
                reply.i32(rate + 8 + 4 * b, static_cast<int32_t>(b));
        }
    }
    // The 11 configuration words start at 20 + 9 * 656 = 5924 and end the 5968-byte reply.
    for (size_t k = 0; k < 11; k++)
        reply.i32(5924 + 4 * k, static_cast<int32_t>(50 + k));
    daemon.reply(3371, reply.b);
    CgiResult r = post("/2063", "{\"chnid\": 2}");

    auto rate_json = [](size_t s) {
        std::string bits;
        size_t n = s == 0 ? 16 : 1;
        for (size_t b = 0; b < n; b++)
            bits += (b ? ", " : "") + std::to_string(b);
        return JsonMembers().num("sampleRateValue", static_cast<int64_t>(8000 + s)).raw("bitrateInfo", "[ " + bits + " ]").obj();
    };
    std::string options;
    for (size_t o = 0; o < 9; o++) {
        std::string rates;
        size_t n = o == 0 ? 9 : o == 1 ? 0 : 1;
        for (size_t s = 0; s < n; s++)
            rates += (s ? ", " : "") + rate_json(s);
        options += (o ? ", " : "") + JsonMembers()
                                         .num("encodeValue", static_cast<int64_t>(o))
                                         .raw("sampleRateInfo", n ? "[ " + rates + " ]" : "[ ]")
                                         .obj();
    }
    const char *const keys[] = {"chnid",     "audioEnable", "audioMode", "denoise",          "encoding",    "sampleRate",
                                "inputGain", "inputMode",   "audioGainControl", "outputVolume", "audioBitrate"};
    JsonMembers config;
    for (size_t k = 0; k < 11; k++)
        config.num(keys[k], static_cast<int64_t>(50 + k));
    JsonMembers want;
    want.num("res", 0).num("support", 1).num("supportMode", 2).num("supportInputMode", 3);
    want.raw("config", config.obj()).raw("options", "[ " + options + " ]");
    EXPECT_EQ(r.out, json_answer(want.obj()));
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].payload, le32(2));
}

TEST_F(CameraIpcInfoTest, AudioSetSendsMaskAndConfiguration)
{
    std::string body = "{\"chnid\": 3, \"channels\": \"01\", \"audioEnable\": 1, \"audioMode\": 2, \"denoise\": 3, "
                       "\"encoding\": 4, \"sampleRate\": 5, \"inputGain\": 6, \"inputMode\": 7, "
                       "\"audioGainControl\": 8, \"outputVolume\": 9, \"audioBitrate\": 10}";
    Buf want(56);
    // "01" sets bit 1 and chnid 3 adds bit 3. The 56-byte payload is the mask, then chnid at 8 and
    // ten configuration words at 12 through 48.
    want.u64(0, (1ull << 1) | (1ull << 3)).i32(8, 3);
    for (size_t k = 1; k < 11; k++)
        want.i32(8 + 4 * k, static_cast<int32_t>(k));
    for (int32_t status : {0, 1}) {
        daemon.reply_status(3372, status);
        CgiResult r = post("/2064", body);
        // Status 0 answers OK and status 1 answers ERROR, both as text.
        EXPECT_EQ(r.out, text_answer(status == 0 ? "OK" : "ERROR"));
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>({3372}));
        EXPECT_EQ(hex(r.requests[0].payload), hex(want.b));
    }
    // "chnid" is not a store key here: one outside 0-63 is sent as given in
    // the configuration and adds no bit; the "channels" still count.
    struct Case {
        const char *body;
        uint64_t mask;
        int32_t chnid;
    } cases[] = {
        {"{\"chnid\": 64, \"channels\": \"011\", \"audioEnable\": 1}", (1ull << 1) | (1ull << 2), 64},
        {"{\"chnid\": -1, \"audioEnable\": 1}", 0, -1},
        {"{\"chnid\": 1000000, \"channels\": \"1\", \"audioEnable\": 1}", 1, 1000000},
        {"{\"chnid\": 63, \"audioEnable\": 1}", 1ull << 63, 63},
    };
    for (const Case &c : cases) {
        daemon.reply_status(3372, 0);
        CgiResult r = post("/2064", c.body);
        EXPECT_EQ(r.out, text_answer("OK")) << c.body;
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>({3372})) << c.body;
        EXPECT_EQ(hex(r.requests[0].payload), hex(Buf(56).u64(0, c.mask).i32(8, c.chnid).i32(12, 1).b)) << c.body;
    }
    // A text that does not parse writes nothing.
    Trace before = trace();
    CgiResult r = post("/2064", "{\"chnid\": ");
    // The unparsable body gets empty output rather than an error answer.
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(no_trace(before, r));
}

TEST_F(CameraIpcInfoTest, CustomParameterSendsTheUrlAndAnswersTheData)
{
    // The 512-byte data text fills its field and is answered whole.
    daemon.reply(3377, Buf(520).i32(0, 0).i32(4, 8).text(8, std::string(512, 'd')).b);
    CgiResult r = post("/2068", "{\"chnid\": 8, \"url\": \"/cgi-bin/" + std::string(300, 'u') + "\"}");
    EXPECT_EQ(r.out, json_answer("{ \"res\": 0, \"chnid\": 8, \"data\": \"" + std::string(512, 'd') + "\" }"));
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>({3377}));
    EXPECT_EQ(hex(r.requests[0].payload),
              hex(Buf(260).i32(0, 8).text(4, ("/cgi-bin/" + std::string(300, 'u')).substr(0, 255)).b));
}

TEST_F(CameraIpcInfoTest, DetectionReadAnswersTheCameraSchedule)
{
    // Day 3 holds data; day 1's slot is reported empty, as the day does not.
    Buf reply(26500);
    // The record is chnid 9, then enable through adaptability valued 1 to 5, and a 300-byte
    // map_mask at 24; the schedule follows at 324.
    reply.i32(0, 9).i32(4, 1).i32(8, 2).i32(12, 3).i32(16, 4).i32(20, 5).text(24, std::string(300, 'k'));
    // The last argument sets the flag of day 3, the day holding the filled slot.
    Bytes sched = schedule_bytes(3, 0, "10:00", "11:00", 1, 3);
    Buf s(0);
    // The schedule bytes are wrapped in a Buf so that text() can write into them.
    s.b = sched;
    s.text(1 * 3272 + 68, "12:00");
    reply.b.replace(324, 26176, s.b);
    daemon.reply(3358, reply.b);
    CgiResult r = post("/2051", "{\"chnid\": 9}");
    JsonMembers want;
    want.num("chnid", 9).num("enable", 1).num("sensitivity", 2).num("minsize", 3).num("mintime", 4);
    want.num("adaptability", 5).str("map_mask", std::string(300, 'k'));
    want.raw("effective", schedule_json(3, 0, "10:00", "11:00", 1));
    EXPECT_EQ(r.out, json_answer(want.obj()));
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].payload, le32(9));
}

TEST_F(CameraIpcInfoTest, DetectionSetSendsTheCopyMaskRecordAndSchedule)
{
    daemon.reply_status(3366, 0);
    CgiResult r = post("/2052", "{\"chnid\": 7, \"copyChn\": [1, 2, 70], \"copyCnt\": 3, \"enable\": 1, "
                                "\"sensitivity\": 2, \"minsize\": 3, \"mintime\": 4, \"adaptability\": 5, "
                                "\"map_mask\": \"" + std::string(320, 'k') + "\", "
                                "\"effective\": [[[\"00:00\", \"23:59\", 1]]]}");
    EXPECT_EQ(r.out, json_answer("{ \"res\": 0 }"));
    Buf want(26512);
    // copyChn 1 and 2 set their bits and 70 is dropped; the page chnid 7 adds bit 7.
    want.u64(0, (1ull << 1) | (1ull << 2) | (1ull << 7));
    // The 320-character map_mask is cut to 299 in its 300-byte field, and the schedule follows at
    // 32 + 300 = 332.
    want.i32(8, 7).i32(12, 1).i32(16, 2).i32(20, 3).i32(24, 4).i32(28, 5).text(32, std::string(299, 'k'));
    want.text(332, "00:00").text(332 + 32, "23:59").i32(332 + 64, 1);
    // The set marks all 8 day flags, including days with no slots. The auto tracking set marks
    // none.
    for (size_t d = 0; d < 8; d++)
        want.i32(332 + 3272 * d + 3264, 1);
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>({3366}));
    EXPECT_EQ(hex(r.requests[0].payload), hex(want.b));
}

} // namespace
