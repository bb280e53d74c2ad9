// POS connections ("/2073" read, "/2074" set) and face capture ("/2077").
#include <gtest/gtest.h>

#include "peoplecnt_fixture.h"

using namespace nvrtest;
using namespace pcnttest;

namespace {

// Member names of each element of the "pos" array from "/2073", in order. The test compares whole
// key lists, so order matters, and "characterEncodeing" is spelled exactly as the page sends it.
const std::vector<std::string> kPosKeys = {
    "id",     "enable", "name",      "protocol",  "connectionMode", "ip",         "liveviewDisplay", "displayChannel",
    "startX", "startY", "areaWidth", "areaHeight", "characterEncodeing", "fontSize", "fontColor", "overlayMode",
    "displayTime", "timeout", "privacy1", "privacy2", "privacy3", "port"};

// Member names of the "action" object that "/2073" returns with the connections, in order.
const std::vector<std::string> kPosActionKeys = {
    "effective", "audible", "interval", "audioId", "email", "email_interval", "email_pic_enable",
    "tri_channels_pic", "ptz", "ptz_interval", "ptzParams", "white", "whiteInfo", "white_interval", "httpSche",
    "httpParams", "http_notification_interval", "alarmout_interval", "triAlarms", "triChannels", "triChnAlarms"};

// Builds a POS connection record with a few non-zero fields, so a read can tell it apart from the
// zeroed entries around it. The memset comes first so that unset fields and string tails are zero
// and byte compares stay stable.
PosSettingRecord pos(int32_t id)
{
    PosSettingRecord p;
    memset(&p, 0, sizeof p);
    p.id = id;
    p.enable = 1;
    copy_text(p.name, "Till");
    p.protocol = 2;
    p.connection_mode = 1;
    copy_text(p.ip, "192.168.1.50");
    p.display_channel = 4;
    p.font_color = 0xff00;
    copy_text(p.privacy3, "card");
    p.port = 9100;
    return p;
}

// Builds an event action record whose tri_channels "0100" agrees with tri_channel_mask 2. Each '1'
// at position i sets bit i, so only position 1 counts, giving 1 << 1 = 2.
EventActionRecord action_record(int32_t id)
{
    EventActionRecord e;
    memset(&e, 0, sizeof e);
    e.id = id;
    copy_text(e.tri_channels, "0100");
    e.tri_channel_mask = 2;
    e.tri_alarms = 3;
    e.interval = 20;
    e.email_interval = 60;
    // Two per-channel alarm strings are stored, so that a later write of a one-element array can
    // show the second slot is kept.
    copy_text(e.tri_chn_alarms[0], "10");
    copy_text(e.tri_chn_alarms[1], "01");
    e.white_interval = 15;
    e.audio_id = 2;
    e.http_notification_interval = 30;
    return e;
}

// ---- "/2073", "/2074" ----------------------------------------------------------

TEST_F(PcntTest, PosReadShowsAllConnectionsAndTheActionsOfOne)
{
    PosSettingRecord p = pos(2);
    ASSERT_EQ(write_pos_setting(CONFIG_DB_PATH, &p), 0);
    EventActionRecord e = action_record(2);
    ASSERT_EQ(write_pos_event(CONFIG_DB_PATH, &e), 0);
    // Schedule kind 1 for id 2. The read must show it under "audible" and not under "effective",
    // which shows that schedules are kept per kind.
    ScheduleRecord s = stored_schedule("06:00", 1);
    ASSERT_EQ(write_pos_schedule(CONFIG_DB_PATH, &s, 2, 1), 0);
    s = stored_schedule("18:00", 1);
    // The HTTP notification schedule for id 2 starts at 18:00 and must appear under "httpSche".
    ASSERT_EQ(write_http_notification_schedule(CONFIG_DB_PATH, "pos_http_notification_sche", &s, 2), 0);
    PtzActionRecord ptz;
    memset(&ptz, 0, sizeof ptz);
    ptz.entry[0] = {2, 3, 0, 2, 0, 5, 0};
    // PTZ actions are stored under 21 for id 2. Only this one entry is filled, and "ptzParams"
    // must list just that entry.
    ASSERT_EQ(write_ptz_params_all(CONFIG_DB_PATH, &ptz, 21, 2), 0);

    // A read is answered from the store alone, so no request to the daemon may go out.
    CgiResult r = post("/2073", "{\"id\":2}");
    EXPECT_TRUE(r.requests.empty());
    Json j(r.body);
    EXPECT_EQ(keys_of(j.obj), (std::vector<std::string>{"pos", "action"})) << r.out;
    json_object *list = j.at("pos");
    ASSERT_TRUE(list && json_object_is_type(list, json_type_array));
    // The list holds four connections with ids 0 to 3 in order, whether or not each was written;
    // only id 2 holds data here.
    ASSERT_EQ(json_object_array_length(list), 4u);
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(keys_of(json_object_array_get_idx(list, i)), kPosKeys);
        EXPECT_EQ(int_of(json_object_array_get_idx(list, i), "id"), static_cast<int32_t>(i));
    }
    EXPECT_EQ(std::string(json_object_to_json_string(json_object_array_get_idx(list, 2))),
              "{ \"id\": 2, \"enable\": 1, \"name\": \"Till\", \"protocol\": 2, \"connectionMode\": 1, \"ip\": "
              "\"192.168.1.50\", \"liveviewDisplay\": 0, \"displayChannel\": 4, \"startX\": 0, \"startY\": 0, "
              "\"areaWidth\": 0, \"areaHeight\": 0, \"characterEncodeing\": 0, \"fontSize\": 0, \"fontColor\": 65280, "
              "\"overlayMode\": 0, \"displayTime\": 0, \"timeout\": 0, \"privacy1\": \"\", \"privacy2\": \"\", "
              "\"privacy3\": \"card\", \"port\": 9100 }");

