/*
 * Tests the coresim tool in two layers. parse_scenario turns each line "request-code reply-code
 * items... delay=N" into a queue of replies per request code. The coresim binary serves those
 * replies on the root's daemon socket and logs each request as a JSON line. The binary tests start
 * it as a child, wait for its socket and drive it through the probe CGI. They then stop it with
 * SIGTERM before reading its log.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "harness.h"
#include "scenario.h"

using namespace nvrtest;

namespace {

TEST(Scenario, PayloadItemsConcatenate)
{
    Scenario s;
    std::string err;
    // Items join in order: i32:2,-1 gives two little-endian words, text:8:sda\s1 gives "sda 1"
    // NUL-padded to 8 bytes, then u8:255, hex:00ff, zero:2 and i64:-2. An item-less line queues an
    // empty payload, and "-" registers a code with no reply.
    ASSERT_TRUE(parse_scenario("# disks\n"
                               "3433 8433 i32:2,-1 text:8:sda\\s1 u8:255 hex:00ff zero:2 i64:-2 delay=15\n"
                               "3433 8433\n"
                               "\t3201   -   # never answered\r\n",
                               ".", s, err))
        << err;
    ASSERT_EQ(s.replies[3433].size(), 2u);
    const SimReply &r = s.replies[3433][0];
    EXPECT_EQ(r.code, 8433);
    EXPECT_EQ(r.delay_ms, 15);
    std::string want = le32(2) + le32(-1) + std::string("sda 1\0\0\0", 8) + "\xff" + std::string("\0\xff", 2) +
                       std::string(2, '\0') + std::string("\xfe\xff\xff\xff\xff\xff\xff\xff", 8);
    EXPECT_EQ(r.payload, want);
    EXPECT_EQ(s.replies[3433][1].payload, "");
    EXPECT_TRUE(s.replies[3201].empty());
}

TEST(Scenario, MalformedLinesAreReportedWithTheirNumber)
{
    const char *bad[] = {
        "3433", "x 8433", "3433 y", "3433 8433 i32:abc", "3433 8433 hex:0", "3433 8433 hex:zz",
        "3433 8433 text:abc", "3433 8433 file:/no/such/file", "3433 8433 what:1", "3433 8433 delay=-1",
        "3433 8433 u8:256",
    };
    for (const char *line : bad) {
        Scenario s;
        std::string err;
        EXPECT_FALSE(parse_scenario(std::string("\n") + line, ".", s, err)) << line;
        EXPECT_EQ(err.rfind("line 2: ", 0), 0u) << err;
    }
}

TEST(Coresim, AnswersFromTheScenarioAndLogsEveryRequest)
{
    TestRoot root;
    root.write_file("/sim/scenario.txt", "3433 8433 file:status.bin\n3436 -\n");
    root.write_file("/sim/status.bin", le32(4));
    pid_t pid = fork();
    if (pid == 0) {
        execl(CORESIM_BIN, "coresim", "--root", root.dir().c_str(), "--scenario",
              root.path("/sim/scenario.txt").c_str(), "--log", root.path("/sim/log.jsonl").c_str(), nullptr);
        _exit(127);
    }
    // Polls up to 500 times at 2 ms, about a second, for the socket to appear.
    for (int i = 0; i < 500 && !root.exists("/var/run/qxsocket"); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(root.exists("/var/run/qxsocket"));

    // status.bin holds le32(4), answered as the status; the text after & reaches the daemon as the
    // request payload.
    CgiResult r = run_cgi(get("/q", "3433&ab"), PROBE_BIN);
    EXPECT_EQ(r.out, json_answer("{ \"status\": 4 }"));
    r = run_cgi(get("/q", "3436"), PROBE_BIN);
    EXPECT_EQ(r.out, json_answer("{status:\"CGI ERROR\"}"));

    kill(pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
    // SIGTERM must remove the socket. The log holds the payload "ab" as hex, with its size.
    EXPECT_FALSE(root.exists("/var/run/qxsocket"));
    std::string log = root.read_file("/sim/log.jsonl");
    EXPECT_NE(log.find("\"code\":3433,\"seq\":1,\"size\":2,\"payload\":\"6162\"}\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\"code\":3436,"), std::string::npos) << log;
}

TEST(Coresim, RefusesABadScenario)
{
    TestRoot root;
    root.write_file("/sim/bad.txt", "# disks\n3433 8433 i32:1\n\n3434 8434 hex:1\n");
    std::string cmd = std::string(CORESIM_BIN) + " --check --scenario " + root.path("/sim/bad.txt") + " 2>" +
                      root.path("/sim/err.txt");
    // --check only parses the file; its message goes to err.txt.
    int status = system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    // The message names the file and the line at fault, not the good one before it.
    std::string err = root.read_file("/sim/err.txt");
    EXPECT_EQ(err.rfind("coresim: " + root.path("/sim/bad.txt") + ": line 4: ", 0), 0u) << err;
    EXPECT_EQ(err.find("line 2"), std::string::npos) << err;
}

} // namespace
