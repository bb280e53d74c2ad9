// Automatic backup of people counting reports: "/2075" read, "/2076" set.
#include <gtest/gtest.h>

#include "peoplecnt_fixture.h"

using namespace nvrtest;
using namespace pcnttest;

namespace {

// Builds one backup entry of the given type with every field non-zero, so a read can show the
// whole entry in its place.
ReportBackupRecord entry(int32_t type)
{
    ReportBackupRecord r;
    memset(&r, 0, sizeof r);
    r.report_type = type;
    r.enable = 1;
    copy_text(r.tri_channels, "1100");
    copy_text(r.tri_groups, "0101");
    r.stay_length_type = 2;
    r.stay_length_value = 30;
    r.backup_day = 5;
    copy_text(r.backup_time, "02:00");
    r.file_format = 1;
    r.time_range = 7;
    r.backup_to = 2;
    r.line_mask = 3;
    return r;
}

// Formats a record as the exact JSON text the read prints for one entry, with members in the same
// order.
std::string entry_text(const ReportBackupRecord &r)
{
    char buf[512];
    snprintf(buf, sizeof buf,
             "{ \"reportType\": %d, \"enable\": %d, \"triChannels\": \"%s\", \"triGroups\": \"%s\", "
             "\"stayLengthType\": %d, \"stayLengthValue\": %d, \"backupDay\": %d, \"backupTime\": \"%s\", "
             "\"fileFormat\": %d, \"timeRange\": %d, \"backupTo\": %d, \"lineMask\": %d }",
             r.report_type, r.enable, r.tri_channels, r.tri_groups, r.stay_length_type, r.stay_length_value,
             r.backup_day, r.backup_time, r.file_format, r.time_range, r.backup_to, r.line_mask);
    return buf;
}

ReportBackupRecord zero()
{
    ReportBackupRecord r;
    memset(&r, 0, sizeof r);
    return r;
}

// Reads all four stored entries. A failed read is recorded as a test failure, and the array is
// still returned.
std::vector<ReportBackupRecord> stored()
{
    ReportBackupRecord all[4];
    EXPECT_EQ(read_peoplecnt_auto_backup(CONFIG_DB_PATH, all, 4), 0);
    return std::vector<ReportBackupRecord>(all, all + 4);
}

TEST_F(PcntTest, ReportBackupReadShowsFourEntries)
{
    ReportBackupRecord all[4] = {zero(), entry(2), zero(), zero()};
    ASSERT_EQ(write_peoplecnt_auto_backup(CONFIG_DB_PATH, all, 4), 0);
    CgiResult r = get("/2075");
    // Entries print in storage order, zeroed ones included, followed by an "email" member.
    EXPECT_EQ(r.out, json_answer("{ \"report\": [ " + entry_text(zero()) + ", " + entry_text(all[1]) + ", " +
                                 entry_text(zero()) + ", " + entry_text(zero()) + " ], \"email\": 1 }"));
    EXPECT_TRUE(r.requests.empty());

    break_store();
    // A store that cannot be read gives the error answer.
    EXPECT_EQ(get("/2075").out, kJsonError);
}

TEST_F(PcntTest, ReportBackupSetReplacesEveryEntryWhole)
{
    ReportBackupRecord all[4] = {entry(1), entry(2), entry(3), entry(4)};
    ASSERT_EQ(write_peoplecnt_auto_backup(CONFIG_DB_PATH, all, 4), 0);
    // The daemon replies with status 9, yet the answer below is still 0.
    daemon.reply_status(1423, 9);
    // These strings are longer than their fields; the read expects them cut to 64, 16 and 31
    // characters.
    std::string chans(70, '1'), groups(20, '1'), time(40, '3');
    std::string body = R"({"report":[{"reportType":6,"enable":1,"triChannels":")" + chans + R"(","triGroups":")" +
                       groups + R"(","stayLengthType":1,"stayLengthValue":2,"backupDay":3,"backupTime":")" + time +
                       R"(","fileFormat":4,"timeRange":5,"backupTo":6,"lineMask":7},{"enable":1,"backupTime":"01:00"}]})";
    CgiResult r = post("/2076", body);
    // The daemon's result is not passed on.
    EXPECT_EQ(r.out, res_answer(0));
    ASSERT_EQ(codes_of(r.requests), std::vector<int32_t>{1423});
    // The notice to the daemon carries no payload.
    EXPECT_EQ(r.requests[0].payload, "");

    std::vector<ReportBackupRecord> got = stored();
    ReportBackupRecord want0 = zero();
    want0.report_type = 6;
    want0.enable = 1;
    copy_text(want0.tri_channels, chans.c_str());
    copy_text(want0.tri_groups, groups.c_str());
    want0.stay_length_type = 1;
    want0.stay_length_value = 2;
    want0.backup_day = 3;
    copy_text(want0.backup_time, time.c_str());
    want0.file_format = 4;
    want0.time_range = 5;
    want0.backup_to = 6;
    want0.line_mask = 7;
    EXPECT_EQ(entry_text(got[0]), entry_text(want0));
    EXPECT_EQ(str(got[0].tri_channels).size(), 64u);
    EXPECT_EQ(str(got[0].tri_groups).size(), 16u);
    EXPECT_EQ(str(got[0].backup_time).size(), 31u);
    // Members the element leaves out are cleared, and so are the entries
    // the array leaves out.
    ReportBackupRecord want1 = zero();
    want1.enable = 1;
    copy_text(want1.backup_time, "01:00");
    EXPECT_EQ(entry_text(got[1]), entry_text(want1));
    // Entries 2 and 3, absent from the array, are zeroed byte for byte.
    EXPECT_EQ(hex(bytes_of(got[2])), hex(bytes_of(zero())));
    EXPECT_EQ(hex(bytes_of(got[3])), hex(bytes_of(zero())));
}

TEST_F(PcntTest, ReportBackupSetAnswersAnyReplyAndErrorsOtherwise)
{
    // An empty reply still counts as an answer and gives 0; with no reply at all, the answer is
    // the error.
    daemon.reply(1423, "");
    EXPECT_EQ(post("/2076", "{\"report\":[]}").out, res_answer(0));
    daemon.on(1423, {});
    EXPECT_EQ(post("/2076", "{\"report\":[]}").out, kJsonError);

    // An empty body, broken JSON and a top-level array are each refused before anything is stored
    // or sent.
    for (const char *body : {"", "{", "[]"}) {
        auto before = trace();
        CgiResult r = post("/2076", body);
        EXPECT_EQ(r.out, kJsonError) << body;
        EXPECT_TRUE(no_trace(before, r)) << body;
    }
    break_store();
    daemon.reply_status(1423, 0);
    CgiResult r = post("/2076", "{\"report\":[{\"enable\":1}]}");
    EXPECT_EQ(r.out, kJsonError);
    // The store is written before the notice, so when that write fails no request goes out.
    EXPECT_TRUE(r.requests.empty());
}

} // namespace
