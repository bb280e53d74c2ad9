// Disk health ("/6206"), storage quotas ("/6208", "/6209") and disk
// groups ("/6210").
#include <gtest/gtest.h>

#include "pages_fixture.h"

using namespace nvrtest;
using namespace storagetest;

namespace {

// Fixture helpers that build daemon replies and stored records byte for byte from zeroed structs,
// so any padding or unused field compares as zero against what the routes send or answer.
class HealthTest : public StoragePageTest {
protected:
    // The result text is copied with no terminator and cut at the field size, so a text as long as
    // the field leaves no zero inside it; the last two self-evaluation cases depend on this.
    static Bytes smart(const std::string &result)
    {
        SmartReply r = zeroed<SmartReply>();
        memcpy(r.result, result.data(), result.size() < sizeof r.result ? result.size() : sizeof r.result);
        return bytes_of(r);
    }
    // The used amounts default to 0 because the records sent by "/6209" carry only channel and
    // quotas; only replies for "/6208" fill them.
    static QuotaEntry entry(uint8_t chn, int32_t vq, int32_t pq, int32_t vu = 0, int32_t pu = 0)
    {
        QuotaEntry e = zeroed<QuotaEntry>();
        e.channel = chn;
        e.video_quota = vq;
        e.picture_quota = pq;
        e.video_used = vu;
        e.picture_used = pu;
        return e;
    }
    // The count is stored as given, separately from the entries, so a case can make it disagree
    // with what the record holds; entries past the eighth are dropped to fit the record.
    static QuotaRecord quotas(int32_t enable, int32_t count, std::vector<QuotaEntry> entries)
    {
        QuotaRecord q = zeroed<QuotaRecord>();
        q.enable = enable;
        q.count = count;
        for (size_t i = 0; i < entries.size() && i < 8; i++)
            q.entries[i] = entries[i];
        return q;
    }
    // Writes the group straight into the configuration store, as the quota page and the group
    // route read it.
    static void store_group(int32_t group, const char *channels, const char *second = "")
    {
        DiskGroupRecord g = zeroed<DiskGroupRecord>();
        g.group = group;
        copy_text(g.channels, channels);
        copy_text(g.channels2, second);
        write_group(CONFIG_DB_PATH, &g);
    }
    // The same record as store_group builds, but returned as the bytes expected in a 3436 payload.
    static Bytes group_change(int32_t group, const char *channels, const char *second = "")
    {
        DiskGroupRecord g = zeroed<DiskGroupRecord>();
        g.group = group;
        copy_text(g.channels, channels);
        copy_text(g.channels2, second);
        return bytes_of(g);
    }
    // The members of the quota page after "quota_array": 16 empty group
    // texts, 36 zeros, 32 cameras, groups off.
    static std::string empty_rest()
    {
        // For example, the first loop yields "\"\", \"\", ..." with 16 items and no trailing
        // comma, because the separator is added only when i is non-zero.
        std::string s = R"("channel": [ )";
        for (int i = 0; i < 16; i++)
            s += std::string(i ? ", " : "") + "\"\"";
        s += R"( ], "disk": [ )";
        for (int i = 0; i < 36; i++)
            s += std::string(i ? ", " : "") + "0";
        return s + R"( ], "max_chan": 32, "group_enable": 0 })";
    }
};

// The route asks about the port at position num - 1, held to the last element when num runs past
// the array; a numeric text such as "5" counts as a port.
TEST_F(HealthTest, SelfEvaluationAsksAboutTheLastPort)
{
    // The match is a case-sensitive search for "PASSED" anywhere in the result field: "passed"
    // gives 0, while "SMART overall: PASSED" gives 1.
    struct Case {
        const char *body;
        int32_t port;
        std::string result;
        int passed;
    } cases[] = {
        {R"({"num":1,"port":[3]})", 3, "PASSED", 1},
        {R"({"num":2,"port":[3,"5",7]})", 5, "SMART overall: PASSED", 1},
        {R"({"num":9,"port":[3,6]})", 6, "FAILED", 0},
        {R"({"num":1,"port":[0]})", 0, "passed", 0},
        // A text filling its field is read within it.
        {R"({"num":1,"port":[36]})", 36, std::string(22, 'x') + "PASSED", 1},
        {R"({"num":1,"port":[36]})", 36, std::string(23, 'x') + "PASSED", 0},
    };
    for (const Case &c : cases) {
        Bytes reply = smart(c.result);
        // A "PASSED" appended after the record must not turn a failing result into a pass.
        daemon.reply(3403, reply + "PASSED");  // bytes past the record are not read
        CgiResult r = post("/6206", c.body);
        EXPECT_EQ(r.out, json("{ \"selfEvaluation\": " + std::to_string(c.passed) + " }")) << c.body;
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3403})) << c.body;
        EXPECT_EQ(r.requests[0].payload, le32(c.port)) << c.body;
    }
    // Refused: a num of 0, a missing or empty port array, port 37, a non-numeric item at the asked
    // position, a text num, a port that is not an array, bad JSON and an empty body.
    expect_refused("/6206", {R"({"num":0,"port":[3]})", R"({"num":1})", R"({"num":1,"port":[]})",
                             R"({"num":1,"port":[37]})", R"({"num":2,"port":[1,"x"]})", R"({"num":"x","port":[1]})",
                             R"({"num":1,"port":3})", "not json", ""});
}

