// "/4000" recording search, "/4023" its next page and "/2013" the calendar.
#include <gtest/gtest.h>

#include "playback_fixture.h"
#include "route_listing.h"

using namespace nvrtest;
using namespace playbacktest;

namespace {

// The fixture adds nothing of its own; it groups these tests under their own suite name.
class SearchTest : public PlaybackTest {};

// Search record of request 1159 (148 bytes).
Bytes search_record(const std::string &channels, int32_t stream_type, const std::string &from, const std::string &to)
{
    // Channel string at 0, 1 at 68, stream type at 72, -1 at 76 and 80, then 32-byte start and end
    // times at 84 and 116. 116 + 32 = 148, and a 31-character cut leaves room for the NUL.
    return Buf(148)
        .text(0, channels)
        .i32(68, 1)
        .i32(72, stream_type)
        .i32(76, -1)
        .i32(80, -1)
        .text(84, from)
        .text(116, to)
        .b;
}

// One section of replies 6159 and 6161 (104 bytes).
Bytes section(int32_t chn, int32_t sid, int32_t lock, int32_t type, const std::string &from, const std::string &to)
{
    // Fillers 77 at 8 and 88 at 16 never reach the answer, so a route that read the wrong offset
    // would show them.
    return Buf(104)
        .i32(0, chn)
        .i32(4, sid)
        .i32(8, 77)
        .i32(12, lock)
        .i32(16, 88)
        .i32(20, type)
        .text(24, from)
        .text(56, to)
        .b;
}

// Defaults to one whole day, and the times are placed as given.
std::string search_body(int chn, int sid, int stream, const std::string &from = "2024-03-01 00:00:00",
                        const std::string &to = "2024-03-01 23:59:59")
{
    return "{\"channelId\": " + std::to_string(chn) + ", \"sid\": " + std::to_string(sid) +
           ", \"streamType\": " + std::to_string(stream) + ", \"time\": \"" + from + "\", \"endTime\": \"" + to + "\"}";
}

const std::string kNoMatches = json_answer("{ \"status\": \"NO MATCHES\" }");

// The string has one character per channel, up to a count capped at 64, with a '1' at the chosen
// channel. For example, count 4 and channel 2 give "0010". A count of 0 gives an empty string, and
// a count of 100 gives 64 characters with the '1' at 63.
TEST_F(SearchTest, SearchRecordMarksTheChannelUpToTheChannelCount)
{
    const std::string from = "2024-03-01 00:00:00", to = "2024-03-01 23:59:59";
    const std::string long_time(40, '9');
    struct Case {
        int32_t channels;
        std::string body;
        Bytes record;
    } cases[] = {
        {4, search_body(2, -1, 1), search_record("0010", 1, from, to)},
        {8, search_body(0, -1, 0), search_record("10000000", 0, from, to)},
        // Only 1 selects the sub stream.
        {4, search_body(3, -1, 2), search_record("0001", 0, from, to)},
        // A channel beyond the count marks nothing; so does a count of 0.
        {4, search_body(9, -1, 1), search_record("0000", 1, from, to)},
        {0, search_body(0, -1, 1), search_record("", 1, from, to)},
        // A count above 64 stops at 64.
        {100, search_body(63, -1, 0), search_record(channel_text({63}), 0, from, to)},
        // Times are cut to 31 characters.
        {2, search_body(1, -1, 0, long_time, long_time),
         search_record("01", 0, long_time.substr(0, 31), long_time.substr(0, 31))},
    };
    for (const Case &c : cases) {
        // The channel count is written to the store before each request, so each case's count is
        // read fresh.
        set_channel_count(c.channels);
        daemon.reply(1159, "");
        CgiResult r = post("/4000", c.body);
        EXPECT_EQ(r.out, kNoMatches) << c.body;
        ASSERT_EQ(codes(r), (std::vector<int32_t>{1159})) << c.body;
        EXPECT_EQ(hex(r.requests[0].payload), hex(c.record)) << c.body;
    }
}

// A sid of 0 or more closes that session first: 1160 with a one-entry session list, then 1903 with
// the sid, then the search. A sid of -1 skips both.
TEST_F(SearchTest, SearchWithASessionClosesItFirst)
{
    set_channel_count(4);
    daemon.reply(1159, "");
    for (int32_t sid : {0, 5}) {
        CgiResult r = post("/4000", search_body(1, sid, 0));
        ASSERT_EQ(codes(r), (std::vector<int32_t>{1160, 1903, 1159})) << sid;
        EXPECT_EQ(hex(r.requests[0].payload), hex(session_list({sid}, 1)));
        EXPECT_EQ(r.requests[1].payload, le32(sid));
        EXPECT_EQ(r.out, kNoMatches);
    }
}

// camId is the last section's channel, 3, while sid is the first section's, 11. A 32-character
// time with no NUL is written in full.
TEST_F(SearchTest, SearchAnswerListsTheSections)
{
    set_channel_count(4);
    const std::string full(32, 'T'); // a time field without its NUL
    daemon.reply(1159, section(1, 11, 0, 2, "2024-03-01 08:00:00", "2024-03-01 09:00:00") +
                           section(3, 12, 1, 4, full, "2024-03-01 10:00:00"));
    CgiResult r = post("/4000", search_body(1, -1, 0));
    EXPECT_EQ(r.out, json_answer("{ \"status\": \"OK\", \"camId\": 3, \"sectionNum\": 2, \"sid\": 11, \"section\": [ "
                                 "{ \"startTime\": \"2024-03-01 08:00:00\", \"endTime\": \"2024-03-01 09:00:00\", "
                                 "\"recordType\": 2, \"lock\": 0 }, "
                                 "{ \"startTime\": \"" + full + "\", \"endTime\": \"2024-03-01 10:00:00\", "
                                 "\"recordType\": 4, \"lock\": 1 } ] }"));
}

// Every case answers with the JSON header. 103 bytes is one short of a 104-byte section, so there
// are no matches. Of 70 sections, 64 are listed, camId is 63 from the last one listed and sid is
// 100 from the first. The 50 stray bytes after one section are ignored.
TEST_F(SearchTest, SearchAnswerForFewOrManyRecords)
{
    set_channel_count(4);
    Bytes many;
    for (int i = 0; i < 70; i++)
        many += section(i, 100 + i, 0, 1, "a", "b");
    struct Case {
        Bytes reply;
        std::string want; // start of the body
    } cases[] = {
        {"", "{ \"status\": \"NO MATCHES\" }"},
        // Less than one whole record holds no section.
        {Bytes(103, '\x01'), "{ \"status\": \"NO MATCHES\" }"},
        // At most 64 sections: the last one listed names the channel.
        {many, "{ \"status\": \"OK\", \"camId\": 63, \"sectionNum\": 64, \"sid\": 100, \"section\": ["},
        // A partial record after whole ones is left out.
        {section(2, 9, 0, 1, "a", "b") + Bytes(50, '\x7f'), "{ \"status\": \"OK\", \"camId\": 2, \"sectionNum\": 1,"},
    };
    for (const Case &c : cases) {
        daemon.reply(1159, c.reply);
        CgiResult r = post("/4000", search_body(0, -1, 0));
        EXPECT_EQ(r.header, "Content-type: application/json\r\n") << c.reply.size();
        EXPECT_EQ(r.body.substr(0, c.want.size()), c.want) << c.reply.size();
    }
}

TEST_F(SearchTest, SearchRefusalsAndFailures)
{
    set_channel_count(4);
    // Every key is needed; an unparsable text writes nothing.
    expect_refused("/4000", {"{\"sid\": -1, \"streamType\": 0, \"time\": \"a\", \"endTime\": \"b\"}",
                             "{\"channelId\": 0, \"streamType\": 0, \"time\": \"a\", \"endTime\": \"b\"}",
                             "{\"channelId\": 0, \"sid\": -1, \"time\": \"a\", \"endTime\": \"b\"}",
                             "{\"channelId\": 0, \"sid\": -1, \"streamType\": 0, \"endTime\": \"b\"}",
                             "{\"channelId\": 0, \"sid\": -1, \"streamType\": 0, \"time\": \"a\"}", "{", "", "[1]"});
    // No reply: the JSON error answer.
    CgiResult r = post("/4000", search_body(0, -1, 0));
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_EQ(codes(r), (std::vector<int32_t>{1159}));
}

TEST_F(SearchTest, SearchWithoutAReadableStoreIsTheJsonError)
{
    // The store path is made a directory so it cannot be read. The route fails before any request,
    // even the session close that sid 5 would cause.
    root.mkdirs("/mnt/nand/app/qxdb.db");
    daemon.reply(1159, "");
    CgiResult r = post("/4000", search_body(0, 5, 0));
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_TRUE(r.requests.empty());
}

TEST_F(SearchTest, NextPage)
{
    daemon.reply(1161, section(5, 40, 1, 8, "2024-03-02 01:00:00", "2024-03-02 02:00:00"));
    // Request 1161 is the sid and the page number as two words. An empty reply means no matches, a
    // body that does not parse gets an empty answer with no request, and no reply gets the JSON
    // error.
    CgiResult r = post("/4023", "{\"sid\": 40, \"page\": 3}");
    EXPECT_EQ(r.out, json_answer("{ \"status\": \"OK\", \"camId\": 5, \"sectionNum\": 1, \"sid\": 40, \"section\": [ "
                                 "{ \"startTime\": \"2024-03-02 01:00:00\", \"endTime\": \"2024-03-02 02:00:00\", "
                                 "\"recordType\": 8, \"lock\": 1 } ] }"));
    ASSERT_EQ(codes(r), (std::vector<int32_t>{1161}));
    EXPECT_EQ(r.requests[0].payload, le32(40) + le32(3));

    daemon.reply(1161, "");
    EXPECT_EQ(post("/4023", "{\"sid\": 40, \"page\": 4}").out, kNoMatches);

    r = post("/4023", "not json");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.requests.empty());

