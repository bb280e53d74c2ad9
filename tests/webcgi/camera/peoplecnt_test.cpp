// People counting groups: "/2066" and "/2067" the groups, "/2069" and
// "/2070" a group's actions, "/2071" and "/2072" the counter resets.
#include <gtest/gtest.h>

#include "peoplecnt_fixture.h"
#include "web_utils/schedule_codec.h"

using namespace nvrtest;
using namespace pcnttest;

namespace {

// Every member group_text prints gets a distinct value; all others stay zero from the memset.
PeoplecntGroupRecord group(int32_t id, const char *name, int32_t enable)
{
    PeoplecntGroupRecord g;
    memset(&g, 0, sizeof g);
    g.groupid = id;
    g.enable = enable;
    g.stays = 2;
    g.liveview_auto_reset = 1;
    g.auto_day = 3;
    g.liveview_font_size = 16;
    copy_text(g.name, name);
    copy_text(g.auto_day_time, "23:59");
    copy_text(g.tri_channels, "0110");
    copy_text(g.liveview_green_tips, "Welcome");
    copy_text(g.liveview_red_tips, "Full");
    return g;
}

// Renders a group as the answer object with its members in answer order; snprintf would cut
// anything past 1024 bytes, which these short values never reach.
std::string group_text(const PeoplecntGroupRecord &g)
{
    char buf[1024];
    snprintf(buf, sizeof buf,
             "{ \"groupid\": %d, \"enable\": %d, \"stays\": %d, \"liveview_auto_reset\": %d, \"auto_day\": %d, "
             "\"liveview_font_size\": %d, \"name\": \"%s\", \"auto_day_time\": \"%s\", \"tri_channels\": \"%s\", "
             "\"liveview_green_tips\": \"%s\", \"liveview_red_tips\": \"%s\" }",
             g.groupid, g.enable, g.stays, g.liveview_auto_reset, g.auto_day, g.liveview_font_size, g.name,
             g.auto_day_time, g.tri_channels, g.liveview_green_tips, g.liveview_red_tips);
    return buf;
}

// The form a slot with no stored group takes in the list: all zero except groupid, which equals
// the slot.
PeoplecntGroupRecord empty_group(int32_t id)
{
    PeoplecntGroupRecord g;
    memset(&g, 0, sizeof g);
    g.groupid = id;
    return g;
}

// Distinct values let each answer member be traced to one field, such as email_interval 77 and
// white_interval 10.
PeoplecntEventRecord event(int32_t id)
{
    PeoplecntEventRecord e;
    memset(&e, 0, sizeof e);
    e.groupid = id;
    e.tri_alarms = 6;
    copy_text(e.tri_chn_alarms[0], "1000");
    copy_text(e.tri_chn_alarms[1], "0101");
    e.interval = 5;
    e.email_interval = 77;
    e.ptz_interval = 8;
    e.alarmout_interval = 9;
    e.white_interval = 10;
    e.email_pic_enable = 1;
    copy_text(e.tri_channels_pic, "11");
    e.audio_id = 3;
    e.http_notification_interval = 12;
    return e;
}

PeoplecntEventRecord stored_event(int32_t id) { return nvrtest::read_stored(read_peoplecnt_event, id); }

// Member order of the "/2069" answer; each "/2066" dialog has the same order with ptzParams
// appended.
const std::vector<std::string> kActionKeys = {
    "chnid",     "triAlarms", "interval", "email_interval", "email_pic_enable", "tri_channels_pic",
    "ptz_interval", "alarmout_interval", "white_interval", "effective", "audible", "email",
    "ptz",       "triChnAlarms", "white", "whiteInfo", "audioId", "audioIdMask"};

// ---- "/2066", "/2067" ----------------------------------------------------------

TEST_F(PcntTest, GroupsAreListedInStoredOrderWithoutDialog)
{
    // Only group 1 is stored, yet the list always has four slots: 0 to 3, the others empty.
    PeoplecntGroupRecord g1 = group(1, "Hall", 1);
    ASSERT_EQ(write_peoplecnt_setting(CONFIG_DB_PATH, &g1), 0);
    std::string want = json_answer("{ \"groups\": [ " + group_text(empty_group(0)) + ", " + group_text(g1) + ", " +
                                   group_text(empty_group(2)) + ", " + group_text(empty_group(3)) + " ] }");
    // An empty body, an empty object and action 0 as number or text all get the list without
    // dialogs.
    expect_refused("/2066", {"", "{}", "{\"action\":0}", "{\"action\":\"0\"}"}, want);
    EXPECT_EQ(get("/2066").out, want);
    for (const char *body : {"{", "not json"})
        EXPECT_EQ(post("/2066", body).out, kJsonError) << body;
}

TEST_F(PcntTest, GroupsWithActionCarryEachGroupsDialog)
{
    PeoplecntEventRecord e = event(2);
    ASSERT_EQ(write_peoplecnt_event(CONFIG_DB_PATH, &e), 0);
    ScheduleRecord buzzer = stored_schedule("07:00", 1);
    ASSERT_EQ(write_peoplecnt_audible_schedule(CONFIG_DB_PATH, &buzzer, 2), 0);
    PtzActionRecord ptz;
    memset(&ptz, 0, sizeof ptz);
    // The answer shows this entry as channel 5, type 1, preset 4 and patrol 0.
    ptz.entry[0] = {2, 5, 0, 1, 4, 0, 0};
    ASSERT_EQ(write_peoplecnt_ptz_params_ex(CONFIG_DB_PATH, &ptz, 2), 0);

    CgiResult r = post("/2066", "{\"action\":1}");
    Json j(r.body);
    json_object *groups = j.at("groups");
    ASSERT_TRUE(groups && json_object_is_type(groups, json_type_array)) << r.out;
    ASSERT_EQ(json_object_array_length(groups), 4u);
    std::vector<std::string> keys = kActionKeys;
    keys.push_back("ptzParams");
    for (size_t i = 0; i < 4; i++) {
        json_object *d = Json::member(json_object_array_get_idx(groups, i), "dialog");
        EXPECT_EQ(keys_of(d), keys) << i;
        // Each dialog's chnid is the group's place, 0 to 3.
        EXPECT_EQ(int_of(d, "chnid"), static_cast<int32_t>(i));
    }
    json_object *d = Json::member(json_object_array_get_idx(groups, 2), "dialog");
    EXPECT_EQ(int_of(d, "interval"), 5);
    EXPECT_EQ(int_of(d, "audioId"), 3);
    EXPECT_EQ(text_of(d, "triChnAlarms"), "[ \"1000\", \"0101\" ]");
    // "effective" shows the buzzer schedule.
    EXPECT_EQ(text_of(d, "effective"), text_of(d, "audible"));
    EXPECT_NE(text_of(d, "audible").find("07:00"), std::string::npos);
    EXPECT_EQ(text_of(d, "ptzParams"), "[ { \"acto_ptz_channel\": 5, \"acto_ptz_type\": 1, \"acto_ptz_preset\": 4, "
                                       "\"acto_ptz_patrol\": 0 } ]");
    json_object *d0 = Json::member(json_object_array_get_idx(groups, 0), "dialog");
    // Group 0 has no stored PTZ entries, so its ptzParams is an empty array.
    EXPECT_EQ(text_of(d0, "ptzParams"), "[ ]");
}

TEST_F(PcntTest, SetGroupsChangesTheFirstFourAndTellsTheDaemon)
{
    for (int32_t i = 0; i < 4; i++) {
        PeoplecntGroupRecord g = group(i, "old", 0);
        ASSERT_EQ(write_peoplecnt_setting(CONFIG_DB_PATH, &g), 0);
    }
    daemon.reply_status(2290, 5);
    std::string long_name(70, 'n');
    // Six elements: an object with groupid 9 and a 70-character name, the number 5, two partial
    // objects, then two that fall past the fourth group.
    std::string body = R"({"groups":[{"groupid":9,"enable":1,"name":")" + long_name +
                       R"("},5,{"stays":7,"tri_channels":"1"},{"liveview_red_tips":"Stop"},{"enable":4},{"enable":5}]})";
    CgiResult r = post("/2067", body);
    EXPECT_EQ(r.out, res_answer(5));
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{2290});
    // The daemon is told with request 2290 carrying a single zero word, and its status 5 is the
    // answer's res.
    EXPECT_EQ(r.requests[0].payload, le32(0));

    PeoplecntGroupRecord g[4];
    ASSERT_EQ(read_peoplecnt_settings(CONFIG_DB_PATH, g, 4), 0);
    // "groupid" is the group's place, never a member the page sets.
    EXPECT_EQ(g[0].groupid, 0);
    EXPECT_EQ(g[0].enable, 1);
    // A 70-character name is stored as its first 63 characters.
    EXPECT_EQ(str(g[0].name), long_name.substr(0, 63));
    // Members absent from the element keep their stored values.
    EXPECT_EQ(str(g[0].auto_day_time), "23:59");
    // An item that is no object changes nothing.
    EXPECT_EQ(hex(bytes_of(g[1])), hex(bytes_of(group(1, "old", 0))));
    EXPECT_EQ(g[2].stays, 7);
    EXPECT_EQ(str(g[2].tri_channels), "1");
    EXPECT_EQ(str(g[3].liveview_red_tips), "Stop");
    // The fourth element set only red tips, so the stored enable 0 stays.
    EXPECT_EQ(g[3].enable, 0);
    // Elements past the fourth have no group to go to.
    PeoplecntGroupRecord none;
    EXPECT_EQ(read_peoplecnt_setting(CONFIG_DB_PATH, &none, 4), -1);
}

