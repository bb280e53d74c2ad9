// Arming schedules of the nine camera event kinds: "/2035" read, "/2036" store.
#include <gtest/gtest.h>

#include "camera_fixture.h"

using namespace nvrtest;
using namespace cameratest;

namespace {

class CameraEventSchedulesTest : public RouteTest {};

// The answer keys are in kind order. Index 0 is motion, read and written through the motion calls.
// Kinds 1 to 8 map to smart event index kind - 1.
const char *const kKeys[] = {
    "schedule_motion",          "schedule_region_entrance", "schedule_region_exit",
    "schedule_advanced_motion", "schedule_tamper_detection", "schedule_line_crossing",
    "schedule_loitering",       "schedule_human_detection", "schedule_people_counting",
};

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros return void and cannot be used in a
// function that returns a record.
ScheduleRecord stored(int kind, int32_t chn)
{
    ScheduleRecord s;
    if (kind == 0)
        EXPECT_EQ(read_motion_effective_schedule(CONFIG_DB_PATH, &s, chn), 0);
    else
        EXPECT_EQ(read_smart_event_effective_schedule(CONFIG_DB_PATH, &s, chn, kind - 1), 0);
    return s;
}

// An ASSERT failure here leaves only this helper, so the calling test keeps running after a failed
// write.
void store(int kind, int32_t chn, const ScheduleRecord &s)
{
    if (kind == 0)
        ASSERT_EQ(write_motion_effective_schedule(CONFIG_DB_PATH, &s, chn), 0);
    else
        ASSERT_EQ(write_smart_event_effective_schedule(CONFIG_DB_PATH, &s, chn, kind - 1), 0);
}

ScheduleRecord one_slot(int day, int slot, const char *start, const char *end, int32_t action)
{
    ScheduleRecord s;
    // The record is zeroed first so that bytes_of comparisons hold over padding and every other
    // slot. For example, one_slot(0, 1, ...) leaves day 0 slot 0 all zero.
    memset(&s, 0, sizeof s);
    copy_text(s.day[day].seg[slot].start_time, start);
    copy_text(s.day[day].seg[slot].end_time, end);
    s.day[day].seg[slot].action_type = action;
    return s;
}

// This is the form json-c prints for a slot that holds nothing.
const std::string kEmptySlot = "{ \"startTime\": \"00:00\", \"endTime\": \"00:00\", \"actionType\": 0 }";

// A week as answered: every slot empty but the one given.
std::string week(int day = -1, int slot = -1, const std::string &given = "")
{
    std::string days;
    // Builds 8 days of 12 slots each. The defaults of -1 match no slot, so week() with no
    // arguments gives all empty slots.
    for (int d = 0; d < 8; d++) {
        std::string slots;
        for (int s = 0; s < 12; s++)
            slots += (s ? ", " : "") + (d == day && s == slot ? given : kEmptySlot);
        days += (d ? ", " : "") + std::string("[ ") + slots + " ]";
    }
    return "[ " + days + " ]";
}

TEST_F(CameraEventSchedulesTest, ReadReportsEveryKindAndEmptySlotsAsMidnight)
{
    store(0, 6, one_slot(2, 3, "08:00", "18:00", 1));
    store(8, 6, one_slot(7, 11, "00:30", "01:00", 4));
    // A slot with an end but no start reads as empty; another channel's
    // schedule is not reported.
    store(4, 6, one_slot(0, 0, "", "10:00", 2));
    store(1, 7, one_slot(0, 0, "09:00", "10:00", 2));
    // Channel 6 holds kinds 0, 4 and 8. Kind 1 was stored on channel 7 only.
    CgiResult r = post("/2035", "{\"channel\": 6}");
    JsonMembers want;
    // Only kinds 0 and 8 expect a filled slot. Kind 4 expects an empty week because its slot lacks
    // a start.
    for (int k = 0; k < 9; k++) {
        std::string w = week();
        if (k == 0)
            w = week(2, 3, "{ \"startTime\": \"08:00\", \"endTime\": \"18:00\", \"actionType\": 1 }");
        if (k == 8)
            w = week(7, 11, "{ \"startTime\": \"00:30\", \"endTime\": \"01:00\", \"actionType\": 4 }");
        want.raw(kKeys[k], w);
    }
    EXPECT_EQ(r.out, json_answer(want.obj()));
    // The read is served from the config store alone, with no daemon request.
    EXPECT_TRUE(r.requests.empty());
}

TEST_F(CameraEventSchedulesTest, ReadOfNoChannelWritesNothing)
{
    // Channels 64 and -1, a missing channel and a cut-off body each produce no output.
    for (const char *body : {"{\"channel\": 64}", "{\"channel\": -1}", "{}", "{\"channel\""})
        EXPECT_EQ(post("/2035", body).out, "") << body;
    // With the store unreadable, a valid channel gets the JSON error rather than silence.
    break_store();
    EXPECT_EQ(post("/2035", "{\"channel\": 1}").out, kJsonError);
}

TEST_F(CameraEventSchedulesTest, StoreWritesTheKindsOfTheRangeThatTheRequestCarries)
{
    // On day 0, slot 0 is an empty array and slot 1 is [start, end, action].
    const std::string slot = "[[[], [\"07:00\", \"08:00\", 2]]]";
    // Every kind on channel 3 is seeded with "old" so that untouched kinds can be told apart from
    // rewritten ones.
    for (int k = 0; k < 9; k++)
        store(k, 3, one_slot(0, 0, "old", "old", 9));
    // Kinds 7 to 9: 9 is no kind; of 7 and 8 both are carried. Kind 6 is
    // carried but outside the range.
    CgiResult r = post("/2036", std::string("{\"channel\": 3, \"start\": 7, \"end\": 9, \"schedule_loitering\": ") +
                                    slot + ", \"schedule_human_detection\": " + slot +
                                    ", \"schedule_people_counting\": " + slot + "}");
    EXPECT_EQ(r.out, text_answer("OK"));
    EXPECT_TRUE(r.requests.empty());
    ScheduleRecord want = one_slot(0, 1, "07:00", "08:00", 2);
    for (int k = 0; k < 9; k++) {
        ScheduleRecord got = stored(k, 3);
        // Kinds 7 and 8 must equal want byte for byte, which shows their old slot 0 was cleared
        // rather than merged with the new slot.
        if (k >= 7)
            EXPECT_EQ(bytes_of(got), bytes_of(want)) << k;
        else
            EXPECT_STREQ(got.day[0].seg[0].start_time, "old") << k;
    }

    // Kinds 0 to 8, only the motion kind carried (texts cut to 31).
    r = post("/2036", "{\"channel\": 3, \"start\": -4, \"end\": 8, \"schedule_motion\": [[[\"" + std::string(40, 'a') +
                          "\", \"b\", 1]]]}");
    EXPECT_EQ(r.out, text_answer("OK"));
    // The 40-character start is cut to 31 characters.
    EXPECT_EQ(bytes_of(stored(0, 3)), bytes_of(one_slot(0, 0, std::string(31, 'a').c_str(), "b", 1)));
    // Kind 1 lies in the range 0 to 8 but was not carried, so it keeps its old slot.
    EXPECT_STREQ(stored(1, 3).day[0].seg[0].start_time, "old");
}

TEST_F(CameraEventSchedulesTest, StoreRefusesARequestWithoutChannelOrRange)
{
    // The refused bodies are: channel 64, a missing start, a missing end, and a body left
    // unterminated.
    const std::vector<std::string> bodies = {
        "{\"channel\": 64, \"start\": 0, \"end\": 0, \"schedule_motion\": []}",
        "{\"channel\": 1, \"end\": 0, \"schedule_motion\": []}",
        "{\"channel\": 1, \"start\": 0, \"schedule_motion\": []}",
        "{\"channel\": 1, \"start\": 0, \"end\": 0, \"schedule_motion\": []",
    };
    expect_refused("/2036", bodies);
}

TEST_F(CameraEventSchedulesTest, StoreThatCannotBeWrittenIsNoSuccess)
{
    // A failed write answers the text error and still sends nothing to the daemon.
    break_store();
    CgiResult r = post("/2036", "{\"channel\": 1, \"start\": 0, \"end\": 1, \"schedule_motion\": [], "
                                "\"schedule_region_entrance\": []}");
    EXPECT_EQ(r.out, kTextError);
    EXPECT_TRUE(r.requests.empty());
}

} // namespace