TEST_F(HealthTest, ShortSelfEvaluationIsNoReply)
{
    // A reply cut short of a full record is treated as no reply.
    daemon.reply(3403, smart("PASSED").substr(0, 20));
    CgiResult r = post("/6206", R"({"num":1,"port":[3]})");
    EXPECT_EQ(r.out, kJsonError);
}

// The "disk" array is indexed by group and holds the slot of the enabled disk in that group: slot
// 1 in group 0 gives disk[0] = 1, and slot 3 in group 2 gives disk[2] = 3.
TEST_F(HealthTest, QuotaPageJoinsTheReplyAndTheStoredGroups)
{
    // "max_chan" comes from max_cameras and "group_enable" from group_mode; without these
    // parameters the page shows 32 and 0.
    set_param_int(CONFIG_DB_PATH, "max_cameras", 16);
    set_param_int(CONFIG_DB_PATH, "group_mode", 1);
    store_group(0, "1100");
    // Only the first channel text of a stored group appears in "channel"; the second text
    // ("second") is not shown.
    store_group(2, "0011", "second");
    DiskRecord d1 = stored(1, 0, "WDC");
    d1.group = 0;
    DiskRecord d3 = stored(3, 0, "ST");
    d3.group = 2;
    // Slot 4 is disabled, so disk[5] stays 0 even though the record names group 5.
    DiskRecord d4 = stored(4, 0, "off");  // a disabled disk shows 0 whatever its group
    d4.group = 5;
    d4.enable = 0;
    for (DiskRecord *d : {&d1, &d3, &d4})
        write_disk(CONFIG_DB_PATH, d);

    // Each entry is answered in the order video_used, video_quota, picture_used, picture_quota,
    // whatever order the reply struct uses.
    daemon.reply(3529, bytes_of(quotas(1, 2, {entry(0, 100, 10, 40, 4), entry(5, 200, 20, 1, 2)})));
    CgiResult r = get("/6208");
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3529}));
    std::string want = R"({ "enable": 1, "quota_array": [ )"
                       R"({ "channel": 0, "video_used": 40, "video_quota": 100, "picture_used": 4, "picture_quota": 10 }, )"
                       R"({ "channel": 5, "video_used": 1, "video_quota": 200, "picture_used": 2, "picture_quota": 20 } ], )"
                       R"("channel": [ "1100", "", "0011", "", "", "", "", "", "", "", "", "", "", "", "", "" ], )"
                       R"("disk": [ 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, )"
                       R"(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 ], "max_chan": 16, "group_enable": 1 })";
    EXPECT_EQ(r.out, json(want));
}

