// Smart analytics detection settings kept in the cameras: the records sent
// for each set page, the dialog stored before the camera request, the
// answers of the get pages and each page's failure form.
#include <gtest/gtest.h>

#include "smart_fixture.h"

using namespace nvrtest;
using namespace smarttest;

namespace {

// The smart fixture, named for these pages.
class SmartCamTest : public SmartTest {};

// Region entry i of the detection record (572) or the left/removed record (560).
size_t entry(size_t base, size_t i)
{
    // Region entries are 656 bytes apart from the record's base, so entry(572, 1) is 1228.
    return base + 656 * i;
}
size_t polygon(size_t base, size_t i, size_t p)
{
    // Inside an entry, polygons start 16 bytes in and are 128 bytes apart, with the X text at +0
    // and the Y text at +64. For example, polygon(572, 0, 2) is 572 + 16 + 256 = 844.
    return entry(base, i) + 16 + 128 * p;
}

// There are five region entries. The first is full, with three polygons, and the second has only
// enable and objType. Two are empty, and the fifth never shows in any expected record.
const std::string kRegions = R"("regionInfo":[
    {"enable":1,"objType":2,"time":9,"region":[{"polygonX":"a0","polygonY":"b0"},{"polygonX":"a1","polygonY":"b1"},{"polygonX":"a2","polygonY":"b2"}]},
    {"enable":1,"objType":3},{},{},{"enable":7,"region":[{"polygonX":"fifth","polygonY":"fifth"}]}])";

TEST_F(SmartCamTest, RegionPageSendsTheDetectionRecord)
{
    // Region type 1 keeps only the first polygon of entry 0, and type 2 keeps all three. Type 0
    // stores no region entries at all.
    struct Case {
        int region_type;
        int polygons;   // stored polygons of entry 0
    } cases[] = {{1, 1}, {2, 3}, {0, 0}};
    for (const Case &c : cases) {
        daemon.reply_status(3244, 0);
        std::string body = R"({"chnid":5,"type":0,"enable":1,"sensitivity":6,"objtype":2,"region":"grid",)"
                           R"("polygonX":"1,2","polygonY":"3,4","regionType":)" +
                           std::to_string(c.region_type) + R"(,"regionScene":3,"copyChn":"01",)" + kRegions + "}";
        CgiResult r = post("/6133", body);
        EXPECT_EQ(r.out, kOk) << c.region_type;
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{3244}) << "no dialog, no notice";
        Buf want(3200);
        // Offsets traced from the body are chnid 0, enable 4, sensitivity 24, region 40, objtype
        // 344, polygonX 348, polygonY 412, copyChn 476, regionType 564 and regionScene 568. "type"
        // picks the request code, 3244 for type 0 and 3245 for type 1, rather than filling a
        // field.
        want.i32(0, 5).i32(4, 1).i32(24, 6).text(40, "grid").i32(344, 2).text(348, "1,2").text(412, "3,4");
        want.text(476, "01").i32(564, c.region_type).i32(568, 3);
        if (c.region_type != 0) {
            // Each entry keeps enable at +0, time at +8 and objType at +12.
            want.i32(entry(572, 0), 1).i32(entry(572, 0) + 8, 9).i32(entry(572, 0) + 12, 2);
            want.i32(entry(572, 1), 1).i32(entry(572, 1) + 12, 3);
            for (int p = 0; p < c.polygons; p++)
                want.text(polygon(572, 0, p), "a" + std::to_string(p)).text(polygon(572, 0, p) + 64, "b" + std::to_string(p));
        }
        EXPECT_EQ(r.requests[0].payload, want.b) << c.region_type;
    }
}

TEST_F(SmartCamTest, SetPagesTakeOnlyTheirKeysAndCutTexts)
{
    // Each page is fed its own keys plus others it must drop. /6135 stores ignore_time but not
    // time, /6137 drops objtype and region, and /6141 and /6143 drop sensitivity. The
    // 400-character region is cut to 299: the room between offset 40 and the member at 340, less
    // one byte.
    struct Case {
        const char *path;
        int32_t code;
        std::string body;
        Bytes want;
    } cases[] = {
        {"/6133", 3245, R"({"chnid":1,"type":1,"enable":1})", Buf(3200).i32(0, 1).i32(4, 1).b},
        {"/6135", 3246, R"({"chnid":2,"type":2,"ignore_time":30,"sensitivity":4,"time":5})",
         Buf(3200).i32(0, 2).i32(24, 4).i32(340, 30).b},
        {"/6137", 3247, R"({"chnid":3,"type":3,"enable":1,"sensitivity":8,"objtype":5,"region":"x"})",
         Buf(3200).i32(0, 3).i32(4, 1).i32(24, 8).b},
        {"/6141", 3249, R"({"chnid":4,"type":5,"time":11,"size":12,"objtype":1,"sensitivity":9,"region":")" +
                            std::string(400, 'g') + "\"}",
         Buf(3200).i32(0, 4).i32(28, 11).i32(32, 12).i32(344, 1).text(40, std::string(299, 'g')).b},
        {"/6143", 3250, R"({"chnid":6,"type":6,"enable":1,"tracks":3,"sensitivity":2})",
         Buf(3200).i32(0, 6).i32(4, 1).i32(36, 3).b},
    };
    for (const Case &c : cases) {
        // Status 1 makes the page answer FAILED, yet the record it sent is still checked.
        daemon.reply_status(c.code, 1);
        CgiResult r = post(c.path, c.body);
        EXPECT_EQ(r.out, text_answer("FAILED")) << c.path;
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{c.code}) << c.path;
        EXPECT_EQ(r.requests[0].payload, c.want) << c.path;
    }
}

