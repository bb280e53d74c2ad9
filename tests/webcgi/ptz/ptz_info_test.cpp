// Reading a PTZ camera: presets, tours and patterns; support; raw control
// codes; LED state; basic settings.
#include "ptz_fixture.h"

using namespace nvrtest;
using namespace ptztest;

namespace {

// The reply size follows the fields: 300 presets of 36 bytes give 10800, eight tours of 576 bytes
// end at 15408, four pattern words at 15424, five rows of eight tour states at 15584, and five
// auto scan words at 15604.
constexpr size_t kInfoSize = 15604;
// Each tour takes 576 bytes, three lists of 48 words: preset ids at the base, times 192 bytes on,
// speeds 384 bytes on.
constexpr size_t kTours = 10800, kPatterns = 15408, kTourStates = 15424, kAutoScan = 15584;

// A PTZ information reply: presets with names (the last one filling its
// field), tours in the cameras' layout (ids, then times, then speeds).
Buf info_reply()
{
    Buf b(kInfoSize);
    for (size_t p = 0; p < 300; p++) {
        // Presets alternate between disabled and enabled, so the answer shows that each enable
        // word is read from its own record.
        b.i32(p * 36, static_cast<int32_t>(p % 2));
        // A name of exactly 32 bytes leaves no room for a terminator; the answer expects all 32
        // characters, so the name is read no further than its field.
        b.text(p * 36 + 4, p == 299 ? std::string(32, 'Z') : "P" + std::to_string(p));
    }
    auto stop = [&](size_t t, size_t i, int32_t preset, int32_t time, int32_t speed) {
        // For example, tour 2, stop 3 has its id at 10800 + 2 * 576 + 12 = 11964, its time at
        // 12156 and its speed at 12348.
        size_t base = kTours + t * 576;
        b.i32(base + 4 * i, preset).i32(base + 192 + 4 * i, time).i32(base + 384 + 4 * i, speed);
    };
    // Tour 0: two stops, then an empty id ends the tour even though a stop follows.
    stop(0, 0, 5, 10, 1);
    stop(0, 1, 6, 11, 2);
    // Stop 2 stays zero, so this third stop sits past the end of tour 0 and must not show in the
    // answer.
    stop(0, 3, 7, 12, 3);
    // Tour 1 starts with an empty id, tour 3 with a negative one: both empty.
    stop(1, 1, 8, 13, 4);
    // A negative id counts as empty, just as a zero id does, so tour 3 is answered as an empty
    // list.
    stop(3, 0, -2, 14, 5);
    // Tour 2: all 48 stops.
    for (size_t i = 0; i < 48; i++)
        stop(2, i, static_cast<int32_t>(100 + i), static_cast<int32_t>(200 + i), static_cast<int32_t>(i % 8));
    // Only patterns 1 and 3 are enabled, so the answer's order can be checked.
    for (size_t p = 0; p < 4; p++)
        b.i32(kPatterns + 4 * p, p == 1 || p == 3);
    // Each tour state holds 10 * row + tour, so a word read from the wrong row or column shows in
    // the answer.
    for (size_t r = 0; r < 5; r++)
        for (size_t t = 0; t < 8; t++)
            b.i32(kTourStates + 4 * (8 * r + t), static_cast<int32_t>(10 * r + t));
    // The signs alternate, giving 1, -2, 3, -4, 5, so negative values are seen to pass through
    // unchanged.
    for (size_t a = 0; a < 5; a++)
        b.i32(kAutoScan + 4 * a, static_cast<int32_t>(a + 1) * (a % 2 ? -1 : 1));
    return b;
}

// The answer of info_reply() in json-c's default text form.
std::string info_answer()
{
    // Follows json-c's spacing: an empty array is "[ ]" and items are joined by ", " inside "[ "
    // and " ]".
    auto list = [](const std::vector<std::string> &items) {
        if (items.empty())
            return std::string("[ ]");
        std::string s = "[ ";
        for (size_t i = 0; i < items.size(); i++)
            s += (i ? ", " : "") + items[i];
        return s + " ]";
    };
    // The answer orders a stop's keys as preset_id, speed, timeout, while the reply holds id, time
    // and speed in that order.
    auto stop = [](int preset, int speed, int timeout) {
        return "{ \"preset_id\": " + std::to_string(preset) + ", \"speed\": " + std::to_string(speed) +
               ", \"timeout\": " + std::to_string(timeout) + " }";
    };
    std::vector<std::string> presets;
    for (int p = 0; p < 300; p++)
        presets.push_back("{ \"enable\": " + std::to_string(p % 2) + ", \"name\": \"" +
                          (p == 299 ? std::string(32, 'Z') : "P" + std::to_string(p)) + "\" }");
    std::vector<std::string> full;
    for (int i = 0; i < 48; i++)
        full.push_back(stop(100 + i, i % 8, 200 + i));
    // Tour 0 keeps only the two stops before its first empty id, tours 1 and 3 are empty, and tour
    // 2 lists all 48 stops.
    std::vector<std::string> tours = {list({stop(5, 1, 10), stop(6, 2, 11)}), list({}), list(full), list({})};
    for (int t = 4; t < 8; t++)
        tours.push_back(list({}));
    std::vector<std::string> states;
    for (int r = 0; r < 5; r++) {
        std::vector<std::string> row;
        for (int t = 0; t < 8; t++)
            row.push_back(std::to_string(10 * r + t));
        states.push_back(list(row));
    }
    // The expected key order is status, PRESET, TOUR, PATTERN, autoscan_status, tour_status.
    return "{ \"status\": \"OK\", \"PRESET\": " + list(presets) + ", \"TOUR\": " + list(tours) +
           ", \"PATTERN\": " + list({"{ \"enable\": 0 }", "{ \"enable\": 1 }", "{ \"enable\": 0 }", "{ \"enable\": 1 }"}) +
           ", \"autoscan_status\": " + list({"1", "-2", "3", "-4", "5"}) + ", \"tour_status\": " + list(states) + " }";
}

// This is the answer to a reply that comes back too short; no reply at all gives kJsonError
// instead.
const std::string kInfoError = json_answer("{ \"status\": \"Error\" }");

TEST_F(PtzTest, InformationOfACameraOrAFisheyeView)
{
    // Both codes get the same reply, so the cases differ only in the code and payload that each
    // request sends.
    daemon.reply(1265, info_reply().b);
    daemon.reply(1268, info_reply().b);
    struct Case {
        std::string body;
        int32_t code;
        Bytes payload;
    } cases[] = {
        {R"({"chn":3,"fisheyeType":0,"streamId":2})", 1265, words({3})},
        {R"({"chn":3})", 1265, words({3})},
        {R"({"chn":63,"fisheyeType":1,"streamId":2})", 1268, words({63, 2})},
    };
    // With fisheyeType 0 or left out, code 1265 is sent with the channel alone; with fisheyeType
    // 1, code 1268 is sent with the channel and the stream.
    for (const Case &c : cases) {
        CgiResult r = post("/5005", c.body);
        EXPECT_EQ(r.out, json_answer(info_answer())) << c.body;
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{c.code}) << c.body;
        EXPECT_EQ(r.requests[0].payload, c.payload) << c.body;
    }
}

