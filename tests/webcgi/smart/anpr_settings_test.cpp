// Licence-plate recognition on the camera, through the core daemon: the
// recognition settings ("/6181", "/6182"), support ("/6186"), zoom state
// ("/6189") and plate-format wildcards ("/6190", "/6191").
#include <gtest/gtest.h>

#include "smart_fixture.h"

using namespace nvrtest;
using namespace smarttest;

namespace {

// Offsets of the settings record (3672 bytes).
constexpr size_t kRegion = 720, kCurArea = 1744, kInNight = 1776, kRoi = 1780, kPreset = 2100, kNight = 3644;

// Presets are 4 groups of 4 areas, 80 bytes each and 320 bytes per group. Group 3, area 3 sits at
// 2100 + 960 + 240 = 3300.
size_t preset_at(size_t g, size_t j)
{
    return kPreset + 320 * g + 80 * j;
}

Buf &area(Buf &b, size_t off, const std::string &name, int32_t base)
{
    // One 80-byte area: the name at off, with 64 bytes up to the first coordinate, then four int32
    // coordinates base to base + 3 at off + 64 to off + 76.
    return b.text(off, name).i32(off + 64, base).i32(off + 68, base + 1).i32(off + 72, base + 2).i32(off + 76, base + 3);
}

// The wildcard record (224 bytes) with entry i at its three arrays.
Buf &wildcard(Buf &b, size_t i, int32_t enable, int32_t cr_count, const std::string &format)
{
    // Nine entries per array. Enables start at 8 and take 36 bytes, reaching 44. cr_count runs
    // from 44 to 80. Formats take 16 bytes each, from 80 to 224. Bytes 0 and 4 carry the channel
    // and the filter.
    return b.i32(8 + 4 * i, enable).i32(44 + 4 * i, cr_count).text(80 + 16 * i, format);
}

// Each query must send its code with the channel as one little-endian int32 and turn the reply
// record into the JSON answer.
TEST_F(SmartTest, CameraQueriesAnswerTheirReplies)
{
    Buf wild(224);
    wild.i32(0, 3).i32(4, 1);
    wildcard(wild, 0, 1, 7, "AB??");
    // Entry 8 is the last of the nine. Its format fills all 16 bytes with no terminator, and the
    // answer must still give exactly those 16 characters.
    wildcard(wild, 8, 1, 2, std::string(16, 'Z'));   // a full field: read within it
    std::string wild_answer = R"({ "chnid": 3, "filter": 1, "wildcards": [ )";
    // The answer lists all nine entries in order. Unset ones show 0, 0 and an empty format.
    for (int i = 0; i < 9; i++) {
        std::string format = i == 0 ? "AB??" : i == 8 ? std::string(16, 'Z') : "";
        int enable = i == 0 || i == 8 ? 1 : 0, cr = i == 0 ? 7 : i == 8 ? 2 : 0;
        wild_answer += std::string(i ? ", " : "") + "{ \"enable\": " + std::to_string(enable) +
                       ", \"cr_count\": " + std::to_string(cr) + ", \"format\": \"" + format + "\" }";
    }
    wild_answer += " ] }";

    struct Case {
        const char *path;
        int32_t code;
        int32_t reply_code;
        Bytes reply;
        std::string answer;
    } cases[] = {
        {"/6186", 3293, 8293, Buf(12).i32(0, 3).i32(4, 1).i32(8, 2).b,
         json_answer(R"({ "chnid": 3, "vca_support": 1, "vca_version": 2 })")},
        {"/6189", 1215, 6215, Buf(12).i32(0, 3).i32(4, -1).i32(8, 30).b,
         json_answer(R"({ "chnid": 3, "state": -1, "zoomNumber": 30 })")},
        {"/6190", 1207, 6207, wild.b, json_answer(wild_answer)},
    };
    for (const Case &c : cases) {
        // daemon.on makes the daemon answer code c.code with the given reply code and bytes.
        daemon.on(c.code, {{c.reply_code, c.reply}});
        CgiResult r = post(c.path, R"({"chnid":3})");
        EXPECT_EQ(r.out, c.answer) << c.path;
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{c.code}) << c.path;
        EXPECT_EQ(r.requests[0].payload, le32(3)) << c.path;

        // A reply too short for its record, and no reply at all, are the error.
        daemon.on(c.code, {{c.reply_code, c.reply.substr(0, c.reply.size() - 1)}});
        EXPECT_EQ(post(c.path, R"({"chnid":3})").out, kJsonError) << c.path;
        // An empty reply list makes the daemon send no reply.
        daemon.on(c.code, {});
        EXPECT_EQ(post(c.path, R"({"chnid":3})").out, kJsonError) << c.path;
    }
}

