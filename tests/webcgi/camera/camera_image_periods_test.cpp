// A camera's image periods ("/2037" read, "/2038" set one, "/2047" set for
// several channels) and image areas ("/2039" read, "/2040" set, "/2050" clear).
#include <gtest/gtest.h>

#include "camera_fixture.h"

using namespace nvrtest;
using namespace cameratest;

namespace {

class CameraImagePeriodsTest : public RouteTest {};

// Period members after the valid flag, at 4, 8, ... 52 of a 56-byte period.
const char *const kPeriodKeys[] = {"enable",        "startHour",  "startMinute", "endHour",      "endMinute",
                                   "exposureLevel", "minShutter", "maxShutter",  "gainLevel",    "irCutLatency",
                                   "irCutState",    "irLedState", "colorMode"};

// A period with member k = base + k.
void put_period(Buf &b, size_t at, int32_t valid, int32_t base)
{
    // For example, put_period(b, 0, 1, 100) writes valid 1 at 0 and the values 100 to 112 at
    // offsets 4 to 52.
    b.i32(at, valid);
    for (size_t k = 0; k < 13; k++)
        b.i32(at + 4 + 4 * k, base + static_cast<int32_t>(k));
}

std::string period_json(int32_t base)
{
    // Members are in record order, with member k = base + k.
    JsonMembers j;
    for (size_t k = 0; k < 13; k++)
        j.num(kPeriodKeys[k], base + static_cast<int64_t>(k));
    return j.obj();
}

TEST_F(CameraImagePeriodsTest, ReadAnswersTheSevenPeriodsMaximumShutterFirst)
{
    // 392 bytes is seven 56-byte periods, and period i gets base 100 * i.
    Buf reply(392);
    for (size_t i = 0; i < 7; i++)
        put_period(reply, 56 * i, 1, static_cast<int32_t>(100 * i));
    daemon.reply(3278, reply.b);
    CgiResult r = post("/2037", "{\"id\": 63}");
    std::string image;
    for (int i = 0; i < 7; i++) {
        int b = 100 * i;
        JsonMembers j;
        // The answer adds id i, the period's index. It also lists maxShutter before minShutter,
        // the reverse of their record order.
        j.num("id", i).num("enable", b).num("startHour", b + 1).num("startMinute", b + 2).num("endHour", b + 3);
        j.num("endMinute", b + 4).num("exposureLevel", b + 5).num("maxShutter", b + 7).num("minShutter", b + 6);
        j.num("gainLevel", b + 8).num("irCutLatency", b + 9).num("irCutState", b + 10).num("irLedState", b + 11);
        j.num("colorMode", b + 12);
        image += (i ? ", " : "") + j.obj();
    }
    EXPECT_EQ(r.out, json_answer("{ \"image\": [ " + image + " ] }"));
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].code, 3278);
    // The id in the body is the channel, and it is sent as the whole request.
    EXPECT_EQ(r.requests[0].payload, le32(63));
}

TEST_F(CameraImagePeriodsTest, ReadsAnswerTheJsonErrorForAShortOrMissingReply)
{
    struct Case {
        const char *path;
        int32_t request;
        size_t whole;
    } cases[] = {{"/2037", 3278, 392}, {"/2039", 3271, 364}};
    for (const Case &c : cases) {
        // One period alone (the reply row used to take 56 bytes as a record).
        daemon.reply(c.request, Bytes(c.whole == 392 ? 56 : c.whole - 4, '\x01'));
        EXPECT_EQ(post(c.path, "{\"id\": 1}").out, kJsonError) << c.path;
        // Having no scripted reply at all also gives the JSON error.
        daemon.on(c.request, {});
        EXPECT_EQ(post(c.path, "{\"id\": 1}").out, kJsonError) << c.path;
    }
}

TEST_F(CameraImagePeriodsTest, SetOnePeriodSendsARecordWhoseOnlyValidPeriodIsIt)
{
    JsonMembers body;
    body.num("channel", 4).num("id", 3);
    for (size_t k = 0; k < 13; k++)
        body.num(kPeriodKeys[k], 500 + static_cast<int64_t>(k));
    CgiResult r = post("/2038", body.obj());
    EXPECT_EQ(r.out, text_answer("OK"));
    // The record is 396 bytes: channel 4 at 0, then seven periods. Period 3 starts at 4 + 56 * 3 =
    // 172, and the others stay zero with valid flag 0.
    Buf want(396);
    want.i32(0, 4);
    put_period(want, 4 + 56 * 3, 1, 500);
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>({3279}));
    EXPECT_EQ(hex(r.requests[0].payload), hex(want.b));
}