    daemon.on(1161, {});
    EXPECT_EQ(post("/4023", "{\"sid\": 1, \"page\": 1}").out, kJsonError);
}

// Calendar record of request 3493 (80 bytes).
Bytes calendar_record(int32_t stream_type, int32_t year, int32_t month, const std::string &channels)
{
    // Stream type, year and month as words, then the 64-character channel string at 12, ending at
    // 76.
    return Buf(80).i32(0, stream_type).i32(4, year).i32(8, month).text(12, channels).b;
}

// Only the year and month of the time are sent. A chnid of 70 or -1 marks no position, and a
// streamType of 2 goes as 0.
TEST_F(SearchTest, CalendarRecord)
{
    struct Case {
        std::string body;
        Bytes record;
    } cases[] = {
        {"{\"time\": \"2024-02-29 23:59:59\", \"chnid\": 3, \"streamType\": 1}",
         calendar_record(1, 2024, 2, channel_text({3}))},
        {"{\"time\": \"1999-12-01 00:00:00\", \"chnid\": 63, \"streamType\": 0}",
         calendar_record(0, 1999, 12, channel_text({63}))},
        // No position outside 0-63 is marked; only 1 selects the sub stream.
        {"{\"time\": \"2024-01-15 12:00:00\", \"chnid\": 70, \"streamType\": 2}",
         calendar_record(0, 2024, 1, channel_text({}))},
        {"{\"time\": \"2024-01-15 12:00:00\", \"chnid\": -1, \"streamType\": 1}",
         calendar_record(1, 2024, 1, channel_text({}))},
    };
    // The 132 zero bytes are long enough to answer every case, so each run sends its request.
    daemon.reply(3493, Buf(132).b);
    for (const Case &c : cases) {
        CgiResult r = post("/2013", c.body);
        ASSERT_EQ(codes(r), (std::vector<int32_t>{3493})) << c.body;
        EXPECT_EQ(hex(r.requests[0].payload), hex(c.record)) << c.body;
    }
}

