// Smart-event actions read and set directly ("/6148", "/6149"), quick
// triggers ("/6150") and the summary ("/6151").
#include <gtest/gtest.h>

#include "smart_fixture.h"

using namespace nvrtest;
using namespace smarttest;

namespace {

// Channel 40 lies above bit 31, so the notice check below only passes when the channel mask is
// built as a 64-bit value.
const int32_t kChn = 40;
const int32_t kType = 4;   // line crossing

// Each helper asks a table-name function for the table of an event type, passing 0 for the
// schedule table and 1 for the parameters table; table_name hands that choice straight through.
std::string white_schedule_table(int32_t type)
{
    return table_name(get_vca_white_table_name, 0, type);
}
std::string white_params_table(int32_t type)
{
    return table_name(get_vca_white_table_name, 1, type);
}
std::string http_schedule_table(int32_t type)
{
    return table_name(get_vca_http_table_name, 0, type);
}
std::string http_params_table(int32_t type)
{
    return table_name(get_vca_http_table_name, 1, type);
}

// An action object with every member a smart-event page may send.
std::string full_actions(const std::string &head)
{
    // The head is spliced in right after the opening brace and has no comma of its own, so callers
    // pass bare members such as "chnid":40,"event":4. Each schedule carries its own letter from
    // page_schedule. A stored schedule whose first start reads "W0:0", for example, therefore
    // shows which member it came from. The whiteInfo triple 3,1,20 comes back on reads as chnid 3,
    // mode 1 and time 20.
    return "{" + head +
           R"(,"enable":1,"triAlarms":5,"interval":7,"audioId":2,"email_interval":8,"email_pic_enable":1,)"
           R"("tri_channels_pic":"01","ptz_interval":9,"alarmout_interval":10,"white_interval":11,)"
           R"("triChannels":"1000000000000000000000000000000110","triChnAlarms":["ca","cb"],)"
           R"("effective":)" + page_schedule("F") + R"(,"audible":)" + page_schedule("A") +
           R"(,"email":)" + page_schedule("M") + R"(,"ptz":)" + page_schedule("P") +
           R"(,"white":)" + page_schedule("W") + R"(,"whiteInfo":[[3,1,20]],"httpSche":)" + page_schedule("H") +
           R"(,"httpParams":{"url":"http://x","username":"u","password":"p"},"http_notification_interval":99,)"
           R"("ptzParams":[{"acto_ptz_channel":2,"acto_ptz_type":1,"acto_ptz_preset":3}]})";
}

TEST_F(SmartTest, DirectSetStoresActionsOfItsChannelAndTypeAndAnnouncesTheChannel)
{
    // A record of type kType - 1 on the same channel is written first, with a nonzero tri_alarms.
    // The byte comparison at the end then catches any write that strays into the neighbouring
    // type.
    SmartEventRecord other;
    memset(&other, 0, sizeof other);
    other.chnid = kChn;
    other.tri_alarms = 77;
    ASSERT_EQ(write_smart_event(CONFIG_DB_PATH, &other, kType - 1), 0);

    CgiResult r = post("/6149", full_actions(R"("chnid":40,"event":4)"));
    EXPECT_EQ(r.out, kOk);
    // Exactly one notice goes out. Its payload is an 8-byte little-endian channel mask, here with
    // only bit 40 set.
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{1412});
    EXPECT_EQ(r.requests[0].payload, le64(1ull << kChn));