    json_object *a = j.at("action");
    EXPECT_EQ(keys_of(a), kPosActionKeys);
    EXPECT_EQ(int_of(a, "interval"), 20);
    EXPECT_EQ(int_of(a, "audioId"), 2);
    EXPECT_EQ(int_of(a, "http_notification_interval"), 30);
    EXPECT_EQ(text_of(a, "triChannels"), "\"0100\"");
    EXPECT_EQ(text_of(a, "triChnAlarms"), "[ \"10\", \"01\" ]");
    EXPECT_NE(text_of(a, "audible").find("06:00"), std::string::npos);
    EXPECT_EQ(text_of(a, "effective").find("06:00"), std::string::npos);
    EXPECT_NE(text_of(a, "httpSche").find("18:00"), std::string::npos);
    EXPECT_EQ(text_of(a, "ptzParams"), "[ { \"acto_ptz_channel\": 3, \"acto_ptz_type\": 2, \"acto_ptz_preset\": 0, "
                                       "\"acto_ptz_patrol\": 5 } ]");
    // No HTTP parameters were written, yet the action still carries an httpParams object, with
    // chnId set to the id and empty strings.
    EXPECT_EQ(text_of(a, "httpParams"), "{ \"chnId\": 2, \"url\": \"\", \"username\": \"\", \"password\": \"\" }");

    // Each of these gives the error answer: an id outside 0 to 3, a non-number id, no id, broken
    // JSON and an empty body.
    for (const char *body : {"{\"id\":4}", "{\"id\":-1}", "{\"id\":\"x\"}", "{}", "{", ""}) {
        r = post("/2073", body);
        EXPECT_EQ(r.out, kJsonError) << body;
    }
}

