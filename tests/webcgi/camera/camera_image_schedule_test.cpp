// Schedules kept by the camera: image schedule ("/2041", "/2042"),
// exposure schedule ("/2043", "/2044") and second image schedule ("/2045",
// "/2046").
#include <gtest/gtest.h>

#include "camera_fixture.h"

using namespace nvrtest;
using namespace cameratest;

namespace {

class CameraImageScheduleTest : public RouteTest {};

// One page pair under test: read and set paths with their daemon codes, bytes per day row and per
// slot, the payload size shared by the read reply and the set request, and how many slots per day
// the read answers.
struct Kind {
    const char *get, *set;
    int32_t get_code, set_code;
    size_t row, slot;    // row and slot sizes
    size_t size;         // reply and request size
    int reported;        // slots per day in the answer
    bool exposure;
};
// Image rows are 48 slots of 68 bytes (3264) plus 8 more bytes, so 4 + 8 * 3272 gives 26180.
// Exposure slots carry two more words, so a row is 48 * 76 = 3648 bytes and the size is 4 + 8 *
// 3648 = 29188.
const Kind kImage = {"/2041", "/2042", 3273, 3281, 3272, 68, 26180, 10, false};
const Kind kExposure = {"/2043", "/2044", 3275, 3282, 3648, 76, 29188, 12, true};
const Kind kImage2 = {"/2045", "/2046", 3277, 3283, 3272, 68, 26180, 12, false};
const Kind kKinds[] = {kImage, kExposure, kImage2};

std::string start_of(size_t d, size_t s)
{
    // Gives each slot a start text of its own, such as "3:7" for day 3, slot 7.
    return std::to_string(d) + ":" + std::to_string(s);
}

// A reply with all 48 slots of the 8 rows filled.
Bytes reply_of(const Kind &k)
{
    // The leading word 77 never appears in the answer; only the 8 rows after it are read.
    Buf b(k.size);
    b.i32(0, 77);
    for (size_t d = 0; d < 8; d++)
        for (size_t s = 0; s < 48; s++) {
            // For example, day 2, slot 5 of the image layout starts at 4 + 2 * 3272 + 5 * 68 =
            // 6888 and holds action 205.
            size_t at = 4 + d * k.row + s * k.slot;
            // The end text fills all 32 bytes with no terminator, which shows whether the reader
            // stops at the field's edge.
            b.text(at, start_of(d, s)).text(at + 32, std::string(32, 'e'));
            b.i32(at + 64, static_cast<int32_t>(100 * d + s));
            if (k.exposure)
                b.i32(at + 68, static_cast<int32_t>(1000 + s)).i32(at + 72, static_cast<int32_t>(2000 + d));
        }
    return b.b;
}

std::string answer_of(const Kind &k)
{
    // The expected answer holds only days 0 to 6 and the first k.reported slots of each, although
    // the reply fills 8 rows of 48.
    std::string days;
    for (size_t d = 0; d < 7; d++) {
        std::string slots;
        for (size_t s = 0; s < static_cast<size_t>(k.reported); s++) {
            JsonMembers j;
            // The 32-byte end text comes back whole, so a text filling its field is read up to the
            // field's size.
            j.str("startTime", start_of(d, s)).str("endTime", std::string(32, 'e'));
            j.num("actionType", static_cast<int64_t>(100 * d + s));
            if (k.exposure)
                j.num("exposureTime", static_cast<int64_t>(1000 + s)).num("gainLevel", static_cast<int64_t>(2000 + d));
            slots += (s ? ", " : "") + j.obj();
        }
        days += (d ? ", " : "") + std::string("[ ") + slots + " ]";
    }
    return "{ \"schedule\": [ " + days + " ] }";
}

TEST_F(CameraImageScheduleTest, ReadsAnswerDaysZeroToSixWithTheReportedSlots)
{
    for (const Kind &k : kKinds) {
        daemon.reply(k.get_code, reply_of(k));
        // The id is the only thing sent: its le32 form is the whole payload of the single request.
        CgiResult r = post(k.get, "{\"id\": 5}");
        EXPECT_EQ(r.out, json_answer(answer_of(k))) << k.get;
        ASSERT_EQ(r.requests.size(), 1u) << k.get;
        EXPECT_EQ(r.requests[0].code, k.get_code);
        EXPECT_EQ(r.requests[0].payload, le32(5));
    }
}

TEST_F(CameraImageScheduleTest, ReadsAnswerTheJsonErrorForAShortMissingOrRefusedRequest)
{
    for (const Kind &k : kKinds) {
        // A reply one byte short of k.size is refused in the same way as no reply at all.
        daemon.reply(k.get_code, reply_of(k).substr(0, k.size - 1));
        EXPECT_EQ(post(k.get, "{\"id\": 5}").out, kJsonError) << k.get;
        daemon.on(k.get_code, {});
        EXPECT_EQ(post(k.get, "{\"id\": 5}").out, kJsonError) << k.get;
        Trace before = trace();
        // Channel 64 is refused before any request reaches the daemon; the trace must be
        // unchanged.
        CgiResult r = post(k.get, "{\"id\": 64}");
        EXPECT_EQ(r.out, kJsonError) << k.get;
        EXPECT_TRUE(no_trace(before, r)) << k.get;
        // Unreadable JSON answers with empty output rather than the JSON error, and it also sends
        // nothing.
        r = post(k.get, "{\"id\":");
        EXPECT_EQ(r.out, "") << k.get;
        EXPECT_TRUE(no_trace(before, r)) << k.get;
    }
}

TEST_F(CameraImageScheduleTest, SetsSendTenSlotsOfDaysZeroToSixCutToTheirSize)
{
    // Day 0 holds 11 slots (the 11th is left out) with a start text too long
    // for its field; day 1 a slot that is no array and a short slot; day 7
    // is not sent.
    std::string day0 = "[";
    for (int s = 0; s < 11; s++)
        day0 += std::string(s ? ", " : "") + "[\"" + (s == 0 ? std::string(40, 's') : "0:" + std::to_string(s)) +
                "\", \"23:59\", " + std::to_string(s + 1) + ", 40, 50]";
    day0 += "]";
    std::string body = "{\"channel\": [1, 2], \"schedule\": [" + day0 +
                       ", [7, [\"08:00\"]], [], [], [], [], [[\"06:00\", \"07:00\", 3]], [[\"x\", \"y\", 9]]]}";
    for (const Kind &k : kKinds) {
        // All three kinds get the same body. For kinds without exposure, the fourth and fifth
        // entries of a slot (40, 50) are not written anywhere.
        CgiResult r = post(k.set, body);
        EXPECT_EQ(r.out, text_answer("OK")) << k.set;
        Buf want(k.size);
        want.b.replace(0, 256, channel_list({1, 2}));
        // Only 10 slots of day 0 are written for every kind, even where the read answers 12. The
        // 40-character start text of slot 0 is cut to 31, leaving the last byte of its 32-byte
        // field.
        for (size_t s = 0; s < 10; s++) {
            size_t at = 256 + s * k.slot;
            want.text(at, s == 0 ? std::string(31, 's') : "0:" + std::to_string(s)).text(at + 32, "23:59");
            want.i32(at + 64, static_cast<int32_t>(s + 1));
            if (k.exposure)
                want.i32(at + 68, 40).i32(at + 72, 50);
        }
        // Day 1's leading 7 is not an array but still takes slot 0, which stays zero; the
        // one-entry slot after it fills only the start text of slot 1.
        want.text(256 + k.row + k.slot, "08:00");
        // Days 2 to 5 are empty arrays and stay zero. Day 6 gets its one slot at 256 + 6 * row,
        // and the eighth day in the body is dropped.
        size_t day6 = 256 + 6 * k.row;
        want.text(day6, "06:00").text(day6 + 32, "07:00").i32(day6 + 64, 3);
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>({k.set_code})) << k.set;
        EXPECT_EQ(hex(r.requests[0].payload), hex(want.b)) << k.set;
    }
}

TEST_F(CameraImageScheduleTest, SetsWithoutAScheduleSendNothing)
{
    // An empty week sent for a missing schedule would wipe the camera's.
    const struct {
        const char *body;
        std::string out;
    } cases[] = {
        {"{\"channel\": [1]}", kJsonError},
        {"{\"channel\": [1], \"schedule\": 5}", kJsonError},
        {"{\"channel\"", ""},
    };
    // A missing or non-array schedule answers the JSON error. A body that does not parse answers
    // nothing. In none of these cases does a request leave.
    for (const Kind &k : kKinds) {
        for (const auto &c : cases) {
            Trace before = trace();
            CgiResult r = post(k.set, c.body);
            EXPECT_EQ(r.out, c.out) << k.set << " " << c.body;
            EXPECT_TRUE(no_trace(before, r)) << k.set << " " << c.body;
        }
    }
}

} // namespace
