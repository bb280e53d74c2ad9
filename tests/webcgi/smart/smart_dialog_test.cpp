// The event actions carried by the smart analytics camera pages' dialogs
// (save_vca_dialog_data) and their copy to other channels, called as those
// pages call them.
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "OnVideo/smart_event.h"
#include "smart_fixture.h"

using namespace nvrtest;
using namespace smarttest;

namespace {

const int32_t kType = 7;   // people counting: PTZ kind 12

std::string white_table(int32_t which)
{
    // table_name gives the table for kType. channel_state reads 0 as the schedule table and 1 as
    // the parameter table.
    return table_name(get_vca_white_table_name, which, kType);
}
std::string http_table(int32_t which)
{
    return table_name(get_vca_http_table_name, which, kType);
}

class DialogTest : public SmartTest {
protected:
    // Runs save_vca_dialog_data on the dialog text; the requests it sent.
    std::vector<DaemonMsg> save(int32_t type, const std::string &dialog, uint64_t mask, int *result)
    {
        // An empty text passes a null dialog. The store is closed before the caller's reads, and
        // the requests sent during the save are collected.
        json_object *d = dialog.empty() ? nullptr : json_tokener_parse(dialog.c_str());
        *result = save_vca_dialog_data(type, d, mask);
        json_object_put(d);
        qxdb::close_all();
        return daemon.take();
    }

