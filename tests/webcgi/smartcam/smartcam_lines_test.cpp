// Smart analytics pages with coordinates: the canvas <-> camera conversion,
// line crossing, analysis settings, people counting and its reset.
#include <gtest/gtest.h>

#include "OnVideo/smartcam.h"
#include "smart_fixture.h"

using namespace nvrtest;
using namespace smarttest;

namespace {

// The smart fixture, named for these pages.
class SmartLineTest : public SmartTest {};

TEST(VcaConversion, CanvasAndCameraCoordinates)
{
    // The cases trace the rounding. To camera is (v * size + canvas / 2) / canvas, and back is (v
    // * canvas + size / 2) / size. Division truncates toward zero, so -460 gives (-883200 + 230) /
    // 460 = -1919 rather than -1920.
    struct Case {
        int32_t v, size, canvas;
        int32_t to_camera, to_canvas;
    } cases[] = {
        {230, 1920, 460, 960, 55},           // centre to camera; 230 px back is 55
        {960, 1920, 460, 4007, 230},         // 960 px is the canvas centre
        {0, 1920, 460, 0, 0},
        {460, 1920, 460, 1920, 110},
        {1, 1080, 260, 4, 0},                // (1080 + 130) / 260 = 4; (260 + 540) / 1080 = 0
        {130, 1080, 260, 540, 31},
        {3, 7, 460, 0, 197},                 // rounding at half: (21 + 230) / 460 = 0; (1380 + 3) / 7 = 197
        {100, 0, 460, 0, 0},                 // no size: 0, never a division by zero
        {2000000, 100000, 460, 434782609, 9200},  // x * W passes 32 bits
        {INT32_MAX, INT32_MAX, 460, INT32_MAX, 460},  // clamped to the field
        {-460, 1920, 460, -1919, -109},
    };
    // Each value is checked in both directions, with the same size and canvas width.
    for (const Case &c : cases) {
        EXPECT_EQ(vca_canvas_to_camera(c.v, c.size, c.canvas), c.to_camera) << c.v << " " << c.size;
        EXPECT_EQ(vca_camera_to_canvas(c.v, c.size, c.canvas), c.to_canvas) << c.v << " " << c.size;
    }
}

TEST(VcaConversion, PositionTexts)
{
    // A position holds up to four semicolon-separated numbers. Missing or empty fields read as 0,
    // and a fifth field is dropped.
    struct Case {
        const char *text;
        std::vector<int32_t> want;
    } cases[] = {
        {"1;2;3;4", {1, 2, 3, 4}}, {"5;6", {5, 6, 0, 0}}, {"", {0, 0, 0, 0}}, {";7;;9", {0, 7, 0, 9}},
        {"1;2;3;4;5", {1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        int32_t p[4];
        vca_parse_position(c.text, p);
        EXPECT_EQ(std::vector<int32_t>(p, p + 4), c.want) << c.text;
    }
}

// First-form lines are 124 bytes apart from offset 16, and second-form lines are 128 bytes apart.
// Four first-form lines end at 512, where objtype sits.
size_t line_at(size_t i)
{
    return 16 + 124 * i;
}
size_t line2_at(size_t i)
{
    return 16 + 128 * i;
}

TEST_F(SmartLineTest, LinePageConvertsToTheCamera)
{
    daemon.reply_status(3248, 0);
    CgiResult r = post("/6139", R"({"chnid":2,"enable":1,"objtype":3,"copyChn":"11","width":1920,"height":1080,)"
                                R"("line":[{"position":"230;130;460;260","direction":2},{"position":"0;0;0;0"},{},)"
                                R"({"position":"1;1","direction":1},{"position":"9;9;9;9"}]})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{3248}) << "no dialog, no notice";
    // The 612-byte record holds chnid at 0, enable at 4, objtype at 512 and copyChn at 516. Each
    // line holds x1, y1, x2 and y2 at +0 to +12 and direction at +16.
    Buf want(612);
    want.i32(0, 2).i32(4, 1).i32(512, 3).text(516, "11");
    // With a 460 by 260 canvas for a 1920 by 1080 picture, 230;130;460;260 becomes
    // 960;540;1920;1080.
    want.i32(line_at(0), 960).i32(line_at(0) + 4, 540).i32(line_at(0) + 8, 1920).i32(line_at(0) + 12, 1080);
    want.i32(line_at(0) + 16, 2);
    for (size_t i : {1, 2})   // four zeros, and an empty object, are clamped to 1; a fifth line is ignored
        want.i32(line_at(i), 1).i32(line_at(i) + 4, 1).i32(line_at(i) + 8, 1).i32(line_at(i) + 12, 1);
    want.i32(line_at(3), 4).i32(line_at(3) + 4, 4).i32(line_at(3) + 8, 1).i32(line_at(3) + 12, 1).i32(line_at(3) + 16, 1);
    EXPECT_EQ(r.requests[0].payload, want.b);

    // With a dialog, event type 4 is stored and announced first.
    r = post("/6139", R"({"chnid":2,"dialog":{"chnid":2,"triAlarms":1}})");
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{1412, 3248}));
}

TEST_F(SmartLineTest, SecondLinePageStoresSubSegmentsForLineType2)
{
    for (int type : {1, 2}) {
        daemon.reply_status(1210, 0);
        // The body's width and height equal the canvas, so 10;20;30;40 keeps its values in the
        // record.
        CgiResult r = post("/6193", R"({"chnid":1,"sensitivity":3,"lineType":)" + std::to_string(type) +
                                        R"(,"lineScene":4,"copyChn":"1","width":460,"height":260,)"
                                        R"("line":[{"position":"10;20;30;40","direction":1,"enable":1,"objtype":2,)"
                                        R"("line":[{"position":"5;6;7;8","direction":3}]}]})");
        EXPECT_EQ(r.out, kOk);
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{1210});
        Buf want(628);
        // The second line record holds chnid at 0, sensitivity at 4, copyChn at 532, lineType at
        // 600 and lineScene at 604. Each line has enable at +0, positions at +4 to +16, direction
        // at +20, objtype at +24 and its first sub-segment from +28.
        want.i32(0, 1).i32(4, 3).text(532, "1").i32(600, type).i32(604, 4);
        want.i32(line2_at(0), 1).i32(line2_at(0) + 4, 10).i32(line2_at(0) + 8, 20).i32(line2_at(0) + 12, 30);
        want.i32(line2_at(0) + 16, 40).i32(line2_at(0) + 20, 1).i32(line2_at(0) + 24, 2);
        if (type == 2)
            want.i32(line2_at(0) + 28, 5).i32(line2_at(0) + 32, 6).i32(line2_at(0) + 36, 7).i32(line2_at(0) + 40, 8)
                .i32(line2_at(0) + 44, 3);
        EXPECT_EQ(r.requests[0].payload.substr(0, 16 + 28 + 20), want.b.substr(0, 16 + 28 + 20)) << type;
        EXPECT_EQ(r.requests[0].payload.substr(16 + 128), want.b.substr(16 + 128)) << type;
    }
}

TEST_F(SmartLineTest, LineRepliesConvertToTheCanvas)
{
    Buf line(612);
    line.i32(4, 1).i32(8, 1920).i32(12, 1080).i32(512, 2);
    // A stored 0 for y2 answers 0, because replies are not clamped to 1 the way sets are.
    line.i32(line_at(0), 960).i32(line_at(0) + 4, 540).i32(line_at(0) + 8, 1920).i32(line_at(0) + 12, 0).i32(line_at(0) + 16, 2);
    daemon.reply(3241, line.b);
    CgiResult r = post("/6138", R"({"channel":1})");
    // Lines missing from the reply still appear as "0;0;0;0" with direction 0, giving four lines
    // in all.
    EXPECT_EQ(r.out, json_answer(R"({ "line": [ { "direction": 2, "position": "230;130;460;0" }, )"
                                 R"({ "direction": 0, "position": "0;0;0;0" }, { "direction": 0, "position": "0;0;0;0" }, )"
                                 R"({ "direction": 0, "position": "0;0;0;0" } ], "enable": 1, "width": 1920, "height": 1080, "objtype": 2 })"));

    Buf l2(628);
    l2.i32(0, 1).i32(4, 7).i32(8, 0).i32(12, 0);   // no picture size: every position converts to 0
    // The 500 at x1 converts to 0 because the width is 0.
    l2.i32(line2_at(0), 1).i32(line2_at(0) + 4, 500).i32(line2_at(0) + 20, 2).i32(line2_at(0) + 24, 3);
    daemon.reply(1209, l2.b);
    r = post("/6192", R"({"chnid":1})");
    EXPECT_EQ(r.requests.size(), 1u);
    Json o(r.body);
    // The key order of the second line answer is compared exactly.
    EXPECT_EQ(keys_of(o.o), (std::vector<std::string>{"chnid", "width", "height", "sensitivity", "line"}));
    EXPECT_STREQ(json_object_to_json_string_ext(json_object_array_get_idx(o.at("line"), 0), JSON_C_TO_STRING_PLAIN),
                 R"({"enable":1,"objtype":3,"direction":2,"position":"0;0;0;0"})");
    // A reply one byte short of 628 is refused.
    daemon.reply(1209, l2.b.substr(0, 627));
    EXPECT_EQ(post("/6192", R"({"chnid":1})").out, kJsonError);
}

TEST_F(SmartLineTest, SettingsPagesConvertTheBoxes)
{
    daemon.reply_status(3260, 0);
    CgiResult r = post("/6147", R"({"chnid":3,"fps":10,"mode":1,"installation":2,"analysis":3,"width":1920,"height":1080,)"
                                R"("position":[{"minStartX":230,"minStartY":130,"minWidth":0,"minHeight":26,)"
                                R"("maxStartX":460,"maxStartY":260,"maxWidth":46,"maxHeight":0}]})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{3260});
    Buf want(64);
    // The settings record holds chnid at 0, fps at 8, mode at 12, installation at 16, analysis at
    // 20, width at 24 and height at 28, then the box from 32. In the box, 230 gives 960, 130 gives
    // 540, 26 gives 26 * 1080 / 260 = 108 and 46 gives 192, and both zeros become 1.
    want.i32(0, 3).i32(8, 10).i32(12, 1).i32(16, 2).i32(20, 3).i32(24, 1920).i32(28, 1080);
    want.i32(32, 960).i32(36, 540).i32(40, 1).i32(44, 108).i32(48, 1920).i32(52, 1080).i32(56, 192).i32(60, 1);
    EXPECT_EQ(r.requests[0].payload, want.b);

    // The reply converts back, at least 1.
    Buf rep(64);
    // vcaType comes from offset 4. Back on the canvas, 960 gives 230 and 540 gives 130. A stored 1
    // gives (460 + 960) / 1920 = 0 and is raised to 1, as are the zeros.
    rep.i32(4, 5).i32(8, 10).i32(24, 1920).i32(28, 1080).i32(32, 960).i32(36, 540).i32(40, 1).i32(48, 1920);
    daemon.reply(3259, rep.b);
    r = post("/6146", R"({"channel":3})");
    EXPECT_EQ(r.out, json_answer(R"({ "fps": 10, "mode": 0, "installation": 0, "analysis": 0, "width": 1920, "height": 1080, )"
                                 R"("vcaType": 5, "position": [ { "minStartX": 230, "minStartY": 130, "minWidth": 1, )"
                                 R"("minHeight": 1, "maxStartX": 460, "maxStartY": 1, "maxWidth": 1, "maxHeight": 1 } ] })"));

    // The second form stores the boxes as they come.
    daemon.reply_status(1212, 1);
    r = post("/6195", R"({"chnid":3,"fps":10,"width":5,"copyChn":"1","position":[{"minStartX":1,"maxHeight":8},{},{},{},{},{},{},{"minWidth":77},{"minStartX":99}]})");
    EXPECT_EQ(r.out, text_answer("FAILED"));
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{1212});
    Buf w2(356);
    // The second form keeps each member as an array of eight ints: minStartX from 32, minWidth
    // from 96 and maxHeight from 256, so the eighth box's minWidth lands at 96 + 28. The ninth box
    // is dropped, and copyChn sits at 288. Values are stored unconverted, so width 5 stays 5.
    w2.i32(0, 3).i32(8, 10).i32(24, 5).i32(32, 1).i32(256, 8).i32(96 + 28, 77).text(288, "1");
    EXPECT_EQ(r.requests[0].payload, w2.b);
}

TEST_F(SmartLineTest, PeoplePageWritesTheEventEnableAndTheRecord)
{
    // Event type 7 is stored enabled only when some entry of lineEnable is 1.
    struct Case {
        const char *enables;
        int32_t stored;
    } cases[] = {{"[0,0,1,0]", 1}, {"[0,0,0,0]", 0}};
    for (const Case &c : cases) {
        daemon.reply_status(3254, 0);
        CgiResult r = post("/6145", std::string(R"({"chnid":4,"width":1920,"height":1080,"osdEnable":1,"osdFontSize":2,)") +
                                        R"("osdTextPos":3,"osdType":4,"sensitivity":5,"lineNum":2,"copyChn":"1","lineEnable":)" +
                                        c.enables +
                                        R"(,"direction":[1,2],"autoResetHour":[0,0,0,23],"position":["10;20;30;40"]})");
        EXPECT_EQ(r.out, kOk) << c.enables;
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{3254});
        SmartEventRecord s;
        ASSERT_EQ(read_smart_event(CONFIG_DB_PATH, &s, 4, 7), 0);
        EXPECT_EQ(s.enable, c.stored) << c.enables;
        Buf want(248);
        // The people record holds chnid at 0, width at 4, height at 8, the osd members at 12 to
        // 20, sensitivity at 24, osdType as one byte at 28, lineNum at 32 and copyChn at 180.
        // Lines are 36-byte blocks from 36, with the enable byte at +0, the direction byte at +2,
        // positions at +4 to +16 and autoResetHour at +24.
        want.i32(0, 4).i32(4, 1920).i32(8, 1080).i32(12, 1).i32(16, 2).i32(20, 3).i32(24, 5).i32(32, 2).text(180, "1");
        want.b[28] = 4;
        want.b[36 + 2] = 1;
        want.b[36 + 36 + 2] = 2;
        if (c.stored)
            want.b[36 + 72] = 1;
        // The position 10;20;30;40 is stored as sent, with no canvas conversion, although width
        // and height are 1920 and 1080.
        want.i32(36 + 4, 10).i32(36 + 8, 20).i32(36 + 12, 30).i32(36 + 16, 40).i32(36 + 108 + 24, 23);
        EXPECT_EQ(r.requests[0].payload, want.b) << c.enables;
    }
    // A channel the store does not hold.
    EXPECT_EQ(post("/6145", R"({"chnid":64})").out, kTextError);
}