// The array length is the smallest of three values: the count (negative gives 0), the record's 8
// slots, and the number of whole entries in the payload.
TEST_F(HealthTest, QuotaEntriesAreBoundedByTheRecordAndThePayload)
{
    std::vector<QuotaEntry> eight;
    for (uint8_t i = 0; i < 8; i++)
        eight.push_back(entry(i, i, i));
    struct Case {
        Bytes reply;
        size_t entries;
    } cases[] = {
        {bytes_of(quotas(1, 20, eight)), 8},
        {bytes_of(quotas(1, 3, eight)), 3},
        {bytes_of(quotas(1, -1, eight)), 0},
        // The entries the payload carries, whatever the count says.
        {bytes_of(quotas(1, 8, eight)).substr(0, 8 + 2 * 20 + 5), 2},
        {bytes_of(quotas(0, 8, eight)).substr(0, 8), 0},
    };
    for (const Case &c : cases) {
        daemon.reply(3529, c.reply);
        CgiResult r = get("/6208");
        json_object *o = json_tokener_parse(r.body.c_str());
        ASSERT_TRUE(o) << r.out;
        json_object *arr = nullptr;
        ASSERT_TRUE(json_object_object_get_ex(o, "quota_array", &arr));
        EXPECT_EQ(json_object_array_length(arr), c.entries) << c.reply.size();
        json_object_put(o);
    }
    // With no entries and nothing stored, the rest of the page falls back to empty group texts,
    // zero disks and 32 cameras.
    daemon.reply(3529, bytes_of(quotas(0, 0, {})));
    EXPECT_EQ(get("/6208").out, json(R"({ "enable": 0, "quota_array": [ ], )" + empty_rest()));
    // Too short for the enable and count words: no reply.
    daemon.reply(3529, le32(1));
    EXPECT_EQ(get("/6208").out, kJsonError);
}

TEST_F(HealthTest, QuotaPageWithAStoreThatFailsAnswersTheError)
{
    // The reply is well formed, so the error comes only from the store read the page also needs.
    break_store();
    daemon.reply(3529, bytes_of(quotas(1, 0, {})));
    EXPECT_EQ(get("/6208").out, kJsonError);
}

// Numeric texts such as "63" and "7" are accepted, missing quotas are sent as 0, and a negative
// quota is passed through unchanged.
TEST_F(HealthTest, SetQuotas)
{
    std::string nine;
    for (int i = 0; i < 9; i++)
        nine += std::string(i ? "," : "") + "{\"channel\":" + std::to_string(i) + ",\"video_quota\":" +
                std::to_string(10 * i) + ",\"picture_quota\":" + std::to_string(i) + "}";
    std::vector<QuotaEntry> first8;
    for (uint8_t i = 0; i < 8; i++)
        first8.push_back(entry(i, 10 * i, i));
    struct Case {
        std::string body;
        QuotaRecord sent;
    } cases[] = {
        {R"({"enable":1,"quota_array":[{"channel":2,"video_quota":100,"picture_quota":5},
            {"channel":"63","video_quota":"7"},{"channel":9,"picture_quota":-1}]})",
         quotas(1, 3, {entry(2, 100, 5), entry(63, 7, 0), entry(9, 0, -1)})},
        {R"({"enable":0})", quotas(0, 0, {})},
        {R"({"enable":true,"quota_array":"none"})", quotas(1, 0, {})},
        // The record carries 8 entries, and its count says no more.
        {"{\"enable\":1,\"quota_array\":[" + nine + "]}", quotas(1, 8, first8)},
    };
    for (const Case &c : cases) {
        daemon.reply_status(3530, 0);
        CgiResult r = post("/6209", c.body);
        EXPECT_EQ(r.out, text("OK")) << c.body;
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3530})) << c.body;
        EXPECT_EQ(hex(r.requests[0].payload), hex(bytes_of(c.sent))) << c.body;
    }
    // Any status other than 0 is answered as "Error"; 2 is one such value.
    daemon.reply_status(3530, 2);
    EXPECT_EQ(post("/6209", R"({"enable":1})").out, text("Error"));

    // Channels are accepted only from 0 to 63; an item without a channel, an item that is not an
    // object, or a non-numeric quota refuses the whole request.
    expect_refused("/6209", {R"({"quota_array":[]})", R"({"enable":"x"})",
                             R"({"enable":1,"quota_array":[{"channel":64}]})",
                             R"({"enable":1,"quota_array":[{"channel":-1}]})",
                             R"({"enable":1,"quota_array":[{"video_quota":5}]})",
                             R"({"enable":1,"quota_array":[{"channel":1},7]})",
                             R"({"enable":1,"quota_array":[{"channel":1,"video_quota":"big"}]})", "not json", ""});
}