    SmartEventRecord s;
    ASSERT_EQ(read_smart_event(CONFIG_DB_PATH, &s, kChn, kType), 0);
    EXPECT_EQ(s.chnid, kChn);
    EXPECT_EQ(s.enable, 1);
    EXPECT_EQ(s.tri_alarms, 5);
    EXPECT_EQ(s.interval, 7);
    EXPECT_EQ(s.audio_id, 2);
    EXPECT_EQ(s.email_interval, 8);
    EXPECT_EQ(s.email_pic_enable, 1);
    EXPECT_STREQ(s.tri_channels_pic, "01");
    EXPECT_EQ(s.ptz_interval, 9);
    EXPECT_EQ(s.alarmout_interval, 10);
    EXPECT_EQ(s.white_interval, 11);
    EXPECT_STREQ(s.tri_channels, "1000000000000000000000000000000110");
    // Tracing triChannels: the 34 characters hold '1' at positions 0, 31 and 32. The mask keeps
    // bits 0 and 31, while the text keeps all 34 characters.
    EXPECT_EQ(s.tri_channel_mask, 1u << 0 | 1u << 31);   // position 32 is past the 32-bit mask
    EXPECT_STREQ(s.tri_chn_alarms[0], "ca");
    EXPECT_STREQ(s.tri_chn_alarms[1], "cb");
    // The HTTP notification and PTZ actions belong to the dialog, not to this page.
    EXPECT_EQ(s.http_notification_interval, 0);

