// Regional people counting: the camera record and the stored actions of
// each region, copied to "copyChn".
#include <json-c/json.h>

#include "events2_fixture.h"

namespace events2test {
namespace {

// Reads the stored actions of one region of a channel.
SmartEventRecord region_event(int32_t chn, int32_t region)
{
    return nvrtest::read_stored(read_regional_pcnt_event, chn, region);
}

// The camera fields for channel 3, copyChn "00001" and a single region are fixed; only the action
// array varies.
std::string body_with_actions(const std::string &actions)
{
    return R"({"chnid":3,"sensitivity":5,"minObjX":1,"minObjY":2,"minObjWidth":3,"minObjHeight":4,)"
           R"("maxObjX":5,"maxObjY":6,"maxObjWidth":7,"maxObjHeight":8,"copyChn":"00001",)"
           R"("regional":[{"enable":1,"polygonX":"1,2,3","polygonY":"4,5,6","maxStayEnable":1,"maxStayValue":20,)"
           R"("minStayEnable":0,"minStayValue":0,"maxStayTimeEnable":1,"maxStayTimeValue":60}],"action":)" +
           actions + "}";
}

TEST_F(EventsTest, RegionalSaveStoresActionsCopiesAndTellsTheCamera)
{
    // A status 0 reply is queued for code 1221 so that the save can complete.
    daemon.reply_status(1221, 0);
    // Six action objects: only the first four regions are kept.
    std::string act = R"({"audible":)" + page_schedule(2) +
                      R"(,"interval":9,"triChannels":"11","http_notification_interval":4,)"
                      R"("ptzParams":[{"acto_ptz_channel":2,"acto_ptz_type":1,"acto_ptz_preset":6}]})";
    // The first action carries an audible schedule, interval 9, triChannels "11", an HTTP interval
    // and one PTZ entry. The second carries only interval 8.
    CgiResult r = post("/6097", body_with_actions("[" + act + R"(,{"interval":8},{},{},{"interval":1},{}])"));
    EXPECT_EQ(r.out, nvrtest::json_answer(R"({ "res": 0 })"));
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].code, 1221);
    // The 736-byte record holds the channel at 4, sensitivity at 8, the eight object bounds from
    // 12 to 40, region enable at 44, the polygon texts at 48 and 112, the stay fields from 176,
    // and copyChn at 668.
    Bytes cam = Buf(736).i32(4, 3).i32(8, 5).i32(12, 1).i32(16, 2).i32(20, 3).i32(24, 4).i32(28, 5).i32(32, 6)
                    .i32(36, 7).i32(40, 8).i32(44, 1).text(48, "1,2,3").text(112, "4,5,6").i32(176, 1).i32(180, 20)
                    .i32(192, 1).i32(196, 60).text(668, "00001").b;
    EXPECT_EQ(r.requests[0].payload, cam);

    for (int32_t chn : {3, 4}) {
        SmartEventRecord e = region_event(chn, 0);
        EXPECT_EQ(e.interval, 9) << chn;
        EXPECT_STREQ(e.tri_channels, "11");
        // The text "11" sets bits 0 and 1, giving mask 3.
        EXPECT_EQ(e.tri_channel_mask, 3u);
        EXPECT_EQ(e.http_notification_interval, 4);
        EXPECT_EQ(region_event(chn, 1).interval, 8) << chn;
        ScheduleRecord s;
        ASSERT_EQ(read_http_notification_schedule(CONFIG_DB_PATH, "regional_pcnt_audible_schedule", &s, chn), 0);
        EXPECT_STREQ(s.day[0].seg[0].start_time, "01:00") << chn;
        PtzActionRecord p;
        int32_t n = 0;
        // The PTZ entries are stored under kind 22, once for each channel.
        ASSERT_EQ(read_ptz_params(CONFIG_DB_PATH, &p, 22, chn, &n), 0);
        EXPECT_EQ(p.entry[0].acto_ptz_channel, 2) << chn;
        EXPECT_EQ(p.entry[0].acto_ptz_preset, 6) << chn;
    }
    EXPECT_EQ(region_event(5, 0).interval, 0);

    // The camera's answer with the stored actions of all four regions.
    daemon.reply(1220, Buf(736).i32(0, 0).i32(4, 3).i32(8, 5).i32(44, 1).text(48, "1,2").b);
    r = post("/6096", R"({"chnid":3})");
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].payload, nvrtest::chn_id(3));
    // The camera fields come from the reply, but the actions come from the store: interval 9 and
    // the PTZ entry were never in the reply.
    EXPECT_EQ(r.body.find(R"({ "result": 0, "chnid": 3, "sensitivity": 5, "minObjX": 0,)"), 0u) << r.body;
    EXPECT_NE(r.body.find(R"("regional": [ { "enable": 1, "polygonX": "1,2", "polygonY": "",)"), std::string::npos);
    EXPECT_NE(r.body.find(R"("interval": 9, "audioId": 0, "email": [)"), std::string::npos) << r.body;
    EXPECT_NE(r.body.find(R"("ptzParams": [ { "acto_ptz_channel": 2, "acto_ptz_type": 1, "acto_ptz_preset": 6,)"),
              std::string::npos);
    EXPECT_NE(r.body.find(R"("interval": 8,)"), std::string::npos);
    // json-c parses the answer to count its action array: 4, not the 6 that were sent.
    // json_object_put releases the parsed tree.
    json_object *o = json_tokener_parse(r.body.c_str());
    json_object *actions = nullptr;
    ASSERT_TRUE(o && json_object_object_get_ex(o, "action", &actions));
    EXPECT_EQ(json_object_array_length(actions), 4u);
    json_object_put(o);
}

TEST_F(EventsTest, RegionalEmptyCopyKeepsTheChannelOnly)
{
    daemon.reply_status(1221, 0);
    std::string body = body_with_actions(R"([{"interval":7}])");
    // Removing "00001" leaves copyChn empty, so only channel 3 stores the action.
    body.replace(body.find("00001"), 5, "");
    EXPECT_EQ(post("/6097", body).out, nvrtest::json_answer(R"({ "res": 0 })"));
    EXPECT_EQ(region_event(3, 0).interval, 7);
    EXPECT_EQ(region_event(4, 0).interval, 0);
}

TEST_F(EventsTest, RegionalRefusalsFailuresAndMissingReplies)
{
    // Refusals on the save page answer kJsonError; refusals on the read page use the default
    // answer.
    expect_refused("/6097", {"", "nope", R"({"chnid":64})"}, kJsonError);
    expect_refused("/6096", {"", R"({"chnid":-1})"});
    // With no camera reply queued, the read answers kJsonError, and so does a save of an empty
    // action list.
    EXPECT_EQ(post("/6096", R"({"chnid":1})").out, kJsonError);
    EXPECT_EQ(post("/6097", body_with_actions("[]")).out, kJsonError);   // no camera reply
}

} // namespace
} // namespace events2test
