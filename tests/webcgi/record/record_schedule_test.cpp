// "/6040" a channel's recording schedule and "/6041" schedule and mode set
// for a list of channels.
#include "record_fixture.h"

using namespace nvrtest;
using namespace recordtest;

namespace {

class RecordScheduleTest : public RecordTest {};

// Builds one plan as a JSON array of start text, end text and action number, the slot form the set
// reads.
std::string plan(const std::string &start, const std::string &end, int action)
{
    return "[\"" + start + "\", \"" + end + "\", " + std::to_string(action) + "]";
}

// Joins items with ", " and adds no brackets; an empty list gives "".
std::string join(const std::vector<std::string> &items)
{
    std::string s;
    for (const std::string &i : items)
        s += (s.empty() ? "" : ", ") + i;
    return s;
}

// Builds one day object; wholedayEnable and wholedayActionType are numbers and plans is an array
// of plan() strings.
std::string day(int whole, int action, const std::vector<std::string> &plans)
{
    return "{\"wholedayEnable\": " + std::to_string(whole) + ", \"wholedayActionType\": " + std::to_string(action) +
           ", \"plans\": [" + join(plans) + "]}";
}

// cnt and chnid are pasted as raw JSON text, so a test can pass a quoted string, null or bad items
// in the channel list.
std::string request(const std::vector<std::string> &days, const std::string &cnt, const std::string &chnid,
                    int mode)
{
    return "{\"schedule\": [" + join(days) + "], \"cnt\": " + cnt + ", \"chnid\": " + chnid +
           ", \"recordplanmode\": " + std::to_string(mode) + "}";
}

// Reads into a static buffer and returns a copy; a failed read is reported but the buffer's last
// contents are still returned.
RecordScheduleRecord stored_schedule(int32_t chn)
{
    static RecordScheduleRecord s;
    EXPECT_EQ(read_record_schedule(CONFIG_DB_PATH, &s, chn), 0);
    return s;
}

// Fills one slot as the set stores it; strings go through copy_text, so they are cut to the field.
void set_segment(ScheduleSegment &seg, const char *start, const char *end, int32_t action)
{
    copy_text(seg.start_time, start);
    copy_text(seg.end_time, end);
    seg.action_type = action;
}

TEST_F(RecordScheduleTest, ScheduleIsCopiedToTheListedChannelsAndModesChangedAnnounced)
{
    // Channel 3 starts in mode 0 and channel 5 in mode 1, so with mode 1 requested only channel 3
    // changes.
    RecordRecord three = record_with_reserved(3, 0);
    RecordRecord five = record_with_reserved(5, 1);
    write_record(CONFIG_DB_PATH, &three);
    write_record(CONFIG_DB_PATH, &five);

    // Items past "cnt" (4), out of range (70), missing (null) and not a
    // number ("x") are skipped; "5" names channel 5.
    std::string body = request({day(0, 7, {plan("00:00", "08:00", 1), plan("08:00", "24:00", 2)}), day(1, 3, {})},
                               "5", "[3, 70, \"5\", null, \"x\", 4]", 1);
    CgiResult r = post("/6041", body);
    EXPECT_EQ(r.out, text_answer("OK"));
    // Order is 1413, then 1411, then the log entry.
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1413, 1411, 3485}));
    // 1413 carries a 64-bit mask of channels whose mode changed: only channel 3, so 1 << 3 = 8.
    EXPECT_EQ(r.requests[0].payload, u64(1ull << 3));
    // 1411 carries the mask of every channel given the schedule: 3 and 5, so 8 | 32 = 40.
    EXPECT_EQ(r.requests[1].payload, u64(1ull << 3 | 1ull << 5));
    EXPECT_TRUE(oplog_is(r.requests[2], 4, 204, 907, 6));

    // Day 0's whole-day action 7 is not expected in the store because its wholedayEnable is 0; day
    // 1 keeps enable 1 and action 3.
    static RecordScheduleRecord want;
    memset(&want, 0, sizeof want);
    set_segment(want.day[0].seg[0], "00:00", "08:00", 1);
    set_segment(want.day[0].seg[1], "08:00", "24:00", 2);
    want.day[1].valid = 1;
    want.day[1].action = 3;
    EXPECT_EQ(bytes_of(stored_schedule(3)), bytes_of(want));
    EXPECT_EQ(bytes_of(stored_schedule(5)), bytes_of(want));
    static RecordScheduleRecord empty;
    memset(&empty, 0, sizeof empty);
    // Channel 4 comes after cnt, so it gets no schedule.
    EXPECT_EQ(bytes_of(stored_schedule(4)), bytes_of(empty));

    RecordRecord mode_set = three;
    mode_set.mode = 1;
    // Only mode changes on channel 3; the reserved bytes remain, and channel 5 is left byte for
    // byte as stored.
    EXPECT_EQ(bytes_of(stored_record(3)), bytes_of(mode_set));   // the rest of the record is kept
    EXPECT_EQ(bytes_of(stored_record(5)), bytes_of(five));
    EXPECT_EQ(stored_record(4).mode, 0);

    // The read always gives 8 days of 48 plans each, whether or not the slots are empty.
    json_object *a = parse_answer(get("/6040", "3"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(json_object_get_int(json_object_object_get(a, "id")), 3);
    json_object *days = json_object_object_get(a, "schedule");
    ASSERT_EQ(json_object_array_length(days), 8u);
    for (size_t d = 0; d < 8; d++)
        EXPECT_EQ(json_object_array_length(json_object_object_get(json_object_array_get_idx(days, d), "plans")),
                  48u);
    json_object *d0 = json_object_array_get_idx(days, 0);
    EXPECT_STREQ(json_object_to_json_string(json_object_array_get_idx(json_object_object_get(d0, "plans"), 1)),
                 "{ \"startTime\": \"08:00\", \"endTime\": \"24:00\", \"actionType\": 2 }");
    // Day 0 reads back action 0, matching the store above rather than the 7 that was posted.
    EXPECT_EQ(json_object_get_int(json_object_object_get(d0, "wholedayEnable")), 0);
    EXPECT_EQ(json_object_get_int(json_object_object_get(d0, "wholedayActionType")), 0);
    json_object *d1 = json_object_array_get_idx(days, 1);
    EXPECT_EQ(json_object_get_int(json_object_object_get(d1, "wholedayEnable")), 1);
    EXPECT_EQ(json_object_get_int(json_object_object_get(d1, "wholedayActionType")), 3);
    json_object_put(a);
}

TEST_F(RecordScheduleTest, AllFortyEightSlotsAreTakenAndNothingBeyond)
{
    std::vector<std::string> plans;
    // 49 plans, one more than the 48 slots a day holds; slot s starts with "s" and its number and
    // has action s.
    for (int s = 0; s < 49; s++)
        plans.push_back(plan("s" + std::to_string(s), "e", s));
    // Slot 2 becomes a plain string instead of an array, and slot 3 gets a 40-character start.
    plans[2] = "\"not a slot\"";
    plans[3] = plan(std::string(40, 'T'), "e", 3);
    // Nine days, one more than the record's 8; only day 7 carries plans.
    std::vector<std::string> days(9, day(0, 0, {}));
    days[7] = day(2, 9, plans);
    ASSERT_EQ(post("/6041", request(days, "1", "[0]", 0)).out, text_answer("OK"));

    RecordScheduleRecord s = stored_schedule(0);
    EXPECT_EQ(s.day[7].valid, 2);
    EXPECT_EQ(s.day[7].action, 9);
    EXPECT_STREQ(s.day[7].seg[0].start_time, "s0");
    EXPECT_STREQ(s.day[7].seg[47].start_time, "s47");
    EXPECT_EQ(s.day[7].seg[47].action_type, 47);
    // A plan that is not an array leaves its slot zeroed instead of shifting later plans down.
    EXPECT_STREQ(s.day[7].seg[2].start_time, "");    // a slot in another form stays empty
    EXPECT_EQ(s.day[7].seg[2].action_type, 0);
    // The 40-character start is cut to 31 characters.
    EXPECT_EQ(std::string(s.day[7].seg[3].start_time), std::string(31, 'T'));
    // reserved stays 0, so neither the ninth day nor the 49th plan is written past the days.
    EXPECT_EQ(s.reserved, 0);
}

TEST_F(RecordScheduleTest, AChannelAlreadyInTheModeIsNotAnnouncedAsChanged)
{
    RecordRecord three = record_with_reserved(3, 2);
    write_record(CONFIG_DB_PATH, &three);
    CgiResult r = post("/6041", request({day(0, 0, {})}, "1", "[3]", 2));
    EXPECT_EQ(r.out, text_answer("OK"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1413, 1411, 3485}));
    // Channel 3 is already in mode 2, so the changed mask is 0, but the schedule mask still names
    // it.
    EXPECT_EQ(r.requests[0].payload, u64(0));
    EXPECT_EQ(r.requests[1].payload, u64(1ull << 3));
    EXPECT_TRUE(oplog_is(r.requests[2], 4, 204, 907, 4));
    // The record is left byte for byte, mode included.
    EXPECT_EQ(bytes_of(stored_record(3)), bytes_of(three));
}