TEST_F(PcntTest, SetGroupsAnswersTheErrorForBadRequestsStoreFailuresAndMissingReplies)
{
    for (const char *body : {"", "{", "[1]"}) {
        auto before = trace();
        CgiResult r = post("/2067", body);
        EXPECT_EQ(r.out, kJsonError) << body;
        // Unparsable bodies and a top-level array leave the store unchanged and send nothing.
        EXPECT_TRUE(no_trace(before, r)) << body;
    }
    // No reply, or one without a result: the error, after the groups were stored.
    daemon.reply(2290, "");
    // The empty reply gives the error, but the groups were already stored, as the read below
    // shows.
    CgiResult r = post("/2067", R"({"groups":[{"enable":1}]})");
    EXPECT_EQ(r.out, kJsonError);
    PeoplecntGroupRecord g;
    ASSERT_EQ(read_peoplecnt_setting(CONFIG_DB_PATH, &g, 0), 0);
    EXPECT_EQ(g.enable, 1);

    break_store();
    daemon.reply_status(2290, 0);
    r = post("/2067", R"({"groups":[{"enable":1}]})");
    EXPECT_EQ(r.out, kJsonError);
    // A store that fails stops the page before the daemon is told.
    EXPECT_TRUE(r.requests.empty());
}

// ---- "/2069", "/2070" ----------------------------------------------------------