TEST_F(SearchTest, CalendarAnswersDayFlags)
{
    Buf reply(132);
    // Day d's word is at 4 + 4 × (d − 1), so 4 + 4 × 14 is day 15 and 4 + 4 × 30 is day 31. Any
    // nonzero word, even −7, becomes 1, and the 99 at offset 0 is not a day.
    reply.i32(0, 99).i32(4, 1).i32(4 + 4 * 14, -7).i32(4 + 4 * 30, 2);
    daemon.on(3493, {{8493, reply.b}});
    CgiResult r = post("/2013", "{\"time\": \"2024-03-05 10:00:00\", \"chnid\": 0, \"streamType\": 0}");
    std::string days = "[ ";
    for (int d = 1; d <= 31; d++)
        days += std::string(d == 1 || d == 15 || d == 31 ? "1" : "0") + (d < 31 ? ", " : " ]");
    EXPECT_EQ(r.out, json_answer(days));
}

TEST_F(SearchTest, CalendarRefusalsAndFailures)
{
    expect_refused("/2013", {"{\"chnid\": 0, \"streamType\": 0}",
                             "{\"time\": \"2024-03-05 10:00:00\", \"streamType\": 0}",
                             "{\"time\": \"2024-03-05 10:00:00\", \"chnid\": 0}",
                             // A text that is no time names no month.
                             "{\"time\": \"March\", \"chnid\": 0, \"streamType\": 0}", "x"});
    const std::string body = "{\"time\": \"2024-03-05 10:00:00\", \"chnid\": 0, \"streamType\": 0}";
    // No reply, or one too short for the day flags: the JSON error answer.
    for (const Bytes &reply : {Bytes("-"), Bytes(128, '\x01'), Bytes()}) {
        if (reply == "-")
            daemon.on(3493, {});
        else
            daemon.reply(3493, reply);
        CgiResult r = post("/2013", body);
        EXPECT_EQ(r.out, kJsonError) << reply.size();
        EXPECT_EQ(codes(r), (std::vector<int32_t>{3493}));
    }
}

TEST(CalendarRoute, SitsAmongTheCameraRoutes)
{
    std::vector<RouteListing> routes = list_routes();
    // If "/2012" is missing, i ends at routes.size() and the bound check below fails instead of
    // reading past the end.
    size_t i = 0;
    while (i < routes.size() && routes[i].path != "/2012")
        i++;
    // The check ensures both neighbours of "/2012" exist. "/2013" must come right after it, in the
    // camera module, and "/2014" right after that.
    ASSERT_LT(i + 2, routes.size());
    EXPECT_EQ(routes[i + 1].path, "/2013");
    EXPECT_EQ(routes[i + 1].module, "camera");
    EXPECT_EQ(routes[i + 1].handler, "on_search_record_calendar");
    EXPECT_EQ(routes[i + 2].path, "/2014");
}

} // namespace