TEST_F(PtzTest, InformationReplyShorterThanARecordIsTheErrorStatus)
{
    // A reply one byte short of the record is treated like an empty one: each size answers the
    // error status.
    for (size_t size : {kInfoSize - 1, size_t{4}, size_t{0}}) {
        daemon.reply(1265, info_reply().b.substr(0, size));
        CgiResult r = post("/5005", R"({"chn":3,"fisheyeType":0})");
        EXPECT_EQ(r.out, kInfoError) << size;
    }
}

TEST_F(PtzTest, InformationWithoutReplyOrChannel)
{
    // No reply was set up, so the wait ends without one and the JSON error is answered.
    CgiResult r = post("/5005", R"({"chn":3,"fisheyeType":0})");
    EXPECT_EQ(r.out, kJsonError);
    // Channels run from 0 to 63, so 64 and -1 are refused; a fisheye request without a channel is
    // refused too, as are broken and empty bodies.
    expect_refused("/5005", {R"({"chn":64})", R"({"chn":-1})", R"({"fisheyeType":1})", "{", ""});
}

TEST_F(PtzTest, SupportIsMinusOneOrZero)
{
    struct Case {
        Bytes reply;
        std::string answer;
    } cases[] = {
        {words({-1}), text_answer("-1")},
        {words({0}), text_answer("0")},
        {words({5}), text_answer("0")},
        {words({-1, 7}), text_answer("-1")},
        {Bytes("\xff\xff", 2), kTextError},   // too short for the value: no reply
        {Bytes(), kTextError},
    };
    // A reply of -1 is answered as -1 and any other value as 0; words after the first are ignored,
    // and fewer than four bytes count as no reply.
    for (const Case &c : cases) {
        daemon.reply(1262, c.reply);
        CgiResult r = post("/6052", R"({"camId":12})");
        EXPECT_EQ(r.out, c.answer) << hex(c.reply);
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{1262});
        EXPECT_EQ(r.requests[0].payload, words({12}));
    }
    expect_refused("/6052", {R"({"camId":64})", "{}", "["});
}

TEST_F(PtzTest, ControlCodeAnswersTheResultAndLogsEitherWay)
{
    // The negative result is answered as it stands in "res".
    daemon.reply_status(3361, -4);
    CgiResult r = post("/5009", R"({"chnid":63,"ptzCmd":17})");
    EXPECT_EQ(r.out, json_answer("{ \"res\": -4 }"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3361, 3485}));
    EXPECT_EQ(r.requests[0].payload, words({63, 17}));
    // The log's channel field is the channel plus one, so 63 is logged as 64.
    expect_ptz_log(r.requests[1], 904, 64);

    // With no reply from the daemon the answer is the JSON error, but the operation log is still
    // sent after the control request.
    daemon.on(3361, {});
    r = post("/5009", R"({"chnid":2,"ptzCmd":1})");
    EXPECT_EQ(r.out, kJsonError);
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3361, 3485}));
    expect_ptz_log(r.requests[1], 904, 3);
}

