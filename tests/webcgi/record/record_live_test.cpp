// "/6046" ANR support of a channel's camera and "/6047" recording streams,
// both asked of the core daemon.
#include "record_fixture.h"

using namespace nvrtest;
using namespace recordtest;

namespace {

class RecordLiveTest : public RecordTest {};

// Joins each value as a 4-byte little-endian word; for example {7, 1} gives 8 bytes, a channel
// followed by its flag.
Bytes words(std::initializer_list<int32_t> v)
{
    Bytes b;
    for (int32_t x : v)
        b += le32(x);
    return b;
}

// Fills the first entries slots (at most 64) with 100 + i and 200 + i; size is set on its own so a
// test can report more or fewer entries than were filled.
Bytes streams(int32_t size, int32_t entries)
{
    RecordStreamReply r;
    memset(&r, 0, sizeof r);
    for (int32_t i = 0; i < entries && i < 64; i++) {
        r.primary[i] = 100 + i;
        r.secondary[i] = 200 + i;
    }
    r.size = size;
    return bytes_of(r);
}

TEST_F(RecordLiveTest, SupportIsAskedForTheChannel)
{
    // The daemon reports channel 7 with support 1, and the answer passes both words on.
    daemon.reply(2286, words({7, 1}));
    CgiResult r = get("/6046", "7");
    EXPECT_EQ(r.out, json_answer("{ \"chnid\": 7, \"support\": 1 }"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{2286}));
    // The request carries only the asked channel as one little-endian word.
    EXPECT_EQ(r.requests[0].payload, le32(7));

    // Channel 64 and -1 lie outside 0 to 63, and "x" and "" are not numbers, so all four are
    // refused.
    expect_refused_queries("/6046", {"64", "-1", "x", ""});
}

TEST_F(RecordLiveTest, SupportWithoutAWholeReplyAnswersTheJsonError)
{
    // Neither an empty reply nor 7 bytes is the 8 bytes the two words need, so both answer the
    // JSON error.
    for (const Bytes &reply : {Bytes(), Bytes(7, '\1')}) {
        daemon.reply(2286, reply);
        EXPECT_EQ(get("/6046", "1").out, kJsonError) << reply.size();
    }
}

TEST_F(RecordLiveTest, StreamListsHoldTheReportedSize)
{
    std::string all_p, all_s;
    for (int i = 0; i < 64; i++) {
        all_p += (i ? ", " : "") + std::to_string(100 + i);
        all_s += (i ? ", " : "") + std::to_string(200 + i);
    }
    struct Case {
        Bytes reply;
        std::string out;
    } cases[] = {
        {streams(3, 3), "{ \"primary\": [ 100, 101, 102 ], \"secondary\": [ 200, 201, 202 ], \"size\": 3 }"},
        {streams(0, 3), "{ \"primary\": [ ], \"secondary\": [ ], \"size\": 0 }"},
        {streams(-1, 3), "{ \"primary\": [ ], \"secondary\": [ ], \"size\": 0 }"},
        // a size past the lists is kept to them
        {streams(1000, 64), "{ \"primary\": [ " + all_p + " ], \"secondary\": [ " + all_s + " ], \"size\": 64 }"},
        {Bytes(515, '\1'), "{status:\"CGI ERROR\"}"},
    };
    // Each case lists as many entries as the reported size: 3 gives three, 0 and -1 give empty
    // lists with size 0, 1000 is cut to 64, and a 515-byte reply is too short and answers the
    // error.
    for (const Case &c : cases) {
        daemon.reply(3218, c.reply);
        CgiResult r = get("/6047");
        EXPECT_EQ(r.out, json_answer(c.out));
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3218}));
        // The streams request carries no payload.
        EXPECT_EQ(r.requests[0].payload, "");
    }
}

} // namespace
