// Diagnosis package: built by the core daemon ("/6310"), served once
// ("/6311").
#include "sysinfo_fixture.h"

using namespace nvrtest;
using namespace sysinfotest;

namespace {

// DiagnosisTest adds nothing to SysinfoTest; each test arranges its own reply or files.
class DiagnosisTest : public SysinfoTest {};

// The reply is a leading word the page ignores, a 4-byte result, then the path and a NUL. A third
// case with 0 in the leading word gives the same kind of answer.
Bytes diagnosis_reply(int32_t result, const std::string &path)
{
    return le32(99) + le32(result) + path + std::string(1, '\0');
}

TEST_F(DiagnosisTest, BuildAnswersTheEncodedPath)
{
    const struct {
        Bytes reply;   // "" = none
        std::string answer;
    } cases[] = {
        {diagnosis_reply(0, "/tmp/diag_2025 01.tar.gz"), "OK/%2Ftmp%2Fdiag_2025%2001.tar.gz\r\n"},
        {diagnosis_reply(3, "/tmp/d&x.tgz"), "OK/%2Ftmp%2Fd%26x.tgz\r\n"},
        // A path that fills the reply without a terminator.
        {le32(0) + le32(0) + "/tmp/abc", "OK/%2Ftmp%2Fabc\r\n"},
        {diagnosis_reply(-1, "/tmp/x"), "Failed"},
        {"", "Failed"},
        {le32(0), "Failed"},   // too short to hold a result
        // The whole answer stays within 255 characters.
        {diagnosis_reply(0, "/tmp/" + std::string(300, 'p')), "OK/%2Ftmp%2F" + std::string(243, 'p')},
    };
    for (const auto &c : cases) {
        if (c.reply.empty())
            daemon.on(3528, {});
        else
            daemon.reply(3528, c.reply);
        CgiResult r = get("/6310");
        EXPECT_EQ(r.out, text_answer(c.answer)) << hex(c.reply);
        ASSERT_EQ(codes_of(r.requests), (std::vector<int32_t>{3528}));
        // Every build request carries "/tmp" in a 64-byte buffer.
        EXPECT_EQ(r.requests[0].payload, Buf(64).text(0, "/tmp").b);
    }
}

TEST_F(DiagnosisTest, BusyMarkerAnswersFailedWithoutAskingTheDaemon)
{
    // While this marker file exists the page answers "Failed" at once and sends nothing.
    root.write_file("/tmp/tmp_diagnostic", "");
    CgiResult r = get("/6310");
    EXPECT_EQ(r.out, text_answer("Failed"));
    EXPECT_TRUE(r.requests.empty());
}

TEST_F(DiagnosisTest, DownloadServesThePackageOnceAndRemovesIt)
{
    Bytes data;
    // The package is 70000 bytes. Because 7 is odd, i*7 runs through every byte value, so the copy
    // must pass zero bytes and high bytes unchanged.
    for (int i = 0; i < 70000; i++)
        data += static_cast<char>(i * 7);
    root.write_file("/tmp/diag 1.tgz", data);
    CgiResult r = get("/6311", "%2Ftmp%2Fdiag%201.tgz");
    // The headers put a space after "filename=" and give only the base name, decoded from the
    // query.
    EXPECT_EQ(r.out, "Content-Type:application/octet-stream\r\n"
                     "Content-Disposition: attachment; filename= diag 1.tgz\r\n\r\n" +
                         data);
    EXPECT_FALSE(root.exists("/tmp/diag 1.tgz"));
    // The file is gone after the first download, so a second request for it gives empty output.
    EXPECT_EQ(get("/6311", "%2Ftmp%2Fdiag%201.tgz").out, "");
}

TEST_F(DiagnosisTest, DownloadServesAndRemovesNothingOutsideTmp)
{
    root.write_file("/etc/keep", "keep");
    root.write_file("/tmp/sub/x", "x");
    ASSERT_EQ(symlink(root.path("/etc/keep").c_str(), root.path("/tmp/link").c_str()), 0);
    ASSERT_EQ(symlink(root.path("/etc/keep").c_str(), root.path("/tmp/link.tgz").c_str()), 0);
    // Markers the pages and the core daemon trust, and files that are no
    // diagnosis package, are neither served nor removed.
    for (const char *marker : {"/tmp/qxcore", "/tmp/pbdownload", "/tmp/tmp_diagnostic", "/tmp/notes.txt",
                               "/tmp/.export_down_file"})
        root.write_file(marker, "keep");
    // Every query here is refused: paths outside /tmp, "..", an encoded NUL, directories, both
    // symlinks, the marker files and a plain text file. Each gives empty output and no trace.
    for (const char *q : {"%2Fetc%2Fkeep", "/etc/keep", "/tmp/../etc/keep", "%2Ftmp%2F..%2Fetc%2Fkeep", "/tmp/sub/x",
                          "/tmp/", "/tmp/..", "/tmp", "/tmp/link", "/tmp/link.tgz", "/tmp/sub", "",
                          "%2Ftmp%2Fx%00%2F..%2Fetc", "/tmp/qxcore", "%2Ftmp%2Fpbdownload", "/tmp/tmp_diagnostic",
                          "/tmp/notes.txt", "/tmp/.export_down_file"}) {
        auto before = trace();
        CgiResult r = get("/6311", q);
        EXPECT_EQ(r.out, "") << q;
        EXPECT_TRUE(no_trace(before, r)) << q;
    }
    // The target of the links keeps its content, and the link itself is not removed.
    EXPECT_EQ(root.read_file("/etc/keep"), "keep");
    EXPECT_TRUE(root.exists("/tmp/link"));
}

} // namespace