    // The page's own channel and type get stored schedules that start with the letters given in
    // full_actions. The HTTP schedule stays empty because this page does not write it.
    EXPECT_EQ(first_start(read_smart_event_effective_schedule, kChn, kType), "F0:0");
    EXPECT_EQ(first_start(read_smart_event_audible_schedule, kChn, kType), "A0:0");
    EXPECT_EQ(first_start(read_smart_event_mail_schedule, kChn, kType), "M0:0");
    EXPECT_EQ(first_start(read_smart_event_ptz_schedule, kChn, kType), "P0:0");
    EXPECT_EQ(first_start_in(white_schedule_table(kType).c_str(), read_whiteled_effective_schedule, kChn), "W0:0");
    EXPECT_EQ(first_start_in(http_schedule_table(kType).c_str(), read_http_notification_schedule, kChn), "");
    WhiteLedParams w;
    int32_t n = 0;
    // The white-light list holds exactly one entry, owned by the channel and built from the single
    // whiteInfo triple.
    ASSERT_EQ(read_whiteled_params(CONFIG_DB_PATH, white_params_table(kType).c_str(), kChn, &w, &n), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(w.entry[0].owner, kChn);
    EXPECT_EQ(w.entry[0].chnid, 3);
    EXPECT_EQ(w.entry[0].time, 20);
    HttpNotificationParams h;
    ASSERT_EQ(read_http_notification_params(CONFIG_DB_PATH, http_params_table(kType).c_str(), &h, kChn), 0);
    EXPECT_STREQ(h.url, "");
    PtzActionRecord p;
    // PTZ rows are keyed by 5 plus the event type, which is 9 here. An untouched first entry shows
    // that ptzParams from the body was not stored.
    ASSERT_EQ(read_ptz_params(CONFIG_DB_PATH, &p, 5 + kType, kChn, &n), 0);
    EXPECT_EQ(p.entry[0].acto_ptz_channel, 0);

    // Neighbouring types and channels are untouched.
    ASSERT_EQ(read_smart_event(CONFIG_DB_PATH, &s, kChn, kType - 1), 0);
    // The whole record of the neighbouring type must still match, byte for byte, what was written
    // before the set.
    EXPECT_EQ(bytes_of(s), bytes_of(other));
    EXPECT_EQ(first_start(read_smart_event_effective_schedule, kChn, kType + 1), "");
    EXPECT_EQ(first_start(read_smart_event_effective_schedule, kChn - 1, kType), "");
}

// A set carrying only enable must leave every other stored member as it was, so the expected bytes
// are the seeded record with enable changed to 1. The seeded mask 3 agrees with the text "11",
// positions 0 and 1.
TEST_F(SmartTest, DirectSetWithOneFieldKeepsTheRest)
{
    SmartEventRecord s;
    memset(&s, 0, sizeof s);
    s.chnid = 3;
    s.interval = 30;
    copy_text(s.tri_channels, "11");
    s.tri_channel_mask = 3;
    ASSERT_EQ(write_smart_event(CONFIG_DB_PATH, &s, 0), 0);
    CgiResult r = post("/6149", R"({"chnid":3,"event":0,"enable":1})");
    EXPECT_EQ(r.out, kOk);
    // Even a one-member set announces its channel.
    EXPECT_EQ(codes_of(r.requests), std::vector<int32_t>{1412});
    SmartEventRecord after;
    ASSERT_EQ(read_smart_event(CONFIG_DB_PATH, &after, 3, 0), 0);
    s.enable = 1;
    EXPECT_EQ(bytes_of(after), bytes_of(s));
}

TEST_F(SmartTest, ReadAnswersTheActionsInPageOrder)
{
    // The action record is seeded through the set page itself, and the PTZ lists are then written
    // directly.
    ASSERT_EQ(post("/6149", full_actions(R"("chnid":40,"event":4)")).out, kOk);
    PtzActionRecord p;
    memset(&p, 0, sizeof p);
    // Of these seven values, the answer below shows 6, 1, 4 and 2 as the channel, type, preset and
    // patrol of the first PTZ entry.
    p.entry[0] = {kChn, 6, 0, 1, 4, 2, 0};
    ASSERT_EQ(write_ptz_params_all(CONFIG_DB_PATH, &p, 5 + kType, kChn), 0);
    // Another event type's PTZ list is not this event's.
    p.entry[0].acto_ptz_preset = 99;
    // This list is stored under key 5 + kType + 1, which is 10. The preset 4 in the answer proves
    // that only key 9 is read.
    ASSERT_EQ(write_ptz_params_all(CONFIG_DB_PATH, &p, 5 + kType + 1, kChn), 0);

    CgiResult r = post("/6148", R"({"chnid":40,"event":4})");
    ASSERT_NE(r.header.find("application/json"), std::string::npos) << r.out;
    Json answer(r.body);
    // The answer is an object with the single key "action". That key holds an array, and here the
    // array has one object.
    ASSERT_EQ(keys_of(answer.o), std::vector<std::string>{"action"});
    json_object *list = answer.at("action");
    ASSERT_TRUE(list && json_object_is_type(list, json_type_array));
    ASSERT_EQ(json_object_array_length(list), 1u);
    json_object *o = json_object_array_get_idx(list, 0);
    // Key order is compared exactly, so the answer must add its members in this order. audioIdMask
    // appears even though the body never sent it. httpSche, httpParams and
    // http_notification_interval are absent.
    EXPECT_EQ(keys_of(o), (std::vector<std::string>{"chnid", "event", "enable", "triAlarms", "interval",
                                                    "email_interval", "email_pic_enable", "tri_channels_pic",
                                                    "ptz_interval", "alarmout_interval", "triChannels", "effective",
                                                    "audible", "email", "ptz", "triChnAlarms", "white", "whiteInfo",
                                                    "white_interval", "audioId", "audioIdMask", "ptzParams"}));
    // member returns a key's value in json-c's plain text form. Strings therefore keep their
    // quotes, and arrays and objects compare as compact text.
    auto member = [o](const char *key) {
        json_object *v = nullptr;
        json_object_object_get_ex(o, key, &v);
        return std::string(json_object_to_json_string_ext(v, JSON_C_TO_STRING_PLAIN));
    };
    EXPECT_EQ(member("chnid"), "40");
    EXPECT_EQ(member("event"), "4");
    // The full 34-character text comes back, not a text rebuilt from the 32-bit mask.
    EXPECT_EQ(member("triChannels"), "\"1000000000000000000000000000000110\"");
    EXPECT_EQ(member("white_interval"), "11");
    EXPECT_EQ(member("triChnAlarms"), R"(["ca","cb"])");
    EXPECT_EQ(member("whiteInfo"), R"([{"chnid":3,"mode":1,"time":20}])");
    EXPECT_EQ(member("ptzParams"),
              R"([{"acto_ptz_channel":6,"acto_ptz_type":1,"acto_ptz_preset":4,"acto_ptz_patrol":2}])");
    const std::pair<const char *, const char *> schedules[] = {
        {"effective", "F"}, {"audible", "A"}, {"email", "M"}, {"ptz", "P"}, {"white", "W"}};
    for (const auto &sched : schedules) {
        std::string text = member(sched.first);
        // rfind with start 0 can only match at the front. This checks that each schedule's text
        // begins with the first segment carrying its letter.
        EXPECT_EQ(text.rfind(std::string(R"([[{"startTime":")") + sched.second + R"(0:0","endTime":"e0","actionType":0})", 0),
                  0u)
            << sched.first << ": " << text.substr(0, 60);
    }
    // Reading needs no daemon request.
    EXPECT_TRUE(r.requests.empty());
}

TEST_F(SmartTest, RefusedRequestsLeaveNoTrace)
{
    // Each case gives a page, a body that page must refuse, and the exact output. An empty answer
    // means the page printed nothing. Channels 64 and -1 and event types 9 and -1 fall outside the
    // accepted ranges, while event 8 is accepted by the quick trigger page below.
    struct Case {
        const char *path;
        const char *body;
        std::string answer;
    } cases[] = {
        {"/6148", R"({"chnid":64,"event":0})", kJsonError},
        {"/6148", R"({"chnid":0,"event":9})", kJsonError},
        {"/6148", R"({"chnid":0,"event":-1})", kJsonError},
        {"/6148", R"({"chnid":"x","event":0})", kJsonError},
        {"/6148", R"({"event":0})", kJsonError},
        {"/6148", "{", kJsonError},
        {"/6148", "", kJsonError},
        {"/6149", R"({"chnid":64,"event":0,"enable":1})", kTextError},
        {"/6149", R"({"chnid":-1,"event":0,"enable":1})", kTextError},
        {"/6149", R"({"chnid":1,"event":9,"enable":1})", kTextError},
        {"/6149", R"({"chnid":1,"enable":1})", kTextError},
        {"/6149", "", kTextError},
        {"/6149", "{", ""},
        {"/6149", "[1]", ""},
        {"/6150", R"({"channel":64,"event":0,"type":0,"triAlarms":1})", text_answer("ERROT")},
        {"/6150", R"({"channel":1,"event":9,"type":0,"triAlarms":1})", text_answer("ERROT")},
        {"/6150", "{", ""},
        {"/6151", R"({"channel":64,"type":0})", kTextError},
        {"/6151", R"({"channel":0,"type":9})", kTextError},
        {"/6151", "{", ""},
    };
    // The trace is taken once, before the loop. Every case is therefore checked against the
    // untouched state, and a change left by one case also fails the later ones.
    Trace before = trace();
    for (const Case &c : cases) {
        CgiResult r = post(c.path, c.body);
        EXPECT_EQ(r.out, c.answer) << c.path << " " << c.body;
        EXPECT_TRUE(no_trace(before, r)) << c.path << " " << c.body;
    }
}

TEST_F(SmartTest, QuickTriggersReplaceOneFieldByType)
{
    // Each case lists what must be stored after a quick trigger on a record seeded with tri_alarms
    // 4 and channels "11" (mask 3). Type 0 replaces only triAlarms. Type 1 replaces only
    // triChannels, and "0001" gives mask 8 from position 3. Type 2 changes neither.
    struct Case {
        const char *body;
        int32_t tri_alarms;
        const char *tri_channels;
        uint32_t mask;
    } cases[] = {
        {R"({"channel":5,"event":8,"type":0,"triAlarms":12,"triChannels":"0001"})", 12, "11", 3},
        {R"({"channel":5,"event":8,"type":1,"triAlarms":12,"triChannels":"0001"})", 4, "0001", 8},
        {R"({"channel":5,"event":8,"type":2,"triAlarms":12,"triChannels":"0001"})", 4, "11", 3},
    };
    for (const Case &c : cases) {
        SmartEventRecord s;
        memset(&s, 0, sizeof s);
        s.chnid = 5;
        s.tri_alarms = 4;
        s.interval = 60;
        copy_text(s.tri_channels, "11");
        s.tri_channel_mask = 3;
        // The record is rewritten on each pass, so one case's change cannot carry into the next.
        ASSERT_EQ(write_smart_event(CONFIG_DB_PATH, &s, 8), 0);
        CgiResult r = post("/6150", c.body);
        EXPECT_EQ(r.out, kOk) << c.body;
        ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{1412}) << c.body;
        EXPECT_EQ(r.requests[0].payload, le64(1ull << 5));
        ASSERT_EQ(read_smart_event(CONFIG_DB_PATH, &s, 5, 8), 0);
        EXPECT_EQ(s.tri_alarms, c.tri_alarms) << c.body;
        EXPECT_STREQ(s.tri_channels, c.tri_channels) << c.body;
        EXPECT_EQ(s.tri_channel_mask, c.mask) << c.body;
        // interval 60 survives in all three cases, which shows the trigger merges into the stored
        // record.
        EXPECT_EQ(s.interval, 60) << c.body;
    }
}

TEST_F(SmartTest, SummaryAnswersTheCommonFields)
{
    SmartEventRecord s;
    memset(&s, 0, sizeof s);
    s.chnid = 63;
    s.enable = 1;
    s.tri_alarms = 3;
    s.interval = 20;
    s.email_interval = 30;
    s.email_pic_enable = 1;
    copy_text(s.tri_channels_pic, "001");
    memset(s.tri_channels, '1', sizeof s.tri_channels);   // a full field, no terminator
    s.audio_id = 4;
    ASSERT_EQ(write_smart_event(CONFIG_DB_PATH, &s, 2), 0);
    CgiResult r = post("/6151", R"({"channel":63,"type":2})");
    // The answer ends the triChannels text after 65 '1' characters even though the stored field
    // has no terminator. The whole text is compared, so member order and spacing matter too.
    EXPECT_EQ(r.out, json_answer(R"({ "chnid": 63, "enable": 1, "triAlarms": 3, "interval": 20, "email_interval": 30, )"
                                 R"("email_pic_enable": 1, "tri_channels_pic": "001", "triChannels": ")" +
                                 std::string(65, '1') + "\" }"));
    // A channel never stored reads as zeros.
    r = post("/6151", R"({"channel":1,"type":2})");
    // The text members of a missing record come back as empty strings.
    EXPECT_EQ(r.out, json_answer(R"({ "chnid": 1, "enable": 0, "triAlarms": 0, "interval": 0, "email_interval": 0, )"
                                 R"("email_pic_enable": 0, "tri_channels_pic": "", "triChannels": "" })"));
}

TEST_F(SmartTest, BrokenStoreMeansNoSuccessAndNoNotice)
{
    // The store is broken before any request, so every page reaches its failure path. The second
    // case shows that a set carrying only a schedule fails the same way.
    break_store();
    struct Case {
        const char *path;
        const char *body;
        std::string answer;
    } cases[] = {
        {"/6149", R"({"chnid":1,"event":0,"enable":1})", kTextError},
        {"/6149", R"({"chnid":1,"event":0,"effective":[]})", kTextError},
        {"/6150", R"({"channel":1,"event":0,"type":0,"triAlarms":1})", text_answer("ERROT")},
        {"/6151", R"({"channel":1,"type":0})", kTextError},
        {"/6148", R"({"chnid":1,"event":0})", kJsonError},
    };
    for (const Case &c : cases) {
        CgiResult r = post(c.path, c.body);
        EXPECT_EQ(r.out, c.answer) << c.path << " " << c.body;
        // Once storing fails, no case may reach the daemon, not even with the notice.
        EXPECT_TRUE(r.requests.empty()) << c.path << " " << c.body;
    }
}

} // namespace
