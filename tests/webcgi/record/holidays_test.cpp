// "/6030" holiday list and "/6031" one holiday set.
#include "record_fixture.h"

using namespace nvrtest;
using namespace recordtest;

namespace {

// Adds no members to RecordTest, so each holiday test runs on that fixture's setup alone.
class HolidayTest : public RecordTest {};

// The JSON for holiday 31 with every member present; it matches new_year() member for member, and
// its week members of 0 match what new_year() leaves from the memset.
const char kNewYear[] =
    "{\"id\": 31, \"enable\": 1, \"name\": \"New year\", \"type\": 2, \"startYear\": 2025, \"startMon\": 1,"
    " \"startMDay\": 1, \"startMWeek\": 0, \"startWDay\": 3, \"endYear\": 2025, \"endMon\": 1, \"endMDay\": 2,"
    " \"endMWeek\": 0, \"endWDay\": 4}";

// Builds the record a store should hold after kNewYear is posted, for byte-for-byte comparison
// with bytes_of.
HolidayRecord new_year()
{
    HolidayRecord h;
    // Zeroing first clears padding and every member not set below, such as the week members, so a
    // byte compare sees only real differences.
    memset(&h, 0, sizeof h);
    h.id = 31;
    h.enable = 1;
    copy_text(h.name, "New year");
    h.type = 2;
    h.start_year = 2025;
    h.start_mon = 1;
    h.start_mday = 1;
    h.start_wday = 3;
    h.end_year = 2025;
    h.end_mon = 1;
    h.end_mday = 2;
    h.end_wday = 4;
    return h;
}

TEST_F(HolidayTest, SetStoresAnnouncesLogsAndListsIt)
{
    CgiResult r = post("/6031", kNewYear);
    EXPECT_EQ(r.out, text_answer("OK"));
    // A set sends exactly two requests in this order: 1401, then the 3485 operation log entry.
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1401, 3485}));
    EXPECT_EQ(r.requests[0].payload, "");
    EXPECT_TRUE(oplog_is(r.requests[1], 4, 204, 920, 32));

    // Sized to the store's holiday limit so read_holidays has room for every holiday it may
    // return; the test then expects only one.
    HolidayRecord stored[QXDB_MAX_HOLIDAYS];
    int32_t n = 0;
    ASSERT_EQ(read_holidays(CONFIG_DB_PATH, stored, &n), 0);
    ASSERT_EQ(n, 1);
    // The stored bytes must equal new_year(), so a member the set leaves out or reads wrongly
    // fails here.
    EXPECT_EQ(bytes_of(stored[0]), bytes_of(new_year()));

    // The list answer reads the stored holiday back with every member in the same order the set
    // accepts them.
    EXPECT_EQ(get("/6030").out,
              json_answer("{ \"holidays\": [ { \"id\": 31, \"enable\": 1, \"name\": \"New year\", \"type\": 2, "
                          "\"startYear\": 2025, \"startMon\": 1, \"startMDay\": 1, \"startMWeek\": 0, "
                          "\"startWDay\": 3, \"endYear\": 2025, \"endMon\": 1, \"endMDay\": 2, \"endMWeek\": 0, "
                          "\"endWDay\": 4 } ] }"));
}

TEST_F(HolidayTest, ASetReplacesTheWholeHoliday)
{
    // The holiday is stored first so the set below must overwrite an existing record rather than
    // create one.
    HolidayRecord h = new_year();
    write_holiday(CONFIG_DB_PATH, &h);
    // Members left out are cleared, not kept from the stored holiday; a
    // long name is cut to its field.
    std::string name(300, 'n');
    EXPECT_EQ(post("/6031", "{\"id\": 31, \"enable\": 0, \"type\": 0, \"name\": \"" + name + "\"}").out,
              text_answer("OK"));
    // Only id and the cut name are expected; enable and type are 0 and every member the body left
    // out stays zeroed.
    HolidayRecord want;
    memset(&want, 0, sizeof want);
    want.id = 31;
    copy_text(want.name, name.c_str());
    HolidayRecord after;
    int32_t n = 0;
    // This overload reads at most one holiday into after; n receives the count found.
    ASSERT_EQ(read_holidays(CONFIG_DB_PATH, &after, 1, &n), 0);
    EXPECT_EQ(bytes_of(after), bytes_of(want));
    // Of the 300 characters, 255 are kept; copy_text into want.name cuts the same way, so the byte
    // compare above checks the cut as well.
    EXPECT_EQ(strlen(after.name), 255u);
}

TEST_F(HolidayTest, ListIsEmptyWithoutHolidaysAndInIdOrder)
{
    // With no holidays stored, the list is still an object with an empty array, not an error.
    EXPECT_EQ(get("/6030").out, json_answer("{ \"holidays\": [ ] }"));
    // Ids are written 7 first, then 0, and the answer must still list 0 before 7.
    for (int id : {7, 0}) {
        HolidayRecord h;
        memset(&h, 0, sizeof h);
        h.id = id;
        write_holiday(CONFIG_DB_PATH, &h);
    }
    // parse_answer gives nullptr unless the output starts with the JSON header and its body
    // parses.
    json_object *a = parse_answer(get("/6030"));
    ASSERT_NE(a, nullptr);
    json_object *list = json_object_object_get(a, "holidays");
    ASSERT_EQ(json_object_array_length(list), 2u);
    EXPECT_EQ(json_object_get_int(json_object_object_get(json_object_array_get_idx(list, 0), "id")), 0);
    EXPECT_EQ(json_object_get_int(json_object_object_get(json_object_array_get_idx(list, 1), "id")), 7);
    // The parsed answer belongs to the test and is released here.
    json_object_put(a);
}

TEST_F(HolidayTest, RefusedSetsDoNothing)
{
    HolidayRecord h = new_year();
    write_holiday(CONFIG_DB_PATH, &h);
    // The trace is taken after the stored holiday so it counts as the starting state that refused
    // sets must leave unchanged.
    const Trace before = trace();
    // Each body breaks one rule: id 32 or -1 past the accepted range, id missing or not a number,
    // enable 2 or missing, type -1 or missing, or a body that is not a JSON object.
    for (const char *body : {
             "{\"id\": 32, \"enable\": 1, \"type\": 0}",
             "{\"id\": -1, \"enable\": 1, \"type\": 0}",
             "{\"enable\": 1, \"type\": 0}",
             "{\"id\": \"abc\", \"enable\": 1, \"type\": 0}",
             "{\"id\": 3, \"enable\": 2, \"type\": 0}",
             "{\"id\": 3, \"type\": 0}",
             "{\"id\": 3, \"enable\": 1, \"type\": -1}",
             "{\"id\": 3, \"enable\": 1}",
             "[3, 1, 0]",
             "not json",
             "",
         }) {
        CgiResult r = post("/6031", body);
        // A refused set writes no output at all, not even an error answer.
        EXPECT_EQ(r.out, "") << body;
        EXPECT_TRUE(left_no_trace(root, before, r)) << body;
    }
}

TEST_F(HolidayTest, AStoreThatFailsIsNeverAnsweredAsSuccess)
{
    // With the store broken, the set answers the text error and sends no request, and the list
    // answers the JSON error rather than an empty list.
    break_store();
    CgiResult r = post("/6031", kNewYear);
    EXPECT_EQ(r.out, kTextError);
    EXPECT_TRUE(r.requests.empty());
    EXPECT_EQ(get("/6030").out, kJsonError);
}

} // namespace
