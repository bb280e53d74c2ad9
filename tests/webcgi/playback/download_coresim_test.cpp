// A recording streamed by the simulated core daemon, downloaded through the
// real program into a file and through a pipe, and read back by ffprobe.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "download_fixture.h"
#include "h264_frames.h"
#include "scenario.h"

using namespace nvrtest;
using namespace downloadtest;

namespace {

const char kBody[] = "{\"id\": 1, \"streamType\": 0, \"startTime\": \"2024-03-01T08:00:00Z\", "
                     "\"endTime\": \"2024-03-01T08:00:02Z\"}";

// Runs the coresim binary as a child process for one test's lifetime. The constructor writes the
// scenario, forks and execs the binary against the test root, then polls up to 1000 times at 2 ms
// (about two seconds) for the daemon socket to appear. The destructor ends the child with SIGTERM
// and reaps it.
class Coresim {
public:
    Coresim(const TestRoot &root, const std::string &scenario) : root_(root)
    {
        root.write_file("/sim/scenario.txt", scenario);
        pid_ = fork();
        if (pid_ == 0) {
            execl(CORESIM_BIN, "coresim", "--root", root.dir().c_str(), "--scenario",
                  root.path("/sim/scenario.txt").c_str(), "--log", root.path("/sim/log.jsonl").c_str(), nullptr);
            // This is reached only when execl fails; _exit keeps the child from returning into the
            // test and running its code a second time.
            _exit(127);
        }
        for (int i = 0; i < 1000 && !root.exists("/var/run/qxsocket"); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~Coresim()
    {
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
    }

private:
    const TestRoot &root_;
    // The child's pid, which the destructor signals and waits for.
    pid_t pid_;
};

TEST(DownloadFromCoresim, TheRecordingArrivesByteForByteThroughAFileAndAPipe)
{
    REQUIRE_FFMPEG();
    TestRoot root;
    std::vector<H264Frame> frames = h264_frames(read_host_file(SAMPLE_H264));
    // The sample holds 50 frames, and their concatenation is what both downloads must reproduce.
    ASSERT_EQ(frames.size(), 50u);
    Bytes video;
    for (const H264Frame &f : frames)
        video += f.bytes;
    // The scenario line scripts the daemon's answer to request 1173 as 6173 replies carrying the
    // sample's frames, with the given fps, picture size and chunk option; the parse test below
    // shows how such lines are read.
    Coresim sim(root, std::string("1173 6173 h264:") + SAMPLE_H264 + " fps=25 width=160 height=120 chunk=1000\n");
    // Fails early if the socket never appeared during the constructor's wait.
    ASSERT_TRUE(root.exists("/var/run/qxsocket"));
    // The web server reads the answer through a pipe: the writer cannot
    // seek there.
    root.write_file("/sim/pipe.sh", "#!/bin/sh\n\"$WEBCGI\" | cat\n");
    chmod(root.path("/sim/pipe.sh").c_str(), 0755);

    // Each pass downloads the same recording: first straight into the harness, then through
    // pipe.sh, which runs the program with its output piped through cat.
    for (bool through_pipe : {false, true}) {
        CgiRequest req = post_json("/4013", kBody);
        req.env["TZ"] = "EST5";
        req.env["WEBCGI"] = WEBCGI_PATH;
        // real_waits lets the program keep its own timing against the live simulator.
        req.real_waits = true;
        CgiResult r = through_pipe ? run_cgi(req, root.path("/sim/pipe.sh")) : run_cgi(req);
        SCOPED_TRACE(through_pipe ? "pipe" : "file");
        EXPECT_EQ(r.status, 0);
        // The name keeps the clock fields 8:0:0 and 8:0:2. With TZ EST5, their epoch values
        // 1709298000 and 1709298002 fall five hours after the same clock time in UTC.
        EXPECT_EQ(r.header, "Content-Type:application/octet-stream\r\n"
                            "Content-Disposition: attachment; filename= "
                            "2DDD2024_3_1_8_0_0_1709298000-2024_3_1_8_0_2_1709298002_1.avi\r\n");
        AviFile f = read_avi(r.body);
        ASSERT_TRUE(f.ok);
        // Seekable output gets its RIFF size and idx1 index filled in. The pipe leaves the size at
        // 0, which read_avi treats as running to the end, and writes no index.
        EXPECT_EQ(f.riff_size == 0, through_pipe);
        EXPECT_EQ(f.indexed, !through_pipe);

        std::string path = root.path(through_pipe ? "/pipe.avi" : "/file.avi");
        write_host_file(path, r.body);
        Probe p = probe(path);
        EXPECT_EQ(p.errors, "");
        EXPECT_EQ(p.video_codec, "h264");
        EXPECT_EQ(p.width, 160);
        EXPECT_EQ(p.height, 120);
        // Each packet that ffprobe lists must match one source frame in size and order.
        ASSERT_EQ(p.video_sizes.size(), frames.size());
        for (size_t i = 0; i < frames.size(); i++)
            EXPECT_EQ(p.video_sizes[i], static_cast<int>(frames[i].bytes.size())) << i;
        EXPECT_TRUE(video_bytes(path) == video) << "the frames differ from what coresim sent";
        // And it plays: ffmpeg decodes every picture.
        EXPECT_EQ(command_output("ffmpeg -v error -i '" + path + "' -f null - 2>&1"), "");
    }
}

TEST(DownloadFromCoresim, ABrowserThatLeavesEndsTheProgramCleanly)
{
    TestRoot root;
    // About 16 MB of chunks: far more than the reader below takes.
    Coresim sim(root, std::string("1173 6173 h264:") + SAMPLE_H264 + " fps=25 width=160 height=120 repeat=1000\n");
    ASSERT_TRUE(root.exists("/var/run/qxsocket"));
    // The browser reads 5000 bytes and closes the connection; webcgi's
    // exit status is kept in a file.
    root.write_file("/sim/leave.sh", "#!/bin/sh\n( \"$WEBCGI\"; echo $? >\"$NVR_ROOT/sim/status\" ) | head -c 5000 >/dev/null\n");
    chmod(root.path("/sim/leave.sh").c_str(), 0755);
    // The download runs under leave.sh, so the program's standard output is a pipe that head
    // closes after 5000 bytes.
    CgiRequest req = post_json("/4013", kBody);
    req.env["WEBCGI"] = WEBCGI_PATH;
    req.real_waits = true;
    req.timeout_s = 30;
    CgiResult r = run_cgi(req, root.path("/sim/leave.sh"));
    EXPECT_EQ(r.status, 0);
    // Not killed by SIGPIPE (status 141 from the shell): a normal exit.
    EXPECT_EQ(root.read_file("/sim/status"), "0\n");
    // /tmp must be empty after the run, so no marker such as the /tmp/pbdownload file that refuses
    // downloads is left behind.
    EXPECT_EQ(root.list("/tmp"), std::vector<std::string>{}) << "nothing left behind";
}

TEST(CoresimRecording, ScenarioLinesNameAFileAndItsOptions)
{
    Scenario s;
    std::string err;
    // The line is parsed with "." as base. The options fps, chunk, repeat and end are stored in
    // the reply's stream, and the h264 source is split into frames, with frame 0 a key frame and
    // frame 1 not.
    ASSERT_TRUE(parse_scenario(std::string("1173 6173 h264:") + SAMPLE_H264 +
                                   " fps=30 width=160 height=120 chunk=512 repeat=3 end=-2\n",
                               ".", s, err))
        << err;
    ASSERT_EQ(s.replies[1173].size(), 1u);
    const SimReply &r = s.replies[1173][0];
    ASSERT_NE(r.stream, nullptr);
    EXPECT_EQ(r.stream->frames.size(), 50u);
    EXPECT_TRUE(r.stream->frames[0].key);
    EXPECT_FALSE(r.stream->frames[1].key);
    EXPECT_EQ(r.stream->fps, 30);
    EXPECT_EQ(r.stream->chunk, 512);
    EXPECT_EQ(r.stream->repeat, 3);
    EXPECT_EQ(r.stream->end, -2);

    const std::string bad[] = {
        "1173 6173 h264:/no/such/file",
        std::string("1173 6173 h264:") + SAMPLE_H264 + " chunk=0",
        std::string("1173 6173 h264:") + SAMPLE_H264 + " chunk=614401",
        std::string("1173 6173 h264:") + SAMPLE_H264 + " fps=x",
        std::string("1173 6173 h264:") + SAMPLE_H264 + " i32:1",
        "1173 6173 fps=25",
    };
    // Each of these lines must be rejected: an unreadable source, chunk 0, chunk 614401 (a length
    // the download's chunk rules also drop), an fps that is not a number, a word field mixed into
    // a stream line, and options without an h264 source.
    for (const std::string &line : bad) {
        Scenario b;
        EXPECT_FALSE(parse_scenario(line, ".", b, err)) << line;
    }
}

} // namespace
