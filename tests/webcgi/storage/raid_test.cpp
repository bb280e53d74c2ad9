// RAID arrays: "/6104" create, "/6105" remove, "/6106" hot spare, "/6107"
// rebuild, "/6108" and "/6109" the RAID mode switch.
#include <gtest/gtest.h>

#include "pages_fixture.h"

using namespace nvrtest;
using namespace storagetest;

namespace {

class RaidTest : public StoragePageTest {
protected:
    // Builds the create request the daemon should get: every other byte is zero, at most 16 member
    // ports are copied from members, and the count is taken as given, separate from how many
    // members are listed.
    static RaidRequest raid(int32_t id, int32_t enable, int32_t level, std::vector<int32_t> members, int32_t cnt)
    {
        RaidRequest r = zeroed<RaidRequest>();
        r.id = id;
        r.enable = enable;
        r.level = level;
        r.sata_cnt = cnt;
        for (size_t i = 0; i < members.size() && i < 16; i++)
            r.sata_port[i] = members[i];
        return r;
    }
};

// Members come from the set bits of the sata_port mask: 10 is binary 1010, so ports 1 and 3, and 6
// gives ports 1 and 2. Numbers sent as JSON strings, and true for enable, are accepted. The
// daemon's status picks the answer: 0 gives OK, 3 gives Error.
TEST_F(RaidTest, CreateSendsTheMembersOfTheMask)
{
    // Each row holds the posted body, the exact request expected, the status the daemon replies
    // and the answer text. The count sent is the smaller of sata_cnt and the mask's members: 40
    // with a 20-bit mask becomes 16, 3 with mask 10 becomes 2, and 1 with mask 12 stays 1.
    struct Case {
        const char *body;
        RaidRequest sent;
        int32_t status;
        const char *out;
    } cases[] = {
        {R"({"id":12,"enable":1,"level":5,"sata_cnt":2,"sata_port":10})", raid(12, 1, 5, {1, 3}, 2), 0, "OK"},
        {R"({"id":"10","enable":"1","level":"1","sata_cnt":"2","sata_port":"6"})", raid(10, 1, 1, {1, 2}, 2), 3,
         "Error"},
        {R"({"id":15,"enable":true,"level":0,"sata_cnt":1,"sata_port":1})", raid(15, 1, 0, {0}, 1), 0, "OK"},
        // Bits above 15 are not slots of an array; at most 16 members.
        {R"({"id":11,"enable":1,"level":6,"sata_cnt":40,"sata_port":1048575})",
         raid(11, 1, 6, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 16), 0, "OK"},
        // The daemon is never told of more members than the mask names.
        {R"({"id":12,"enable":1,"level":5,"sata_cnt":3,"sata_port":10})", raid(12, 1, 5, {1, 3}, 2), 0, "OK"},
        {R"({"id":12,"enable":0,"level":5,"sata_cnt":0,"sata_port":0})", raid(12, 0, 5, {}, 0), 0, "OK"},
        // A count below the mask's members is sent as given.
        {R"({"id":13,"enable":1,"level":1,"sata_cnt":1,"sata_port":12})", raid(13, 1, 1, {2, 3}, 1), 0, "OK"},
    };
    for (const Case &c : cases) {
        // Primed again before each post, so every case gets its own status.
        daemon.reply_status(3420, c.status);
        CgiResult r = post("/6104", c.body);
        EXPECT_EQ(r.out, text(c.out)) << c.body;
        // Exactly one daemon request per post, with code 3420. ASSERT stops the case before
        // requests[0] is read when that request is missing.
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3420})) << c.body;
        // Compared as hex, so a mismatch prints readable bytes.
        EXPECT_EQ(hex(r.requests[0].payload), hex(bytes_of(c.sent))) << c.body;
    }
}

// Ids 9 and 16 are refused, while the accepted cases use 10 to 15. Every member is required.
// Negative values, non-numeric text, an array mask, a non-object body and an empty body are all
// refused.
TEST_F(RaidTest, InvalidCreateRequestsDoNothing)
{
    daemon.reply_status(3420, 0);
    expect_refused("/6104", {
             R"({"id":16,"enable":1,"level":5,"sata_cnt":2,"sata_port":10})",
             R"({"id":9,"enable":1,"level":5,"sata_cnt":2,"sata_port":10})",
             R"({"enable":1,"level":5,"sata_cnt":2,"sata_port":10})",
             R"({"id":12,"level":5,"sata_cnt":2,"sata_port":10})",
             R"({"id":12,"enable":1,"sata_cnt":2,"sata_port":10})",
             R"({"id":12,"enable":1,"level":5,"sata_port":10})",
             R"({"id":12,"enable":1,"level":5,"sata_cnt":2})",
             R"({"id":12,"enable":1,"level":-1,"sata_cnt":2,"sata_port":10})",
             R"({"id":12,"enable":1,"level":5,"sata_cnt":-2,"sata_port":10})",
             R"({"id":12,"enable":1,"level":5,"sata_cnt":2,"sata_port":-1})",
             R"({"id":"abc","enable":1,"level":5,"sata_cnt":2,"sata_port":10})",
             R"({"id":12,"enable":1,"level":5,"sata_cnt":2,"sata_port":"ten"})",
             R"({"id":12,"enable":1,"level":5,"sata_cnt":2,"sata_port":[10]})",
             "[12]",
             "not json",
             "",
         });
}