TEST_F(PcntTest, ActionObjectOfAGroup)
{
    PeoplecntEventRecord e = event(2);
    ASSERT_EQ(write_peoplecnt_event(CONFIG_DB_PATH, &e), 0);
    // Reading a group's actions sends no daemon request.
    CgiResult r = post("/2069", "{\"groupid\":2}");
    Json j(r.body);
    EXPECT_EQ(keys_of(j.obj), kActionKeys) << r.out;
    EXPECT_EQ(int_of(j.obj, "chnid"), 2);
    EXPECT_EQ(int_of(j.obj, "triAlarms"), 6);
    EXPECT_EQ(int_of(j.obj, "email_interval"), 77);
    EXPECT_EQ(int_of(j.obj, "white_interval"), 10);
    EXPECT_EQ(text_of(j.obj, "tri_channels_pic"), "\"11\"");
    EXPECT_EQ(text_of(j.obj, "whiteInfo"), "[ ]");
    EXPECT_TRUE(r.requests.empty());
    // A group number sent as text is taken too.
    Json three(post("/2069", "{\"groupid\":\"3\"}").body);
    EXPECT_EQ(int_of(three.obj, "chnid"), 3);
    // Group 3 has no stored event, so its values read as 0.
    EXPECT_EQ(int_of(three.obj, "interval"), 0);

    // Group numbers run 0 to 3; out-of-range numbers, text, a missing groupid and unparsable
    // bodies all get kJsonError.
    for (const char *body : {"{\"groupid\":4}", "{\"groupid\":-1}", "{\"groupid\":\"x\"}", "{}", "{", ""})
        EXPECT_EQ(post("/2069", body).out, kJsonError) << body;
}