TEST_F(CameraImagePeriodsTest, PagesRefuseNumbersOutsideTheirRange)
{
    struct Case {
        const char *path;
        const char *body;
        std::string out;
    } cases[] = {
        {"/2037", "{\"id\": 64}", kJsonError},
        {"/2037", "{\"id\"", ""},
        {"/2038", "{\"channel\": 64, \"id\": 0}", kJsonError},
        {"/2038", "{\"channel\": 0, \"id\": 7}", kJsonError},
        {"/2038", "{\"channel\": 0, \"id\": -1}", kJsonError},
        {"/2038", "{\"channel\": 0}", kJsonError},
        {"/2038", "}", ""},
        {"/2039", "{\"id\": -1}", kJsonError},
        {"/2040", "{", ""},
        {"/2047", "[", ""},
        {"/2050", "{\"chan_id\": 64, \"area_id\": 0}", kJsonError},
        {"/2050", "{\"chan_id\": 0, \"area_id\": 17}", kJsonError},
        {"/2050", "{\"chan_id\": 0, \"area_id\": -1}", kJsonError},
        {"/2050", "{\"chan_id\": 0}", kJsonError},
        {"/2050", "nonsense", kJsonError},
        {"/2050", "", kJsonError},
    };
    // The cases show these ranges. /2037 ids and /2038 and /2050 channels stop below 64. Period
    // ids must be 0 to 6, and area ids stop at 16. /2050 answers the JSON error even to empty or
    // non-JSON bodies, where the other pages write nothing.
    for (const Case &c : cases) {
        Trace before = trace();
        CgiResult r = post(c.path, c.body);
        EXPECT_EQ(r.out, c.out) << c.path << " " << c.body;
        EXPECT_TRUE(no_trace(before, r)) << c.path << " " << c.body;
    }
}

TEST_F(CameraImagePeriodsTest, BatchSendsTheSamePeriodsToEachListedChannel)
{
    // Elements 0 and 2 are periods, element 1 is not; elements past 7 are
    // left out. "cnt" 5 takes the first five channels; -1, 64 and "x" are
    // no channel numbers.
    std::string image = "[{\"enable\": 1, \"startHour\": 6}, 5, {\"colorMode\": 2}";
    // Elements 3 to 8 carry enable 3 to 8, but only elements up to 6 fit into the seven periods.
    for (int i = 3; i < 9; i++)
        image += ", {\"enable\": " + std::to_string(i) + "}";
    image += "]";
    // cnt 5 takes 3, -1, 64, "x" and 9. Only 3 and 9 are channels, and 10 lies past the count.
    CgiResult r = post("/2047", "{\"cnt\": 5, \"chnid\": [3, -1, 64, \"x\", 9, 10], \"image\": " + image + "}");
    EXPECT_EQ(r.out, text_answer("OK"));
    Buf periods(392);
    // Period 0 has valid 1, enable 1 at 4, and startHour 6 at 8.
    periods.i32(0, 1).i32(4, 1).i32(8, 6);
    // The non-object element 1 still takes its place and is sent with valid flag 0.
    periods.i32(56, 0);
    // Period 2 has valid 1 and colorMode 2 at 52, the last member.
    periods.i32(112, 1).i32(112 + 52, 2);
    for (size_t i = 3; i < 7; i++)
        periods.i32(56 * i, 1).i32(56 * i + 4, static_cast<int32_t>(i));
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>({3279, 3279}));
    // Each request is the channel word followed by the same 392 period bytes.
    EXPECT_EQ(hex(r.requests[0].payload), hex(le32(3) + periods.b));
    EXPECT_EQ(hex(r.requests[1].payload), hex(le32(9) + periods.b));

    // A count beyond the array stops at its end; no count sends nothing.
    r = post("/2047", "{\"cnt\": 100, \"chnid\": [1], \"image\": []}");
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>({3279}));
    // An empty image array sends seven zeroed periods.
    EXPECT_EQ(r.requests[0].payload, le32(1) + Bytes(392, '\0'));
    r = post("/2047", "{\"chnid\": [1], \"image\": []}");
    EXPECT_EQ(r.out, text_answer("OK"));
    // Without cnt no channel is taken, yet the page still answers OK.
    EXPECT_TRUE(r.requests.empty());
}

