// Log export as CSV ("/1003"): the query it sends, the operation sub-type
// masks, the marker while it runs and the file it answers.
#include "system_fixture.h"

#include <atomic>
#include <ctime>
#include <regex>

using namespace nvrtest;
using namespace systest;

namespace {

// Each test installs the daemon's reply with daemon_exports, posts to "/1003" and then checks
// either the query record the daemon got or the CSV answer.
class LogExportTest : public SystemTest {
protected:
    void SetUp() override
    {
        SystemTest::SetUp();
        // The interface address gives the file name its device part: "02:4b:7d:11:22:30" appears
        // as "024B7D112230", upper case and without colons.
        root.mkdirs("/sys/class/net/eth0");
        root.write_file("/sys/class/net/eth0/address", "02:4b:7d:11:22:30\n");
    }

    // The daemon answers the export with this file, written when the
    // request arrives; whether the marker existed then is kept.
    void daemon_exports(const Bytes &file, const std::string &path = "/tmp/log/export.dat")
    {
        // Installed as the default for every code. Codes other than 3494 get no reply. The one
        // reply is coded 8494 with a 68-byte payload: a zero word, then the exported file's path
        // from offset 4.
        daemon.reply_default([this, file, path](int32_t code) {
            if (code != 3494)
                return std::vector<DaemonReply>{};
            // Sampled when the request arrives and before the file is written, so a test can see
            // that the marker existed during the exchange even though it is gone once the answer
            // is back.
            marker_seen = root.exists("/tmp/log/log_web");
            // An empty file writes nothing, which models a daemon naming a file it never produced.
            if (!file.empty())
                root.write_file(path, file);
            return std::vector<DaemonReply>{{8494, Buf(68).i32(0, 0).text(4, path).b}};
        });
    }

    // Atomic because the reply callback writes it and the test body reads it.
    std::atomic<bool> marker_seen{false};
};

// Export bodies give the times in the "T" form, which "/1003" requires (the space form is refused
// below). The extra text goes right before the closing brace, so it must begin with a comma.
std::string body(int main_type, const std::string &subs, const std::string &extra = "")
{
    return R"({"language": "en", "mainType": )" + std::to_string(main_type) + R"(, "subTypeArr": )" + subs +
           R"(, "startTime": "2025-03-01T08:00:00", "endTime": "2025-07-01T08:00:00", "curPageNum": 7)" + extra + "}";
}

// The count is written on its own, so a file can claim more or fewer entries than it holds. Each
// entry is followed by a 4096-byte detail field holding the text at its start, padded with zeros.
Bytes export_file(int32_t count, const std::vector<std::pair<Entry, std::string>> &entries)
{
    Bytes f = le32(count);
    for (const auto &e : entries) {
        Bytes detail(4096, '\0');
        detail.replace(0, e.second.size(), e.second);
        f += entry_bytes(e.first) + detail;
    }
    return f;
}

// Reads the count at offset 816, capped at 100, then 64-bit words from offset 16 in steps of 8; a
// hundred words end exactly at 816.
std::vector<int64_t> sub_types_of(const Bytes &q)
{
    std::vector<int64_t> v;
    for (int32_t i = 0; i < word_at(q, 816) && i < 100; i++)
        v.push_back(word64_at(q, 16 + 8 * i));
    return v;
}

const char kCsvHeader[] =
    "Content-Type:application/octet-stream\r\n"
    "Content-Disposition: attachment; filename= ";
const char kCsvTitle[] = "Number,Time,Main,Sub,Parameter,User,Ip,Channel,Log information,\r\n";

TEST_F(LogExportTest, TheQueryRecord)
{
    daemon_exports("");
    CgiResult r = post("/1003", body(2, "[11, 12]", R"(, "ch": "18446744073709551615", "na": 1, "chnMask": "1")"));
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3494}));
    // Expected record: the body's two times, main type 2, sub types 11 and 12 with count 2 at 816,
    // and the decimal "ch" text 18446744073709551615 as all ones at 824.
    Buf q(840);
    q.i32(0, kMar1_0800).i32(4, kJul1_0800).i32(8, 2).u64(16, 11).u64(24, 12);
    q.i32(816, 2).i32(820, 1).u64(824, ~0ull).i32(832, 1);
    EXPECT_EQ(hex(r.requests[0].payload), hex(q.b));
    EXPECT_TRUE(marker_seen);
    EXPECT_FALSE(root.exists("/tmp/log/log_web"));
}