// Remove takes a bare JSON decimal from 10 to 16; 9 and 17 are refused. It sends a whole
// create-shaped request with only the id set, and enable, level and members zero.
TEST_F(RaidTest, RemoveTakesTheArrayNumberAlone)
{
    daemon.reply_status(3421, 0);
    for (int32_t id : {10, 16}) {
        CgiResult r = post("/6105", std::to_string(id));
        EXPECT_EQ(r.out, text("OK")) << id;
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3421}));
        EXPECT_EQ(r.requests[0].payload, bytes_of(raid(id, 0, 0, {}, 0)));
    }
    // A negative daemon status answers Error.
    daemon.reply_status(3421, -1);
    EXPECT_EQ(post("/6105", "12").out, text("Error"));

    // JSON that is not a decimal number, or a number out of range.
    expect_refused("/6105", {"9", "17", "-12", "12.0", "1e1", "\"12\"", "{\"id\":12}", "[12]", "abc", ""});
}

// A nonzero hotflag (1, true or -2) sends code 3423; a hotflag of 0, or none, sends 3424. Each
// code has its own primed status, so 3423 answers OK and 3424 answers Error. The payload is the
// port alone, as one int32. Port 36 passes, while 37 and -1 are refused.
TEST_F(RaidTest, HotSpareSetOrUnset)
{
    daemon.reply_status(3423, 0);
    daemon.reply_status(3424, 5);
    struct Case {
        const char *body;
        int32_t code;
        int32_t port;
        const char *out;
    } cases[] = {
        {R"({"port":3,"hotflag":1})", 3423, 3, "OK"},
        {R"({"port":"4","hotflag":true})", 3423, 4, "OK"},
        {R"({"port":3,"hotflag":-2})", 3423, 3, "OK"},
        {R"({"port":3,"hotflag":0})", 3424, 3, "Error"},
        {R"({"port":36})", 3424, 36, "Error"},
        // Missing members count as 0.
        {R"({})", 3424, 0, "Error"},
    };
    for (const Case &c : cases) {
        CgiResult r = post("/6106", c.body);
        EXPECT_EQ(r.out, text(c.out)) << c.body;
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{c.code})) << c.body;
        EXPECT_EQ(r.requests[0].payload, le32(c.port)) << c.body;
    }
    expect_refused("/6106", {R"({"port":37,"hotflag":1})", R"({"port":-1})", R"({"port":"x","hotflag":1})",
                             R"({"port":3,"hotflag":"yes"})", "not json", ""});
}

// The payload is diskport, then raidport, as two int32s; a missing raidport is sent as 0. Any
// nonzero status, such as -1 or 2, answers Error.
TEST_F(RaidTest, Rebuild)
{
    struct Case {
        const char *body;
        Bytes sent;
        int32_t status;
        const char *out;
    } cases[] = {
        {R"({"diskport":4,"raidport":12})", i32s({4, 12}), 0, "OK"},
        {R"({"diskport":"5","raidport":"13"})", i32s({5, 13}), -1, "Error"},
        {R"({"diskport":4})", i32s({4, 0}), 2, "Error"},
    };
    for (const Case &c : cases) {
        daemon.reply_status(3425, c.status);
        CgiResult r = post("/6107", c.body);
        EXPECT_EQ(r.out, text(c.out)) << c.body;
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3425})) << c.body;
        EXPECT_EQ(r.requests[0].payload, c.sent) << c.body;
    }
    expect_refused("/6107", {R"({"diskport":37,"raidport":12})", R"({"diskport":4,"raidport":-1})",
                             R"({"diskport":"four","raidport":12})", "not json"});
}

// A three-byte reply, short of a full status, and no reply at all for 3423, both answer CGI ERROR,
// yet each request is still sent once.
TEST_F(RaidTest, ShortOrMissingRepliesAnswerCgiError)
{
    daemon.reply(3425, Bytes(3, '\1'));
    CgiResult r = post("/6107", R"({"diskport":4,"raidport":12})");
    EXPECT_EQ(r.out, text("CGI ERROR"));
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3425}));

    r = post("/6106", R"({"port":3,"hotflag":1})");
    EXPECT_EQ(r.out, text("CGI ERROR"));
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3423}));
}

// The mode never reaches the daemon: /6109 sends no request, and /6108 reads back what was stored,
// starting at 0. The value 1 turns RAID on and any other integer (0, 5, -1) turns it off.
// Surrounding whitespace is accepted. Non-numbers, empty text and 1.5 give an empty answer and
// keep the last value.
TEST_F(RaidTest, RaidModeSwitch)
{
    EXPECT_EQ(get("/6108").out, text("0"));
    struct Case {
        const char *text;
        const char *out;
        const char *stored;
    } cases[] = {
        {"1", "OK", "1"},
        {"abc", "", "1"},  // not a number: nothing changes
        {"", "", "1"},
        {"1.5", "", "1"},
        {"0", "OK", "0"},
        {" 1\n", "OK", "1"},
        {"5", "OK", "0"},  // any other number switches RAID off
        {"1", "OK", "1"},
        {"-1", "OK", "0"},
    };
    for (const Case &c : cases) {
        CgiResult r = get("/6109", c.text);
        // An empty expected answer means the route printed nothing at all, not even the text
        // framing.
        EXPECT_EQ(r.out, *c.out ? text(c.out) : "") << c.text;
        EXPECT_TRUE(r.requests.empty()) << c.text;
        EXPECT_EQ(get("/6108").out, text(c.stored)) << c.text;
    }
}

// With the store broken the mode cannot be saved, and the route answers CGI ERROR.
TEST_F(RaidTest, RaidModeNotStoredAnswersCgiError)
{
    break_store();
    EXPECT_EQ(get("/6109", "1").out, text("CGI ERROR"));
}

} // namespace