TEST_F(SmartTest, CameraPagesRefuseBadChannels)
{
    // Channel 64, -1, a text channel, a missing channel, truncated JSON and an empty body are
    // refused on all six pages.
    for (const char *path : {"/6181", "/6182", "/6186", "/6189", "/6190", "/6191"})
        expect_refused(path, {R"({"chnid":64})", R"({"chnid":-1})", R"({"chnid":"x"})", "{}", "{", ""}, kJsonError);
}

TEST_F(SmartTest, SettingsReadAnswersEveryMemberInPageOrder)
{
    Buf b(3672);
    // Members get distinct values so each answer can only match from its own offset. The ints at
    // 32 to 72 hold their own offset, which is why day_night_mode_enable reads "32" and
    // post_tcp_port reads "72".
    b.i32(0, 5).i32(4, 1).i32(8, 1920).i32(12, 1080).i32(16, 10).i32(20, 20).i32(24, 300).i32(28, 200);
    for (size_t off = 32; off <= 72; off += 4)
        b.i32(off, static_cast<int32_t>(off));
    b.text(76, "user").text(140, "secret").text(204, "http://post/x").i32(716, 80);
    // Regions are 32 texts of 32 bytes. The last, at 720 + 992, is filled with no terminator and
    // must come back whole.
    b.text(kRegion, "R0").text(kRegion + 31 * 32, std::string(32, 'r'));
    b.text(kCurArea, "cur").i32(kInNight, 1);
    // ROIs are four 80-byte areas from 1780. Only ROI 3, at 2020, is filled.
    area(b, kRoi + 3 * 80, "roi3", 40);
    area(b, preset_at(3, 3), "p33", 90);
    for (size_t i = 0; i < 7; i++)
        b.i32(kNight + 4 * i, static_cast<int32_t>(100 + i));
    daemon.reply(3289, b.b);

    CgiResult r = post("/6181", R"({"chnid":5})");
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{3289});
    Json o(r.body);
    EXPECT_EQ(keys_of(o.o),
              (std::vector<std::string>{
                  "chnid", "enable", "resolution_width", "resolution_height", "area_x", "area_y", "area_width",
                  "area_height", "day_night_mode_enable", "scene", "direction_enable", "region_enable", "roiid_enable",
                  "process_mode", "repeat_check_time_value", "repeat_check_time_unit", "post_enable", "post_type",
                  "post_tcp_port", "post_http_user", "post_http_password", "post_http_url", "confidence",
                  "night_mode_enable", "night_mode_level", "night_mode_starthour", "night_mode_startminute",
                  "night_mode_stophour", "night_mode_stopminute", "night_mode_effective_mode", "region", "cur_area",
                  "in_night_mode", "roi", "preset"}))
        << r.out;
    EXPECT_EQ(o.text("area_height"), "200");
    EXPECT_EQ(o.text("day_night_mode_enable"), "32");
    EXPECT_EQ(o.text("post_tcp_port"), "72");
    // json-c escapes "/" as "\/" in its default string output.
    EXPECT_EQ(o.text("post_http_url"), "\"http:\\/\\/post\\/x\"");
    EXPECT_EQ(o.text("confidence"), "80");
    EXPECT_EQ(o.text("night_mode_enable"), "100");
    EXPECT_EQ(o.text("night_mode_effective_mode"), "106");
    json_object *region = o.at("region");
    ASSERT_EQ(json_object_array_length(region), 32u);
    EXPECT_STREQ(json_object_get_string(json_object_array_get_idx(region, 0)), "R0");
    EXPECT_EQ(std::string(json_object_get_string(json_object_array_get_idx(region, 31))), std::string(32, 'r'));
    EXPECT_EQ(o.text("cur_area"), "\"cur\"");
    EXPECT_EQ(o.text("in_night_mode"), "1");
    json_object *roi = o.at("roi");
    ASSERT_EQ(json_object_array_length(roi), 4u);
    EXPECT_STREQ(json_object_to_json_string_ext(json_object_array_get_idx(roi, 3), JSON_C_TO_STRING_PLAIN),
                 R"({"name":"roi3","startX":40,"startY":41,"endX":42,"endY":43})");
    json_object *preset = o.at("preset");
    ASSERT_EQ(json_object_array_length(preset), 4u);
    json_object *group = json_object_array_get_idx(preset, 3);
    ASSERT_EQ(json_object_array_length(group), 4u);
    EXPECT_STREQ(json_object_to_json_string_ext(json_object_array_get_idx(group, 3), JSON_C_TO_STRING_PLAIN),
                 R"({"name":"p33","startX":90,"startY":91,"endX":92,"endy":93})");
}