TEST_F(SmartLineTest, PeopleReplyAndClear)
{
    Buf p(248);
    // The reply has one line enabled, position 960;540;0;1080 and weekday 6 at +20.
    p.i32(4, 1920).i32(8, 1080).i32(32, 1);
    p.b[36] = 1;
    p.i32(36 + 4, 960).i32(36 + 8, 540).i32(36 + 12, 0).i32(36 + 16, 1080).i32(36 + 20, 6);
    daemon.reply(3253, p.b);
    CgiResult r = post("/6144", R"({"channel":2})");
    Json o(r.body);
    EXPECT_EQ(keys_of(o.o), (std::vector<std::string>{"width", "height", "osdEnable", "osdFontSize", "osdTextPos", "osdType",
                                                     "sensitivity", "lineNum", "lineEnable", "autoResetEnable", "direction",
                                                     "showCntEnable", "startX", "startY", "stopX", "stopY",
                                                     "autoResetWeekday", "autoResetHour", "autoResetMin", "autoResetSec",
                                                     "position"}));
    // startX answers the raw stored value, while position converts to the canvas and clamps 0 to
    // 1. Lines with no data answer "1;1;1;1".
    EXPECT_EQ(o.text("startX"), "[960,0,0,0]");
    EXPECT_EQ(o.text("autoResetWeekday"), "[6,0,0,0]");
    EXPECT_EQ(o.text("position"), R"(["230;130;1;260","1;1;1;1","1;1;1;1","1;1;1;1"])");

    daemon.reply_status(3261, 0);
    r = post("/6154", R"({"channel":5,"line":2,"resetdb":1})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{3261});
    // The 20-byte reset record holds the channel at 0, the line at 12 and resetdb at 16.
    EXPECT_EQ(r.requests[0].payload, Buf(20).i32(0, 5).i32(12, 2).i32(16, 1).b);
    daemon.on(3261, {});
    EXPECT_EQ(post("/6154", R"({"channel":5})").out, kJsonError);
}

TEST_F(SmartLineTest, SecondSettingsReplyAnswersTheBoxesAsStored)
{
    Buf b(356);
    // Box 7's minStartX sits at 32 + 28 and its maxHeight at 256 + 28. The answer keeps these
    // values as stored and adds width and height to every box.
    b.i32(8, 15).i32(24, 1920).i32(28, 1080).i32(32 + 4 * 7, 5).i32(256 + 4 * 7, 9);
    daemon.reply(1211, b.b);
    CgiResult r = post("/6194", R"({"channel":2})");
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{1211});
    // The request carries only the channel, as a 4-byte little-endian value.
    EXPECT_EQ(r.requests[0].payload, le32(2));
    Json o(r.body);
    EXPECT_EQ(keys_of(o.o), (std::vector<std::string>{"fps", "mode", "installation", "analysis", "width", "height",
                                                     "position"}));
    ASSERT_EQ(json_object_array_length(o.at("position")), 8u);
    EXPECT_STREQ(json_object_to_json_string_ext(json_object_array_get_idx(o.at("position"), 7), JSON_C_TO_STRING_PLAIN),
                 R"({"minStartX":5,"minStartY":0,"minWidth":0,"minHeight":0,"maxStartX":0,"maxStartY":0,"maxWidth":0,)"
                 R"("maxHeight":9,"width":1920,"height":1080})");
    // A reply of 355 bytes, one short of the record, is refused.
    daemon.reply(1211, b.b.substr(0, 355));
    EXPECT_EQ(post("/6194", R"({"channel":2})").out, kJsonError);
}

} // namespace