TEST_F(PcntTest, PosSetStoresSettingsAndActionsThenAsksTheDaemon)
{
    PosSettingRecord old = pos(1);
    ASSERT_EQ(write_pos_setting(CONFIG_DB_PATH, &old), 0);
    EventActionRecord e = action_record(1);
    ASSERT_EQ(write_pos_event(CONFIG_DB_PATH, &e), 0);
    // The daemon answers code 1421 with status 0, and the CGI passes that status on in its answer.
    daemon.reply_status(1421, 0);
    // 40 characters, more than the name field holds; the read below expects only the first 32.
    std::string name(40, 'k');
    std::string body = R"({"id":1,"name":")" + name + R"(","ip":"10.1.1.1","port":9000,"fontSize":3,)"
                       R"("action":{"triChannels":"1010","interval":9,"audible":)" +
                       page_schedule(0, "08:00", "09:00", 1) + R"(,"httpSche":)" +
                       page_schedule(1, "10:00", "11:00", 1) +
                       R"(,"whiteInfo":[{"chnid":1,"mode":2,"time":5}],"httpParams":{"url":"http://pos"},)"
                       R"("ptzParams":[{"acto_ptz_channel":1,"acto_ptz_type":1,"acto_ptz_preset":2}],)"
                       R"("triChnAlarms":["11"]}})";
    CgiResult r = post("/2074", body);
    EXPECT_EQ(r.out, res_answer(0));
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{1421});
    // The notice to the daemon carries only the connection id, as a little-endian 32-bit integer.
    EXPECT_EQ(r.requests[0].payload, le32(1));

    PosSettingRecord p;
    ASSERT_EQ(read_pos_setting(CONFIG_DB_PATH, &p, 1), 0);
    EXPECT_EQ(p.id, 1);
    EXPECT_EQ(str(p.name), name.substr(0, 32));
    EXPECT_EQ(str(p.ip), "10.1.1.1");
    EXPECT_EQ(p.port, 9000);
    EXPECT_EQ(p.font_size, 3);
    EXPECT_EQ(p.protocol, 2);   // not in the request: kept

    EventActionRecord got;
    ASSERT_EQ(read_pos_event(CONFIG_DB_PATH, &got, 1), 0);
    EXPECT_EQ(str(got.tri_channels), "1010");
    // "1010" sets bits 0 and 2, so the mask is 1 + 4 = 5.
    EXPECT_EQ(got.tri_channel_mask, 5u);
    EXPECT_EQ(got.interval, 9);
    // A member the action object leaves out keeps its stored value, just as the connection
    // settings do.
    EXPECT_EQ(got.email_interval, 60);
    EXPECT_EQ(str(got.tri_chn_alarms[0]), "11");
    // The one-element triChnAlarms replaces slot 0 only; slot 1 keeps "01" from action_record.
    EXPECT_EQ(str(got.tri_chn_alarms[1]), "01");

    ScheduleRecord s;
    ASSERT_EQ(read_pos_schedule(CONFIG_DB_PATH, &s, 1, 1), 0);
    EXPECT_EQ(seg0_start(s), "08:00");
    // The HTTP schedule reads back (kind 6) from where it was written.
    ASSERT_EQ(read_pos_schedule(CONFIG_DB_PATH, &s, 1, 6), 0);
    EXPECT_EQ(seg0_start(s, 1), "10:00");
    // The same HTTP schedule is also written to the HTTP notification schedule table.
    ASSERT_EQ(read_http_notification_schedule(CONFIG_DB_PATH, "pos_http_notification_sche", &s, 1), 0);
    EXPECT_EQ(seg0_start(s, 1), "10:00");
    WhiteLedParams w;
    int32_t count = 0;
    // whiteInfo has one element, so exactly one white LED entry is stored, carrying its mode.
    ASSERT_EQ(read_whiteled_params(CONFIG_DB_PATH, "pos_whiteled_params", 1, &w, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(w.entry[0].mode, 2);
    HttpNotificationParams h;
    ASSERT_EQ(read_http_notification_params(CONFIG_DB_PATH, "pos_http_notification_params", &h, 1), 0);
    EXPECT_EQ(str(h.url), "http://pos");
    PtzActionRecord ptz;
    ASSERT_EQ(read_ptz_params(CONFIG_DB_PATH, &ptz, 21, 1, &count), 0);
    EXPECT_EQ(ptz.entry[0].acto_ptz_preset, 2);
}

TEST_F(PcntTest, PosSetWithoutActionLeavesTheActionsAlone)
{
    EventActionRecord e = action_record(0);
    ASSERT_EQ(write_pos_event(CONFIG_DB_PATH, &e), 0);
    // The daemon's status 1 must come back as the answer, so the reply is still passed on when the
    // body has no action object.
    daemon.reply_status(1421, 1);
    // Action members outside "action" are not actions.
    CgiResult r = post("/2074", "{\"id\":0,\"enable\":1,\"interval\":1,\"audible\":" +
                                    page_schedule(0, "01:00", "02:00", 1) + "}");
    EXPECT_EQ(r.out, res_answer(1));
    EventActionRecord got;
    ASSERT_EQ(read_pos_event(CONFIG_DB_PATH, &got, 0), 0);
    // Byte-for-byte equal, so not a single event field changed.
    EXPECT_EQ(hex(bytes_of(got)), hex(bytes_of(e)));
    ScheduleRecord s;
    ASSERT_EQ(read_pos_schedule(CONFIG_DB_PATH, &s, 0, 1), 0);
    // The top-level "audible" schedule was not stored under kind 1 either.
    EXPECT_EQ(seg0_start(s), "");
    PosSettingRecord p;
    ASSERT_EQ(read_pos_setting(CONFIG_DB_PATH, &p, 0), 0);
    // enable is a connection member, so it is still taken from the top level.
    EXPECT_EQ(p.enable, 1);
}

TEST_F(PcntTest, PosSetRefusalsStoreFailureAndMissingReply)
{
    // Each of these is refused before anything is stored or sent. Ids 4 and -1 are outside 0 to 3,
    // and the others lack a usable id.
    for (const char *body : {"{\"id\":4,\"enable\":1}", "{\"id\":-1}", "{\"enable\":1}", "{", ""}) {
        auto before = trace();
        CgiResult r = post("/2074", body);
        EXPECT_EQ(r.out, kJsonError) << body;
        EXPECT_TRUE(no_trace(before, r)) << body;
    }
    // No reply is arranged for 1421 here, so the request goes out unanswered and the CGI gives the
    // error answer.
    CgiResult r = post("/2074", "{\"id\":3,\"port\":1}");
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_EQ(codes_of(r.requests), std::vector<int32_t>{1421});
    PosSettingRecord p;
    // The setting was stored before the daemon was asked, so it stays stored even though the
    // answer was an error.
    ASSERT_EQ(read_pos_setting(CONFIG_DB_PATH, &p, 3), 0);
    EXPECT_EQ(p.port, 1);

    // With the store broken, both a settings change and an action change are refused, even though
    // the daemon would answer.
    break_store();
    daemon.reply_status(1421, 0);
    expect_refused("/2074", {"{\"id\":3,\"port\":1}", "{\"id\":3,\"action\":{\"interval\":1}}"}, kJsonError);
}

// ---- "/2077" ------------------------------------------------------------------

std::string face_body(int chn, const std::string &extra)
{
    // Builds a "/2077" body for one channel, giving nearly every member a distinct value so each
    // can be found in the record sent to the camera. The extra text is spliced in before the
    // closing brace. The shield array mixes a bare number with elements that lack members.
    return "{\"chnId\":" + std::to_string(chn) +
           R"(,"enable":1,"width":640,"height":480,"minPixel":40,"captureMode":2,)"
           R"("captureModeArray":[{"captureQuality":1,"snapshot":4},{"captureQuality":2,"snapshot":5},)"
           R"({"captureQuality":3,"snapshot":6},{"captureQuality":9,"snapshot":9}],)"
           R"("snapshotType":1,"snapshotInterval":2,"snapshotBackground":3,"poseYaw":4,"poseRoll":5,"posePitch":6,)"
           R"("blurLimit":7,"detection_polygonX":"0,100","detection_polygonY":"0,50","uploadEnable":1,)"
           R"("uploadFileType":2,"nasEnable":3,"nasFileType":4,"emailEnable":5,"emailFileType":6,"httpEnable":7,)"
           R"("httpNotifyInterval":8,"httpUrl":"http://f","httpUser":"fu","httpPassword":"fp","recordSeconds":10,)"
           R"("prerecordSeconds":11,"postEnable":12,"postType":13,"shield":[{"enable":1,"polygonX":"1","polygonY":"2"},)"
           R"(5,{"enable":3,"polygonX":"x3"},{"enable":4},{"enable":5}],"attributeEnable":14,"attributeType":15,)"
           R"("mosaicEnable":16,"mosaicModeStatus":17,"mutuallyExclusive":18)" +
           extra + "}";
}

Bytes face_record(int chn)
{
    // The exact 1288-byte record expected for face_body(chn, ...); every offset that is not
    // written stays zero.
    Buf b(1288);
    b.i32(4, chn).i32(140, 1).i32(144, 640).i32(148, 480).i32(152, 40).i32(156, 2);
    b.i32(160, 1).i32(164, 2).i32(168, 3);
    b.i32(172, 1).i32(176, 2).i32(180, 3).i32(184, 4).i32(188, 5).i32(192, 6).i32(196, 7);
    b.text(216, "0,100").text(280, "0,50");
    b.i32(344, 1).i32(348, 2).i32(352, 3).i32(356, 4).i32(360, 5).i32(364, 6).i32(368, 7).i32(372, 8);
    b.text(376, "http://f").text(504, "fu").text(568, "fp");
    // Together with the 1, 2 and 3 above, these are the captureQuality and snapshot pairs of the
    // first three captureModeArray elements. The fourth element, with its 9s, appears in no byte.
    b.i32(632, 4).i32(636, 5).i32(640, 6);
    b.i32(644, 10).i32(648, 11).i32(652, 12).i32(656, 13);
    // Shield entries sit 132 bytes apart starting at 740. The first and third page elements fill
    // slots 0 and 2, the fourth gives only its enable, and the bare 5 leaves slot 1 zero. A fifth
    // slot would start at 740 + 4 * 132 = 1268, where the values 14 to 18 begin, so {"enable":5}
    // is not sent.
    b.i32(740, 1).text(744, "1").text(808, "2");
    b.i32(740 + 2 * 132, 3).text(744 + 2 * 132, "x3");
    b.i32(740 + 3 * 132, 4);
    b.i32(1268, 14).i32(1272, 15).i32(1276, 16).i32(1280, 17).i32(1284, 18);
    return b.b;
}

TEST_F(PcntTest, FaceSettingsGoToTheCameraAndActionsToTheStore)
{
    // Each case lists the request codes expected, in order. Without an action object only the
    // camera settings go out, under 3381. With one, a 3383 request whose payload is the channel
    // comes first.
    struct Case {
        int chn;
        std::string extra;
        std::vector<int32_t> codes;
    } cases[] = {
        {3, "", {3381}},
        {7, R"(,"action":{"triChannels":"11","interval":4,"email":)" + page_schedule(0, "02:00", "03:00", 1) +
                R"(,"white":)" + page_schedule(1, "04:00", "05:00", 1) +
                R"(,"httpParams":{"url":"http://face"},"ptzParams":[{"acto_ptz_channel":2,"acto_ptz_type":1}]})",
         {3383, 3381}},
    };
    for (const Case &c : cases) {
        daemon.reply_status(3381, 0);
        CgiResult r = post("/2077", face_body(c.chn, c.extra));
        // The answer is the daemon's status for 3381, written as JSON.
        EXPECT_EQ(r.out, json_answer("{ \"status\": 0 }"));
        ASSERT_EQ(codes_of(r.requests), c.codes) << c.chn;
        if (c.codes.size() == 2)
            EXPECT_EQ(r.requests[0].payload, le32(c.chn));
        // The settings record is the last request in both cases.
        EXPECT_EQ(hex(r.requests.back().payload), hex(face_record(c.chn)));
    }
    EventActionRecord e;
    ASSERT_EQ(read_face_event(CONFIG_DB_PATH, &e, 7), 0);
    EXPECT_EQ(str(e.tri_channels), "11");
    // "11" sets bits 0 and 1, giving 3.
    EXPECT_EQ(e.tri_channel_mask, 3u);
    EXPECT_EQ(e.interval, 4);
    ScheduleRecord s;
    ASSERT_EQ(read_face_mail_schedule(CONFIG_DB_PATH, &s, 7), 0);
    EXPECT_EQ(seg0_start(s), "02:00");
    ASSERT_EQ(read_face_whiteled_schedule(CONFIG_DB_PATH, &s, 7), 0);
    // The white schedule came from page_schedule index 1, so it is read back at index 1.
    EXPECT_EQ(seg0_start(s, 1), "04:00");
    HttpNotificationParams h;
    ASSERT_EQ(read_http_notification_params(CONFIG_DB_PATH, "face_http_notification_params", &h, 7), 0);
    EXPECT_EQ(str(h.url), "http://face");
    PtzActionRecord ptz;
    int32_t count = 0;
    // Face PTZ actions are stored under 26, where POS ones use 21.
    ASSERT_EQ(read_ptz_params(CONFIG_DB_PATH, &ptz, 26, 7, &count), 0);
    EXPECT_EQ(ptz.entry[0].acto_ptz_channel, 2);
    // Channel 3 had no action object: its event record was not written.
    ASSERT_EQ(read_face_event(CONFIG_DB_PATH, &e, 3), 0);
    EXPECT_EQ(e.interval, 0);

    // Members the page leaves out are sent as 0.
    daemon.reply_status(3381, -3);
    // A channel given as the string "0" is accepted. Every other member is missing, so the whole
    // record goes out zeroed.
    CgiResult r = post("/2077", "{\"chnId\":\"0\"}");
    // The negative status -3 is passed on unchanged.
    EXPECT_EQ(r.out, json_answer("{ \"status\": -3 }"));
    EXPECT_EQ(hex(r.requests.at(0).payload), hex(Bytes(1288, '\0')));
}

TEST_F(PcntTest, FaceRefusalsStoreFailureAndMissingReply)
{
    // Channels 8 and -1 are out of range, "x" is not a number, and the rest lack a usable chnId.
    // None of them reaches the store or the daemon.
    for (const char *body : {"{\"chnId\":8}", "{\"chnId\":-1}", "{\"chnId\":\"x\"}", "{\"enable\":1}", "{", ""}) {
        auto before = trace();
        CgiResult r = post("/2077", body);
        EXPECT_EQ(r.out, kJsonError) << body;
        EXPECT_TRUE(no_trace(before, r)) << body;
    }
    // No reply is arranged for 3381, so both requests go out and the answer is the error.
    CgiResult r = post("/2077", "{\"chnId\":1,\"action\":{\"interval\":2}}");
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_EQ(codes_of(r.requests), (std::vector<int32_t>{3383, 3381}));

    break_store();
    daemon.reply_status(3381, 0);
    // With the store broken, even a body without an action object is refused.
    expect_refused("/2077", {"{\"chnId\":1,\"action\":{\"interval\":2}}", "{\"chnId\":1}"}, kJsonError);
}

} // namespace
