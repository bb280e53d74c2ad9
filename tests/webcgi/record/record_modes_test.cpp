// "/6042" recording modes of the channels and "/6043" set.
#include "record_fixture.h"

using namespace nvrtest;
using namespace recordtest;

namespace {

class RecordModesTest : public RecordTest {};

// Builds n elements, where element i has id i and mode (mode_base + i) % 3; mode_list(3, 1) gives
// modes 1, 2 and 0.
std::string mode_list(int n, int mode_base)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += (i ? ", " : "") + std::string("{\"id\": ") + std::to_string(i) + ", \"mode\": " +
             std::to_string((mode_base + i) % 3) + "}";
    return s;
}

TEST_F(RecordModesTest, ListCoversTheRecordersChannels)
{
    // Only channel 2 is stored, so channels 0, 1 and 3 are listed with mode 0 from absent records.
    RecordRecord two = record_with_reserved(2, 2);
    write_record(CONFIG_DB_PATH, &two);
    // max_cameras sets how many channels are listed, here 0 to 3.
    set_param_int(CONFIG_DB_PATH, "max_cameras", 4);
    EXPECT_EQ(get("/6042").out,
              json_answer("{ \"records\": [ { \"id\": 0, \"mode\": 0 }, { \"id\": 1, \"mode\": 0 }, "
                          "{ \"id\": 2, \"mode\": 2 }, { \"id\": 3, \"mode\": 0 } ] }"));

    struct Case {
        int32_t max_cameras;
        size_t listed;
    } cases[] = {{64, 64}, {100, 64}, {0, 0}, {-3, 0}};
    for (const Case &c : cases) {
        set_param_int(CONFIG_DB_PATH, "max_cameras", c.max_cameras);
        json_object *a = parse_answer(get("/6042"));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(json_object_array_length(json_object_object_get(a, "records")), c.listed) << c.max_cameras;
        json_object_put(a);
    }
}

TEST_F(RecordModesTest, ListDefaultsToThirtyTwoChannels)
{
    json_object *a = parse_answer(get("/6042"));
    ASSERT_NE(a, nullptr);
    // With no max_cameras stored, 32 channels are listed.
    EXPECT_EQ(json_object_array_length(json_object_object_get(a, "records")), 32u);
    json_object_put(a);
}

TEST_F(RecordModesTest, SetStoresLogsAnswersThenAnnouncesEachChannel)
{
    RecordRecord one = record_with_reserved(1, 0);
    write_record(CONFIG_DB_PATH, &one);
    // Channel 1 gets its mode as the string "1", which the set accepts as the number 1.
    CgiResult r = post("/6043", "{\"records\": [{\"id\": 0, \"mode\": 2}, {\"id\": 1, \"mode\": \"1\"}, "
                                "{\"id\": 2, \"mode\": 0}]}");
    EXPECT_EQ(r.out, text_answer("OK"));
    // The log entry comes first, then one 1407 per element in element order, each carrying that
    // channel's id.
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3485, 1407, 1407, 1407}));
    EXPECT_TRUE(oplog_is(r.requests[0], 4, 204, 905, 0));
    for (int32_t i = 0; i < 3; i++)
        EXPECT_EQ(r.requests[1 + i].payload, le32(i));

    // Only mode changes; the reserved patterns from record_with_reserved must survive the set.
    RecordRecord want = one;
    want.mode = 1;
    EXPECT_EQ(bytes_of(stored_record(1)), bytes_of(want));   // the rest of the record is kept
    EXPECT_EQ(stored_record(0).mode, 2);
    EXPECT_EQ(stored_record(2).mode, 0);
}

TEST_F(RecordModesTest, AnyBadElementAnswersErrorAndStoresNothing)
{
    RecordRecord one = record_with_reserved(1, 1);
    write_record(CONFIG_DB_PATH, &one);
    const Trace before = trace();
    // One bad element refuses the whole list: mode 3 or -1, id 64 or -1, id or mode missing, an
    // element that is not an object, 65 elements, "records" not an array, or no "records" at all.
    for (const std::string &body : std::vector<std::string>{
             "{\"records\": [{\"id\": 0, \"mode\": 2}, {\"id\": 1, \"mode\": 3}, {\"id\": 2, \"mode\": 0}]}",
             "{\"records\": [{\"id\": 0, \"mode\": 2}, {\"id\": 64, \"mode\": 1}]}",
             "{\"records\": [{\"id\": -1, \"mode\": 1}]}",
             "{\"records\": [{\"mode\": 1}]}",
             "{\"records\": [{\"id\": 0}]}",
             "{\"records\": [{\"id\": 0, \"mode\": -1}]}",
             "{\"records\": [[0, 1]]}",
             "{\"records\": [null]}",
             "{\"records\": [" + mode_list(65, 1) + "]}",   // more elements than channels
             "{\"records\": {\"id\": 0, \"mode\": 1}}",
             "{\"modes\": []}",
         }) {
        CgiResult r = post("/6043", body);
        // These bodies parse as objects and answer ERROR, unlike the bodies below.
        EXPECT_EQ(r.out, text_answer("ERROR")) << body;
        EXPECT_TRUE(left_no_trace(root, before, r)) << body;
    }

    // A body that does not parse or is not an object answers nothing at all.
    for (const char *body : {"not json", "", "[1]"}) {
        CgiResult r = post("/6043", body);
        EXPECT_EQ(r.out, "") << body;
        EXPECT_TRUE(left_no_trace(root, before, r)) << body;
    }
}

TEST_F(RecordModesTest, SixtyFourChannelsAtOnce)
{
    CgiResult r = post("/6043", "{\"records\": [" + mode_list(64, 1) + "]}");
    EXPECT_EQ(r.out, text_answer("OK"));
    // 64 elements give one log entry plus 64 announcements, 65 requests in all.
    EXPECT_EQ(r.requests.size(), 65u);
    // Channel 63 gets mode (1 + 63) % 3, which is 1.
    EXPECT_EQ(stored_record(63).mode, (1 + 63) % 3);
}

TEST_F(RecordModesTest, AStoreThatFailsIsNeverAnsweredAsSuccess)
{
    break_store();
    CgiResult r = post("/6043", "{\"records\": [{\"id\": 0, \"mode\": 2}]}");
    // The set answers ERROR and sends nothing, and the list read also fails rather than showing
    // stale modes.
    EXPECT_EQ(r.out, text_answer("ERROR"));
    EXPECT_TRUE(r.requests.empty());
    EXPECT_EQ(get("/6042").out, kJsonError);
}

} // namespace