TEST_F(CameraImagePeriodsTest, AreasReadAnswersTheSixteenAreas)
{
    Buf reply(364);
    // The words at 0 and 8 hold 99 and appear nowhere in the answer. enable comes from offset 4
    // and sdkversion from the 32 bytes at 12.
    reply.i32(0, 99).i32(4, 1).i32(8, 99).text(12, std::string(32, 'v'));
    // Sixteen 20-byte areas run from 44, ending at 44 + 320 = 364. Word k of area i holds 10 * i +
    // k.
    for (size_t i = 0; i < 16; i++)
        for (size_t k = 0; k < 5; k++)
            reply.i32(44 + 20 * i + 4 * k, static_cast<int32_t>(10 * i + k));
    daemon.reply(3271, reply.b);
    CgiResult r = post("/2039", "{\"id\": 2}");
    std::string areas;
    for (int i = 0; i < 16; i++) {
        JsonMembers a;
        a.num("id", i).num("enable", 10 * i).num("left", 10 * i + 1).num("top", 10 * i + 2);
        a.num("right", 10 * i + 3).num("bottom", 10 * i + 4);
        areas += (i ? ", " : "") + a.obj();
    }
    EXPECT_EQ(r.out, json_answer("{ \"enable\": 1, \"sdkversion\": \"" + std::string(32, 'v') + "\", \"area\": [ " +
                                 areas + " ] }"));
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].code, 3271);
    EXPECT_EQ(r.requests[0].payload, le32(2));
}

TEST_F(CameraImagePeriodsTest, AreasSetListsTheChannelsAndAtMostSixteenAreas)
{
    std::string area = "[";
    for (int i = 0; i < 18; i++)
        area += std::string(i ? ", " : "") + "{\"enable\": 1, \"left\": " + std::to_string(i) + ", \"top\": 2, " +
                "\"right\": 3, \"bottom\": " + std::to_string(100 + i) + "}";
    area += "]";
    // "cnt" 4: of [5, 70, 6, -2, 7] the first four, of which 5 and 6 are channels.
    CgiResult r = post("/2040", "{\"enable\": 1, \"cnt\": 4, \"chnid\": [5, 70, 6, -2, 7], \"area\": " + area + "}");
    EXPECT_EQ(r.out, text_answer("OK"));
    // The record is 584 bytes: a 256-byte channel list, enable at 256, the channel count at 260,
    // then 16 areas of 20 bytes from 264.
    Buf want(584);
    want.b.replace(0, 256, channel_list({5, 6}));
    // The count is 2, the number of valid channels listed, not the cnt of 4.
    want.i32(256, 1).i32(260, 2);
    // 18 areas were posted and 16 are kept, so bottom runs 100 to 115.
    for (size_t i = 0; i < 16; i++)
        want.i32(264 + 20 * i, 1)
            .i32(268 + 20 * i, static_cast<int32_t>(i))
            .i32(272 + 20 * i, 2)
            .i32(276 + 20 * i, 3)
            .i32(280 + 20 * i, static_cast<int32_t>(100 + i));
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>({3288}));
    EXPECT_EQ(hex(r.requests[0].payload), hex(want.b));

    // A count above 64 lists at most 64.
    std::string many = "[";
    // The 70 entries run 0 to 63, then 0 to 5. The list keeps the first 64, so its last word, at
    // 252, is 63.
    for (int i = 0; i < 70; i++)
        many += (i ? "," : "") + std::to_string(i % 64);
    r = post("/2040", "{\"enable\": 0, \"cnt\": 70, \"chnid\": " + many + "]}");
    ASSERT_EQ(r.requests.size(), 1u);
    // The count at 260 is capped at 64.
    EXPECT_EQ(word_at(r.requests[0].payload, 260), 64);
    EXPECT_EQ(word_at(r.requests[0].payload, 252), 63);
}

TEST_F(CameraImagePeriodsTest, ClearSendsTheChannelAndArea)
{
    // Area 16 is accepted here while 17 is refused above, so areas run 0 to 16.
    for (int32_t area : {0, 16}) {
        CgiResult r = post("/2050", "{\"chan_id\": 63, \"area_id\": " + std::to_string(area) + "}");
        EXPECT_EQ(r.out, text_answer("OK"));
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>({3284}));
        // The payload is the channel word followed by the area word.
        EXPECT_EQ(r.requests[0].payload, le32(63) + le32(area));
    }
}

} // namespace