// A settings request with every member; preset g, area j is named "p<g><j>"
// with coordinates from 1000 + 100 g + 10 j.
std::string settings_request(const std::string &extra)
{
    // post_http_user is 70 characters, longer than its field. The region list has a null and a
    // 40-character text, and the ROI list has the non-object "skip".
    std::string s = R"({"chnid":6,"enable":1,"resolution_width":1920,"resolution_height":1080,"area_x":1,"area_y":2,)"
                    R"("area_width":3,"area_height":4,"day_night_mode_enable":5,"scene":6,"direction_enable":7,)"
                    R"("region_enable":8,"roiid_enable":9,"process_mode":10,"repeat_check_time_value":11,)"
                    R"("repeat_check_time_unit":12,"post_enable":13,"post_type":14,"post_tcp_port":15,)"
                    R"("post_http_user":")" + std::string(70, 'u') + R"(","post_http_password":"pw",)"
                    R"("post_http_url":"http://h","confidence":16,"cur_area":"ca","in_night_mode":1,)"
                    R"("night_mode_enable":20,"night_mode_level":21,"night_mode_starthour":22,)"
                    R"("night_mode_startminute":23,"night_mode_stophour":24,"night_mode_stopminute":25,)"
                    R"("night_mode_effective_mode":26,"region":["r0","r1",null,")" + std::string(40, 'x') + R"("],)"
                    R"("roi":[{"name":"roi0","startX":1,"startY":2,"endX":3,"endY":4},"skip",)"
                    R"({"name":"roi2","startX":5,"startY":6,"endX":7,"endY":8}],"preset":[)";
    for (int g = 0; g < 4; g++) {
        s += g ? ",[" : "[";
        for (int j = 0; j < 4; j++) {
            int base = 1000 + 100 * g + 10 * j;
            s += std::string(j ? "," : "") + R"({"name":"p)" + std::to_string(g) + std::to_string(j) +
                 R"(","startX":)" + std::to_string(base) + R"(,"startY":)" + std::to_string(base + 1) +
                 R"(,"endX":)" + std::to_string(base + 2) + R"(,"endY":)" + std::to_string(base + 3) + "}";
        }
        s += "]";
    }
    return s + "]" + extra + "}";
}

// This is the exact payload the set must send for settings_request(""). The ints 1 to 15 go to
// offsets 16 to 72 (12 + 4i). confidence 16 goes to 716 and the night values 20 to 26 go to 3644.
Bytes expected_settings()
{
    Buf b(3672);
    b.i32(0, 6).i32(4, 1).i32(8, 1920).i32(12, 1080);
    for (int32_t i = 1; i <= 15; i++)
        b.i32(12 + 4 * static_cast<size_t>(i), i);
    // 63 'u' plus the terminator fill the 64-byte field. The other 7 of the 70 are dropped.
    b.text(76, std::string(63, 'u')).text(140, "pw").text(204, "http://h").i32(716, 16);
    // The null keeps region slot 2 empty rather than shifting, so the 40-character text lands in
    // slot 3 (720 + 96), cut to 31 characters.
    b.text(kRegion, "r0").text(kRegion + 32, "r1").text(kRegion + 96, std::string(31, 'x'));
    b.text(kCurArea, "ca").i32(kInNight, 1);
    area(b, kRoi, "roi0", 1);
    // "skip" leaves ROI slot 1 empty, and roi2 stays in slot 2 at kRoi + 160.
    area(b, kRoi + 160, "roi2", 5);
    for (size_t g = 0; g < 4; g++)
        for (size_t j = 0; j < 4; j++)
            area(b, preset_at(g, j), "p" + std::to_string(g) + std::to_string(j),
                 static_cast<int32_t>(1000 + 100 * g + 10 * j));
    for (size_t i = 0; i < 7; i++)
        b.i32(kNight + 4 * i, static_cast<int32_t>(20 + i));
    return b.b;
}

