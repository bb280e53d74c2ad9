// PTZ action entries of event sources, one at a time.
#include "events2_fixture.h"

namespace events2test {
namespace {

// Reads the PTZ list of one kind and event source and returns one slot. EXPECT records a read
// failure without stopping the test, and the count goes unused.
PtzActionEntry entry_at(int32_t kind, int32_t event, int slot)
{
    PtzActionRecord list;
    int32_t count = 0;
    EXPECT_EQ(read_ptz_params(CONFIG_DB_PATH, &list, kind, event, &count), 0);
    return list.entry[slot];
}

// An empty list closes as "[ ]" and a filled one as "[ items ]", which matches the spacing of the
// page's answer.
std::string info(const std::string &items)
{
    return nvrtest::json_answer(R"({ "ptzInfo": [ )" + items + (items.empty() ? "]" : " ]") + " }");
}

// Every case sends preset 7, patrol 8 and pattern 9. Only the number of the given type is kept:
// type 1 keeps the preset, 2 the patrol, 3 the pattern, and 5 keeps none.
TEST_F(EventsTest, PtzEntryTakesOnlyTheNumberOfItsType)
{
    struct Case {
        int32_t type;
        int32_t preset, patrol, pattern;
    } cases[] = {{1, 7, 0, 0}, {2, 0, 8, 0}, {3, 0, 0, 9}, {5, 0, 0, 0}};
    for (const Case &c : cases) {
        CgiResult r = post("/6160", R"({"type":1,"chn_id":4,"acto_ptz_channel":3,"acto_ptz_type":)" +
                                        std::to_string(c.type) +
                                        R"(,"acto_ptz_preset":7,"acto_ptz_patrol":8,"acto_ptz_pattern":9})");
        EXPECT_EQ(r.out, kOk);
        // Setting an entry only stores it; no request is sent.
        EXPECT_TRUE(r.requests.empty());
        PtzActionEntry e = entry_at(1, 4, 0);   // same PTZ channel: the entry is replaced
        // The 28-byte entry holds source 4 at 0, PTZ channel 3 at 4, zero at 8, the type at 12,
        // then preset, patrol and pattern.
        EXPECT_EQ(nvrtest::bytes_of(e),
                  Buf(28).i32(0, 4).i32(4, 3).i32(12, c.type).i32(16, c.preset).i32(20, c.patrol).i32(24, c.pattern).b)
            << c.type;
    }
    // Slot 1 is still empty after four saves, so every save replaced slot 0.
    EXPECT_EQ(entry_at(1, 4, 1).acto_ptz_channel, 0);
}

TEST_F(EventsTest, PtzEntriesReadUpdateAndDelete)
{
    EXPECT_EQ(post("/6161", R"({"type":22,"chn_id":5})").out, info(""));
    for (int ch : {2, 3, 4})
        ASSERT_EQ(post("/6160", R"({"type":22,"chn_id":5,"acto_ptz_channel":)" + std::to_string(ch) +
                                    R"(,"acto_ptz_type":2,"acto_ptz_patrol":1})")
                      .out,
                  kOk);
    // Deleting channel 3 leaves channels 2 and 4 in their original order.
    EXPECT_EQ(post("/6162", R"({"type":22,"chn_id":5,"acto_ptz_channel":3})").out, kOk);
    EXPECT_EQ(post("/6161", R"({"type":22,"chn_id":5})").out,
              info(R"({ "acto_ptz_channel": 2, "acto_ptz_type": 2, "acto_ptz_preset": 0, "acto_ptz_patrol": 1 }, )"
                   R"({ "acto_ptz_channel": 4, "acto_ptz_type": 2, "acto_ptz_preset": 0, "acto_ptz_patrol": 1 })"));

    // Moving channel 4's entry from source 5 to source 6.
    EXPECT_EQ(post("/6163", R"({"type":22,"chn_id":6,"old_chn_id":5,"acto_ptz_channel":4,"acto_ptz_type":1,)"
                            R"("acto_ptz_preset":9})")
                  .out,
              kOk);
    // The moved entry takes the new type and preset, and its old patrol 1 is not carried over. The
    // old source keeps only channel 2.
    EXPECT_EQ(post("/6161", R"({"type":22,"chn_id":6})").out,
              info(R"({ "acto_ptz_channel": 4, "acto_ptz_type": 1, "acto_ptz_preset": 9, "acto_ptz_patrol": 0 })"));
    EXPECT_EQ(post("/6161", R"({"type":22,"chn_id":5})").out,
              info(R"({ "acto_ptz_channel": 2, "acto_ptz_type": 2, "acto_ptz_preset": 0, "acto_ptz_patrol": 1 })"));

    // An empty ptzChannel list deletes nothing, so channel 2 stays in slot 0.
    EXPECT_EQ(post("/6164", R"({"type":22,"chn_id":5,"ptzChannel":[]})").out, kOk);
    EXPECT_EQ(entry_at(22, 5, 0).acto_ptz_channel, 2);
    // Channel 2 is removed, while the string "x" and channel 7, which has no entry, do not make
    // the request fail.
    EXPECT_EQ(post("/6164", R"({"type":22,"chn_id":5,"ptzChannel":[2,"x",7]})").out, kOk);
    EXPECT_EQ(post("/6161", R"({"type":22,"chn_id":5})").out, info(""));
}

TEST_F(EventsTest, PeopleCountingPtzEntriesUseTheirOwnTable)
{
    ASSERT_EQ(post("/6160", R"({"type":20,"chn_id":2,"acto_ptz_channel":6,"acto_ptz_type":1,"acto_ptz_preset":3})").out,
              kOk);
    PeoplecntPtzRecord p;
    int32_t count = 0;
    ASSERT_EQ(read_peoplecnt_ptz_params(CONFIG_DB_PATH, &p, 2, &count), 0);
    EXPECT_EQ(p.entry[0].acto_ptz_channel, 6);
    EXPECT_EQ(p.entry[0].acto_ptz_preset, 3);
    EXPECT_EQ(entry_at(20, 2, 0).acto_ptz_channel, 0);
    // The ninth PTZ channel does not fit the list of 8.
    for (int ch = 7; ch <= 13; ch++)
        ASSERT_EQ(post("/6160", R"({"type":20,"chn_id":2,"acto_ptz_channel":)" + std::to_string(ch) + "}").out, kOk);
    // Channels 6 to 13 fill all eight places, so channel 14 answers kTextError and leaves no
    // trace.
    auto before = trace();
    CgiResult r = post("/6160", R"({"type":20,"chn_id":2,"acto_ptz_channel":14})");
    EXPECT_EQ(r.out, kTextError);
    EXPECT_TRUE(no_trace(before, r));
}

TEST_F(EventsTest, PtzRefusals)
{
    // Bodies that cannot be parsed print nothing. The others break a range or omit old_chn_id and
    // answer kTextError. No case leaves a trace.
    struct Case {
        const char *path;
        const char *body;
        bool answered;
    } cases[] = {
        {"/6160", "", false},
        {"/6161", "{", false},
        {"/6160", R"({"type":1,"chn_id":-1,"acto_ptz_channel":3})", true},
        {"/6160", R"({"type":64,"chn_id":1,"acto_ptz_channel":3})", true},
        {"/6160", R"({"type":1,"chn_id":64,"acto_ptz_channel":3})", true},
        {"/6161", R"({"type":1,"chn_id":-2})", true},
        {"/6162", R"({"type":1,"chn_id":1,"acto_ptz_channel":-1})", true},
        {"/6163", R"({"type":1,"chn_id":1,"acto_ptz_channel":3})", true},
        {"/6164", R"({"type":-1,"chn_id":1,"ptzChannel":[1]})", true},
    };
    for (const Case &c : cases) {
        auto before = trace();
        CgiResult r = post(c.path, c.body);
        EXPECT_EQ(r.out, c.answered ? kTextError : "") << c.path << " " << c.body;
        EXPECT_TRUE(no_trace(before, r)) << c.path << " " << c.body;
    }
    // With the store broken, both setting and deleting an entry answer kTextError.
    break_store();
    EXPECT_EQ(post("/6160", R"({"type":1,"chn_id":1,"acto_ptz_channel":3})").out, kTextError);
    EXPECT_EQ(post("/6162", R"({"type":1,"chn_id":1,"acto_ptz_channel":3})").out, kTextError);
}

} // namespace
} // namespace events2test