TEST_F(RecordScheduleTest, RefusedSetsDoNothing)
{
    RecordRecord three = record_with_reserved(3, 1);
    write_record(CONFIG_DB_PATH, &three);
    // A real schedule is stored first so the trace shows refused sets don't clear it.
    post("/6041", request({day(1, 1, {plan("00:00", "24:00", 1)})}, "1", "[3]", 1));
    const Trace before = trace();
    const std::string week = "[" + day(0, 0, {}) + "]";
    // Each body lacks or breaks one required member: cnt, schedule, schedule as an array,
    // recordplanmode, or mode 3 or -1; the last three are not JSON objects.
    for (const std::string &body : std::vector<std::string>{
             "{\"schedule\": " + week + ", \"chnid\": [3], \"recordplanmode\": 1}",                  // no cnt
             "{\"cnt\": 1, \"chnid\": [3], \"recordplanmode\": 1}",                                  // no schedule
             "{\"schedule\": {}, \"cnt\": 1, \"chnid\": [3], \"recordplanmode\": 1}",
             "{\"schedule\": " + week + ", \"cnt\": 1, \"chnid\": [3]}",                             // no mode
             "{\"schedule\": " + week + ", \"cnt\": 1, \"chnid\": [3], \"recordplanmode\": 3}",
             "{\"schedule\": " + week + ", \"cnt\": 1, \"chnid\": [3], \"recordplanmode\": -1}",
             "[1]",
             "not json",
             "",
         }) {
        CgiResult r = post("/6041", body);
        EXPECT_EQ(r.out, "") << body;
        EXPECT_TRUE(left_no_trace(root, before, r)) << body;
    }
}

TEST_F(RecordScheduleTest, ReadNeedsAChannel)
{
    // "3x" is refused even though it starts with a valid channel.
    expect_refused_queries("/6040", {"64", "-1", "abc", "", "3x"});
}

TEST_F(RecordScheduleTest, AStoreThatFailsIsNeverAnsweredAsSuccess)
{
    // The set answers the text error with no request, and the read answers the JSON error.
    break_store();
    CgiResult r = post("/6041", request({day(0, 0, {})}, "1", "[3]", 1));
    EXPECT_EQ(r.out, kTextError);
    EXPECT_TRUE(r.requests.empty());
    EXPECT_EQ(get("/6040", "3").out, kJsonError);
}

} // namespace