TEST_F(LogExportTest, OperationMasksBecomeSubTypes)
{
    // The sub types of an operation export are read as three masks, each written as 10 plus its
    // bits: bit k of the first selects 101+k, of the second 131+k and of the third 200+k, and a
    // fourth element is dropped. Worked case: 10+(1<<29)+1 holds bits 0 and 29, giving 101 and
    // 130; 13 holds bits 0 and 1, giving 131 and 132; 10+(1<<25) gives 225; 99 adds nothing. Only
    // a leading 10 passes the array unchanged, as the first two cases show.
    const struct {
        std::string subs;
        std::vector<int64_t> sent;
    } cases[] = {
        {"[11, 10, 12]", {101, 201}},
        {"[10, 11, 12]", {10, 11, 12}},                   // all operations: sent as it is
        {"[11]", {101}},                                   // missing masks select nothing
        {"[11, 5, 12]", {101, 201}},                       // as does one below 10
        {"[" + std::to_string(10 + (1 << 29) + 1) + ", 13, " + std::to_string(10 + (1 << 25)) + ", 99]",
         {101, 130, 131, 132, 225}},
        {"[" + std::to_string(10 + (1 << 30)) + "]", {}},  // past the 30 bits
    };
    for (const auto &c : cases) {
        daemon_exports("");
        CgiResult r = post("/1003", body(4, c.subs, R"(, "ch": "5")"));
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3494})) << c.subs;
        EXPECT_EQ(sub_types_of(r.requests[0].payload), c.sent) << c.subs;
        // The word at 824 follows the decimal "ch" text in every case.
        EXPECT_EQ(word64_at(r.requests[0].payload, 824), 5) << c.subs;
    }
    // Only an export of operations is expanded, and a search never is.
    daemon_exports("");
    CgiResult ev = post("/1003", body(2, "[11, 10, 12]"));
    EXPECT_EQ(sub_types_of(ev.requests.at(0).payload), (std::vector<int64_t>{11, 10, 12}));
    // The search is answered with an empty page so that only its query record is checked.
    daemon.reply(3495, search_page(0, 0, {}));
    CgiResult s = post("/1002", R"({"language":"en","mainType":4,"subTypeArr":[11,10,12],)"
                                R"("startTime":"2025-03-01 08:00:00","endTime":"2025-03-01 09:00:00","curPageNum":1})");
    ASSERT_EQ(codes_of(s.requests), (std::vector<int32_t>{3495}));
    EXPECT_EQ(sub_types_of(s.requests[0].payload), (std::vector<int64_t>{11, 10, 12}));
}

TEST_F(LogExportTest, TheCsvFile)
{
    // The three entries cover name lookup, local time formatting, address shortening and CSV
    // quoting; the file's count of 3 matches them.
    Entry upgrade;
    upgrade.main_type = 4;
    upgrade.sub_type = 203;
    upgrade.time = kJul1_0800;
    upgrade.param = 900;
    upgrade.chn = 0;
    upgrade.ip = "::ffff:192.168.1.20";
    upgrade.user = "admin";
    Entry camera = upgrade;
    camera.sub_type = 210;
    camera.time = kMar1_0800 + 3599;
    camera.param = 901;
    camera.chn = 5;
    camera.ip = "fe80::2%eth0";
    camera.user = "night, shift";
    Entry odd = upgrade;
    odd.main_type = 16;   // no name of its own
    odd.sub_type = 999;
    odd.param = 555;
    odd.user = std::string(64, 'u');
    daemon_exports(export_file(3, {{upgrade, "Upgrade to 8.1.2"},
                                   {camera, "Added \"Gate\", 10.0.0.5"},
                                   {odd, ""}}));

    // The stamp in the file name must fall between these two whole-second readings of the clock.
    time_t before = time(nullptr);
    CgiResult r = post("/1003", body(4, "[10]"));
    time_t after = time(nullptr);
    ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3494}));

    std::smatch m;
    // In ECMAScript syntax "[^]*" also matches line ends, so group 2 takes the whole CSV body
    // after the blank line.
    ASSERT_TRUE(std::regex_match(r.out, m, std::regex(std::string(kCsvHeader) +
                                                      "Operation_log_024B7D112230_([0-9]{14})\\.csv\r\n\r\n([^]*)")))
        << r.out.substr(0, 300);
    // The fourteen digits are the local time of the export.
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    ASSERT_NE(strptime(m[1].str().c_str(), "%Y%m%d%H%M%S", &tm), nullptr);
    // Lets mktime decide summer time for the parsed local time.
    tm.tm_isdst = -1;
    time_t stamp = mktime(&tm);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    // Row 1: ::ffff: is dropped and parameter 900 shows as N/A. Row 2: Mar 1 08:00 plus 3599 s
    // gives 08:59:59, 901 reads "Camera added", the zone leaves the address, the comma puts the
    // user in quotes, and inner quotes are doubled. Row 3: main type 16 and sub type 999 give
    // empty names, and an empty detail shows as N/A.
    EXPECT_EQ(m[2].str(), std::string(kCsvTitle) +
                              "1,2025-07-01 08:00:00,Operation,Upgrade,N/A,admin,192.168.1.20,0,\"Upgrade to 8.1.2\",\r\n"
                              "2,2025-03-01 08:59:59,Operation,Add camera,Camera added,\"night, shift\",fe80::2,5,"
                              "\"Added \"\"Gate\"\", 10.0.0.5\",\r\n"
                              "3,2025-07-01 08:00:00,,,N/A," + std::string(64, 'u') + ",192.168.1.20,0,N/A,\r\n");
    // The daemon's file and the marker are both removed once the answer has been built.
    EXPECT_FALSE(root.exists("/tmp/log/export.dat"));
    EXPECT_FALSE(root.exists("/tmp/log/log_web"));
}