TEST_F(SmartTest, SettingsSetSendsEveryAreaInItsOwnSlot)
{
    struct Case {
        int32_t status;
        std::string answer;
    } cases[] = {{0, kOk}, {1, text_answer("FAILED")}};
    for (const Case &c : cases) {
        // Status 0 answers kOk and status 1 answers the text "FAILED". Either way the payload is
        // the same.
        daemon.reply_status(3290, c.status);
        CgiResult r = post("/6182", settings_request(""));
        EXPECT_EQ(r.out, c.answer);
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{3290});
        EXPECT_EQ(hex(r.requests[0].payload), hex(expected_settings()));
    }
    // Without a reply the set answers the JSON error.
    daemon.on(3290, {});
    EXPECT_EQ(post("/6182", settings_request("")).out, kJsonError);
}

TEST_F(SmartTest, SettingsSetStoresItsDialogAndSendsTheWildcardsFirst)
{
    // formatData goes out first as code 1208, before the settings (3290). Its 19-character format
    // is cut to 15 characters. The dialog is stored under mode -1 of channel 6, the settings'
    // channel, not formatData's 7.
    daemon.reply_status(3290, 0);
    std::string extra = R"(,"dialog":{"triAlarms":4,"effective":)" + page_schedule("G") +
                        R"(},"formatData":{"chnid":7,"filter":2,"wildcards":[{"enable":1,"cr_count":3,"format":"ABCDEFGHIJKLMNOPQRS"}]})";
    CgiResult r = post("/6182", settings_request(extra));
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1208, 3290}));
    Buf wild(224);
    wild.i32(0, 7).i32(4, 2);
    wildcard(wild, 0, 1, 3, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(hex(r.requests[0].payload), hex(wild.b));
    AnprEventRecord rec;
    ASSERT_EQ(read_anpr_event(CONFIG_DB_PATH, &rec, 6, -1), 0);
    EXPECT_EQ(rec.tri_alarms, 4);
    EXPECT_EQ(first_start(read_anpr_effective_schedule, 6, -1), "G0:0");
    // Other modes of the channel are not the recognition's.
    EXPECT_EQ(first_start(read_anpr_effective_schedule, 6, 0), "");

    // Wildcards for a channel outside 0-63 are not sent.
    r = post("/6182", settings_request(R"(,"formatData":{"chnid":64,"filter":2})"));
    EXPECT_EQ(codes_of(r.requests), std::vector<int32_t>{3290});
}

TEST_F(SmartTest, SettingsSetWithABrokenStoreSendsNothingForADialog)
{
    // With a dialog and the store broken, the set fails before sending either the wildcards or the
    // settings.
    break_store();
    daemon.reply_status(3290, 0);
    CgiResult r = post("/6182", settings_request(R"(,"dialog":{"triAlarms":4},"formatData":{"chnid":7}})"));
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_TRUE(r.requests.empty());
    // Without a dialog nothing is stored, and the camera still gets its settings.
    r = post("/6182", settings_request(""));
    EXPECT_EQ(r.out, kOk);
    EXPECT_EQ(codes_of(r.requests), std::vector<int32_t>{3290});
}

// Elements that are not objects keep their slot empty, so "B" lands in entry 2. Missing members
// are zero, and a tenth element is dropped. A wildcards value that is not an array sends nine
// empty entries.
TEST_F(SmartTest, WildcardSetSendsNineEntriesWithFormatsCutToTheirField)
{
    struct Case {
        std::string wildcards;
        Bytes payload;
    } cases[] = {
        {R"([{"enable":1,"cr_count":4,"format":"0123456789ABCDEFGH"},"x",{"format":"B"}])",
         wildcard(wildcard(Buf(224).i32(0, 2).i32(4, 9), 0, 1, 4, "0123456789ABCDE"), 2, 0, 0, "B").b},
        {R"([{},{},{},{},{},{},{},{},{"enable":1},{"enable":1}])", wildcard(Buf(224).i32(0, 2).i32(4, 9), 8, 1, 0, "").b},
        {R"("none")", Buf(224).i32(0, 2).i32(4, 9).b},
    };
    for (const Case &c : cases) {
        daemon.reply_status(1208, 0);
        CgiResult r = post("/6191", R"({"chnid":2,"filter":9,"wildcards":)" + c.wildcards + "}");
        EXPECT_EQ(r.out, kOk) << c.wildcards;
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{1208});
        EXPECT_EQ(hex(r.requests[0].payload), hex(c.payload)) << c.wildcards;
    }
    // Status -1 answers "FAILED" and no reply answers the JSON error. These bodies carry only the
    // channel.
    daemon.reply_status(1208, -1);
    EXPECT_EQ(post("/6191", R"({"chnid":2})").out, text_answer("FAILED"));
    daemon.on(1208, {});
    EXPECT_EQ(post("/6191", R"({"chnid":2})").out, kJsonError);
}

} // namespace