TEST_F(HealthTest, SetQuotasWithoutReply)
{
    // A one-byte reply is too short for a status, so the route answers "CGI ERROR" rather than
    // "Error".
    daemon.reply(3530, Bytes(1, '\0'));
    EXPECT_EQ(post("/6209", R"({"enable":1})").out, text("CGI ERROR"));
}

// Turning groups off sends 3442 with 0, stores group_mode 0 and ignores the channel array, so no
// 3436 or 1307 follows.
TEST_F(HealthTest, GroupsOff)
{
    set_param_int(CONFIG_DB_PATH, "group_mode", 1);
    CgiResult r = post("/6210", R"({"group_enable":0,"channel":["1"]})");
    EXPECT_EQ(r.out, text("OK"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3442}));
    EXPECT_EQ(r.requests[0].payload, le32(0));
    EXPECT_EQ(get_param_int(CONFIG_DB_PATH, "group_mode", -1), 0);
}

// group_mode is unset here, so the mode notice 3442 goes first; each channel text then gets one
// 3436, and a 1307 with an empty payload closes the sequence.
TEST_F(HealthTest, GroupsOnSendsEachGroupsChannels)
{
    store_group(0, "1111", "keep0");
    store_group(1, "0000");
    CgiResult r = post("/6210", R"({"group_enable":1,"channel":["1100","0011",)"
                                R"("0000000000000000000000000000000000000000000000000000000000000000111"]})");
    EXPECT_EQ(r.out, text("OK"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3442, 3436, 3436, 3436, 1307}));
    EXPECT_EQ(r.requests[0].payload, le32(1));
    // The second text of group 0 is taken from the store ("keep0"), not reset, while group 1 has
    // none stored and is sent with an empty one.
    EXPECT_EQ(hex(r.requests[1].payload), hex(group_change(0, "1100", "keep0")));
    EXPECT_EQ(r.requests[2].payload, group_change(1, "0011"));
    // The 67-character text is cut to its first 64 characters.
    EXPECT_EQ(r.requests[3].payload, group_change(2, std::string(64, '0').c_str()));
    EXPECT_EQ(r.requests[4].payload, "");
    EXPECT_EQ(get_param_int(CONFIG_DB_PATH, "group_mode", -1), 1);

    // Already on: no second mode notice. Items that are not texts are
    // skipped; at most 16 groups.
    std::string many;
    for (int i = 0; i < 20; i++)
        many += std::string(i ? "," : "") + "\"1\"";
    r = post("/6210", "{\"group_enable\":1,\"channel\":[" + many + "]}");
    EXPECT_EQ(r.out, text("OK"));
    std::vector<int32_t> want(16, 3436);
    want.push_back(1307);
    EXPECT_EQ(codes_of(r.requests), want);
    EXPECT_EQ(r.requests[15].payload, group_change(15, "1"));

    // The group number is the item's position in the array, not a count of texts: null and 5 are
    // skipped, so "01" goes out as group 2; "1" as a text enables groups.
    r = post("/6210", R"({"group_enable":"1","channel":[null,5,"01"]})");
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3436, 1307}));
    EXPECT_EQ(r.requests[0].payload, group_change(2, "01"));

    // No channel array: the mode and the closing notice only.
    r = post("/6210", R"({"group_enable":1})");
    EXPECT_EQ(r.out, text("OK"));
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{1307}));
}

TEST_F(HealthTest, InvalidGroupRequestsDoNothing)
{
    // Refused: a missing group_enable, a non-numeric text "on", bad JSON and an empty body;
    // group_mode stays unset, so the lookup returns its -1 default.
    expect_refused("/6210", {R"({"channel":["1"]})", R"({"group_enable":"on"})", "not json", ""});
    EXPECT_EQ(get_param_int(CONFIG_DB_PATH, "group_mode", -1), -1);
}

TEST_F(HealthTest, GroupsWithAStoreThatFailsTellNobody)
{
    // The store is written before anything is sent, so when the store fails the daemon hears
    // nothing, not even the mode notice.
    break_store();
    for (const char *body : {R"({"group_enable":0})", R"({"group_enable":1,"channel":["1"]})"}) {
        CgiResult r = post("/6210", body);
        EXPECT_EQ(r.out, text("CGI ERROR")) << body;
        EXPECT_TRUE(r.requests.empty()) << body;
    }
}

} // namespace