TEST_F(SmartCamTest, DialogIsStoredAndAnnouncedBeforeTheCameraRequest)
{
    daemon.reply_status(3246, 0);
    CgiResult r = post("/6135", R"({"chnid":9,"type":2,"copyChn":"0001","dialog":{"chnid":9,"triAlarms":5}})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1412, 3246}));
    // The notice mask covers the copy channels as well, so copyChn "0001" adds channel 3 to the
    // page's channel 9.
    EXPECT_EQ(r.requests[0].payload, le64(1ull << 3 | 1ull << 9));
    SmartEventRecord s;
    // The dialog is stored under the body's channel and type, 2 here, before the camera request
    // goes out.
    ASSERT_EQ(read_smart_event(CONFIG_DB_PATH, &s, 9, 2), 0);
    EXPECT_EQ(s.tri_alarms, 5);

    // The left/removed page stores its dialog as event type 8.
    daemon.reply_status(3269, 0);
    r = post("/6171", R"({"chnid":9,"dialog":{"chnid":9,"triAlarms":6}})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{1412, 3269}));
    ASSERT_EQ(read_smart_event(CONFIG_DB_PATH, &s, 9, 8), 0);
    EXPECT_EQ(s.tri_alarms, 6);
}

TEST_F(SmartCamTest, StoreFailureStopsTheCameraRequest)
{
    struct Case {
        const char *path;
        std::string answer;
    } cases[] = {{"/6133", kTextError}, {"/6137", kTextError}, {"/6139", kTextError},
                 {"/6143", kTextError}, {"/6193", kTextError}, {"/6171", kJsonError}};
    // The store is broken before the loop. Every page is sent a dialog, so each must try to store
    // it and stop there; /6171 answers in JSON.
    break_store();
    for (const Case &c : cases) {
        CgiResult r = post(c.path, R"({"chnid":1,"type":0,"dialog":{"chnid":1,"triAlarms":1}})");
        EXPECT_EQ(r.out, c.answer) << c.path;
        EXPECT_TRUE(r.requests.empty()) << c.path;
    }
}

TEST_F(SmartCamTest, SetPagesAnswerTheirOwnErrorForm)
{
    // For each page, the case gives the answer to a body that is not JSON and the answer when the
    // daemon gives no reply.
    struct Case {
        const char *path;
        std::string bad_body;   // answer to a body that is not JSON
        std::string no_reply;
    } cases[] = {
        {"/6133", kTextError, kTextError}, {"/6135", kTextError, kTextError}, {"/6137", kTextError, kTextError},
        {"/6139", kTextError, kTextError}, {"/6141", kTextError, kTextError}, {"/6143", kTextError, kTextError},
        {"/6193", kTextError, kTextError}, {"/6145", kTextError, kTextError}, {"/6171", "", kJsonError},
        {"/6147", "", kJsonError},         {"/6195", "", kJsonError},
    };
    for (const Case &c : cases) {
        CgiResult r = post(c.path, "{");
        EXPECT_EQ(r.out, c.bad_body) << c.path;
        EXPECT_TRUE(r.requests.empty()) << c.path;
        r = post(c.path, R"({"chnid":2})");
        EXPECT_EQ(r.out, c.no_reply) << c.path;
        // Exactly one request goes out, so the failure comes from the missing reply, not from
        // refusing the body.
        EXPECT_EQ(r.requests.size(), 1u) << c.path;
    }
}

TEST_F(SmartCamTest, LeftRemovePageSendsItsRecord)
{
    daemon.reply_status(3269, 0);
    CgiResult r = post("/6171", R"({"chnid":3,"left_enable":1,"remove_enable":1,"min_time":20,"sensitivity":5,)"
                                R"("region":"g","polygonX":"x","polygonY":"y","regionType":2,"regionScene":1,"copyChn":"1",)"
                                R"("regionInfo":[{"leftEnable":1,"removeEnable":0,"enable":9,"region":[{"polygonX":"p","polygonY":"q"},{"polygonX":"r","polygonY":"s"}]}]})");
    EXPECT_EQ(r.out, kOk);
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{3269});
    // The left/removed layout traced from the body is chnid 0, sensitivity 4, left_enable 8,
    // remove_enable 12, min_time 16, region 36, polygonX 336, polygonY 400, copyChn 464,
    // regionType 552 and regionScene 556, with entries from 560. Region type 2 keeps both
    // polygons. Of the entry's flags, only a 1 in its first word appears.
    Buf want(3188);
    want.i32(0, 3).i32(4, 5).i32(8, 1).i32(12, 1).i32(16, 20).text(36, "g").text(336, "x").text(400, "y");
    want.text(464, "1").i32(552, 2).i32(556, 1).i32(560, 1);
    want.text(polygon(560, 0, 0), "p").text(polygon(560, 0, 0) + 64, "q");
    want.text(polygon(560, 0, 1), "r").text(polygon(560, 0, 1) + 64, "s");
    EXPECT_EQ(r.requests[0].payload, want.b);
}

TEST_F(SmartCamTest, DetectionGetPagesAnswerTheirObjects)
{
    // One detection reply serves six pages, and each answer picks out its own members from the
    // same bytes.
    Buf d(3200);
    d.i32(0, 4).i32(4, 1).i32(24, 6).i32(28, 7).i32(32, 8).i32(36, 9).text(40, "grid").i32(340, 10).i32(344, 2);
    d.text(348, "px").text(412, "py");
    Buf lr(3188);
    lr.i32(4, 3).i32(8, 1).i32(12, 0).i32(16, 15).text(36, "lg").text(336, "lx").text(400, "ly");
    struct Case {
        const char *path;
        std::string body;
        int32_t code;
        Bytes reply;
        std::string answer;
    } cases[] = {
        {"/6132", R"({"channel":4,"type":0})", 3237, d.b,
         R"({ "region": "grid", "enable": 1, "sensitivity": 6, "objtype": 2, "polygonX": "px", "polygonY": "py" })"},
        {"/6132", R"({"channel":4,"type":1})", 3238, d.b,
         R"({ "region": "grid", "enable": 1, "sensitivity": 6, "objtype": 2, "polygonX": "px", "polygonY": "py" })"},
        {"/6134", R"({"channel":4})", 3239, d.b,
         R"({ "region": "grid", "enable": 1, "sensitivity": 6, "ignore_time": 10, "objtype": 2, "polygonX": "px", "polygonY": "py" })"},
        {"/6136", R"({"channel":4})", 3240, d.b, R"({ "enable": 1, "sensitivity": 6 })"},
        {"/6140", R"({"channel":4})", 3242, d.b,
         R"({ "region": "grid", "enable": 1, "time": 7, "size": 8, "objtype": 2, "polygonX": "px", "polygonY": "py" })"},
        {"/6142", R"({"channel":4})", 3243, d.b, R"({ "enable": 1, "tracks": 9 })"},
        {"/6172", R"({"channel":4})", 3268, lr.b,
         R"({ "region": "lg", "left_enable": 1, "remove_enable": 0, "min_time": 15, "sensitivity": 3, "polygonX": "lx", "polygonY": "ly" })"},
        {"/6157", R"({"channel":4})", 3257, Buf(44).i32(4, 1).i32(8, 2).b, R"({ "support": 1, "type": 2 })"},
    };
    for (const Case &c : cases) {
        daemon.reply(c.code, c.reply);
        CgiResult r = post(c.path, c.body);
        EXPECT_EQ(r.out, json_answer(c.answer)) << c.path;
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{c.code}) << c.path;
        // Every get request carries just the channel, as a 4-byte little-endian value.
        EXPECT_EQ(r.requests[0].payload, le32(4)) << c.path;
        // A short reply and no reply are the JSON error.
        daemon.reply(c.code, c.reply.substr(0, c.reply.size() - 1));
        EXPECT_EQ(post(c.path, c.body).out, kJsonError) << c.path;
        daemon.on(c.code, {});
        EXPECT_EQ(post(c.path, c.body).out, kJsonError) << c.path;
    }
}

TEST_F(SmartCamTest, GetPagesCheckTheChannel)
{
    // Each get page refuses channel 64, channel -1 and a missing channel with the JSON error
    // before any request. A body that is not JSON gives empty output instead.
    for (const char *path : {"/6132", "/6134", "/6136", "/6138", "/6140", "/6142", "/6144", "/6146", "/6154",
                             "/6157", "/6172", "/6194"}) {
        for (const char *body : {R"({"channel":64})", R"({"channel":-1})", "{}"}) {
            CgiResult r = post(path, body);
            EXPECT_EQ(r.out, kJsonError) << path << body;
            EXPECT_TRUE(r.requests.empty()) << path << body;
        }
        CgiResult r = post(path, "{");
        EXPECT_EQ(r.out, "") << path;
        EXPECT_TRUE(r.requests.empty()) << path;
    }
    // The second line page reads "chnid" and answers even a body that is not JSON.
    expect_refused("/6192", {R"({"chnid":64})", R"({"channel":1})", "{", ""}, kJsonError);
}

} // namespace
