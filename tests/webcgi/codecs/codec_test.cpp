// Shared JSON codecs: schedules, copy masks and event actions, each over a
// fresh config store under a temporary NVR_ROOT.
#include <gtest/gtest.h>

#include "harness.h"


#include <cstdlib>
#include <cstring>
#include <string>

#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "web_utils/event_codecs.h"
#include "web_utils/schedule_codec.h"

namespace {


// A parsed request object, released at the end of the scope.
struct Json {
    // The constructor reports a failed parse together with the text, but the test still goes on
    // with a null object; the destructor drops the one reference that the parse returned.
    explicit Json(const char *text) : obj(json_tokener_parse(text)) { EXPECT_NE(obj, nullptr) << text; }
    ~Json() { json_object_put(obj); }
    json_object *get(const char *name) const
    {
        // Returns the member borrowed from obj, or nullptr when it is absent, so the pointer is
        // only good while this Json lives.
        json_object *v = nullptr;
        return json_object_object_get_ex(obj, name, &v) ? v : nullptr;
    }
    json_object *obj;
};

// The text of a built value (which is released).
std::string text(json_object *v)
{
    // The printed string belongs to v in json-c, so it is copied into s before json_object_put can
    // free it; a null value prints as "(null)" rather than crashing.
    std::string s = v ? json_object_to_json_string(v) : "(null)";
    json_object_put(v);
    return s;
}

// A fresh store for every test.
class Codec : public nvrtest::StoreTest {};

// A page's schedule member: day d, segment g = ["dd:gg", "<31 x's + tail>", d*100+g].
std::string week_json(int days, int segs)
{
    // For example, week_json(1, 2) gives [["00:00","<end>",0],["00:01","<end>",1]]. The end text
    // is 31 x's and TAIL, 35 characters, so readers must cut it to fit their field.
    std::string s = "[";
    for (int d = 0; d < days; d++) {
        // Only the first day opens without a comma. Later days are prefixed with ",[" so that the
        // outer array stays valid JSON.
        s += d ? ",[" : "[";
        for (int g = 0; g < segs; g++) {
            char seg[160];
            // The action is d*100+g, so day 7, segment 11 carries 711. The 160-byte buffer holds
            // the 35-character end text, the "dd:gg" start and the number with room to spare.
            snprintf(seg, sizeof seg, "%s[\"%02d:%02d\",\"%s\",%d]", g ? "," : "", d, g,
                     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxTAIL", d * 100 + g);
            s += seg;
        }
        s += "]";
    }
    return s + "]";
}

using Reader = int (*)(json_object *, const char *, ScheduleRecord *);
using Builder = json_object *(*)(const ScheduleRecord *);

// Pairs one form's reader with its builder, so a single loop can run every form against the same
// request or record.
struct SchedulePair {
    const char *name;
    Reader read;
    Builder build;
};
// There are three forms with both a reader and a builder. The camera builder has no reader and
// appears only in the text test below.
const SchedulePair kPairs[] = {
    {"plain", get_schedule_by_json, get_schedule_json_object},
    {"ex", get_schedule_by_json_ex, get_schedule_json_object_ex},
    {"ipc", get_schedule_by_json_ipc, get_schedule_json_object_ipc},
};

// The request holds 9 days of 13 segments each. Every reader keeps days 0 to 7 and segments 0 to
// 11 only, and zeroes every other slot of the 48 per day.
TEST_F(Codec, ScheduleReadsTwelveSegmentsOfEightDaysAndClearsTheRest)
{
    Json req(("{\"schedule\":" + week_json(9, 13) + "}").c_str());
    for (const SchedulePair &p : kPairs) {
        // Every byte starts as 0x41. A slot that the reader skipped would therefore still read
        // 'A', while a cleared slot reads 0.
        static ScheduleRecord s;
        memset(&s, 0x41, sizeof s);
        ASSERT_EQ(p.read(req.obj, "schedule", &s), 0) << p.name;
        EXPECT_STREQ(s.day[7].seg[11].start_time, "07:11") << p.name;
        // The 35-character end text ends up as 31 characters and a NUL in its 32-byte field.
        EXPECT_EQ(strlen(s.day[0].seg[0].end_time), 31u) << "cut to the field";
        EXPECT_EQ(s.day[7].seg[11].action_type, 711);
        EXPECT_EQ(s.day[3].seg[12].start_time[0], 0) << "segment 12 is never read";
        EXPECT_EQ(s.day[5].seg[47].action_type, 0) << "old slots are cleared";
        EXPECT_EQ(s.day[2].action, 0);
        // Among the readers, only the ipc one marks the days it reads as valid.
        EXPECT_EQ(s.day[2].valid, p.read == get_schedule_by_json_ipc ? 1 : 0) << p.name;
    }
}

// Only day 0 is valid. Day 1, segment 0 holds a 32-byte start with no NUL, so the plain and ex
// builders must stop at the field's end.
TEST_F(Codec, ScheduleAnswersTwelveObjectsPerDay)
{
    static ScheduleRecord s;
    memset(&s, 0, sizeof s);
    copy_text(s.day[0].seg[0].start_time, "00:00");
    copy_text(s.day[0].seg[0].end_time, "24:00");
    s.day[0].seg[0].action_type = 1;
    memset(s.day[1].seg[0].start_time, 'a', 32);    // a full field, no NUL inside
    s.day[0].valid = 1;
    for (const SchedulePair &p : kPairs) {
        json_object *days = p.build(&s);
        ASSERT_TRUE(json_object_is_type(days, json_type_array));
        // The answer always has eight day arrays, even though only days 0 and 1 hold anything.
        ASSERT_EQ(json_object_array_length(days), 8u);
        json_object *day0 = json_object_array_get_idx(days, 0);
        ASSERT_EQ(json_object_array_length(day0), 12u);
        EXPECT_STREQ(json_object_to_json_string(json_object_array_get_idx(day0, 0)),
                     "{ \"startTime\": \"00:00\", \"endTime\": \"24:00\", \"actionType\": 1 }")
            << p.name;
        json_object *day1seg0 = json_object_array_get_idx(json_object_array_get_idx(days, 1), 0);
        json_object *start = nullptr;
        json_object_object_get_ex(day1seg0, "startTime", &start);
        // The camera-side form answers a day that is not valid with empty segments.
        EXPECT_EQ(strlen(json_object_get_string(start)), p.build == get_schedule_json_object_ipc ? 0u : 32u)
            << p.name;
        json_object_put(days);
    }
    // The plain builder answers a null record with null instead of an empty array.
    EXPECT_EQ(get_schedule_json_object(nullptr), nullptr);
}

// Weeks repeat segments and days; however an answer shares them, its text
// is every day's 12 segments as they stand.
TEST_F(Codec, ScheduleAnswersTextOfEverySegmentWhereverItRepeats)
{
    // There are three answer shapes. The ex builder prints the same text as plain.
    enum Form { plain, ipc, camera };
    // Rebuilds the text that json-c prints with its default spacing. For ipc, every segment of a
    // day that is not valid becomes empty with action 0. For camera, a segment with an empty start
    // becomes "00:00" to "00:00" with action 0, even when it has an end time such as "07:00".
    auto expected = [](const ScheduleRecord &s, Form form) {
        std::string t = "[ ";
        for (int d = 0; d < SCHEDULE_DAYS; d++) {
            t += d ? ", [ " : "[ ";
            for (int g = 0; g < SCHEDULE_PAGE_SEGMENTS; g++) {
                const ScheduleSegment &seg = s.day[d].seg[g];
                bool none = form == ipc && !s.day[d].valid;
                bool midnight = form == camera && !seg.start_time[0];
                // strnlen caps each read at the 32-byte field, because a full field has no NUL.
                std::string from = std::string(seg.start_time, strnlen(seg.start_time, 32));
                std::string to = std::string(seg.end_time, strnlen(seg.end_time, 32));
                int action = seg.action_type;
                if (none || midnight) {
                    // Each form sets at most one of none and midnight, so which one is tested
                    // first does not matter.
                    from = to = none ? "" : "00:00";
                    action = 0;
                }
                t += std::string(g ? ", " : "") + "{ \"startTime\": \"" + from + "\", \"endTime\": \"" + to +
                     "\", \"actionType\": " + std::to_string(action) + " }";
            }
            t += " ]";
        }
        return t + " ]";
    };
    auto set = [](ScheduleSegment &seg, const char *from, const char *to, int action) {
        copy_text(seg.start_time, from);
        copy_text(seg.end_time, to);
        seg.action_type = action;
    };
    // Static storage starts zeroed, so empty stays all zeros and the other three differ only where
    // they are set below.
    static ScheduleRecord empty, alike, distinct, mixed;
    // Days 0, 2, 4 and 5 alike (5 differs only past a NUL), 1 and 3 alike.
    for (int d = 0; d < 6; d++) {
        set(alike.day[d].seg[0], d % 2 ? "08:00" : "00:00", "12:00", 1);
        set(alike.day[d].seg[3], "13:00", d % 2 ? "18:00" : "19:00", 2);
    }
    // The 'x' lies beyond the NUL that follows "13:00", so the text that expected() reads for this
    // segment does not change.
    alike.day[5].seg[3].start_time[10] = 'x';
    // Every segment its own (more than any answer keeps apart).
    for (int d = 0; d < SCHEDULE_DAYS; d++)
        for (int g = 0; g < SCHEDULE_PAGE_SEGMENTS; g++)
            set(distinct.day[d].seg[g], std::to_string(d).c_str(), std::to_string(g).c_str(), d * 12 + g);
    // The camera-side form: a valid day of empty segments, a day not valid
    // whose segments hold values, and a valid day with values; for the
    // camera events' form, a segment with an end time but no start time.
    mixed.day[0].valid = 1;
    set(mixed.day[0].seg[5], "", "07:00", 2);
    set(mixed.day[1].seg[0], "01:00", "02:00", 3);
    mixed.day[2].valid = 1;
    set(mixed.day[2].seg[0], "01:00", "02:00", 3);
    // Day 3 copies day 1: it is not valid but holds values, so the ipc answer blanks it while the
    // other forms show its values.
    mixed.day[3] = mixed.day[1];
    struct Case {
        const char *what;
        const ScheduleRecord *s;
    } cases[] = {{"empty", &empty}, {"days alike", &alike}, {"all distinct", &distinct}, {"valid and not", &mixed}};
    struct Builder {
        const char *name;
        json_object *(*build)(const ScheduleRecord *);
        Form form;
    } builders[] = {{"plain", get_schedule_json_object, plain},
                    {"ex", get_schedule_json_object_ex, plain},
                    {"ipc", get_schedule_json_object_ipc, ipc},
                    {"camera", get_schedule_json_object_camera, camera}};
    // Runs each of the four records through each of the four builders, which gives 16 text
    // comparisons.
    for (const Case &c : cases)
        for (const Builder &b : builders)
            EXPECT_EQ(text(b.build(c.s)), expected(*c.s, b.form)) << c.what << ", " << b.name;
}

// Reads the page form with the ex reader and stores it. It then reads it back, passing the same
// last argument to both calls, and answers it with the ex builder.
TEST_F(Codec, ScheduleRoundTripsThroughTheStore)
{
    Json req(("{\"audible\":" + week_json(8, 12) + "}").c_str());
    static ScheduleRecord s, back;
    ASSERT_EQ(get_schedule_by_json_ex(req.obj, "audible", &s), 0);
    ASSERT_EQ(write_motion_audible_schedule(CONFIG_DB_PATH, &s, 12), 0);
    ASSERT_EQ(read_motion_audible_schedule(CONFIG_DB_PATH, &back, 12), 0);
    // Day 6, segment 3 comes out as "06:03" with action 603, and its end is the 31 x's that were
    // kept when the text was cut.
    std::string once = text(get_schedule_json_object_ex(&back));
    // Page form in, answer form out, and the answer's values read back equal.
    EXPECT_NE(once.find("{ \"startTime\": \"06:03\", \"endTime\": \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\", "
                        "\"actionType\": 603 }"),
              std::string::npos);
}

TEST_F(Codec, ScheduleMembersOfTheWrongShapeAreReadSafely)
{
    // A member that is missing, null, a text, an object or a number gives -1 and leaves the record
    // alone. Any array gives 0 and first clears the whole record. Items of the wrong type are
    // skipped but still use up their position: in [5,"x",[7,["a","b"]],null], day 2, segment 1 is
    // ["a","b"]. Numbers become their text ("1"), a text action "9" reads as 9, and missing or
    // null values stay empty.
    struct Case {
        const char *req;
        int result;
        const char *d0s0_start;    // day 0, segment 0 (nullptr: record untouched)
        const char *d2s1_end;      // day 2, segment 1
        int d2s1_action;
    } cases[] = {
        {"{}", -1, nullptr, nullptr, 0},
        {"{\"s\":null}", -1, nullptr, nullptr, 0},
        {"{\"s\":\"junk\"}", -1, nullptr, nullptr, 0},
        {"{\"s\":{\"0\":[]}}", -1, nullptr, nullptr, 0},
        {"{\"s\":17}", -1, nullptr, nullptr, 0},
        {"{\"s\":[]}", 0, "", "", 0},
        {"{\"s\":[[[\"01:00\",\"02:00\",1]]]}", 0, "01:00", "", 0},
        {"{\"s\":[[[\"only\"]]]}", 0, "only", "", 0},
        {"{\"s\":[5,\"x\",[7,[\"a\",\"b\"]],null]}", 0, "", "b", 0},
        {"{\"s\":[{},{},[{\"startTime\":\"x\"},[\"a\",\"b\",\"9\"]]]}", 0, "", "b", 9},
        {"{\"s\":[[[1,2.5,\"3\"]]]}", 0, "1", "", 0},
        {"{\"s\":[[[null,null,null]]]}", 0, "", "", 0},
    };
    for (const auto &c : cases) {
        Json req(c.req);
        static ScheduleRecord s;
        memset(&s, 0x41, sizeof s);
        // Before the read, the first start field is a terminated 31-character text of 'A's.
        s.day[0].seg[0].start_time[31] = 0;
        EXPECT_EQ(get_schedule_by_json(req.obj, "s", &s), c.result) << c.req;
        if (!c.d0s0_start) {
            // For refused cases, one untouched 0x41 byte shows that the reader never cleared the
            // record.
            EXPECT_EQ(s.day[0].seg[0].end_time[0], 0x41) << c.req << ": must stay untouched";
            continue;
        }
        EXPECT_STREQ(s.day[0].seg[0].start_time, c.d0s0_start) << c.req;
        EXPECT_STREQ(s.day[2].seg[1].end_time, c.d2s1_end) << c.req;
        EXPECT_EQ(s.day[2].seg[1].action_type, c.d2s1_action) << c.req;
        // Every accepted case clears the last slot of the last day, including the empty array.
        EXPECT_EQ(s.day[7].seg[47].action_type, 0) << c.req;
    }
    static ScheduleRecord s;
    Json req("{\"s\":[]}");
    // A null request, a null member name or a null record each gives -1.
    EXPECT_EQ(get_schedule_by_json(nullptr, "s", &s), -1);
    EXPECT_EQ(get_schedule_by_json(req.obj, nullptr, &s), -1);
    EXPECT_EQ(get_schedule_by_json(req.obj, "s", nullptr), -1);
}

// Takes up to copyCnt items from copyChn and sets bit n for each integer n from 0 to 63. For
// example, count 3 over [0,5,70] drops 70 and gives bits 0 and 5. Count 10 over two items takes
// both. A text count "2" is read as 2, and a text item "12" sets bit 12, while -1, 64, null, "x"
// and [2] are skipped. A missing, zero or negative count, or a copyChn that is not an array, gives
// 0.
TEST_F(Codec, CopyMaskTakesTheCountedChannelsInRange)
{
    struct Case {
        const char *req;
        uint64_t mask;
    } cases[] = {
        {"{\"copyCnt\":3,\"copyChn\":[0,5,70]}", (1ull << 0) | (1ull << 5)},
        {"{\"copyCnt\":0,\"copyChn\":[0,5]}", 0},
        {"{\"copyCnt\":-2,\"copyChn\":[0,5]}", 0},
        {"{\"copyChn\":[0,5]}", 0},
        {"{\"copyCnt\":2}", 0},
        {"{\"copyCnt\":2,\"copyChn\":5}", 0},
        {"{\"copyCnt\":2,\"copyChn\":{\"0\":1}}", 0},
        {"{\"copyCnt\":1,\"copyChn\":[3,4]}", 1ull << 3},
        {"{\"copyCnt\":10,\"copyChn\":[63,1]}", (1ull << 63) | (1ull << 1)},
        {"{\"copyCnt\":\"2\",\"copyChn\":[8,9]}", (1ull << 8) | (1ull << 9)},
        {"{\"copyCnt\":6,\"copyChn\":[-1,64,null,\"x\",\"12\",[2]]}", 1ull << 12},
    };
    for (const auto &c : cases) {
        Json req(c.req);
        EXPECT_EQ(get_copy_flag_by_json(req.obj, "copyChn", "copyCnt"), c.mask) << c.req;
    }
    // A null request gives an empty mask rather than failing.
    EXPECT_EQ(get_copy_flag_by_json(nullptr, "copyChn", "copyCnt"), 0u);
}

TEST_F(Codec, AlarmOutputTriggers)
{
    MotionRecord m{};
    copy_text(m.tri_chn_alarms[0], "0101");
    // The second text fills all 65 bytes with no NUL. The answer still prints exactly those 65
    // ones, because the builder reads only up to the field's end.
    memset(m.tri_chn_alarms[1], '1', sizeof m.tri_chn_alarms[1]);    // full field
    EXPECT_EQ(text(get_event_chn_alarmout_object(m.tri_chn_alarms[0], m.tri_chn_alarms[1])),
              "[ \"0101\", \"" + std::string(65, '1') + "\" ]");

    Json req(("{\"triChnAlarms\":[\"11\",\"" + std::string(100, '0') + "\"],\"one\":[\"1\"],\"bad\":\"1\"}").c_str());
    AlarmOutTrigger e[2];
    memset(e, 0, sizeof e);
    // Item i goes to e[i], with the given channel 4 and index i. The 100-character text is cut to
    // 64 characters.
    ASSERT_EQ(get_event_chn_alarmout_by_object(4, req.obj, "triChnAlarms", e), 0);
    EXPECT_EQ(e[0].channel, 4);
    EXPECT_EQ(e[1].index, 1);
    EXPECT_STREQ(e[0].text, "11");
    EXPECT_EQ(strlen(e[1].text), 64u);

    memset(e, 0, sizeof e);
    ASSERT_EQ(get_event_chn_alarmout_by_object(4, req.obj, "one", e), 0);
    EXPECT_STREQ(e[0].text, "1");
    EXPECT_EQ(e[1].channel, 0) << "no second item, entry untouched";
    // A member that is a text rather than an array, or a missing member, gives -1.
    EXPECT_EQ(get_event_chn_alarmout_by_object(4, req.obj, "bad", e), -1);
    EXPECT_EQ(get_event_chn_alarmout_by_object(4, req.obj, "missing", e), -1);
}

// Each entry is {owner, chnid, mode, time}, and the owner is the channel passed in, 7. If "chnid"
// appears anywhere in the member's text, every item is read as an object by name; otherwise every
// item is read as an array in that order. On success, every entry is cleared first: the null item
// leaves entry 1 all zero, and of ten items only the first eight are filled. A member that is not
// an array gives -1 and leaves every entry as 9s, which counts as the 6 used entries.
TEST_F(Codec, WhiteInfoReadsEitherFormInTheFormItsTextSelects)
{
    struct Case {
        const char *member;
        int result;
        WhiteLedEntry e0, e1;
        int used;    // entries after e1 that are filled
    } cases[] = {
        {"[[1,2,3],[4,5,6]]", 0, {7, 1, 2, 3}, {7, 4, 5, 6}, 0},
        {"[{\"chnid\":1,\"mode\":2,\"time\":3},{\"time\":6,\"mode\":5,\"chnid\":4}]", 0, {7, 1, 2, 3}, {7, 4, 5, 6}, 0},
        // mixed: "chnid" appears, so every item is read as an object
        {"[[1,2,3],{\"chnid\":4,\"mode\":5,\"time\":6}]", 0, {7, 0, 0, 0}, {7, 4, 5, 6}, 0},
        // no "chnid": objects are read as arrays, which they are not
        {"[{\"mode\":2},[4,5]]", 0, {7, 0, 0, 0}, {7, 4, 5, 0}, 0},
        {"[[1,2,3],null,[4,5,6]]", 0, {7, 1, 2, 3}, {0, 0, 0, 0}, 0},
        {"[[1,1,1],[2,2,2],[3],[4],[5],[6],[7],[8],[9],[10]]", 0, {7, 1, 1, 1}, {7, 2, 2, 2}, 6},
        {"{\"chnid\":1}", -1, {9, 9, 9, 9}, {9, 9, 9, 9}, 6},
        {"\"chnid\"", -1, {9, 9, 9, 9}, {9, 9, 9, 9}, 6},
    };
    for (const auto &c : cases) {
        Json req(("{\"whiteInfo\":" + std::string(c.member) + "}").c_str());
        WhiteLedParams p;
        // Fill every entry with 9s, so that an entry the reader never wrote stands out from one it
        // cleared.
        for (WhiteLedEntry &e : p.entry)
            e = {9, 9, 9, 9};
        EXPECT_EQ(get_white_params_by_json(7, &p, req.obj, "whiteInfo"), c.result) << c.member;
        EXPECT_EQ(memcmp(&p.entry[0], &c.e0, sizeof c.e0), 0) << c.member;
        EXPECT_EQ(memcmp(&p.entry[1], &c.e1, sizeof c.e1), 0) << c.member;
        int used = 0;
        for (int i = 2; i < WHITELED_ENTRIES; i++)
            used += p.entry[i].owner != 0;
        EXPECT_EQ(used, c.used) << c.member;
    }
}

// Entries are answered by name in stored order. A different channel, a different table, or channel
// 99 each answers an empty array.
TEST_F(Codec, WhiteInfoAnswersTheStoredEntries)
{
    Json req("{\"whiteInfo\":[[1,2,3],[4,5,6]]}");
    WhiteLedParams p;
    ASSERT_EQ(get_white_params_by_json(3, &p, req.obj, "whiteInfo"), 0);
    ASSERT_EQ(write_whiteled_params_all(CONFIG_DB_PATH, "motion_white_led_params", 3, &p), 0);
    EXPECT_EQ(text(get_white_params_json_object(3, "motion_white_led_params")),
              "[ { \"chnid\": 1, \"mode\": 2, \"time\": 3 }, { \"chnid\": 4, \"mode\": 5, \"time\": 6 } ]");
    EXPECT_EQ(text(get_white_params_json_object(4, "motion_white_led_params")), "[ ]");
    EXPECT_EQ(text(get_white_params_json_object(3, "video_loss_white_led_params")), "[ ]");
    EXPECT_EQ(text(get_white_params_json_object(99, "motion_white_led_params")), "[ ]");

    // The people-counting reader also stamps each entry with the channel passed in, 2, and has a
    // store write of its own.
    ASSERT_EQ(get_pcnt_white_params_by_json(2, &p, req.obj, "whiteInfo"), 0);
    EXPECT_EQ(p.entry[1].owner, 2);
    ASSERT_EQ(write_peoplecnt_wled_params_all(CONFIG_DB_PATH, 2, &p), 0);
    EXPECT_EQ(text(get_pcnt_white_params_json_object(2)),
              "[ { \"chnid\": 1, \"mode\": 2, \"time\": 3 }, { \"chnid\": 4, \"mode\": 5, \"time\": 6 } ]");
}

// The URL and credentials go in and come out byte for byte, and their % sequences are never
// expanded. Only json-c's default escaping of '/' as "\/" changes the printed URL.
TEST_F(Codec, HttpParamsAreStoredExactlyAsSent)
{
    const char *table = "motion_http_notification_params";
    Json req("{\"httpParams\":{\"url\":\"http://cam/a%20b?x=%25s&y=%d\",\"username\":\"admin\","
             "\"password\":\"p%40ss\"},\"bad\":[1]}");
    HttpNotificationParams p;
    // Every byte starts as 0x7F, so any field that the reader does not set would still show it.
    memset(&p, 0x7F, sizeof p);
    ASSERT_EQ(get_http_params_by_json(5, &p, req.obj, "httpParams"), 0);
    EXPECT_EQ(p.channel, 5);
    EXPECT_STREQ(p.url, "http://cam/a%20b?x=%25s&y=%d");
    ASSERT_EQ(write_http_notification_params(CONFIG_DB_PATH, table, &p), 0);
    EXPECT_EQ(text(get_http_params_json_object(5, table)),
              "{ \"chnId\": 5, \"url\": \"http:\\/\\/cam\\/a%20b?x=%25s&y=%d\", \"username\": \"admin\", "
              "\"password\": \"p%40ss\" }");
    // A channel with nothing stored still answers its chnId, with empty texts.
    EXPECT_EQ(text(get_http_params_json_object(6, table)),
              "{ \"chnId\": 6, \"url\": \"\", \"username\": \"\", \"password\": \"\" }");

    HttpNotificationParams untouched;
    memset(&untouched, 0x7F, sizeof untouched);
    EXPECT_EQ(get_http_params_by_json(5, &untouched, req.obj, "bad"), -1);
    EXPECT_EQ(get_http_params_by_json(5, &untouched, req.obj, "missing"), -1);
    // A refused member leaves even the channel field unwritten.
    EXPECT_EQ(untouched.channel, 0x7F7F7F7F);

    // Texts longer than their fields are cut.
    Json big(("{\"h\":{\"url\":\"" + std::string(600, 'u') + "\",\"username\":\"" + std::string(200, 'n') +
              "\",\"password\":\"" + std::string(100, 'p') + "\"}}")
                 .c_str());
    // The texts are cut to 512, 96 and 64 characters, one less than each field's size.
    ASSERT_EQ(get_http_params_by_json(1, &p, big.obj, "h"), 0);
    EXPECT_EQ(strlen(p.url), 512u);
    EXPECT_EQ(strlen(p.username), 96u);
    EXPECT_EQ(strlen(p.password), 64u);
}

// The store call takes the event and then the kind, while the answer and store reads take the kind
// and then the event. Every entry read back carries the event, 3, in chn_id. The answer leaves out
// the entries whose PTZ channel is 0 and the pattern member, and a missing preset answers as 0.
TEST_F(Codec, PtzParamsStoreAndAnswerTheEntriesInUse)
{
    Json req("{\"ptzParams\":[{\"acto_ptz_channel\":2,\"acto_ptz_type\":1,\"acto_ptz_preset\":7,"
             "\"acto_ptz_patrol\":0,\"acto_ptz_pattern\":4},"
             "{\"acto_ptz_channel\":0,\"acto_ptz_type\":2,\"acto_ptz_patrol\":3},"
             "\"junk\","
             "{\"acto_ptz_channel\":5,\"acto_ptz_type\":2,\"acto_ptz_patrol\":3}]}");
    json_object *arr = req.get("ptzParams");
    // Gives 1 once the list is stored.
    EXPECT_EQ(set_ptz_params_by_json(3, 1, arr), 1);
    PtzActionRecord r;
    int32_t count = 0;
    ASSERT_EQ(read_ptz_params(CONFIG_DB_PATH, &r, 1, 3, &count), 0);
    EXPECT_EQ(r.entry[0].chn_id, 3);
    EXPECT_EQ(r.entry[0].acto_ptz_pattern, 4);
    EXPECT_EQ(r.entry[2].chn_id, 3);
    EXPECT_EQ(r.entry[2].acto_ptz_channel, 0);
    const char *answer = "[ { \"acto_ptz_channel\": 2, \"acto_ptz_type\": 1, \"acto_ptz_preset\": 7, "
                         "\"acto_ptz_patrol\": 0 }, { \"acto_ptz_channel\": 5, \"acto_ptz_type\": 2, "
                         "\"acto_ptz_preset\": 0, \"acto_ptz_patrol\": 3 } ]";
    EXPECT_EQ(text(get_ptz_params_json_object(1, 3)), answer);
    // Kind 2 for the same event has its own empty list.
    EXPECT_EQ(text(get_ptz_params_json_object(2, 3)), "[ ]");

    // People counting keeps its own list.
    EXPECT_EQ(set_ptz_params_by_json(1, QXDB_PTZ_KIND_PEOPLECNT, arr), 1);
    EXPECT_EQ(text(get_ptz_params_json_object(QXDB_PTZ_KIND_PEOPLECNT, 1)), answer);
    EXPECT_EQ(text(get_ptz_params_json_object(1, 1)), "[ ]");
}

// The reader refuses an event outside 0 to 63, a member that is not an array, a null array or a
// null record, and each of these leaves the record's 0x22 bytes untouched.
TEST_F(Codec, PtzParamsAreRefusedOutsideEventsZeroTo63)
{
    Json req("{\"ptzParams\":[{\"acto_ptz_channel\":2}],\"obj\":{\"acto_ptz_channel\":2}}");
    PtzActionRecord r;
    memset(&r, 0x22, sizeof r);
    EXPECT_EQ(get_ptz_params_by_json(64, 1, req.get("ptzParams"), &r), -1);
    EXPECT_EQ(get_ptz_params_by_json(-1, 1, req.get("ptzParams"), &r), -1);
    EXPECT_EQ(get_ptz_params_by_json(1, 1, req.get("obj"), &r), -1);
    EXPECT_EQ(get_ptz_params_by_json(1, 1, nullptr, &r), -1);
    EXPECT_EQ(get_ptz_params_by_json(1, 1, req.get("ptzParams"), nullptr), -1);
    EXPECT_EQ(r.entry[0].chn_id, 0x22222222);

    // A refused store gives 0 and writes nothing.
    EXPECT_EQ(set_ptz_params_by_json(64, 1, req.get("ptzParams")), 0);
    EXPECT_EQ(set_ptz_params_by_json(2, 1, req.get("obj")), 0);
    EXPECT_EQ(set_ptz_params_by_json(2, 1, nullptr), 0);
    EXPECT_EQ(set_ptz_params_by_json(2, 64, req.get("ptzParams")), 0) << "no such kind: not stored";
    int32_t count = 0;
    // Events 8-63 have lists of their own, like the first eight.
    for (int event : {8, 40, 63}) {
        EXPECT_EQ(set_ptz_params_by_json(event, 1, req.get("ptzParams")), 1) << event;
        ASSERT_EQ(read_ptz_params(CONFIG_DB_PATH, &r, 1, event, &count), 0);
        EXPECT_EQ(r.entry[0].chn_id, event);
        EXPECT_EQ(r.entry[0].acto_ptz_channel, 2);
    }
    // Event 2 stays empty because both of its stores were refused.
    ASSERT_EQ(read_ptz_params(CONFIG_DB_PATH, &r, 1, 2, &count), 0);
    EXPECT_EQ(r.entry[0].acto_ptz_channel, 0);
}

// Only ids whose stored file has enable set appear in the mask: 0 and 9 give bits 0 and 9, while
// id 3, stored with enable 0, does not. An empty store gives 0.
TEST_F(Codec, AudioFileMaskHasTheEntriesHoldingAFile)
{
    EXPECT_EQ(get_audio_file_id_mask(), 0u);
    for (int id : {0, 3, 9}) {
        AlarmAudioFile f{};
        f.id = id;
        f.enable = id == 3 ? 0 : 1;
        ASSERT_EQ(write_alarm_audio_file(CONFIG_DB_PATH, &f), 0);
    }
    EXPECT_EQ(get_audio_file_id_mask(), (1u << 0) | (1u << 9));
}

} // namespace