TEST_F(PcntTest, SetActionWithOnlyIntervalKeepsTheOtherFields)
{
    PeoplecntEventRecord e = event(1);
    ASSERT_EQ(write_peoplecnt_event(CONFIG_DB_PATH, &e), 0);
    daemon.reply_status(2293, 0);
    CgiResult r = post("/2070", "{\"groupid\":1,\"interval\":30}");
    EXPECT_EQ(r.out, res_answer(0));
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{2293});
    // Request 2293 carries the group number and then -1.
    EXPECT_EQ(r.requests[0].payload, le32(1) + le32(-1));
    e.interval = 30;
    // Only interval changes; every other stored field of the event stays as written.
    EXPECT_EQ(hex(bytes_of(stored_event(1))), hex(bytes_of(e)));
}

TEST_F(PcntTest, SetActionStoresEveryTableOfTheGroup)
{
    // This audible schedule is stored beforehand; the body sends no "audible" member, so it must
    // survive.
    ScheduleRecord keep = stored_schedule("05:00", 2);
    ASSERT_EQ(write_peoplecnt_audible_schedule(CONFIG_DB_PATH, &keep, 3), 0);
    daemon.reply_status(2293, 4);
    // Each schedule puts its one segment on a different day (0 to 4), so the read-back of each day
    // shows which member reached which table.
    std::string body =
        R"({"groupid":3,"effective":)" + page_schedule(0, "09:00", "10:00", 1) +
        R"(,"email":)" + page_schedule(1, "01:00", "02:00", 1) + R"(,"ptz":)" + page_schedule(2, "03:00", "04:00", 1) +
        R"(,"white":)" + page_schedule(3, "05:30", "06:00", 1) + R"(,"httpSche":)" +
        page_schedule(4, "07:00", "08:00", 1) +
        R"(,"whiteInfo":[{"chnid":4,"mode":1,"time":30}],"httpParams":{"url":"http://h/x","username":"u",)"
        R"("password":"p"},"triChnAlarms":["0011","1100"],"triAlarms":2,"audioId":7,"email_interval":1,)"
        R"("email_pic_enable":0,"tri_channels_pic":"0001","ptz_interval":2,"alarmout_interval":3,"white_interval":4,)"
        R"("http_notification_interval":5,"ptzParams":[{"acto_ptz_channel":2,"acto_ptz_type":1,"acto_ptz_preset":9}]})";
    CgiResult r = post("/2070", body);
    EXPECT_EQ(r.out, res_answer(4));
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{2293});
    EXPECT_EQ(r.requests[0].payload, le32(3) + le32(-1));

    ScheduleRecord s;
    // Groups keep no arming schedule: "effective" is not stored anywhere.
    ASSERT_EQ(read_peoplecnt_audible_schedule(CONFIG_DB_PATH, &s, 3), 0);
    EXPECT_EQ(seg0_start(s), "05:00");
    ASSERT_EQ(read_peoplecnt_email_schedule(CONFIG_DB_PATH, &s, 3), 0);
    EXPECT_EQ(seg0_start(s, 1), "01:00");
    ASSERT_EQ(read_peoplecnt_ptz_schedule(CONFIG_DB_PATH, &s, 3), 0);
    EXPECT_EQ(seg0_start(s, 2), "03:00");
    ASSERT_EQ(read_peoplecnt_wled_schedule(CONFIG_DB_PATH, &s, 3), 0);
    EXPECT_EQ(seg0_start(s, 3), "05:30");
    // The HTTP schedule and parameters are stored under these table names with the group number.
    ASSERT_EQ(read_http_notification_schedule(CONFIG_DB_PATH, "people_cnt_http_notification_sche", &s, 3), 0);
    EXPECT_EQ(seg0_start(s, 4), "07:00");

    WhiteLedParams w;
    int32_t count = 0;
    ASSERT_EQ(read_peoplecnt_wled_params(CONFIG_DB_PATH, 3, &w, &count), 0);
    // One whiteInfo element is stored as one entry.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(w.entry[0].chnid, 4);
    EXPECT_EQ(w.entry[0].time, 30);
    HttpNotificationParams h;
    ASSERT_EQ(read_http_notification_params(CONFIG_DB_PATH, "people_cnt_http_notification_params", &h, 3), 0);
    EXPECT_EQ(str(h.url), "http://h/x");
    PeoplecntPtzRecord p;
    ASSERT_EQ(read_peoplecnt_ptz_params(CONFIG_DB_PATH, &p, 3, &count), 0);
    EXPECT_EQ(p.entry[0].acto_ptz_channel, 2);
    EXPECT_EQ(p.entry[0].acto_ptz_preset, 9);

    PeoplecntEventRecord e = stored_event(3);
    EXPECT_EQ(str(e.tri_chn_alarms[0]), "0011");
    EXPECT_EQ(str(e.tri_chn_alarms[1]), "1100");
    EXPECT_EQ(e.tri_alarms, 2);
    EXPECT_EQ(e.audio_id, 7);
    EXPECT_EQ(e.email_interval, 1);
    EXPECT_EQ(str(e.tri_channels_pic), "0001");
    EXPECT_EQ(e.ptz_interval, 2);
    EXPECT_EQ(e.alarmout_interval, 3);
    EXPECT_EQ(e.white_interval, 4);
    EXPECT_EQ(e.http_notification_interval, 5);
}