    // Everything of channel chn that a copy writes, as bytes.
    Bytes channel_state(int32_t chn)
    {
        // Raw bytes of every record, schedule and parameter set a copy writes for the channel are
        // concatenated. Equal bytes before and after show nothing of that channel changed. Read
        // results are not checked.
        static ScheduleRecord s;
        Bytes out;
        SmartEventRecord r;
        read_smart_event(CONFIG_DB_PATH, &r, chn, kType);
        out += bytes_of(r);
        for (auto rd : {read_smart_event_effective_schedule, read_smart_event_audible_schedule,
                        read_smart_event_mail_schedule, read_smart_event_ptz_schedule}) {
            rd(CONFIG_DB_PATH, &s, chn, kType);
            out += bytes_of(s);
        }
        read_whiteled_effective_schedule(CONFIG_DB_PATH, white_table(0).c_str(), &s, chn);
        out += bytes_of(s);
        read_http_notification_schedule(CONFIG_DB_PATH, http_table(0).c_str(), &s, chn);
        out += bytes_of(s);
        WhiteLedParams w;
        int32_t n = 0;
        read_whiteled_params(CONFIG_DB_PATH, white_table(1).c_str(), chn, &w, &n);
        out += bytes_of(w);
        HttpNotificationParams h;
        read_http_notification_params(CONFIG_DB_PATH, http_table(1).c_str(), &h, chn);
        out += bytes_of(h);
        PtzActionRecord p;
        read_ptz_params(CONFIG_DB_PATH, &p, 5 + kType, chn, &n);
        out += bytes_of(p);
        return out;
    }
};

const std::string kDialog = std::string(R"({"chnid":6,"enable":1,"triAlarms":3,"interval":15,"triChannels":"0101",)") +
                            R"("http_notification_interval":44,"triChnAlarms":["x","y"],"effective":)" +
                            page_schedule("F") + R"(,"white":)" + page_schedule("W") + R"(,"httpSche":)" +
                            page_schedule("H") + R"(,"whiteInfo":[{"chnid":2,"mode":1,"time":5}],)" +
                            R"("httpParams":{"url":"http://h/%20","username":"u","password":"p"},)" +
                            R"("ptzParams":[{"acto_ptz_channel":4,"acto_ptz_type":1,"acto_ptz_preset":7}]})";

// With mask 0 only channel 40 is saved, and the result is 1. One 1412 request announces a 64-bit
// mask with bit 40 alone. The dialog's enable is not stored.
TEST_F(DialogTest, SavesTheDialogChannelAndAnnouncesOnlyItWithAnEmptyMask)
{
    int result = 0;
    std::vector<DaemonMsg> sent = save(kType, R"({"chnid":40,"triAlarms":9,"enable":1})", 0, &result);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(codes_of(sent), std::vector<int32_t>{1412});
    EXPECT_EQ(sent[0].payload, le64(1ull << 40));
    SmartEventRecord s;
    ASSERT_EQ(read_smart_event(CONFIG_DB_PATH, &s, 40, kType), 0);
    EXPECT_EQ(s.tri_alarms, 9);
    EXPECT_EQ(s.enable, 0) << "the dialog's enable belongs to the camera page";
}

TEST_F(DialogTest, SavesEveryTableAndCopiesTheWholeConfiguration)
{
    // Channel 4 is neither the dialog's channel nor in the mask. Its state is taken as the
    // reference for the end of the test.
    Bytes bystander = channel_state(4);
    uint32_t commits = store_commits();
    int result = 0;
    std::vector<DaemonMsg> sent = save(kType, kDialog, 1ull << 3 | 1ull << 5, &result);
    EXPECT_GT(result, 0);
    // The dialog's channel and its copy are one commit.
    EXPECT_EQ(store_commits(), commits + 1);
    ASSERT_EQ(codes_of(sent), std::vector<int32_t>{1412});
    // The announced mask adds the dialog's channel 6 to the copy targets: 8 + 32 + 64 = 104.
    EXPECT_EQ(sent[0].payload, le64(1ull << 3 | 1ull << 5 | 1ull << 6));

    SmartEventRecord s;
    ASSERT_EQ(read_smart_event(CONFIG_DB_PATH, &s, 6, kType), 0);
    EXPECT_EQ(s.interval, 15);
    EXPECT_EQ(s.http_notification_interval, 44);
    // "0101" sets bit i for each '1' at position i: bits 1 and 3 make 2 + 8 = 10.
    EXPECT_EQ(s.tri_channel_mask, 10u);
    EXPECT_STREQ(s.tri_chn_alarms[1], "y");
    HttpNotificationParams h;
    ASSERT_EQ(read_http_notification_params(CONFIG_DB_PATH, http_table(1).c_str(), &h, 6), 0);
    EXPECT_STREQ(h.url, "http://h/%20");
    PtzActionRecord p;
    int32_t n = 0;
    ASSERT_EQ(read_ptz_params(CONFIG_DB_PATH, &p, 5 + kType, 6, &n), 0);
    EXPECT_EQ(p.entry[0].acto_ptz_preset, 7);

    // Each target gets the dialog's values, but owner, channel and chn_id are rewritten to the
    // target. whiteInfo's own chnid 2 is kept.
    for (int32_t target : {3, 5}) {
        ASSERT_EQ(read_smart_event(CONFIG_DB_PATH, &s, target, kType), 0);
        EXPECT_EQ(s.chnid, target);
        EXPECT_EQ(s.tri_alarms, 3) << target;
        EXPECT_EQ(first_start(read_smart_event_effective_schedule, target, kType), "F0:0") << target;
        EXPECT_EQ(first_start_in(white_table(0).c_str(), read_whiteled_effective_schedule, target), "W0:0");
        EXPECT_EQ(first_start_in(http_table(0).c_str(), read_http_notification_schedule, target), "H0:0");
        WhiteLedParams w;
        ASSERT_EQ(read_whiteled_params(CONFIG_DB_PATH, white_table(1).c_str(), target, &w, &n), 0);
        EXPECT_EQ(w.entry[0].owner, target);
        EXPECT_EQ(w.entry[0].chnid, 2);
        ASSERT_EQ(read_http_notification_params(CONFIG_DB_PATH, http_table(1).c_str(), &h, target), 0);
        EXPECT_EQ(h.channel, target);
        EXPECT_STREQ(h.url, "http://h/%20");
        ASSERT_EQ(read_ptz_params(CONFIG_DB_PATH, &p, 5 + kType, target, &n), 0);
        EXPECT_EQ(p.entry[0].chn_id, target);
        EXPECT_EQ(p.entry[0].acto_ptz_preset, 7);
    }
    // Channel 4 must be byte for byte what it was.
    EXPECT_EQ(hex(channel_state(4)), hex(bystander));
    // Other event types of the targets are not touched.
    EXPECT_EQ(first_start(read_smart_event_effective_schedule, 3, kType - 1), "");
}

// Types 9 and -1, a null or non-object dialog, and a channel outside 0–63 or not a number each
// return 0 and leave no trace.
TEST_F(DialogTest, NothingIsDoneWithoutAValidTypeDialogOrChannel)
{
    struct Case {
        int32_t type;
        const char *dialog;
    } cases[] = {
        {9, R"({"chnid":1,"triAlarms":1})"},
        {-1, R"({"chnid":1,"triAlarms":1})"},
        {kType, ""},
        {kType, "[1]"},
        {kType, R"({"chnid":64,"triAlarms":1})"},
        {kType, R"({"chnid":-1,"triAlarms":1})"},
        {kType, R"({"chnid":"x","triAlarms":1})"},
    };
    Trace before = trace();
    for (const Case &c : cases) {
        // -2 is a value no save returns, so a call that never sets the result fails the check.
        int result = -2;
        CgiResult r;
        r.requests = save(c.type, c.dialog, 1ull << 2, &result);
        EXPECT_EQ(result, 0) << c.type << " " << c.dialog;
        EXPECT_TRUE(no_trace(before, r)) << c.type << " " << c.dialog;
    }
}

// A dialog without chnid saves channel 0. With mask 0 the announcement is bit 0 alone, le64(1).
TEST_F(DialogTest, ADialogWithoutChannelIsForChannelZero)
{
    int result = 0;
    std::vector<DaemonMsg> sent = save(0, R"({"interval":5})", 0, &result);
    ASSERT_EQ(codes_of(sent), std::vector<int32_t>{1412});
    EXPECT_EQ(sent[0].payload, le64(1));
    SmartEventRecord s;
    ASSERT_EQ(read_smart_event(CONFIG_DB_PATH, &s, 0, 0), 0);
    EXPECT_EQ(s.interval, 5);
}

// With the store broken both the save and a direct copy return -1, and no request is sent.
TEST_F(DialogTest, BrokenStoreSendsNothing)
{
    break_store();
    int result = 0;
    std::vector<DaemonMsg> sent = save(kType, kDialog, 1ull << 3, &result);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(copy_smart_event_action(kType, 6, 1ull << 3, 0), -1);
}

} // namespace