TEST_F(LogExportTest, FileNameWordsAndFilesThatHoldLess)
{
    // Main types 1 and 16 both give the word "All". rows counts the entries the answer keeps out
    // of what each file holds.
    const struct {
        int main_type;
        Bytes file;
        const char *word;
        size_t rows;
    } cases[] = {
        {2, export_file(0, {}), "Event", 0},
        {8, "", "Information", 0},                                   // never written: header row only
        {16, export_file(5, {{Entry(), "a"}, {Entry(), "b"}}), "All", 2},   // fewer entries than counted
        {32, export_file(2, {{Entry(), "a"}}) + Bytes(100, 'x'), "Exception", 1},   // a cut entry is left out
        {64, export_file(-1, {{Entry(), "a"}}), "Debug", 0},
        {1, Bytes("\x01", 1), "All", 0},                           // not even a count
    };
    for (const auto &c : cases) {
        daemon_exports(c.file);
        CgiResult r = post("/1003", body(c.main_type, "[10]"));
        SCOPED_TRACE(c.word);
        std::string head = std::string(kCsvHeader) + c.word + "_log_024B7D112230_";
        ASSERT_EQ(r.out.substr(0, head.size()), head);
        size_t title = r.out.find(kCsvTitle);
        ASSERT_NE(title, std::string::npos);
        std::string rows = r.out.substr(title + strlen(kCsvTitle));
        size_t n = 0;
        // Only line ends after the title are counted; the title's own CRLF is skipped, so an
        // answer with a title and nothing else counts 0.
        for (size_t p = rows.find("\r\n"); p != std::string::npos; p = rows.find("\r\n", p + 2))
            n++;
        EXPECT_EQ(n, c.rows);
        // This holds even for a case whose file was never written.
        EXPECT_FALSE(root.exists("/tmp/log/export.dat"));
    }
    // Without the factory address the name still comes out, without it.
    unlink(root.path("/sys/class/net/eth0/address").c_str());
    daemon_exports(export_file(0, {}));
    // The empty device part leaves two underscores in a row.
    EXPECT_NE(post("/1003", body(2, "[10]")).out.find("filename= Event_log__"), std::string::npos);
}

TEST_F(LogExportTest, RefusedOrUnansweredExports)
{
    // Refused: no body, cut JSON, an array, a space-form start time, and a sub type below 10.
    expect_refused("/1003", {"", "{", "[]", R"({"language":"en","mainType":4,"subTypeArr":[10],"startTime":"2025-03-01 08:00:00","endTime":"2025-07-01T08:00:00","curPageNum":1})",
                            R"({"language":"en","mainType":4,"subTypeArr":[9],"startTime":"2025-03-01T08:00:00","endTime":"2025-07-01T08:00:00","curPageNum":1})"});
    // With no reply the answer is the JSON error, and the marker is still removed.
    daemon.on(3494, {});
    CgiResult r = post("/1003", body(4, "[10]"));
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_FALSE(root.exists("/tmp/log/log_web"));
}

} // namespace