TEST_F(PtzTest, LedStateAnswersTheReplyRecord)
{
    // The reply record holds two words, the channel and the LED status.
    daemon.reply(3363, words({5, 1}));
    CgiResult r = post("/5010", R"({"chnid":5})");
    EXPECT_EQ(r.out, json_answer("{ \"chnid\": 5, \"status\": 1 }"));
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{3363});
    EXPECT_EQ(r.requests[0].payload, words({5}));

    // Half a record is no reply.
    daemon.reply(3363, words({5}));
    r = post("/5010", R"({"chnid":5})");
    EXPECT_EQ(r.out, kJsonError);
}

TEST_F(PtzTest, ControlAndLedRefuseWithTheJsonError)
{
    // Both routes answer the JSON error to a bad or missing channel or a broken body, and no_trace
    // confirms that nothing was sent or stored.
    for (const char *path : {"/5009", "/5010"}) {
        for (const char *body : {R"({"chnid":64,"ptzCmd":1})", R"({"chnid":-1})", R"({"ptzCmd":1})", "{", ""}) {
            Trace before = trace();
            CgiResult r = post(path, body);
            EXPECT_EQ(r.out, kJsonError) << path << " " << body;
            EXPECT_TRUE(no_trace(before, r)) << path << " " << body;
        }
    }
}

// The order here is the order of the words from offset 8 in the record; key i sits at 8 + 4 * i.
const char *const kBasicKeys[] = {"zoomStatus",     "panTiltStatus",    "presetStatus",       "patrolStatus",
                                  "patternStatus",  "autoScanStatus",   "presetFreezing",     "presetSpeed",
                                  "manualSpeed",    "patrolRecovering", "patrolRecoveryTime", "focusMode",
                                  "minFocusDistance", "resumeTime",     "fanWorkingMode"};

TEST_F(PtzTest, BasicSettingsAreAnsweredFromTheReply)
{
    // The 136-byte record holds status, channel, 15 settings at offsets 8 to 67, and the channel
    // mask text from offset 68.
    Buf reply(136);
    reply.i32(0, -1).i32(4, 7);
    std::string expect = "{ \"status\": -1, \"chnId\": 7";
    // Each setting gets a distinct value, 3 * i + 1, so a shifted offset shows in the answer.
    for (size_t i = 0; i < 15; i++) {
        reply.i32(8 + 4 * i, static_cast<int32_t>(i * 3 + 1));
        expect += ", \"" + std::string(kBasicKeys[i]) + "\": " + std::to_string(i * 3 + 1);
    }
    reply.text(68, "1111");   // the channel mask is not answered
    daemon.reply(1270, reply.b);
    CgiResult r = post("/5011", R"({"chnId":7})");
    EXPECT_EQ(r.out, json_answer(expect + " }"));
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{1270});
    EXPECT_EQ(r.requests[0].payload, words({7}));

    // A reply without a whole record leaves the wait to end in the error.
    for (size_t size : {size_t{0}, size_t{135}}) {
        daemon.reply(1270, reply.b.substr(0, size));
        EXPECT_EQ(post("/5011", R"({"chnId":7})").out, kJsonError) << size;
    }
    // A bad channel or a broken body is refused with the JSON error and leaves no trace.
    for (const char *body : {R"({"chnId":64})", "{}", "{", ""}) {
        Trace before = trace();
        r = post("/5011", body);
        EXPECT_EQ(r.out, kJsonError) << body;
        EXPECT_TRUE(no_trace(before, r)) << body;
    }
}

TEST_F(PtzTest, BasicSettingsAreSentAndTheResultAnswered)
{
    // The mask has 70 characters, but only 64 of them are expected in the record sent.
    std::string body = R"({"chnId":9,"status":5,"channelMask":")" + std::string(70, '1') + "\"";
    Buf expect(136);
    expect.i32(4, 9).text(68, std::string(64, '1'));   // status is sent as 0
    for (size_t i = 0; i < 15; i++) {
        // Index 4 is patternStatus; leaving it out checks that a missing key sends zero rather
        // than refusing the request.
        if (i == 4)
            continue;   // an absent key stays 0
        body += ",\"" + std::string(kBasicKeys[i]) + "\":" + std::to_string(100 + i);
        expect.i32(8 + 4 * i, static_cast<int32_t>(100 + i));
    }
    body += "}";
    // The daemon's status word, 3, is answered as "status".
    daemon.reply_status(1271, 3);
    CgiResult r = post("/5012", body);
    EXPECT_EQ(r.out, json_answer("{ \"status\": 3 }"));
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{1271});
    EXPECT_EQ(hex(r.requests[0].payload), hex(expect.b));

    // Without a reply the answer is the JSON error.
    daemon.on(1271, {});
    EXPECT_EQ(post("/5012", body).out, kJsonError);
    // A body with settings but no chnId is refused, like an out-of-range channel.
    expect_refused("/5012", {R"({"chnId":64})", R"({"zoomStatus":1})", "[", ""}, kJsonError);
}

} // namespace