TEST_F(PcntTest, SetActionRefusesBadGroupsAndStoresNothingWhenTheStoreFails)
{
    // Group numbers outside 0..3, text, a missing groupid and unparsable bodies change nothing and
    // send nothing.
    for (const char *body : {"{\"groupid\":4,\"interval\":1}", "{\"groupid\":-1,\"interval\":1}",
                             "{\"groupid\":\"a\",\"interval\":1}", "{\"interval\":1}", "{", ""}) {
        auto before = trace();
        CgiResult r = post("/2070", body);
        EXPECT_EQ(r.out, kJsonError) << body;
        EXPECT_TRUE(no_trace(before, r)) << body;
    }
    // Without a reply: the error, after the change was stored.
    CgiResult r = post("/2070", "{\"groupid\":0,\"interval\":3}");
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_EQ(stored_event(0).interval, 3);

    break_store();
    daemon.reply_status(2293, 0);
    r = post("/2070", "{\"groupid\":0,\"interval\":3}");
    EXPECT_EQ(r.out, kJsonError);
    // With the store failing, no request reaches the daemon.
    EXPECT_TRUE(r.requests.empty());
}

// ---- "/2071", "/2072" ----------------------------------------------------------

TEST_F(PcntTest, ResetsSendTheGroupAndAnswerTheResult)
{
    // "/2071" sends 2291 and "/2072" sends 2292, each with the group number as its only word.
    struct Case {
        const char *path;
        int32_t code;
    } cases[] = {{"/2071", 2291}, {"/2072", 2292}};
    for (const Case &c : cases) {
        daemon.reply_status(c.code, 7);
        CgiResult r = post(c.path, "{\"groupid\":3}");
        EXPECT_EQ(r.out, res_answer(7)) << c.path;
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{c.code});
        EXPECT_EQ(r.requests[0].payload, le32(3));

        // Group numbers outside 0..3, a missing groupid and unparsable bodies send no request.
        for (const char *body : {"{\"groupid\":4}", "{\"groupid\":-1}", "{}", "{", ""}) {
            r = post(c.path, body);
            EXPECT_EQ(r.out, kJsonError) << c.path << " " << body;
            EXPECT_TRUE(r.requests.empty()) << c.path << " " << body;
        }
        // A reply too short for a result, and no reply at all.
        daemon.reply(c.code, Bytes(3, '\x01'));
        EXPECT_EQ(post(c.path, "{\"groupid\":0}").out, kJsonError) << c.path;
        daemon.on(c.code, {});
        EXPECT_EQ(post(c.path, "{\"groupid\":0}").out, kJsonError) << c.path;
    }
}

} // namespace
